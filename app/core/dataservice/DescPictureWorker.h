#pragma once
// One helper thread for the picture work a run does beside its own requests (fetching the next picture,
// checking the space's copies): the jobs handed to it run one after another on that thread, each one's
// result (or exception) coming back through its future. The thread is made at the first job and lives
// until the helper goes, so a run of many short jobs does not make a thread for each; the helper's end
// waits for the jobs handed over.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class CDescPictureWorker {
public:
    CDescPictureWorker() = default;
    ~CDescPictureWorker() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_ending = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    CDescPictureWorker(const CDescPictureWorker&) = delete;
    CDescPictureWorker& operator=(const CDescPictureWorker&) = delete;

    template <class Job>
    auto Run(Job job) -> std::future<decltype(job())> {
        auto task = std::make_shared<std::packaged_task<decltype(job())()>>(std::move(job));
        std::future<decltype(job())> result = task->get_future();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_jobs.emplace_back([task] { (*task)(); });
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Loop(); });
        }
        m_wake.notify_one();
        return result;
    }

private:
    void Loop() {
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

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_ending = false;
    std::thread m_thread;
};
