// The listener that gives each test of a program run whole what a process of its own gives it
// (support/LeftoverReset.h), seen from a child run of this program: two tests in a row, the first leaving
// hooks, a settings structure and a file of the data root behind, the second finding none of them; and
// the text of a CXException that leaves a test.

#include "common/AppPathes.h"
#include "common/ConfigHolder.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "common/XException.h"
#include "support/TestRoot.h"

#include "FakeServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs this program's disabled tests of the filter in a child, in their order; its output.
std::string RunChild(const QString& filter, int* exitCode) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), test::NewTempFolder());
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
    const bool finished = child.waitForStarted(10000) && child.waitForFinished(60000);
    *exitCode = finished ? child.exitCode() : -1;
    return child.readAll().toStdString();
}

test::FakeUserCenter g_leftUsers;  // outlives the test that installs it, as a test's object does not

QString LeftFile() { return CAppPathes::instance().RootFolder + QStringLiteral("left-behind.txt"); }

TEST(LeftoverReset, DISABLED_LeavesStateBehind) {
    InstallMemberDirectory(&g_leftUsers);
    InstallSessionValidator([] { return true; });
    auto* cfg = new CNetworkCfg(*GetNetworkCfg());
    cfg->CommunicateMode.NetworkType = QStringLiteral("left");
    CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
    test::WriteBytes(LeftFile(), "left");
    ASSERT_TRUE(QFile::exists(LeftFile()));
}

TEST(LeftoverReset, DISABLED_FindsAFreshProcess) {
    EXPECT_EQ(GetMemberDirectory(), nullptr);
    EXPECT_EQ(GetDataServiceHooks(), nullptr);
    EXPECT_NE(GetNetworkCfg()->CommunicateMode.NetworkType, QStringLiteral("left"));
    EXPECT_FALSE(QFile::exists(LeftFile()));
}

QString g_testFolder;
QString g_lastingFolder;

TEST(LeftoverReset, DISABLED_TakesFolders) {
    g_testFolder = test::NewTempFolder();
    g_lastingFolder = test::NewLastingFolder();
    test::WriteBytes(g_testFolder + QStringLiteral("copy.db"), "a large copy");
    test::WriteBytes(g_lastingFolder + QStringLiteral("sound.db"), "built once");
    ASSERT_TRUE(QFile::exists(g_testFolder + QStringLiteral("copy.db")));
}

TEST(LeftoverReset, DISABLED_FindsTheTestsFolderGoneAndTheLastingOneThere) {
    ASSERT_FALSE(g_testFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(g_testFolder));
    EXPECT_TRUE(QFile::exists(g_lastingFolder + QStringLiteral("sound.db")));
}

TEST(LeftoverReset, DISABLED_RaisesAnException) {
    CXException(QStringLiteral("..\\common\\Sample"), 12)
        .Throw(QStringLiteral("DISKERR_READ_FILE"), QStringLiteral("the extra"),
               QStringLiteral("cannot read the sample"));
}

TEST(LeftoverReset, TheNextTestFindsNothingTheLastOneLeft) {
    int exitCode = -1;
    const std::string output =
        RunChild(QStringLiteral("LeftoverReset.DISABLED_LeavesStateBehind:LeftoverReset.DISABLED_FindsAFreshProcess"),
                 &exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
}

// A suite of large stores holds one test's copies at a time, not every test's until the process ends.
TEST(LeftoverReset, AFolderATestTookGoesWhenTheTestEnds) {
    int exitCode = -1;
    const std::string output = RunChild(
        QStringLiteral(
            "LeftoverReset.DISABLED_TakesFolders:LeftoverReset.DISABLED_FindsTheTestsFolderGoneAndTheLastingOneThere"),
        &exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
}

TEST(LeftoverReset, AnExceptionThatLeavesATestIsNamedWithItsText) {
    int exitCode = -1;
    const std::string output = RunChild(QStringLiteral("LeftoverReset.DISABLED_RaisesAnException"), &exitCode);
    EXPECT_NE(exitCode, 0) << output;
    EXPECT_NE(output.find("CXException DISKERR_READ_FILE: cannot read the sample [the extra] (raised at "
                          "..\\common\\Sample:12)"),
              std::string::npos)
        << output;
}

}  // namespace
