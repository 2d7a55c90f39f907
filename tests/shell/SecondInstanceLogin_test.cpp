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
#include <cstring>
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

// ---- two instances started at the same moment ----

constexpr char kTwinRoot[] = "QM_TWIN_INSTANCE_ROOT";
constexpr char kTwinNick[] = "QM_TWIN_INSTANCE_NICK";
constexpr char kTwinReady[] = "ready";
constexpr char kTwinOutcome[] = "outcome:";

// Not a test of its own: one of two instances the test below starts together on one data root. It starts
// as the program does (the user centre opens the member list), waits for the word, then logs the member in
// through the dialog and opens the member's data; it prints what came of it on one line.
TEST(TwinInstance, StartsAndLogsInWhenTold) {
    const QString root = qEnvironmentVariable(kTwinRoot);
    if (root.isEmpty())
        GTEST_SKIP() << "started only by the simultaneous-start test";
    CAppPathes::SetDataRoot(root);
    CMainThreadCallWnd::instance().Create();
    CAppPathes::instance().MakeSureAppFolders();
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi(&ui);
    test::CFakeWebKiss webKiss;
    InstallWebKiss(&webKiss);
    const QString nick = qEnvironmentVariable(kTwinNick);
    QString failure;
    bool accepted = false;
    SayToParent(kTwinReady);
    WaitForParentLine();
    try {
        CUserCenter center;
        InstallUserCenter(&center);
        CValidateUserDlg dialog;
        dialog.SetMemberName(nick);
        dialog.Prepare();
        dialog.GetPasswordEdit()->setText(kMemberPassword);
        dialog.OnOK();
        accepted = dialog.result() == QDialog::Accepted;
        if (accepted && center.GetLoginedUser())
            center.GetLoginedUser()->OpenUserData();
        InstallUserCenter(nullptr);
    } catch (const CXException& raised) {
        InstallUserCenter(nullptr);
        failure = raised.Code + QStringLiteral(" ") + raised.ExtraDesc;
    }
    QStringList messages;
    for (const SMessageBox& box : ui.messageBoxes)
        messages.append(box.text);
    const QString line = QString::fromLatin1(kTwinOutcome) +
                         (accepted ? QStringLiteral("accepted") : QStringLiteral("refused")) + QStringLiteral("|") +
                         messages.join(QStringLiteral(";")) + QStringLiteral("|") + failure;
    SayToParent(line.simplified().toUtf8().constData());
    InstallWebKiss(nullptr);
    // Holds the member until the parent has both outcomes, as a running program would.
    WaitForInputEnd();
}

struct STwinOutcome {
    bool accepted = false;
    QString messages;
    QString failure;
    bool reported = false;
};

bool StartTwin(QProcess& twin, const QString& root, const QString& nick) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTwinRoot), root);
    environment.insert(QString::fromLatin1(kTwinNick), nick);
    twin.setProcessEnvironment(environment);
    twin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    twin.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=TwinInstance.StartsAndLogsInWhenTold")});
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (twin.canReadLine() || twin.waitForReadyRead(200)) {
            while (twin.canReadLine())
                if (twin.readLine().trimmed() == kTwinReady)
                    return true;
        }
        if (twin.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

STwinOutcome TwinOutcome(QProcess& twin) {
    STwinOutcome outcome;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && !outcome.reported) {
        if (!twin.canReadLine() && !twin.waitForReadyRead(200) && twin.state() == QProcess::NotRunning)
            break;
        while (twin.canReadLine()) {
            const QString line = QString::fromUtf8(twin.readLine()).trimmed();
            if (!line.startsWith(QLatin1String(kTwinOutcome)))
                continue;
            const QStringList parts = line.mid(int(std::strlen(kTwinOutcome))).split(u'|');
            outcome.reported = parts.size() == 3;
            if (outcome.reported) {
                outcome.accepted = parts[0] == u"accepted";
                outcome.messages = parts[1];
                outcome.failure = parts[2];
            }
        }
    }
    return outcome;
}

// Two instances of the program started at the same moment log the same member in on a computer where the
// member list and the member's stores are new, or where both are there: one logs the member in, the other
// says that the member is logged in elsewhere. Neither fails on the files the other is writing.
TEST_F(SecondInstanceTest, TwoInstancesStartedAtTheSameMomentGiveOneLoginAndTheLockMessage) {
    const QString onlyInstance = GetMainLanguage()->Strings.OnlyInstance.simplified();
    struct SCase {
        const char* situation;
        bool known;  // the member list and the member's stores are there already
        int rounds;  // the two meet at a different moment of their start each time
    };
    const SCase cases[] = {{"a new computer", false, 12}, {"a known member", true, 4}};
    for (const SCase& c : cases) {
        for (int round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(std::string(c.situation) + ", round " + std::to_string(round));
            const QString root = test::NewTempFolder() + QStringLiteral("twins");
            if (c.known) {
                // One start before, alone: the member list holds the member and its stores are there.
                QProcess alone;
                ASSERT_TRUE(StartTwin(alone, root, kFirstMember));
                alone.write("go\n");
                alone.waitForBytesWritten(5000);
                ASSERT_TRUE(TwinOutcome(alone).accepted);
                alone.closeWriteChannel();
                ASSERT_TRUE(alone.waitForFinished(20000));
            }
            QProcess first;
            QProcess second;
            ASSERT_TRUE(StartTwin(first, root, kFirstMember));
            ASSERT_TRUE(StartTwin(second, root, kFirstMember));
            first.write("go\n");
            second.write("go\n");
            first.waitForBytesWritten(5000);
            second.waitForBytesWritten(5000);
            const STwinOutcome outcomes[] = {TwinOutcome(first), TwinOutcome(second)};
            int logins = 0;
            for (const STwinOutcome& outcome : outcomes) {
                EXPECT_TRUE(outcome.reported);
                EXPECT_EQ(outcome.failure, QString());
                logins += outcome.accepted;
                if (outcome.accepted)
                    EXPECT_FALSE(outcome.messages.contains(onlyInstance)) << outcome.messages.toStdString();
                else
                    EXPECT_EQ(outcome.messages, onlyInstance);
            }
            EXPECT_EQ(logins, 1);
            first.closeWriteChannel();
            second.closeWriteChannel();
            EXPECT_TRUE(first.waitForFinished(20000));
            EXPECT_TRUE(second.waitForFinished(20000));
        }
    }
}

}  // namespace
