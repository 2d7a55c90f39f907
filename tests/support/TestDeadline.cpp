#include "support/TestDeadline.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace test {

namespace {

constexpr int kDefaultDeadlineSeconds = 240;
// How long a test past its deadline may take to unwind before the program is ended: as long again as
// the deadline, at most a minute.
int GraceSeconds(int deadlineSeconds) { return std::min(deadlineSeconds, 60); }

// Watches each test from the start to its end. The soft deadline is a timer of the main thread, so its
// failure is the test's own; the hard one is a thread of its own, which still sees a main thread that is
// blocked outside the event loop.
class CDeadlineListener : public testing::EmptyTestEventListener {
public:
    CDeadlineListener(int seconds, DeadlineHandler onExpiry)
        : m_seconds(seconds), m_onExpiry(std::move(onExpiry)), m_watch([this] { Watch(); }) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(std::chrono::seconds(seconds));
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Expire(); });
    }
    ~CDeadlineListener() override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_watch.join();
    }

    void OnTestStart(const testing::TestInfo& info) override {
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_running = name;
            m_report.clear();
            m_hardDeadline =
                std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds + GraceSeconds(m_seconds));
            ++m_generation;
        }
        m_changed.notify_all();
        m_timer.start();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        m_timer.stop();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_running.clear();
            ++m_generation;
        }
        m_changed.notify_all();
    }

private:
    void Expire() {
        const std::string shown = m_onExpiry ? m_onExpiry() : std::string();
        std::string running;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_report = shown;
            running = m_running;
        }
        ADD_FAILURE() << running << " still ran after its deadline of " << m_seconds
                      << " s (QUILLMATE_TEST_DEADLINE): a wait that does not end."
                      << (shown.empty() ? std::string() : "\nShown at the deadline:\n" + shown);
    }

    void Watch() {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stopping) {
            if (m_running.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const uint64_t generation = m_generation;
            const auto deadline = m_hardDeadline;
            if (m_changed.wait_until(lock, deadline, [&] { return m_stopping || m_generation != generation; }))
                continue;
            const std::string message =
                m_running + " still ran " + std::to_string(GraceSeconds(m_seconds)) + " s after its deadline of " +
                std::to_string(m_seconds) + " s, its main thread blocked outside the event loop: the program ends.\n" +
                (m_report.empty() ? std::string() : "Shown at the deadline:\n" + m_report + "\n");
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
            ::_exit(1);
        }
    }

    const int m_seconds;
    const DeadlineHandler m_onExpiry;
    QTimer m_timer;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_running;
    std::string m_report;
    std::chrono::steady_clock::time_point m_hardDeadline;
    uint64_t m_generation = 0;
    bool m_stopping = false;
    std::thread m_watch;
};

}  // namespace

int TestDeadlineSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QUILLMATE_TEST_DEADLINE", &ok);
    return ok && seconds >= 0 ? seconds : kDefaultDeadlineSeconds;
}

void InstallTestDeadline(DeadlineHandler onExpiry) {
    const int seconds = TestDeadlineSeconds();
    if (seconds == 0)
        return;
    // gtest owns its listeners and deletes them after the last test, before the application object goes.
    testing::UnitTest::GetInstance()->listeners().Append(new CDeadlineListener(seconds, std::move(onExpiry)));
}

}  // namespace test
