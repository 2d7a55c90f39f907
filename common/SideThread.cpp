#include "common/SideThread.h"

#include <utility>

CSideThread::~CSideThread() {
    WaitQuietly();
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
}

void CSideThread::Start(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_job = std::move(job);
        m_failure = nullptr;
        m_busy = true;
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Serve(); });
    else
        m_changed.notify_all();
}

void CSideThread::Serve() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || (m_busy && m_job); });
        if (m_quit)
            return;
        std::function<void()> job = std::move(m_job);
        m_job = nullptr;
        lock.unlock();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        job = nullptr;  // what the job holds goes before the owner learns of its end
        lock.lock();
        m_failure = failure;
        m_busy = false;
        m_changed.notify_all();
    }
}

std::exception_ptr CSideThread::WaitForEnd() noexcept {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return !m_busy; });
    return std::exchange(m_failure, nullptr);
}

void CSideThread::Wait() {
    if (const std::exception_ptr failure = WaitForEnd())
        std::rethrow_exception(failure);
}

void CSideThread::WaitQuietly() noexcept { WaitForEnd(); }
