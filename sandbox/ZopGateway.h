#pragma once
// The ZOP REST gateway, POST /openapi/rest: a URL-encoded form or, for uploads, a multipart form.
// Before a method runs, the gateway checks the application key, the signature and the session, in that
// order, and answers every refusal as an "error_response" with HTTP status 200, as the marketplace does.

#include "sandbox/SandboxServer.h"

namespace zvsandbox {

void RegisterZopGateway(SandboxServer& server);

}  // namespace zvsandbox
