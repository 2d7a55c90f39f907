/*
 * Carries work between threads as queued messages, run by ACE reactor loops. A post appends to the
 * target reactor's queue and wakes the reactor if no wake-up is pending; the loop then takes the
 * whole queue as a batch and runs it in order. A synchronous send passes one wrapper through that
 * queue twice, first to run the payload and then to dispose of the wrapper. Stopping is itself a
 * message, so it queues behind earlier work. The single-worker strategy pairs a thread object
 * bound to the default reactor with a worker that has its own.
 */
#include "zvclient/ZVThread.h"

#include "zvclient/ZVClientConfig.h"
#include "zvclient/ZVLog.h"
#include "zvclient/ZVThreadManager.h"

#include <ace/OS_NS_Thread.h>

#include <chrono>
#include <thread>

int IZVMessage::handle_input(ACE_HANDLE) {
    ProcessMessage();
    Destroy();
    return 0;
}

CZVReactorQueue::CZVReactorQueue(ACE_Reactor* reactor) : m_reactor(reactor) {}

CZVReactorQueue* CZVReactorQueue::ForDefaultReactor() {
    // A wake-up may still wait in the default reactor's pipe after a client went away; the queue it
    // names must stay valid for the next client's loop, so it is never deleted.
    static auto* queue = new CZVReactorQueue(ACE_Reactor::instance());
    return queue;
}

// Three posts before the loop runs cause one notification: the first sets m_wakeupPending and
// notifies, the other two just append.
int CZVReactorQueue::Post(IZVMessage* message) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed)
            return -1;
        m_messages.push_back(message);
        if (!m_wakeupPending) {
            m_wakeupPending = true;
            wake = true;
        }
    }
    // Notifying happens outside m_lock, so a loop that wakes at once can take the lock and fetch
    // the batch.
    if (wake && m_reactor->notify(this, ACE_Event_Handler::READ_MASK) == -1) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_wakeupPending = false;
        // An earlier wake-up may already have taken the message into a batch. If it is no longer
        // queued, it counts as delivered and the answer is 0, because the caller must not dispose
        // of it.
        for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
            if (*it == message) {
                m_messages.erase(it);
                return -1;
            }
        }
    }
    return 0;
}

void CZVReactorQueue::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
}

void CZVReactorQueue::DiscardPending() {
    std::deque<IZVMessage*> pending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Swapped out so that Cancel runs without m_lock: disposing of a message can drop the last
        // reference to an object whose destructor posts again, and the mutex is not recursive.
        pending.swap(m_messages);
    }
    for (IZVMessage* message : pending)
        message->Cancel();
}

int CZVReactorQueue::handle_input(ACE_HANDLE) {
    std::deque<IZVMessage*> batch;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        batch.swap(m_messages);
        // Cleared in the same locked step as the swap. A message posted while the batch runs goes
        // into the emptied queue and triggers a new notification, so it is not left stranded.
        m_wakeupPending = false;
    }
    for (IZVMessage* message : batch)
        message->handle_input(ACE_INVALID_HANDLE);
    return 0;
}

CZVThread::CZVThread(ACE_Reactor* reactor)
    : m_reactor(reactor ? reactor : new ACE_Reactor()),
      m_ownReactor(reactor == nullptr),
      m_threadId(reactor ? ACE_Thread::self() : ACE_thread_t{}) {
    if (m_ownReactor) {
        m_ownQueue = std::make_unique<CZVReactorQueue>(m_reactor);
        m_queue = m_ownQueue.get();
    } else if (m_reactor == ACE_Reactor::instance()) {
        // Thread objects bound to the default reactor share this one queue, so DiscardPending on
        // one also cancels messages posted through another.
        m_queue = CZVReactorQueue::ForDefaultReactor();
    } else {
        // Bound to another thread's own reactor: share nothing but the reactor's wake-up.
        m_ownQueue = std::make_unique<CZVReactorQueue>(m_reactor);
        m_queue = m_ownQueue.get();
    }
    ZV_LOG_INFO(this, "CZVThread::CZVThread: new thread, threadID=" << static_cast<unsigned long>(m_threadId.load()));
}

CZVThread::~CZVThread() {
    Stop();
    if (m_ownReactor) {
        m_reactor->close();
        delete m_reactor;
    }
}

ACE_THR_FUNC_RETURN CZVThread::ThreadEntry(void* self) {
    auto* thread = static_cast<CZVThread*>(self);
    // Start stores the same id, but the new thread may get here before spawn returns; setting it
    // first makes IsCurrentThread right inside Run.
    thread->m_threadId = ACE_Thread::self();
    thread->Run();
    return 0;
}

int CZVThread::Start() {
    ACE_thread_t id{};
    const int result =
        ACE_Thread::spawn(&CZVThread::ThreadEntry, this, THR_NEW_LWP | THR_JOINABLE, &id, &m_threadHandle);
    if (result == 0) {
        m_threadId = id;
        m_started = true;
    }
    return result;
}

void CZVThread::Run() { RunReactorLoop(); }

void CZVThread::RunReactorLoop() {
    m_reactor->owner(ACE_Thread::self());
    // Clears the end flag of an earlier run, without which the loop would return at once. A stop
    // requested before this point is not lost, since it waits in the queue as a message.
    m_reactor->reset_reactor_event_loop();
    m_reactor->run_reactor_event_loop();
}

bool CZVThread::IsCurrentThread() const { return ACE_OS::thr_equal(ACE_Thread::self(), m_threadId.load()) != 0; }

// Takes over the message whatever the result: a refused one is cancelled here, so the caller must
// not touch it afterwards.
int32_t CZVThread::PostMsg(IZVMessage* message) {
    if (m_queue->Post(message) == 0)
        return 0;
    message->Cancel();
    return -1;
}

int32_t CZVThread::SendMsg(IZVMessage* message) {
    auto* call = new CZVSynchCallMsg(message);
    ZV_LOG_INFO(this, "CZVThread::SendMsg: syncMsg=" << static_cast<const void*>(call));
    if (m_queue->Post(call) != 0) {
        message->Cancel();
        delete call;
        return -1;
    }
    // The wrapper can be posted again before its first pass has reached Destroy. That is harmless
    // on a running loop, which finishes the first pass, and so sets m_needDestroy, before it
    // starts the second.
    const int32_t result = call->WaitReturn();
    // The second pass deletes the wrapper on the target thread; a thread that stopped meanwhile no
    // longer takes it, and it is deleted here.
    if (m_queue->Post(call) != 0)
        delete call;
    return result;
}

// Must run on another thread than the one being stopped, which would otherwise join itself.
void CZVThread::Stop() {
    if (m_stopped)
        return;
    if (!m_started && !m_ownReactor)
        return;  // bound to a loop that somebody else runs and stops
    m_stopped = true;
    if (m_started) {
        m_queue->Post(new CZVStopThreadMsg(m_reactor));
        ACE_Thread::join(m_threadHandle);
    }
    if (m_ownReactor) {
        // Closed before the leftovers are cancelled, so nothing can slip in between. The default
        // reactor's queue stays open, because a later client uses it again.
        m_queue->Close();
        m_queue->DiscardPending();
    }
}

void CZVThread::DiscardPending() { m_queue->DiscardPending(); }

int32_t CZVStopThreadMsg::ProcessMessage() {
    // Ends the loop, but messages behind this one in the same batch still run.
    m_reactor->end_reactor_event_loop();
    return 0;
}

namespace {
std::mutex g_singleWorkerLock;
CZVSingleWorkerTS* g_singleWorker = nullptr;
}  // namespace

CZVSingleWorkerTS::CZVSingleWorkerTS()
    : m_defaultThread(std::make_unique<CZVThread>(ACE_Reactor::instance())),
      m_workerThread(std::make_unique<CZVThread>(nullptr)) {
    m_workerThread->Start();
}

CZVSingleWorkerTS::~CZVSingleWorkerTS() {
    // Stopped before it is released, so that messages still running on it find it in place.
    m_workerThread->Stop();
    m_workerThread.reset();
    m_defaultThread.reset();
}

CZVSingleWorkerTS* CZVSingleWorkerTS::Instance() {
    std::lock_guard<std::mutex> guard(g_singleWorkerLock);
    if (!g_singleWorker)
        g_singleWorker = new CZVSingleWorkerTS();
    return g_singleWorker;
}

CZVSingleWorkerTS* CZVSingleWorkerTS::Existing() {
    std::lock_guard<std::mutex> guard(g_singleWorkerLock);
    return g_singleWorker;
}

void CZVSingleWorkerTS::Shutdown() {
    CZVSingleWorkerTS* instance = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_singleWorkerLock);
        // Copied out so that the delete runs without the lock: the destructor joins the worker,
        // whose last messages may call Existing and would wait for this lock forever.
        instance = g_singleWorker;
    }
    // Forgotten only after the worker has stopped: messages that it still runs may ask for it.
    delete instance;
    std::lock_guard<std::mutex> guard(g_singleWorkerLock);
    if (g_singleWorker == instance)
        g_singleWorker = nullptr;
}

// Call it on the thread that will run the default loop, since the default thread object takes its
// id from here. The strategy outlives Shutdown, so a second Init in the process answers -1
// although the instance exists.
int CZVSingleWorkerTS::Init() {
    Instance();
    const int result = CZVThreadManager::Instance()->SetStrategy(kZVStrategySingleWorker);
    std::this_thread::sleep_for(std::chrono::milliseconds(ZVFrameworkSettings().startPauseMs));
    return result;
}

int CZVSingleWorkerTS::RunDefaultLoop() {
    ACE_Reactor* reactor = ACE_Reactor::instance();
    reactor->owner(ACE_Thread::self());
    reactor->reset_reactor_event_loop();
    return reactor->run_reactor_event_loop();
}
