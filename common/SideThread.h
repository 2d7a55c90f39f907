#pragma once
// A thread of its own that runs one job at a time beside the thread that owns it: the owner starts a job,
// does work of its own meanwhile, then waits for the job's end. The thread is kept from one job to the
// next, so what a thread sets up for itself once (codecs, its last request's state) is not set up per job.
//
// Only the owning thread calls Start and Wait, one job at a time; a job never starts another. The
// destructor waits for a job still running, then ends the thread.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class CSideThread {
public:
    CSideThread() = default;
    ~CSideThread();
    CSideThread(const CSideThread&) = delete;
    CSideThread& operator=(const CSideThread&) = delete;

    // Hands the job to the thread (started at the first job). A job must not be running.
    void Start(std::function<void()> job);
    // Waits for the job's end; an exception that ended the job is thrown here. Nothing to wait for when
    // no job was started.
    void Wait();
    // The same, leaving the job's exception unthrown: for an owner already leaving by an exception of its
    // own, which is the one to report.
    void WaitQuietly() noexcept;

private:
    void Serve();
    std::exception_ptr WaitForEnd() noexcept;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_busy = false;
    bool m_quit = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
