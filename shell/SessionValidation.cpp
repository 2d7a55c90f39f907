/*
 * Renews an expired member session, first silently with the kept password hash and, when that is
 * refused, through the login dialog. The dialog has to run on the UI thread, so a worker hands it
 * over there and blocks until it has the answer.
 */
#include "shell/SessionValidation.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissSession.h"
#include "common/MainThreadCall.h"
#include "common/ServiceHooks.h"
#include "shell/LoginState.h"
#include "shell/ValidateUserDlg.h"

bool ShowLoginDialog(const QString& nick, bool revalidation) {
    CValidateUserDlg dialog;
    dialog.SetMemberName(nick);
    dialog.SetRevalidation(revalidation);
    dialog.Prepare();
    return dialog.exec() == QDialog::Accepted;
}

bool ValidateSessionFromWorker() {
    IWebKissSession* webKiss = GetWebKissSession();
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (!webKiss || !user)
        return false;
    const QString nick = user->GetNick();
    SLoginState& state = GetLoginState();
    // Cleared before each attempt so that a 13 from an earlier one cannot linger; it is set again
    // below before the dialog opens.
    state.TwiceVerifyPending = false;
    const int32_t result = webKiss->ValidateUser(nick, user->GetPasswordHash(), QString(), true, nullptr);
    if (result == 0) {
        SUserInfo info = user->GetUserInfo();
        QString code;
        QString message;
        webKiss->GetUserInfo(nick, info, code, message);
        // A renewed session without readable user info counts as a failure: the stored info stays
        // as it was and no dialog opens.
        if (!webKiss->IsSuccessCode(code))
            return false;
        user->SetUserInfo(info);
        return true;
    }
    if (result == 13)
        state.TwiceVerifyPending = true;
    bool validated = false;
    if (CMainThreadCallWnd::instance().IsUIThread())
        return ShowLoginDialog(nick, true);
    // The lambda writes to a local of this frame, so the call has to outlast the dialog; a limited
    // wait could leave that reference dangling.
    CMainThreadCallWnd::instance().Call([&validated, nick] { validated = ShowLoginDialog(nick, true); }, kInfiniteWait);
    return validated;
}

void InstallSessionValidation() { InstallSessionValidator(ValidateSessionFromWorker); }

void UninstallSessionValidation() { InstallSessionValidator(nullptr); }
