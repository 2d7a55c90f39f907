#pragma once
// The results of a marketplace login (CNetworkController::ValidateUser and SafeLogin, and the data
// service's calls of the same names), stored and compared as the numbers the login service's failure
// codes map to. Plain values; any thread.

#include <cstdint>

enum ELoginResult : int32_t {
    LoginOk = 0,
    LoginFailed = 1,  // any other failure code, an answer of another form, a refused session container
    LoginWrongMemberName = 2,
    LoginWrongPassword = 3,
    LoginWrongCheckCode = 4,
    LoginCheckCodeNeeded = 5,      // the dialog shows the check code and asks for it
    LoginWrongStatus = 6,          // never produced by the login service; the dialog still has a text for it
    LoginSecondVerification = 13,  // the member's login protection asks for the second verification
    LoginSecondVerificationFailed = 14,
    LoginTimedOut = 16,
    LoginLinkInvalid = 17,
    LoginServiceMessage = 18,  // the service's own message is handed back
    LoginAccountNotSafe = 19,
    LoginChildAccountInvalid = 20,
};
