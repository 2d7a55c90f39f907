/*
 * Run wraps a job in a packaged task and Hand queues it under the lock; Loop takes jobs from the
 * front and runs them unlocked, so more can be queued meanwhile.
 */
#include "common/SideThread.h"

CSideThread::~CSideThread() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock, so that Loop cannot miss it between testing its condition and
        // falling asleep.
        m_ending = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CSideThread::Hand(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Loop(); });
    }
    m_wake.notify_one();
}

void CSideThread::Loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_ending || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;  // ending, every job done
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();  // a packaged task keeps the job's exception for its future
    }
}
