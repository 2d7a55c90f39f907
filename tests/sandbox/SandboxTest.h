#pragma once
// Fixture of the suite: every test starts from the demo shop's state, with no faults, sessions or
// recorded requests left by the test before.

#include "WireClient.h"

#include "support/SandboxProcess.h"

#include <gtest/gtest.h>

class SandboxTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Sandbox().IsRunning()) << Sandbox().Error().toStdString();
        Sandbox().Reset();
    }

    static test::SandboxProcess& Sandbox() { return test::SandboxEnvironment::Sandbox(); }

    // The error code of a gateway answer, or 0 when it is not an error answer.
    static int ErrorCode(const nlohmann::json& answer) {
        return answer.contains("error_response") ? answer["error_response"].value("code", -1) : 0;
    }

    sandboxtest::WireClient client{Sandbox()};
};
