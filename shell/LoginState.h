#pragma once
// What the login keeps for the whole process beyond one run of the login dialog: the product server's
// credentials, the per-member lock of the member logged in (and of the one before a re-login until the
// main window has closed that member's data), whether a login has succeeded yet, whether
// the main window asked for a re-login, and whether the login service last asked for the second
// verification; and the hidden second-verification window.
//
// The UI thread owns everything but the pending flag, which the session re-validation of a worker sets.

#include "shell/MemberLock.h"

#include <QString>

#include <atomic>

class ITwiceVerifyWindow;

struct SLoginState {
    // The credentials of the last OK: the member name and the login password hash (a credential, never
    // shown or logged).
    QString ProductServerNick;
    QString ProductServerPasswordHash;
    CMemberLock MemberLock;
    // After a re-login to another member: the lock of the member before, let go by the main window once
    // it has closed that member's data, so that no other instance opens them while they are open here.
    CMemberLock PreviousMemberLock;
    bool ReloginRequested = false;
    bool LoggedInBefore = false;
    std::atomic<bool> TwiceVerifyPending{false};
};

SLoginState& GetLoginState();

// The hidden second-verification window, made on first use: its embedded browser costs start-up time
// that only a protected account's login needs. ReleaseHiddenTwiceVerifyWnd destroys it at exit.
// Null when the window's module cannot be loaded.
ITwiceVerifyWindow* GetHiddenTwiceVerifyWnd();
void ReleaseHiddenTwiceVerifyWnd();
