#include "shell/MemberLock.h"

#include "common/MainLanguage.h"
#include "tests/shell/LoginFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

using test::LoginTest;

constexpr char kLockHelperPath[] = "QUILLMATE_LOCK_HELPER_PATH";
constexpr char kLockHelperCrash[] = "QUILLMATE_LOCK_HELPER_CRASH";
const QString kLockedNick = QStringLiteral("wangwu2026");

// Not a test of its own: the second instance that the tests below start. It takes the lock file the
// environment names the way the program does, says so on its output and holds it until its input closes
// (or, as a crashed instance, ends at once without letting go).
TEST(MemberLockHelper, HoldsTheLockFileNamedByTheEnvironment) {
    const QByteArray path = qgetenv(kLockHelperPath);
    if (path.isEmpty())
        GTEST_SKIP() << "started only by the member lock tests";
    QLockFile lock(QString::fromUtf8(path));
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.tryLock(0));
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    if (!qgetenv(kLockHelperCrash).isEmpty())
        _exit(3);  // no unlocking, as when the program crashes
    char buffer[16];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

// Starts this test program as a second instance holding the member's lock; it has the lock when this
// returns true.
bool StartLockHolder(QProcess& holder, const QString& lockPath, bool crash) {
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kLockHelperPath), lockPath);
    // Its own data root goes below ours, so that a crashed instance leaves nothing behind.
    environment.insert(QStringLiteral("TMPDIR"), test::NewTempFolder());
    if (crash)
        environment.insert(QString::fromLatin1(kLockHelperCrash), QStringLiteral("1"));
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=MemberLockHelper.HoldsTheLockFileNamedByTheEnvironment")});
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (holder.canReadLine() || holder.waitForReadyRead(200)) {
            while (holder.canReadLine()) {
                if (holder.readLine().trimmed() == "locked")
                    return true;
            }
        }
        if (holder.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

TEST_F(LoginTest, TheMemberLockLivesInTheMembersFolderUnderTheCataloguesName) {
    const QString path = CMemberLock::LockFilePath(kLockedNick);
    EXPECT_TRUE(path.startsWith(CAppPathes::instance().GetUserFolder(kLockedNick)));
    EXPECT_TRUE(path.endsWith(GetMainLanguage()->Strings.UUIDStringForMutexName + QStringLiteral(".lock")));

    CMemberLock lock;
    EXPECT_EQ(lock.Take(kLockedNick), EMemberLockResult::Taken);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(lock.MadeMemberFolder());
    EXPECT_FALSE(lock.IsHeldElsewhere(kLockedNick));  // its own lock does not count
    CMemberLock other;
    EXPECT_TRUE(other.IsHeldElsewhere(kLockedNick));
    EXPECT_EQ(other.Take(kLockedNick), EMemberLockResult::HeldElsewhere);
    lock.Release();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(lock.MadeMemberFolder());
    EXPECT_EQ(other.Take(kLockedNick), EMemberLockResult::Taken);
    // The folder was there already: not this lock's to remove.
    EXPECT_FALSE(other.MadeMemberFolder());
    // A member folder the name cannot make is no lock at all.
    EXPECT_EQ(lock.Take(QStringLiteral("../elsewhere")), EMemberLockResult::Failed);
}

TEST_F(LoginTest, ALockIsLetGoOnlyOnceTheNextIsTakenAndHandedOverWhole) {
    const QString held = QStringLiteral("wangwu2027");
    CMemberLock lock;
    ASSERT_EQ(lock.Take(kLockedNick), EMemberLockResult::Taken);
    CMemberLock elsewhere;
    ASSERT_EQ(elsewhere.Take(held), EMemberLockResult::Taken);
    CMemberLock probe;

    // A member held elsewhere, or one that can have no lock, is not taken, and the lock held stays.
    for (const QString& refused : {held, QStringLiteral("../elsewhere")}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_NE(lock.Take(refused), EMemberLockResult::Taken);
        EXPECT_EQ(lock.HeldNick(), kLockedNick);
        EXPECT_TRUE(probe.IsHeldElsewhere(kLockedNick));
    }
    // The same member again keeps the lock it has.
    EXPECT_EQ(lock.Take(kLockedNick), EMemberLockResult::Taken);
    EXPECT_TRUE(probe.IsHeldElsewhere(kLockedNick));

    // Handed over: the target's own lock goes, the one handed over stays held.
    elsewhere = std::move(lock);
    EXPECT_EQ(elsewhere.HeldNick(), kLockedNick);
    EXPECT_TRUE(lock.HeldNick().isEmpty());
    EXPECT_TRUE(probe.IsHeldElsewhere(kLockedNick));
    EXPECT_FALSE(probe.IsHeldElsewhere(held));
    CMemberLock moved(std::move(elsewhere));
    EXPECT_EQ(moved.HeldNick(), kLockedNick);
    EXPECT_TRUE(probe.IsHeldElsewhere(kLockedNick));
    moved.Release();
    EXPECT_FALSE(probe.IsHeldElsewhere(kLockedNick));
}

TEST_F(LoginTest, AMemberThatAnotherRunningInstanceHoldsIsNotLoggedIn) {
    QProcess holder;
    ASSERT_TRUE(StartLockHolder(holder, CMemberLock::LockFilePath(kLockedNick), false));

    auto dialog = Open();
    Fill(*dialog, kLockedNick, QStringLiteral("Lock-pass-1"));
    dialog->OnOK();
    const auto catalogue = GetMainLanguage();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes.front().text, catalogue->Strings.OnlyInstance);
    EXPECT_EQ(ui.messageBoxes.front().caption, catalogue->Strings.TxtDescr_MainPage_MainAppName);
    EXPECT_TRUE(webKiss.ValidateCalls().empty());
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(center->GetLoginedUser(), nullptr);

    // Once the other instance has ended, the member logs in.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    ui.messageBoxes.clear();
    dialog->OnOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(GetLoginState().MemberLock.HeldNick(), kLockedNick);
}

TEST_F(LoginTest, ALockLeftByACrashedInstanceIsTakenOver) {
    const QString path = CMemberLock::LockFilePath(kLockedNick);
    QProcess holder;
    ASSERT_TRUE(StartLockHolder(holder, path, true));
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(path));  // left behind

    auto dialog = Open();
    Fill(*dialog, kLockedNick, QStringLiteral("Lock-pass-1"));
    dialog->OnOK();
    for (const SMessageBox& box : ui.messageBoxes)
        EXPECT_NE(box.text, GetMainLanguage()->Strings.OnlyInstance);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(GetLoginState().MemberLock.HeldNick(), kLockedNick);
}

}  // namespace
