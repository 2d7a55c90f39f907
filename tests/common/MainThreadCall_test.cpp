#include "common/MainThreadCall.h"

#include "common/PumpStep.h"
#include "support/OwnProcess.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

CMainThreadCallWnd& Wnd() { return CMainThreadCallWnd::instance(); }

void Increment(void* counter) { ++*static_cast<std::atomic<int>*>(counter); }

// Runs body on a worker thread while this thread, the UI thread, dispatches its events until it ends.
void RunOnWorkerWhilePumping(const std::function<void()>& body) {
    QEventLoop loop;
    std::thread worker([&] {
        body();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

class MainThreadCall : public testing::Test {
protected:
    void SetUp() override {
        Wnd().Create();
        CPumpStep::SetExceptionReporter([this](const CXException& e) {
            reported.push_back(e.Code);
            reportThreads.push_back(std::this_thread::get_id());
        });
        CPumpStep::SetLibraryExceptionReporter([this](const std::exception& e) {
            libraryReported.push_back(QString::fromUtf8(e.what()));
            reportThreads.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        CPumpStep::SetExceptionReporter(nullptr);
        CPumpStep::SetLibraryExceptionReporter(nullptr);
    }

    const std::thread::id uiThread = std::this_thread::get_id();
    QStringList reported;
    QStringList libraryReported;
    std::vector<std::thread::id> reportThreads;
};

TEST_F(MainThreadCall, UnlimitedWaitFromAWorkerReturnsAfterTheFunctionRanOnTheUIThread) {
    bool result = false;
    int runsSeenByWorker = -1;
    std::thread::id ranOn;
    RunOnWorkerWhilePumping([&] {
        // With an unlimited wait the argument may live on the worker's stack.
        std::atomic<int> runs{0};
        result = Wnd().Call(&Increment, &runs, kInfiniteWait);
        runsSeenByWorker = runs;
        Wnd().Call([&] { ranOn = std::this_thread::get_id(); }, kInfiniteWait);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(runsSeenByWorker, 1);
    EXPECT_EQ(ranOn, uiThread);
}

TEST_F(MainThreadCall, CallFromTheUIThreadReturnsAtOnceAndRunsLater) {
    ASSERT_TRUE(Wnd().IsUIThread());
    std::atomic<int> runs{0};
    EXPECT_FALSE(Wnd().Call(&Increment, &runs, kInfiniteWait));
    EXPECT_EQ(runs, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
}

// A worker's call that is not waited for, or not finished in time, still runs exactly once later.
class MainThreadCallNotFinishedInTime : public MainThreadCall, public testing::WithParamInterface<uint32_t> {};

TEST_P(MainThreadCallNotFinishedInTime, ReturnsFalseAndRunsOnceLater) {
    std::atomic<int> runs{0};
    bool result = true;
    // The UI thread dispatches nothing until the worker has ended, so a limited wait must time out.
    std::thread worker([&] { result = Wnd().Call([&runs] { ++runs; }, GetParam()); });
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(runs, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
}

INSTANTIATE_TEST_SUITE_P(Waits, MainThreadCallNotFinishedInTime, testing::Values(kNoWait, 1u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return info.param == kNoWait ? std::string("no_wait") : std::string("time_out");
                         });

TEST_F(MainThreadCall, ThrowingFunctionStillReleasesTheWaiterAndIsReportedOnTheUIThread) {
    bool xResult = false;
    bool libraryResult = false;
    RunOnWorkerWhilePumping([&] {
        xResult = Wnd().Call(
            [] {
                CXException(QStringLiteral("..\\database\\GoodsStore"), 88)
                    .Throw(QStringLiteral("DBERR_DATABASE_OPEN"), QString(), QStringLiteral("cannot open"));
            },
            kInfiniteWait);
        libraryResult = Wnd().Call([] { throw std::runtime_error("bad state"); }, kInfiniteWait);
    });
    EXPECT_TRUE(xResult);
    EXPECT_TRUE(libraryResult);
    EXPECT_EQ(reported, QStringList{QStringLiteral("DBERR_DATABASE_OPEN")});
    EXPECT_EQ(libraryReported, QStringList{QStringLiteral("bad state")});
    EXPECT_EQ(reportThreads, (std::vector<std::thread::id>{uiThread, uiThread}));
}

TEST_F(MainThreadCall, CallsRunInTheOrderTheyWerePosted) {
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            Wnd().Call([&order, i] { order.push_back(i); }, kNoWait);
    });
    worker.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Once the UI thread stops answering (the program quits, or the window is destroyed), a worker waiting
// without limit is released with false, and its call never runs late: its argument may be gone by then.
// The program's quitting lasts for the rest of its process: those cases run in a process of their own.
struct SReleaseCase {
    const char* name;
    void (*stopAnswering)();
};

class MainThreadCallReleased : public MainThreadCall, public testing::WithParamInterface<SReleaseCase> {};

TEST_P(MainThreadCallReleased, WaitingWorkerGetsFalseAndTheCallNeverRuns) {
    if (!test::InOwnProcess())
        return;
    std::atomic<int> runs{0};
    bool result = true;
    std::promise<void> calling;
    std::thread worker([&] {
        calling.set_value();
        result = Wnd().Call([&runs] { ++runs; }, kInfiniteWait);
    });
    // Whether the worker is already waiting or only about to call, it must not block.
    calling.get_future().wait();
    GetParam().stopAnswering();
    worker.join();
    EXPECT_FALSE(result);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 0);

    bool later = true;
    std::thread lateWorker([&] { later = Wnd().Call([&runs] { ++runs; }, kInfiniteWait); });
    lateWorker.join();
    EXPECT_FALSE(later);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 0);
}

INSTANTIATE_TEST_SUITE_P(StopAnswering, MainThreadCallReleased,
                         testing::Values(SReleaseCase{"quit", [] { Wnd().BeginQuit(); }},
                                         SReleaseCase{"window_destroyed", [] { Wnd().Destroy(); }}),
                         [](const testing::TestParamInfo<SReleaseCase>& info) { return std::string(info.param.name); });

TEST(MainThreadCallWithoutWindow, NothingRunsAndEveryCallReturnsFalse) {
    if (!test::InOwnProcess())
        return;
    ASSERT_FALSE(Wnd().Exists());
    std::atomic<int> runs{0};
    EXPECT_FALSE(Wnd().Call(&Increment, &runs, kNoWait));
    bool fromWorker = true;
    std::thread worker([&] { fromWorker = Wnd().Call(&Increment, &runs, kInfiniteWait); });
    worker.join();
    EXPECT_FALSE(fromWorker);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 0);
}

}  // namespace
