#pragma once
// Fixture of the suite: every test starts from the demo shop's state, with no faults, sessions or
// recorded requests left by the test before.

#include "WireClient.h"

#include "support/SandboxProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace sandboxtest {

// The inner object of a success answer ("zanvel.item.get" answers in "item_get_response"); fails the test
// on an error answer and gives an empty object.
inline nlohmann::json AnswerBody(const std::string& method, const nlohmann::json& answer) {
    std::string key = method.substr(std::string("zanvel.").size());
    for (char& c : key)
        if (c == '.')
            c = '_';
    key += "_response";
    EXPECT_TRUE(answer.contains(key)) << answer.dump().substr(0, 2000);
    return answer.contains(key) ? answer[key] : nlohmann::json::object();
}

}  // namespace sandboxtest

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
