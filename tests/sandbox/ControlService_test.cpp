// Faults that tests script through the control interface.

#include "SandboxTest.h"

using sandboxtest::LoginHash;
using sandboxtest::WireClient;

// Each test scripts a fault or a state change through the control interface, then sends ordinary
// client requests and checks which of them it touches. A fault is used up by the requests that
// match it, so the order of requests inside a test matters: the last one usually shows that normal
// answers are back.
class ControlService : public SandboxTest {};

TEST_F(ControlService, HttpErrorForTheNextRequestsOnly) {
    // With a count of 2 the two posts in the loop spend the fault, and the third request to the
    // API gets its normal answer.
    Sandbox().AddFault({{"kind", "http_status"}, {"status", 500}, {"count", 2}, {"path", "/openapi/rest"}});
    for (int i = 0; i < 2; ++i) {
        const httplib::Result result =
            client.Http().Post("/openapi/rest", "method=zanvel.time.get", "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 500);
    }
    EXPECT_TRUE(client.Zop("zanvel.time.get", {{"fields", "time"}}).contains("time_get_response"));
}

TEST_F(ControlService, HttpErrorLimitedToAPath) {
    // The time request comes first to show that a request to another path neither gets the 503 nor
    // uses it up; the fault is still there for the request that matches.
    Sandbox().AddFault({{"kind", "http_status"}, {"status", 503}, {"path", "/member/getSysInfo.do"}});
    EXPECT_TRUE(client.Zop("zanvel.time.get", {{"fields", "time"}}).contains("time_get_response"));
    const httplib::Result result = client.Http().Get("/member/getSysInfo.do");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 503);
}

TEST_F(ControlService, DelayedAnswerArrivesAfterAClientGaveUp) {
    Sandbox().AddFault({{"kind", "delay"}, {"ms", 3000}, {"path", "/member/getSysInfo.do"}});
    WireClient impatient(Sandbox());
    // 0 seconds and 300000 microseconds, so this client gives up after 0.3 s of the 3 s delay. The
    // limit also holds for its second request, which must therefore be answered within 0.3 s. A
    // client of its own keeps the fixture's client at its usual timeout.
    impatient.Http().set_read_timeout(0, 300000);
    EXPECT_FALSE(impatient.Http().Get("/member/getSysInfo.do")) << "the answer came before the delay ended";
    // The delay is used up: the next request is answered at once.
    EXPECT_TRUE(impatient.Http().Get("/member/getSysInfo.do"));
}

TEST_F(ControlService, ExpiredSessionIsRefusedAsInvalid) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // The result is the number of sessions ended: 0 for a nick that has none, 1 for the login
    // above.
    EXPECT_EQ(Sandbox().ExpireSessions("someoneelse"), 0);
    EXPECT_EQ(Sandbox().ExpireSessions("demoseller"), 1);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.user.get", {{"nick", "demoseller"}}, session)), 27);
    // The session check before a new login sees it too.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.time.get", {{"fields", "time"}}, session)), 27);
    // A new login gives a new session.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.user.get", {{"nick", "demoseller"}},
                                   client.LoginSession("demoseller", "demo1234"))),
              0);
}

TEST_F(ControlService, ScriptedErrorAnswerForOneMethod) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // Without a count the fault answers one call. The time call before it names another method and
    // leaves it unspent, and the second user call gets the real answer.
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"method", "zanvel.user.get"},
                        {"code", 7},
                        {"msg", "App Call Limited"},
                        {"sub_code", "accesscontrol.limited"},
                        {"sub_msg", "调用太频繁"}});
    EXPECT_TRUE(client.Zop("zanvel.time.get", {{"fields", "time"}}).contains("time_get_response"));
    const nlohmann::json answer = client.Zop("zanvel.user.get", {{"nick", "demoseller"}}, session);
    // Compared as parsed JSON, so spacing and key order do not matter, but an additional or absent
    // field fails.
    EXPECT_EQ(answer, nlohmann::json::parse(R"({"error_response":{"code":7,"msg":"App Call Limited",
        "sub_code":"accesscontrol.limited","sub_msg":"调用太频繁"}})"));
    EXPECT_TRUE(client.Zop("zanvel.user.get", {{"nick", "demoseller"}}, session).contains("user_get_response"));
}

TEST_F(ControlService, ScriptedWrongSignatures) {
    Sandbox().AddFault({{"kind", "bad_signature"}});
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.time.get", {{"fields", "time"}})), 25);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.time.get", {{"fields", "time"}})), 0);

    Sandbox().AddFault({{"kind", "bad_container_sign"}});
    // Both container reads below rely on this login. The first carries the scripted wrong sign and
    // yields no session; the second yields one without logging in again.
    ASSERT_EQ(client.Login("demoseller", LoginHash("demo1234")).body, "ok");
    EXPECT_FALSE(WireClient::SessionOf(client.Container().body).has_value());
    EXPECT_TRUE(WireClient::SessionOf(client.Container().body).has_value());
}

TEST_F(ControlService, ScriptedLoginAnswer) {
    // The scripted text replaces the answer even though the password is right, and the same login
    // succeeds once the fault is spent.
    Sandbox().AddFault({{"kind", "login_answer"}, {"answer", "fail|18888-系统维护中，请稍后再试"}});
    EXPECT_EQ(client.Login("demoseller", LoginHash("demo1234")).body, "fail|18888-系统维护中，请稍后再试");
    EXPECT_EQ(client.Login("demoseller", LoginHash("demo1234")).body, "ok");
}

TEST_F(ControlService, FaultWithoutEndLastsUntilCleared) {
    // A count of -1 never runs out. The fault names no path, yet the control requests below still
    // get through, so it can be listed and cleared.
    Sandbox().AddFault({{"kind", "http_status"}, {"status", 502}, {"count", -1}});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.Http().Get("/member/getSysInfo.do")->status, 502);
    EXPECT_EQ(Sandbox().ControlGet("/__control/faults").size(), 1u);
    Sandbox().ClearFaults();
    EXPECT_EQ(client.Http().Get("/member/getSysInfo.do")->status, 200);
}

TEST_F(ControlService, RefusesMalformedFaults) {
    // In turn: an unknown kind, a missing status, a negative delay, a count of 0 (while -1 is
    // accepted) and an array in place of an object.
    for (const char* fault : {R"({"kind":"meteor"})", R"({"kind":"http_status"})", R"({"kind":"delay","ms":-1})",
                              R"({"kind":"http_status","status":500,"count":0})", R"([1,2])"}) {
        httplib::Client control(test::SandboxProcess::Host(), Sandbox().Port());
        const httplib::Result result = control.Post("/__control/faults", fault, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << fault;
    }
}

TEST_F(ControlService, ResetForgetsSessionsAndFaults) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // The endless fault would still answer 500 if the reset kept it, so the code 27 below shows
    // both that the fault is gone and that the old session is unknown.
    Sandbox().AddFault({{"kind", "http_status"}, {"status", 500}, {"count", -1}});
    Sandbox().Reset();
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.user.get", {{"nick", "demoseller"}}, session)), 27);
}
