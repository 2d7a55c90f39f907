#pragma once
// A thread of its own that runs the jobs its owner hands it, one after another, beside the owner's own
// work: each job's result, or the exception that ended it, comes back through the job's future. The
// thread is made at the first job and lives as long as the object, so a run of many short jobs does not
// make a thread for each, and what a thread sets up for itself once (a store connection, its last
// request's state) is set up once. The object's end waits for every job handed over.
//
// The owner hands jobs over from one thread; a job never hands over another. The owner waits for a job's
// future before it uses what the job touches, also when it leaves by an exception.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class CSideThread {
public:
    CSideThread() = default;
    ~CSideThread();
    CSideThread(const CSideThread&) = delete;
    CSideThread& operator=(const CSideThread&) = delete;

    template <class Job>
    auto Run(Job job) -> std::future<decltype(job())> {
        auto task = std::make_shared<std::packaged_task<decltype(job())()>>(std::move(job));
        std::future<decltype(job())> result = task->get_future();
        Hand([task] { (*task)(); });
        return result;
    }

private:
    void Hand(std::function<void()> job);
    void Loop();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_ending = false;
    std::thread m_thread;
};

// Waits for a job's end and drops its outcome: for an owner already leaving by an exception of its own,
// which is the one to report.
template <class Result>
void WaitQuietly(std::future<Result>& job) noexcept {
    if (job.valid())
        job.wait();
}
