// Framework threads, messages and timers on a real reactor thread.

#include "zvclient/ZVThread.h"
#include "zvclient/ZVThreadManager.h"
#include "zvclient/ZVTimer.h"

#include "zvclient/ZVTestDoubles.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The fields are atomic because the worker thread changes them while the test thread polls them.
struct SCounters {
    std::atomic<int> runs{0};
    std::atomic<int> deletes{0};
    std::atomic<bool> onWorker{false};
};

// Counts its runs and its own deletion, so a test can tell a message that ran from one that was
// only thrown away. It keeps a reference to the counters, so they must live until the message has
// been deleted.
class CCountingMsg : public IZVMessage {
public:
    CCountingMsg(SCounters& counters, CZVThread* expected, int32_t result)
        : m_counters(counters), m_expected(expected), m_result(result) {}
    ~CCountingMsg() override { ++m_counters.deletes; }
    int32_t ProcessMessage() override {
        ++m_counters.runs;
        // A null expected thread gives false instead of a call through the null pointer.
        m_counters.onWorker = m_expected && m_expected->IsCurrentThread();
        return m_result;
    }

private:
    SCounters& m_counters;
    CZVThread* m_expected;
    int32_t m_result;
};

class CCountingTimerSink : public IZVTimerSink {
public:
    void OnTimer(CZVTimer*) override { ++fired; }
    // Raised on the reactor's thread and read by the test thread, hence atomic.
    std::atomic<int> fired{0};
};

// Runs a function on a thread and waits for it.
class CThreadCallMsg : public IZVMessage {
public:
    // The function may capture locals by reference only if the sender waits for it, as SendMsg
    // does; a posted one must carry its values or refer to things that outlive the queue.
    explicit CThreadCallMsg(std::function<void()> call) : m_call(std::move(call)) {}
    int32_t ProcessMessage() override {
        m_call();
        return 0;
    }

private:
    std::function<void()> m_call;
};

}  // namespace

TEST(ZVThread, APostedMessageRunsOnceOnTheThreadAndIsDeleted) {
    CZVThread thread(nullptr);
    ASSERT_EQ(thread.Start(), 0);
    SCounters counters;
    // The message's own result is -1, yet PostMsg answers 0: it reports that the message was
    // taken, not what it returned later.
    EXPECT_EQ(thread.PostMsg(new CCountingMsg(counters, &thread, -1)), 0);
    // Waits for the deletion rather than the run, as the destructor comes last; by then runs and
    // onWorker have their final values.
    ASSERT_TRUE(zvtest::WaitUntil([&] { return counters.deletes == 1; }));
    EXPECT_EQ(counters.runs, 1);
    EXPECT_TRUE(counters.onWorker);
}

TEST(ZVThread, SendMsgAnswersTheMessagesOwnResult) {
    zvtest::CLogCapture log;
    CZVThread thread(nullptr);
    thread.Start();
    SCounters counters;
    EXPECT_EQ(thread.SendMsg(new CCountingMsg(counters, &thread, 7)), 7);
    EXPECT_EQ(counters.runs, 1);
    EXPECT_TRUE(counters.onWorker);
    // Stopping comes before the log is read, because the wrapper's deletion happens on the worker
    // and may otherwise not be logged yet.
    thread.Stop();
    // The wrapper is deleted on the target thread after the caller read the result.
    const auto lines = log.Lines();
    std::size_t waitEnd = 0;
    // Stays 0 when no deletion line is found; 0 is not greater than any unsigned waitEnd, so the
    // check below then fails.
    std::size_t destroyed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("CZVSynchCallMsg::WaitReturn: end") != std::string::npos)
            waitEnd = i;
        if (lines[i].find("CZVSynchCallMsg::~CZVSynchCallMsg") != std::string::npos)
            destroyed = i;
    }
    EXPECT_GT(destroyed, waitEnd);
}

TEST(ZVThread, AStoppedThreadRefusesMessagesInsteadOfHanging) {
    CZVThread thread(nullptr);
    thread.Start();
    thread.Stop();
    SCounters counters;
    // The answer is -1 and not the message's 7, since the message did not run.
    EXPECT_EQ(thread.SendMsg(new CCountingMsg(counters, &thread, 7)), -1);
    EXPECT_EQ(thread.PostMsg(new CCountingMsg(counters, &thread, 0)), -1);
    EXPECT_EQ(counters.runs, 0);
    // A refused message still belongs to the thread: both calls delete what they were given, so
    // the caller must not delete it again.
    EXPECT_EQ(counters.deletes, 2);
}

TEST(ZVThread, ManyMessagesFromManyThreadsAllRunInOrderPerSender) {
    CZVThread thread(nullptr);
    thread.Start();
    std::mutex lock;
    // One list per sender, as order is promised only within one sender; the numbers of different
    // senders may interleave freely.
    std::vector<int> seen[4];
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s) {
        // The sender's number s is captured by value because the loop changes it while earlier
        // threads are still running.
        senders.emplace_back([&, s] {
            for (int i = 0; i < 5000; ++i)
                thread.PostMsg(new CThreadCallMsg([&, s, i] {
                    std::lock_guard<std::mutex> guard(lock);
                    seen[s].push_back(i);
                }));
        });
    }
    // After the joins all 4 * 5000 = 20000 messages have been posted, so the next one is queued
    // behind them.
    for (auto& sender : senders)
        sender.join();
    SCounters counters;
    // Serves as a barrier: SendMsg returns only after this last message ran, so the lists are
    // complete and can be read without the lock.
    thread.SendMsg(new CCountingMsg(counters, &thread, 0));
    for (auto& list : seen) {
        ASSERT_EQ(list.size(), 5000u);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    }
}

namespace {

// The single-worker strategy with the test's own thread as the default thread; timers are scheduled
// from the worker thread, so they run on its reactor.
struct SWorker {
    // The strategy is chosen before the single worker is asked for its thread.
    SWorker() {
        CZVThreadManager::Instance()->SetStrategy(kZVStrategySingleWorker);
        worker = CZVSingleWorkerTS::Instance()->WorkerThread();
    }
    ~SWorker() { CZVSingleWorkerTS::Shutdown(); }
    // SendMsg returns after the call has run, which is why the tests can pass lambdas that capture
    // their locals by reference.
    void OnWorker(std::function<void()> call) { worker->SendMsg(new CThreadCallMsg(std::move(call))); }
    CZVThread* worker;
};

}  // namespace

TEST(ZVTimer, OnceFiresOneTimeAndRepeatingUntilCancelled) {
    // Declared first and so destroyed last: the worker is still there while the timers and sinks
    // below go away.
    SWorker w;
    CZVTimer once;
    CZVTimer repeating;
    CCountingTimerSink onceSink;
    CCountingTimerSink repeatingSink;
    w.OnWorker([&] {
        once.Schedule(&onceSink, CZVTimer::Milliseconds(10), true);
        repeating.Schedule(&repeatingSink, CZVTimer::Milliseconds(10), false);
    });
    // Five firings at 10 ms give the one-time timer about 50 ms in which a wrong second firing
    // would show.
    ASSERT_TRUE(zvtest::WaitUntil([&] { return repeatingSink.fired >= 5; }));
    EXPECT_EQ(onceSink.fired, 1);
    // Cancelling on the worker thread means no OnTimer runs at the same moment, so the count read
    // next is final. The 60 ms pause then covers six periods.
    w.OnWorker([&] { repeating.Cancel(); });
    const int afterCancel = repeatingSink.fired;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(repeatingSink.fired, afterCancel);
}

TEST(ZVTimer, CancellingAnIdleTimerDoesNothingAndACancelledOneStaysQuiet) {
    SWorker w;
    CZVTimer timer;
    // The timer has not been scheduled yet; Cancel answers 0 each time.
    EXPECT_EQ(timer.Cancel(), 0);
    EXPECT_EQ(timer.Cancel(), 0);
    CCountingTimerSink sink;
    // Both calls run inside one message, so the reactor has no chance to fire the timer between
    // them.
    w.OnWorker([&] {
        timer.Schedule(&sink, CZVTimer::Milliseconds(30), true);
        timer.Cancel();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(sink.fired, 0);
}

TEST(ZVTimer, ASecondScheduleReplacesTheFirst) {
    SWorker w;
    CZVTimer timer;
    CCountingTimerSink sink;
    w.OnWorker([&] {
        timer.Schedule(&sink, CZVTimer::Milliseconds(20), false);
        timer.Schedule(&sink, CZVTimer::Milliseconds(20), false);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    w.OnWorker([&] { timer.Cancel(); });
    // In 110 ms a 20 ms timer fires five times (110 / 20 = 5.5), and 6 leaves room for a late
    // wake-up; two timers would reach about 10.
    EXPECT_LE(sink.fired, 6) << "one timer, not two";
}
