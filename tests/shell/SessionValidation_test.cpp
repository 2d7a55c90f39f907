/*
 * Tests the renewal of a member's session as a worker thread asks for it, against a fake web
 * service whose validateResult decides the outcome: left as the fixture sets it, the session is
 * renewed silently, and with 3 the login dialog comes up. SetUp logs the member in; tests that
 * expect or rule out a dialog then arm WhenLoginDialog, call ValidateOnWorker and compare its
 * result with the calls the fake recorded. The timer has to be armed first, because the test
 * thread stays inside ValidateOnWorker until the validation is over.
 */
#include "shell/SessionValidation.h"

#include "common/PasswordHash.h"
#include "common/ServiceHooks.h"
#include "common/WorkerThread.h"
#include "tests/shell/LoginFixture.h"

#include <QTimer>

#include <memory>

namespace {

using test::LoginTest;

const QString kSessionNick = QStringLiteral("zhaoliu66");
const QString kSessionPassword = QStringLiteral("Sess-pass-11");

// ValidateUserSession as a worker calls it.
bool ValidateOnWorker() {
    bool validated = false;
    // The worker writes through a pointer to a local of this function, so RunWorkerThread must not
    // return before the worker has ended. Timers of the calling thread still have to fire
    // meanwhile, or nobody would answer the dialog.
    RunWorkerThread(
        [](void* data) -> uint32_t {
            *static_cast<bool*>(data) = ValidateUserSession();
            return 0;
        },
        &validated);
    return validated;
}

// Runs `act` on the login dialog once it is up modally, polling as a member would wait. The polling ends
// with the returned timer, which the test keeps below what `act` refers to: a dialog that never came
// (as it should not for a valid session) leaves nothing to fire into a later test's dialog.
std::unique_ptr<QTimer> WhenLoginDialog(std::function<void(CValidateUserDlg&)> act, int attempts = 500) {
    auto timer = std::make_unique<QTimer>();
    QTimer* poll = timer.get();
    poll->setInterval(20);
    // The timer is also the context of the connection, so destroying it ends the polling. 500
    // attempts at 20 ms give the dialog about ten seconds.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), attemptsLeft = attempts]() mutable {
        if (auto* dialog = qobject_cast<CValidateUserDlg*>(QApplication::activeModalWidget())) {
            // Stopped before `act` runs, so that a tick during `act` cannot call it a second time.
            poll->stop();
            act(*dialog);
            return;
        }
        if (--attemptsLeft <= 0)
            poll->stop();
    });
    poll->start();
    return timer;
}

class SessionValidationTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        InstallSessionValidation();
        center->SaveUserPassword(kSessionNick, kSessionPassword, false);
        int32_t error = -1;
        // This login must not add to ValidateCalls: the silent renewal below expects exactly one
        // call in total.
        user = center->Login(kSessionNick, kSessionPassword, true, error);
        ASSERT_NE(user, nullptr);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, while the base fixture is still up.
        UninstallSessionValidation();
        LoginTest::TearDown();
    }
    ILoginedUser* user = nullptr;
};

TEST_F(SessionValidationTest, AValidSessionIsRenewedSilentlyWithTheKeptHash) {
    bool dialogShown = false;
    const auto watch = WhenLoginDialog([&](CValidateUserDlg& dialog) {
        dialogShown = true;
        dialog.reject();
    });
    EXPECT_TRUE(ValidateOnWorker());
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(webKiss.ValidateCalls().size(), 1u);
    const test::SValidateCall call = webKiss.ValidateCalls().front();
    EXPECT_EQ(call.nick, kSessionNick);
    // With nobody there to type the password, the hash kept from the login goes out, flagged as a
    // hash.
    EXPECT_EQ(call.password, MakeLoginPasswordHash(kSessionPassword));
    EXPECT_TRUE(call.passwordIsHash);
    EXPECT_EQ(webKiss.userInfoReads, 1);
    EXPECT_EQ(user->GetUserInfo().UserId, QStringLiteral("8800123"));
}

TEST_F(SessionValidationTest, ARefusedSessionAsksTheMemberAndCancellingGivesFalse) {
    webKiss.validateResult = 3;
    bool checked = false;
    const auto watch = WhenLoginDialog([&](CValidateUserDlg& dialog) {
        checked = true;
        EXPECT_EQ(dialog.GetLoginMode(), CValidateUserDlg::kRevalidation);
        EXPECT_FALSE(dialog.GetNameBox()->isEnabled());
        EXPECT_EQ(dialog.GetMemberName(), kSessionNick);
        dialog.GetCancelButton()->click();
    });
    EXPECT_FALSE(ValidateOnWorker());
    EXPECT_TRUE(checked);
    EXPECT_EQ(center->GetLoginedUser(), user);  // still logged in, only without a session
}

TEST_F(SessionValidationTest, TheMemberRetypingThePasswordRenewsTheSessionAndItsHash) {
    webKiss.validateResult = 3;
    const QString changed = QStringLiteral("Changed-pass-2");
    const auto watch = WhenLoginDialog([&](CValidateUserDlg& dialog) {
        webKiss.validateResult = 0;
        dialog.GetPasswordEdit()->setText(changed);
        dialog.OnOK();
    });
    EXPECT_TRUE(ValidateOnWorker());
    // The first call is the refused one with the kept hash, the second carries the text typed into
    // the dialog. As that text differs from the login's password, the hash compared below can
    // match only if it was replaced.
    ASSERT_EQ(webKiss.ValidateCalls().size(), 2u);
    EXPECT_EQ(webKiss.ValidateCalls().back().password, changed);
    EXPECT_EQ(user->GetPasswordHash(), MakeLoginPasswordHash(changed));
    EXPECT_TRUE(ui.messageBoxes.isEmpty());  // no local-login question in re-validation
    EXPECT_EQ(GetLoginState().MemberLock.HeldNick(), kSessionNick);
}

TEST_F(SessionValidationTest, NobodyLoggedInIsNoSession) {
    center->RemoveLoginedUser(user);
    user = nullptr;
    EXPECT_FALSE(ValidateOnWorker());
    // Without a member the validation ends before the web service is asked.
    EXPECT_TRUE(webKiss.ValidateCalls().empty());
}

}  // namespace
