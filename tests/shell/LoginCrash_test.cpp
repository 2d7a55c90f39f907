// The member a login names survives a crash of the program: a child process logs in through the login
// window and is killed (SIGKILL, no clean exit of any kind) right after; the next start's login window
// offers that member, named and in its list.

#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "support/CrashChild.h"
#include "tests/shell/LoginFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

constexpr char kLoginCrashRoot[] = "QM_LOGIN_CRASH_ROOT";
const QString kCrashNick = QStringLiteral("wangwu2026");
const QString kCrashPassword = QStringLiteral("Crash-pass-58");

// The child works on its parent's data root, as a second run of the program on the same computer.
class LoginCrashTest : public test::LoginTest {
protected:
    void SetUp() override {
        const QString root = qEnvironmentVariable(kLoginCrashRoot);
        if (!root.isEmpty()) {
            CAppPathes::SetDataRoot(root);
            startsWithoutMembers = false;
        }
        LoginTest::SetUp();
    }
};

// The child: logs the member in as the program's first login does, then waits to be killed.
TEST_F(LoginCrashTest, ChildLogsInAndWaitsToBeKilled) {
    if (qEnvironmentVariable(kLoginCrashRoot).isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    auto dialog = Open(GetCommonConfigHolder().Get()->Login.LastLoginUser);
    Fill(*dialog, kCrashNick, kCrashPassword);
    dialog->OnOK();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    test::SignalKillPointAndWait();
}

TEST_F(LoginCrashTest, TheMemberOfALoginIsOfferedAgainAfterTheProgramWasKilled) {
    // The child is the program's run on this computer; this process is its next start.
    InstallUserCenter(nullptr);
    center.reset();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kLoginCrashRoot), CAppPathes::instance().RootFolder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LoginCrashTest.ChildLogsInAndWaitsToBeKilled")});
    ASSERT_TRUE(child.waitForStarted(20000));
    QByteArray output;
    const QDeadlineTimer deadline(120000);
    while (!output.contains(test::kKillPointMarker) && !deadline.hasExpired() &&
           child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(200);
        output += child.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains(test::kKillPointMarker)) << output.toStdString();
    child.kill();  // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(child.waitForFinished(60000));

    // The file the next start reads names the member ...
    CCommonConfiguration written;
    ASSERT_TRUE(LoadSettingsFile(GetCommonIniPath(), written));
    EXPECT_EQ(written.Login.LastLoginUser, kCrashNick);

    // ... and its login window offers it, as the program's start shows it.
    center = std::make_unique<CUserCenter>();
    InstallUserCenter(center.get());
    ASSERT_NE(GetCommonConfigHolder().LoadFromFile(GetCommonIniPath()), ESettingsFileState::Unreadable);
    auto dialog = Open(GetCommonConfigHolder().Get()->Login.LastLoginUser);
    EXPECT_EQ(dialog->GetNameBox()->currentText(), kCrashNick);
    QStringList listed;
    for (int i = 0; i < dialog->GetNameBox()->count(); ++i)
        listed << dialog->GetNameBox()->itemText(i);
    EXPECT_TRUE(listed.contains(kCrashNick)) << listed.join(u',').toStdString();
}

}  // namespace
