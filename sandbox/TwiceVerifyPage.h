#pragma once
// The second-verification page, /member/safe/client_validate.htm. The client opens it in a browser
// window with the member, code type, priority (1: automatic certificate check, 2: the member types a
// verification code), a signature and the time; the page reports its outcome to the window through the
// bridge object the window hands it (window.quillmateBridge, a promise of the object; see
// sandbox/README.md): JS_VerifyInfo with {"success":true,"token":"..."} or {"success":false}. The token
// then completes the login at /member/loginBySafe.do.
//   GET  the page (priority 1 reports at once; priority 2 shows a form for the code)
//   POST the form of priority 2 (the same request fields and "code"); answers the JSON outcome

#include "sandbox/SandboxServer.h"

namespace zvsandbox {

void RegisterTwiceVerifyPage(SandboxServer& server);

}  // namespace zvsandbox
