// The deadline every test program gives its tests: a test that waits on a window nobody answers fails by
// name, naming the window, and a test whose main thread is blocked ends the program; both long before
// ctest's own time-out. Each case runs this test program again as a child on one disabled test below,
// with a deadline of one second.

#include "support/TestDeadline.h"
#include "support/widgets/ShownWindows.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Run only as the child of the cases below.
TEST(TestDeadlineChild, DISABLED_WaitsOnADialogNobodyAnswers) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("无人应答"));
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(TestDeadlineChild, DISABLED_BlocksTheMainThread) { std::this_thread::sleep_for(std::chrono::seconds(120)); }

struct SChildRun {
    int exitCode = -1;
    bool finished = false;
    qint64 ms = 0;
    QString output;
};

SChildRun RunChild(const char* test) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMATE_TEST_DEADLINE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=TestDeadlineChild.") + QString::fromLatin1(test)});
    SChildRun run;
    run.finished = child.waitForFinished(60000);
    if (!run.finished)
        child.kill();
    child.waitForFinished(5000);
    run.ms = clock.elapsed();
    run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(child.readAll());
    return run;
}

TEST(TestDeadline, AWindowNobodyAnswersFailsItsTestByNameAndTheWindowIsClosed) {
    const SChildRun run = RunChild("DISABLED_WaitsOnADialogNobodyAnswers");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(
        QStringLiteral("TestDeadlineChild.DISABLED_WaitsOnADialogNobodyAnswers still ran after its deadline")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("QDialog \"无人应答\" (modal)"))) << run.output.toStdString();
    // The dialog was closed, so the test ended itself: the program did not have to be ended.
    EXPECT_FALSE(run.output.contains(QStringLiteral("the program ends"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  FAILED  ]"))) << run.output.toStdString();
}

TEST(TestDeadline, AMainThreadBlockedOutsideTheEventLoopEndsTheProgramAfterTheGrace) {
    const SChildRun run = RunChild("DISABLED_BlocksTheMainThread");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(
        run.output.contains(QStringLiteral("TestDeadlineChild.DISABLED_BlocksTheMainThread still ran 1 s after "
                                           "its deadline of 1 s")))
        << run.output.toStdString();
    EXPECT_LT(run.ms, 30000) << "long before the test's own two minutes";
}

TEST(TestDeadline, ClosingTheModalWindowsEndsTheirWaitsInnermostFirst) {
    QDialog outer;
    outer.setWindowTitle(QStringLiteral("外层"));
    QDialog inner(&outer);
    inner.setWindowTitle(QStringLiteral("内层"));
    std::string shown;
    int innerResult = -1;
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(50, &inner, [&] { shown = test::CloseModalWindows(); });
        innerResult = inner.exec();
    });
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_EQ(innerResult, QDialog::Rejected);
    EXPECT_NE(shown.find("QDialog \"外层\" (modal)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("QDialog \"内层\" (modal)"), std::string::npos) << shown;
}

}  // namespace
