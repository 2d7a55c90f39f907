#pragma once
// The framework's threads and messages.
//
// Each framework thread runs the event loop of one ACE reactor: the process's default reactor or a
// reactor of its own. Work reaches a thread as a message, a heap object that the thread runs once and
// then disposes of. Callers post a message and go on, or send it and wait for its result.
//
// Messages wait in a queue per reactor; the reactor is woken through its notification only when the
// queue turns non-empty. So at most one wake-up per reactor is ever pending, and a flood of messages
// can never fill the notification pipe and block the thread that posts them.

#include <ace/Event_Handler.h>
#include <ace/Reactor.h>
#include <ace/Thread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class IZVMessage : public ACE_Event_Handler {
public:
    // Runs the message and disposes of it. Always answers 0: a negative answer would make the reactor
    // call back into a message that no longer exists.
    int handle_input(ACE_HANDLE handle = ACE_INVALID_HANDLE) override;

    virtual int32_t ProcessMessage() = 0;
    virtual void Destroy() { delete this; }
    // The thread stopped before the message ran: dispose of it without running it.
    virtual void Cancel() { Destroy(); }
};

// The queue of one reactor's messages.
class CZVReactorQueue : public ACE_Event_Handler {
public:
    explicit CZVReactorQueue(ACE_Reactor* reactor);

    // The queue of the process's default reactor; it lives as long as the process.
    static CZVReactorQueue* ForDefaultReactor();

    // 0 when queued; -1 when the queue is closed or the reactor cannot be woken (the message is then
    // neither queued nor run, and the caller still owns it).
    int Post(IZVMessage* message);
    // Refuses every later post.
    void Close();
    // Cancels every message still queued.
    void DiscardPending();

    int handle_input(ACE_HANDLE) override;

private:
    ACE_Reactor* m_reactor;
    std::mutex m_lock;
    std::deque<IZVMessage*> m_messages;
    bool m_wakeupPending = false;
    bool m_closed = false;
};

class CZVThread {
public:
    // With a reactor: a thread bound to it, whose id is the constructing thread's. With null: a thread
    // with a reactor of its own and id 0 until Start.
    explicit CZVThread(ACE_Reactor* reactor);
    CZVThread(const CZVThread&) = delete;
    CZVThread& operator=(const CZVThread&) = delete;
    // Stops the thread (see Stop).
    virtual ~CZVThread();

    // Spawns the OS thread that runs Run.
    int Start();
    // Makes the calling thread the reactor's owner and runs its event loop until a stop message.
    virtual void Run();

    // Hands the message to the thread; the caller does not wait. 0, or -1 when it could not be queued
    // (the message is then disposed of without running).
    int32_t PostMsg(IZVMessage* message);
    // Runs the message on the thread and answers its result; -1 when the thread no longer takes messages.
    // Never call it on the thread itself.
    int32_t SendMsg(IZVMessage* message);

    // Ends the event loop and, for a thread this object started, waits until its OS thread has finished;
    // a reactor of its own is then closed. Messages that arrive too late are cancelled. Does nothing the
    // second time, and nothing for a thread bound to a reactor that it did not start.
    void Stop();

    // Cancels the messages still waiting in this thread's queue (after its loop has ended).
    void DiscardPending();

    ACE_Reactor* Reactor() const { return m_reactor; }
    ACE_thread_t ThreadId() const { return m_threadId.load(); }
    bool IsCurrentThread() const;
    // Binds the object to the calling thread (the OS thread that runs its reactor's loop).
    void BindToCallingThread() { m_threadId = ACE_Thread::self(); }

    // Connections bound to the thread (multi-worker strategy).
    std::atomic<int32_t> m_connectionCount{0};

protected:
    // The event loop of the reactor on the calling thread, until a stop message ends it.
    void RunReactorLoop();

private:
    static ACE_THR_FUNC_RETURN ThreadEntry(void* self);

    ACE_Reactor* m_reactor;
    bool m_ownReactor;
    CZVReactorQueue* m_queue;
    std::unique_ptr<CZVReactorQueue> m_ownQueue;
    std::atomic<ACE_thread_t> m_threadId;
    ACE_hthread_t m_threadHandle{};
    bool m_started = false;
    bool m_stopped = false;
};

// Ends the event loop of the thread that runs it.
class CZVStopThreadMsg : public IZVMessage {
public:
    explicit CZVStopThreadMsg(ACE_Reactor* reactor) : m_reactor(reactor) {}
    int32_t ProcessMessage() override;

private:
    ACE_Reactor* m_reactor;
};

// The single-worker thread strategy: the default thread (bound to the default reactor, run by the
// client's main thread) and one worker thread with its own reactor for sockets and framings.
class CZVSingleWorkerTS {
public:
    // The process-wide instance, created on the first call; the calling thread becomes the default
    // thread and the worker thread starts at once.
    static CZVSingleWorkerTS* Instance();
    // The instance if there is one.
    static CZVSingleWorkerTS* Existing();
    // Stops and waits for the worker thread and forgets the instance, so that a later client starts
    // afresh. Called when the client that started it goes away.
    static void Shutdown();

    // Sets the thread strategy to single worker, creates the instance on the calling thread, then
    // pauses for the configured start pause. Answers the thread manager's result.
    static int Init();
    // Runs the default reactor's event loop on the calling thread until a stop message.
    static int RunDefaultLoop();

    CZVThread* DefaultThread() const { return m_defaultThread.get(); }
    CZVThread* WorkerThread() const { return m_workerThread.get(); }

    virtual ~CZVSingleWorkerTS();

private:
    CZVSingleWorkerTS();

    std::unique_ptr<CZVThread> m_defaultThread;
    std::unique_ptr<CZVThread> m_workerThread;
};
