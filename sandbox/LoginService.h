#pragma once
// The marketplace's login service and session container:
//   GET  /member/getSysInfo.do            login timestamp, {"time":"<milliseconds>"}
//   POST /member/request_nick_check.do    whether a member must type a check code, {"needcode":..}
//   GET  /auction/checkcode               the check-code picture (its code is kept per browser cookie)
//   POST /member/login.htm                login with the ticket: "ok" or "fail|<code>-<text>"
//   POST /member/loginBySafe.do           login with a second-verification token
//   POST /container                       the open-platform session of the login that just passed
// Forms and answers of the login service are code page 936 text without URL encoding, as the client
// sends and reads them.

#include "sandbox/SandboxServer.h"

namespace zvsandbox {

void RegisterLoginService(SandboxServer& server);

}  // namespace zvsandbox
