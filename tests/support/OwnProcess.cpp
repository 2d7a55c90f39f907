#include "support/OwnProcess.h"

#include "support/TestDeadline.h"
#include "support/TestRoot.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace test {

namespace {

constexpr char kOwnProcessTest[] = "QUILLMATE_OWN_PROCESS_TEST";

}  // namespace

bool InOwnProcess(const QStringList& environment) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) {
        ADD_FAILURE() << "InOwnProcess runs only inside a test";
        return false;
    }
    const QString name = QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
    if (qEnvironmentVariable(kOwnProcessTest) == name)
        return true;

    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment) {
        const qsizetype equals = variable.indexOf(u'=');
        childEnvironment.insert(variable.left(equals), equals < 0 ? QString() : variable.mid(equals + 1));
    }
    childEnvironment.insert(QString::fromLatin1(kOwnProcessTest), name);
    // Its temporary area, and with it its data root, lies below ours and goes with it.
    childEnvironment.insert(QStringLiteral("TMPDIR"), NewTempFolder());
    // The report file named for the whole program is the parent's to write.
    childEnvironment.remove(QStringLiteral("GTEST_OUTPUT"));
    QProcess child;
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForStarted(10000)) {
        ADD_FAILURE() << "the child for " << name.toStdString()
                      << " did not start: " << child.errorString().toStdString();
        return false;
    }
    // The child keeps the same deadline and ends itself past it; a wait this long only fails when it hangs
    // where the deadline cannot reach it.
    const int seconds = TestDeadlineSeconds();
    const bool finished = child.waitForFinished(seconds > 0 ? seconds * 1000 : -1);
    if (!finished) {
        child.kill();
        child.waitForFinished(10000);
    }
    const std::string output = child.readAll().toStdString();
    EXPECT_TRUE(finished) << name.toStdString() << " did not end in its own process:\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    return false;
}

}  // namespace test
