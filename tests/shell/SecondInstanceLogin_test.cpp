#include "shell/MemberLock.h"

#include "common/MainLanguage.h"
#include "common/XException.h"
#include "database/CommonDB.h"
#include "database/UserDB.h"
#include "tests/shell/LoginFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using test::LoginTest;

// What the first instance is doing while the second logs in (the child below reads it from its
// environment): in the middle of a commit to the member list, with a write to the member list open, or
// in the middle of a long write to its member's goods store.
const QString kHoldListCommit = QStringLiteral("list-commit");
const QString kHoldListWrite = QStringLiteral("list-write");
const QString kHoldStore = QStringLiteral("store");

constexpr char kFirstRoot[] = "QM_FIRST_INSTANCE_ROOT";
constexpr char kFirstNick[] = "QM_FIRST_INSTANCE_NICK";
constexpr char kFirstHold[] = "QM_FIRST_INSTANCE_HOLD";
constexpr char kFirstSwitch[] = "QM_FIRST_INSTANCE_SWITCH";
constexpr char kHolding[] = "holding";

const QString kFirstMember = QStringLiteral("sunqi2026");
const QString kOtherMember = QStringLiteral("zhouba77");
const QString kMemberPassword = QStringLiteral("Two-pass-31");

// How long the first instance keeps the member list after the second has started its login: long enough
// that the second's login meets it, far inside the time the member list is waited for.
constexpr auto kListHold = std::chrono::milliseconds(600);

void SayToParent(const char* line) {
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// Blocks until the parent writes a line, or closes the child's input.
void WaitForParentLine() {
    char line[64];
    (void)std::fgets(line, sizeof line, stdin);
}

void WaitForInputEnd() {
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

// Not a test of its own: the first instance that the tests below start, on their data root. It logs its
// member in the way the program does (the member's lock), may try and fail to switch to a member the
// parent holds, then holds what the environment names until its input closes.
TEST(SecondInstanceFirst, HoldsWhatTheEnvironmentNames) {
    const QString root = qEnvironmentVariable(kFirstRoot);
    if (root.isEmpty())
        GTEST_SKIP() << "started only by the second-instance tests";
    CAppPathes::SetDataRoot(root);
    const QString nick = qEnvironmentVariable(kFirstNick);
    const QString hold = qEnvironmentVariable(kFirstHold);
    CMemberLock& lock = GetLoginState().MemberLock;
    ASSERT_EQ(lock.Take(nick), EMemberLockResult::Taken);
    const QString other = qEnvironmentVariable(kFirstSwitch);
    if (!other.isEmpty()) {
        ASSERT_EQ(lock.Take(other), EMemberLockResult::HeldElsewhere);
    }

    if (hold == kHoldStore) {
        CUserDB store(nick);
        store.BeginTransaction();
        SUserInfo info;
        info.UserName = nick;
        info.UserId = QStringLiteral("8800777");
        store.UpdateOrInsertUserInfo(info);
        SayToParent(kHolding);
        WaitForInputEnd();
        store.RollbackTransaction();
        return;
    }
    CCommonDB list;
    list.ExecBound(hold == kHoldListCommit ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"),
                   CommonUserRecord());
    list.SetRememberPassword(nick, true);
    SayToParent(kHolding);
    WaitForParentLine();
    std::this_thread::sleep_for(kListHold);
    list.ExecBound(QStringLiteral("COMMIT"), CommonUserRecord());
    WaitForInputEnd();
}

// Starts this test program as the first instance; it holds what it was asked to when this returns true.
bool StartFirstInstance(QProcess& first, const QString& hold, const QString& lostSwitch) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFirstRoot), CAppPathes::instance().RootFolder);
    environment.insert(QString::fromLatin1(kFirstNick), kFirstMember);
    environment.insert(QString::fromLatin1(kFirstHold), hold);
    if (!lostSwitch.isEmpty())
        environment.insert(QString::fromLatin1(kFirstSwitch), lostSwitch);
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SecondInstanceFirst.HoldsWhatTheEnvironmentNames")});
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (first.canReadLine() || first.waitForReadyRead(200)) {
            while (first.canReadLine()) {
                if (first.readLine().trimmed() == kHolding)
                    return true;
            }
        }
        if (first.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

// What the second instance's login came to.
struct SSecondLogin {
    bool accepted = false;
    QStringList messages;  // the message boxes shown
    QString failure;       // a store failure the login or the opening of the member's data raised
};

class SecondInstanceTest : public LoginTest {
protected:
    // Starts as the program does: the user centre opens the member list, the login dialog offers the
    // remembered member and OK is pressed; a login that ends with OK opens the member's data.
    SSecondLogin LogInAsSecondInstance(const QString& nick) {
        SSecondLogin outcome;
        ui.messageBoxes.clear();
        ResetLoginState();
        try {
            InstallUserCenter(nullptr);
            center.reset();
            center = std::make_unique<CUserCenter>();
            InstallUserCenter(center.get());
            auto dialog = Open(nick);
            dialog->OnOK();
            outcome.accepted = dialog->result() == QDialog::Accepted;
            if (outcome.accepted) {
                ILoginedUser* user = center->GetLoginedUser();
                if (!user)
                    outcome.failure = QStringLiteral("accepted without a member");
                else
                    user->OpenUserData();
            }
        } catch (const CXException& failure) {
            outcome.failure = failure.Code + QStringLiteral(": ") + failure.ExtraDesc;
        }
        for (const SMessageBox& box : ui.messageBoxes)
            outcome.messages.append(box.text);
        return outcome;
    }
};

TEST_F(SecondInstanceTest, ASecondInstanceGetsTheLockMessageWhateverTheFirstIsWritingAndAnotherMemberLogsIn) {
    center->SaveUserPassword(kFirstMember, kMemberPassword, true);
    center->SaveUserPassword(kOtherMember, kMemberPassword, true);
    const QString onlyInstance = GetMainLanguage()->Strings.OnlyInstance;
    struct SCase {
        const char* situation;
        QString hold;        // empty: no first instance at all
        bool lostSwitch;     // the first instance tried to switch to the other member, which was held
        QString secondNick;  // the member the second instance logs in as
    };
    const SCase cases[] = {
        {"no first instance", {}, false, kFirstMember},
        {"member list in the middle of a commit", kHoldListCommit, false, kFirstMember},
        {"member list in the middle of a commit, other member", kHoldListCommit, false, kOtherMember},
        {"member list with a write open", kHoldListWrite, false, kFirstMember},
        {"member list with a write open, other member", kHoldListWrite, false, kOtherMember},
        {"member's store in the middle of a write", kHoldStore, false, kFirstMember},
        {"member's store in the middle of a write, other member", kHoldStore, false, kOtherMember},
        {"member's store in the middle of a write after a lost switch", kHoldStore, true, kFirstMember},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.situation);
        QProcess first;
        if (!c.hold.isEmpty()) {
            // The member the first instance fails to switch to is held by this process until it did.
            CMemberLock otherHolder;
            if (c.lostSwitch) {
                ASSERT_EQ(otherHolder.Take(kOtherMember), EMemberLockResult::Taken);
            }
            ASSERT_TRUE(StartFirstInstance(first, c.hold, c.lostSwitch ? kOtherMember : QString()));
            if (c.hold != kHoldStore) {
                first.write("go\n");
                first.waitForBytesWritten(5000);
            }
        }
        const SSecondLogin second = LogInAsSecondInstance(c.secondNick);
        const bool lockedOut = !c.hold.isEmpty() && c.secondNick == kFirstMember;
        EXPECT_EQ(second.failure, QString());
        if (lockedOut) {
            EXPECT_EQ(second.messages, QStringList{onlyInstance});
            EXPECT_FALSE(second.accepted);
            EXPECT_EQ(center ? center->GetLoginedUser() : nullptr, nullptr);
        } else {
            EXPECT_EQ(second.messages, QStringList());
            EXPECT_TRUE(second.accepted);
            EXPECT_EQ(GetLoginState().MemberLock.HeldNick(), c.secondNick);
        }
        if (!c.hold.isEmpty()) {
            first.closeWriteChannel();
            EXPECT_TRUE(first.waitForFinished(20000));
            EXPECT_EQ(first.exitCode(), 0);
        }
        // The next case's first instance finds the member logged out here.
        InstallUserCenter(nullptr);
        center.reset();
        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
        ResetLoginState();
    }
}

}  // namespace
