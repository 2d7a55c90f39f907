// The synchronisation worker frame: an exception that ends a run's body is reported on the UI thread,
// whatever its kind, and the caller's end-of-run steps still run; a body that returns is no failure.

#include "goodssync/SyncWorker.h"

#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "common/XException.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs bodies through RunSyncWorker and checks what reaches the exception reporters and on which
// thread. The fixture gives CPumpStep one reporter for CXException and one for std::exception;
// both add to reports and note whether they ran on the application's thread. RunSyncWorker returns
// false after a throwing body and true after one that returned, and the tests read the noted
// values after that. SetUp creates the main-thread call window before a run starts.
class SyncWorkerTest : public testing::Test {
protected:
    void SetUp() override {
        CMainThreadCallWnd::instance().Create();
        CPumpStep::SetExceptionReporter([this](const CXException& e) {
            reports.push_back(e.Code);
            sources.push_back(e.SourceFile);
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        CPumpStep::SetLibraryExceptionReporter([this](const std::exception& e) {
            reports.push_back(QString::fromLocal8Bit(e.what()));
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }
    // The reporters capture this and are held outside the fixture, so they have to be taken out
    // before the fixture is destroyed.
    void TearDown() override {
        CPumpStep::SetExceptionReporter({});
        CPumpStep::SetLibraryExceptionReporter({});
    }

    QStringList reports;
    QStringList sources;
    bool onUiThread = false;
};

TEST_F(SyncWorkerTest, AThrowingBodyIsReportedOnTheUiThreadAndTheCallerGoesOnToItsEndOfRunSteps) {
    struct SCase {
        const char* name;
        std::function<void()> body;
        QString report;
    };
    // A thrown int is neither a CXException nor a std::exception and has no text of its own. It
    // comes in through the CXException reporter with a fixed code, which is why it also has a
    // source to check after the loop.
    const SCase cases[] = {
        {"catalogue error",
         [] {
             CXException(QStringLiteral("UserDB"), 7)
                 .Throw(QStringLiteral("DBERR_WRITE"), QString(), QStringLiteral("写入失败"));
         },
         QStringLiteral("DBERR_WRITE")},
        {"library exception", [] { throw std::runtime_error("disk gone"); }, QStringLiteral("disk gone")},
        {"anything else", [] { throw 42; }, QStringLiteral("UNKNOWN_EXCEPTION_IN_THREAD")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // Reset for each case, otherwise the true of an earlier case could hide a report made on
        // the wrong thread.
        onUiThread = false;
        bool endOfRun = false;
        EXPECT_FALSE(RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), c.body));
        endOfRun = true;  // reached: nothing escaped the frame
        EXPECT_TRUE(endOfRun);
        // One failure gives exactly one report. The size is asserted because front() must not be
        // called on an empty list.
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.front(), c.report);
        EXPECT_TRUE(onUiThread);
    }
    // The unknown exception names the run that ended.
    EXPECT_EQ(sources.back(), QStringLiteral("DownloadGoodsDlg"));
}

TEST_F(SyncWorkerTest, ABodyThatReturnsRunsOnAWorkerAndReportsNothing) {
    // The body writes this through a reference and it is read right after the call, which relies
    // on RunSyncWorker returning only when the body has ended.
    bool onWorker = false;
    EXPECT_TRUE(RunSyncWorker(QStringLiteral("UpdateDataDlg"), [&onWorker] {
        onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
    }));
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(reports.isEmpty());
}

}  // namespace
