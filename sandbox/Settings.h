#pragma once
// What a deployment of the stand-in marketplace may change: the application credentials that the
// gateway checks, and the lifetimes of what the login service hands out.

#include <cstdint>
#include <string>

namespace zvsandbox {

struct SandboxSettings {
    // Demonstration credentials, the same as the client's built-in defaults, so that an unconfigured
    // program talks to the stand-in out of the box. They open nothing but this stand-in.
    std::string appKey = "QUILLMATE_DEMO_APP";
    std::string appSecret = "{5aF3c9D1e7B2a8C4f6E0d9B3c1A7e5F2}";

    int64_t sessionLifetimeSeconds = 86400;
    int64_t loginTimestampLifetimeSeconds = 600;
    int64_t verifyTokenLifetimeSeconds = 300;
    // How far the time of a second-verification request may differ from the server's clock.
    int64_t verifyPageClockSkewSeconds = 600;
    // Wrong passwords in a row after which a member must type a check code; 0 never asks.
    int checkCodeAfterFailures = 3;
};

}  // namespace zvsandbox
