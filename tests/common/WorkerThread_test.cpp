/*
 * Runs functions through RunWorkerThread and checks where their exceptions end up and what the
 * waiting UI thread does meanwhile. The fixture records what the two reporters receive: a
 * CXException or a foreign throw is reported on the UI thread during the wait, while a library
 * exception comes out of the waiting call itself. When the hand-over is impossible, a CXException
 * comes out that way too. The remaining tests cover event dispatching, nested waits and quitting;
 * those that quit or need the window absent ask for a process of their own, because that state is
 * shared by the whole process.
 */
#include "common/WorkerThread.h"

#include "common/AppPathes.h"
#include "common/MainThreadCall.h"
#include "common/PumpStep.h"

#include "support/OwnProcess.h"
#include "support/TestRoot.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The two flags are worked out inside the reporter, since neither the thread nor the state of the
// wait can be told afterwards.
struct SReport {
    CXException exception;
    bool onUIThread;
    bool callerStillWaiting;
};

class WorkerThread : public testing::Test {
protected:
    void SetUp() override {
        // Read here and not in a constructor, so a derived fixture can still change the flag in
        // its own constructor.
        if (createWindow)
            CMainThreadCallWnd::instance().Create();
        CPumpStep::SetExceptionReporter([this](const CXException& e) {
            reports.push_back({e, std::this_thread::get_id() == uiThread, !runReturned});
        });
        CPumpStep::SetLibraryExceptionReporter(
            [this](const std::exception& e) { libraryReported.push_back(QString::fromUtf8(e.what())); });
    }
    void TearDown() override {
        // Both reporters capture this fixture, so they have to be removed before it is destroyed.
        CPumpStep::SetExceptionReporter(nullptr);
        CPumpStep::SetLibraryExceptionReporter(nullptr);
    }

    // RunWorkerThread, noting when it has returned.
    void Run(WorkerFunction function, void* data = nullptr) {
        runReturned = false;
        RunWorkerThread(function, data);
        // Skipped when RunWorkerThread throws, so the flag then stays false.
        runReturned = true;
    }

    bool createWindow = true;
    const std::thread::id uiThread = std::this_thread::get_id();
    // Atomic so that a reporter called on the wrong thread could still read it and the test would
    // fail cleanly on onUIThread.
    std::atomic<bool> runReturned{false};
    std::vector<SReport> reports;
    QStringList libraryReported;
};

TEST_F(WorkerThread, ReturnsAfterTheWorkerEndsWithoutAReport) {
    struct SData {
        int value = 0;
        std::thread::id ranOn;
    } data;
    // The lambda captures nothing and reaches the test's local through the pointer. The plain
    // fields can be read below without a lock only because Run returns after the worker has ended.
    Run(
        [](void* d) -> uint32_t {
            auto* data = static_cast<SData*>(d);
            data->value = 42;
            data->ranOn = std::this_thread::get_id();
            return 0;
        },
        &data);
    EXPECT_EQ(data.value, 42);
    EXPECT_NE(data.ranOn, uiThread);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(libraryReported.empty());
}

TEST_F(WorkerThread, XExceptionIsReportedOnTheUIThreadWhileTheCallerStillWaits) {
    // Throw takes the code, then the extra description, then the description: "timed out" comes
    // back as ExtraDesc and "send failed" as Desc.
    Run([](void*) -> uint32_t {
        CXException(QStringLiteral("..\\Network\\HttpRequest"), 120)
            .Throw(QStringLiteral("INETERR_SEND_REQUEST"), QStringLiteral("timed out"), QStringLiteral("send failed"));
    });
    ASSERT_EQ(reports.size(), 1u);
    const SReport& r = reports.front();
    EXPECT_EQ(r.exception.Code, QStringLiteral("INETERR_SEND_REQUEST"));
    EXPECT_EQ(r.exception.Desc, QStringLiteral("send failed"));
    EXPECT_EQ(r.exception.ExtraDesc, QStringLiteral("timed out"));
    EXPECT_EQ(r.exception.SourceFile, QStringLiteral("..\\Network\\HttpRequest"));
    EXPECT_EQ(r.exception.Line, 120);
    EXPECT_TRUE(r.onUIThread);
    EXPECT_TRUE(r.callerStillWaiting);
}

// Anything that is neither a CXException nor a library exception is reported as an unknown exception
// in the worker, at the runner's own source position.
struct SForeignThrow {
    const char* name;
    WorkerFunction worker;
};

// Adds the parameter to the existing fixture, so the reporters and Run are the same as in the
// other tests.
class WorkerThreadForeign : public WorkerThread, public testing::WithParamInterface<SForeignThrow> {};

TEST_P(WorkerThreadForeign, BecomesUnknownExceptionInThread) {
    Run(GetParam().worker);
    ASSERT_EQ(reports.size(), 1u);
    const CXException& e = reports.front().exception;
    EXPECT_EQ(e.Code, QStringLiteral("UNKNOWN_EXCEPTION_IN_THREAD"));
    EXPECT_EQ(e.Desc, QStringLiteral("Unknown exception ocurred in work thread."));
    EXPECT_TRUE(e.ExtraDesc.isEmpty());
    EXPECT_EQ(e.SourceFile, QStringLiteral("..\\common\\Utils"));
    EXPECT_EQ(e.Line, 314);
    EXPECT_TRUE(reports.front().onUIThread);
    EXPECT_TRUE(reports.front().callerStillWaiting);
}

// Has no base class, so handlers for CXException or std::exception cannot match it.
struct SForeign {};

INSTANTIATE_TEST_SUITE_P(Throws, WorkerThreadForeign,
                         testing::Values(SForeignThrow{"integer", [](void*) -> uint32_t { throw 7; }},
                                         SForeignThrow{"text", [](void*) -> uint32_t { throw "failed"; }},
                                         SForeignThrow{"own_type", [](void*) -> uint32_t { throw SForeign{}; }}),
                         [](const testing::TestParamInfo<SForeignThrow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WorkerThread, UnknownExceptionTakesItsTextFromTheErrorCatalogue) {
    const QString folder = CAppPathes::instance().ConfigurationsFolder;
    ASSERT_TRUE(QDir().mkpath(folder));
    // Must be in place before the worker throws. The section and key select the text that replaces
    // the built-in description checked in the test above.
    test::WriteBytes(folder + QStringLiteral("ErrorMsgs.ini"),
                     "[Thread]\r\nUnknownExceptionInThread=The worker stopped unexpectedly.\r\n");
    Run([](void*) -> uint32_t { throw 7; });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().exception.Desc, QStringLiteral("The worker stopped unexpectedly."));
}

TEST_F(WorkerThread, LibraryExceptionLeavesRunWorkerThreadAfterTheWorkerEnded) {
    EXPECT_THROW(
        {
            try {
                // EXPECT_THROW checks only the type, so the message is compared in the inner
                // handler, which then throws the same exception on to the outer check.
                Run([](void*) -> uint32_t { throw std::out_of_range("no such row"); });
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "no such row");
                throw;
            }
        },
        std::out_of_range);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(libraryReported.empty());
}

TEST_F(WorkerThread, EventsAreDispatchedWhileTheCallerWaits) {
    struct SData {
        std::atomic<bool> posted{false};
        bool seenByWorker = false;
        bool callAnswered = false;
    } data;
    // Posted on the UI thread before the wait: only the wait's own dispatching can deliver it.
    QMetaObject::invokeMethod(
        qApp, [&data] { data.posted = true; }, Qt::QueuedConnection);
    Run(
        [](void* d) -> uint32_t {
            auto* data = static_cast<SData*>(d);
            // Bounded, so that a wait that does not dispatch fails instead of hanging.
            for (int i = 0; i < 30000 && !data->posted; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Tells the two ways out of the loop apart: true if the event arrived, false if some
            // 30 seconds of one-millisecond sleeps ran out.
            data->seenByWorker = data->posted;
            // An empty function is enough: true means that the waiting UI thread took the call and
            // answered it.
            data->callAnswered = CMainThreadCallWnd::instance().Call([] {}, kInfiniteWait);
            return 0;
        },
        &data);
    EXPECT_TRUE(data.seenByWorker);
    EXPECT_TRUE(data.callAnswered);
}

TEST_F(WorkerThread, WaitsNestAndTheInnerOneEndsFirst) {
    struct SData {
        std::vector<QString> steps;
        bool outerCallAnswered = false;
    } data;
    // The outer worker blocks in Call while its function runs on the UI thread, inside the outer
    // wait. That function starts the inner worker and waits again. Only one of the three parties
    // is running at each push, so the steps need no lock and their order is fixed.
    Run(
        [](void* d) -> uint32_t {
            auto* data = static_cast<SData*>(d);
            data->outerCallAnswered = CMainThreadCallWnd::instance().Call(
                [data] {
                    // Called directly and not through Run, which would set runReturned while the
                    // outer wait is still going on.
                    RunWorkerThread(
                        [](void* d) -> uint32_t {
                            static_cast<SData*>(d)->steps.push_back(QStringLiteral("inner worker"));
                            return 0;
                        },
                        data);
                    data->steps.push_back(QStringLiteral("inner wait ended"));
                },
                kInfiniteWait);
            data->steps.push_back(QStringLiteral("outer worker goes on"));
            return 0;
        },
        &data);
    EXPECT_TRUE(data.outerCallAnswered);
    EXPECT_EQ(data.steps, (std::vector<QString>{QStringLiteral("inner worker"), QStringLiteral("inner wait ended"),
                                                QStringLiteral("outer worker goes on")}));
}

// The program quits while a worker waits for a UI-thread call: the wait must end, the worker's call is
// answered with false and never runs later. The quitting lasts for the rest of the process: the test runs in a
// process of its own.
TEST_F(WorkerThread, QuitDuringTheWaitReleasesAWorkerWaitingForTheUIThread) {
    if (!test::InOwnProcess())
        return;
    // The two promises form a handshake: quitHandled tells the worker that the handler is running,
    // and calling tells the handler that the worker is about to call.
    struct SData {
        std::promise<void> quitHandled;
        std::promise<void> calling;
        // Initialised from calling, so it has to be declared after it.
        std::shared_future<void> callingSeen = calling.get_future().share();
        // Starts as true so that the false expected at the end can only have come from Call.
        bool callResult = true;
        std::atomic<int> lateRuns{0};
    } data;
    Run(
        [](void* d) -> uint32_t {
            auto* data = static_cast<SData*>(d);
            // The quit request is handled on the UI thread. The worker makes its waiting call only once
            // that handler runs, and the handler holds on until the worker is about to call: so the call
            // is posted after the quit and cannot be dispatched before the wait has ended.
            CMainThreadCallWnd::instance().Call(
                [data] {
                    QCoreApplication::exit(0);
                    data->quitHandled.set_value();
                    data->callingSeen.wait();
                },
                kNoWait);
            // The call above uses kNoWait because its handler blocks until the worker goes on;
            // waiting for the handler to finish would leave each side waiting for the other.
            data->quitHandled.get_future().wait();
            data->calling.set_value();
            data->callResult = CMainThreadCallWnd::instance().Call([data] { ++data->lateRuns; }, kInfiniteWait);
            return 0;
        },
        &data);
    EXPECT_FALSE(data.callResult);
    EXPECT_TRUE(CMainThreadCallWnd::instance().IsQuitting());
    // Delivers whatever is still queued, so that a call left behind would run now and be counted.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(data.lateRuns, 0);
}

TEST_F(WorkerThread, TheWaitingCallerGetsAnExceptionTheWorkerCouldNotHandOver) {
    if (!test::InOwnProcess())
        return;
    const auto worker = [](void*) -> uint32_t {
        CXException(QStringLiteral("..\\database\\GoodsStore"), 88)
            .Throw(QStringLiteral("DBERR_DATABASE_OPEN"), QString(), QStringLiteral("cannot open"));
    };
    // The program is quitting: the UI thread takes no more hand-overs.
    CMainThreadCallWnd::instance().BeginQuit();
    try {
        Run(worker);
        // Reached only if Run returns normally; without it a swallowed exception would let the
        // test pass.
        ADD_FAILURE() << "the exception was lost";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DBERR_DATABASE_OPEN"));
    }
    // The exception must arrive once: thrown to the caller and not reported as well.
    EXPECT_TRUE(reports.empty());
}

class WorkerThreadWithoutWindow : public WorkerThread {
protected:
    // The constructor runs before SetUp, so the flag is down in time to keep the window from being
    // created.
    WorkerThreadWithoutWindow() { createWindow = false; }
};

TEST_F(WorkerThreadWithoutWindow, HandOverFailsAndTheCallerGetsTheException) {
    if (!test::InOwnProcess())
        return;
    // The code is set by hand because the object is to be passed as a value here, not thrown.
    CXException e(QStringLiteral("..\\common\\AppPathes"), 72);
    e.Code = QStringLiteral("DISKERR_MAKESURE_DIR");
    // Even with an infinite wait, both hand-over functions must come back with false when there is
    // no window to take the exception.
    EXPECT_FALSE(RethrowXExceptionOnMainThread(e, kInfiniteWait));
    EXPECT_FALSE(RethrowOnMainThread(std::make_exception_ptr(std::runtime_error("x")), kInfiniteWait));

    try {
        Run([](void*) -> uint32_t { throw 7; });
        ADD_FAILURE() << "the exception was lost";
    } catch (const CXException& thrown) {
        // The foreign throw has already been turned into the unknown exception when the hand-over
        // fails, so the caller gets that and not the integer 7.
        EXPECT_EQ(thrown.Code, QStringLiteral("UNKNOWN_EXCEPTION_IN_THREAD"));
        EXPECT_EQ(thrown.Line, 314);
    }
    EXPECT_THROW(Run([](void*) -> uint32_t { throw std::runtime_error("lost"); }), std::runtime_error);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(libraryReported.empty());
}

}  // namespace
