// The gateway: signed requests accepted, every kind of bad request refused with its error answer.

#include "SandboxTest.h"

#include <regex>

using sandboxtest::CommonParams;
using sandboxtest::Params;
using sandboxtest::Sign;

// Sends the gateway good and spoiled requests and checks the success object or the error code that
// comes back. The refusals are table-driven: each RefusedRequest damages a correctly signed
// parameter set, and one test body in ZopGatewayRefuses posts it and compares the code. The user
// record tests log in first, because that method needs a session, and the last test reads the
// request back from the sandbox's log.
class ZopGateway : public SandboxTest {};

TEST_F(ZopGateway, AnswersTheServerTimeToACorrectlySignedRequest) {
    const nlohmann::json answer = client.Zop("zanvel.time.get", {{"fields", "time"}});
    ASSERT_TRUE(answer.contains("time_get_response")) << answer.dump();
    const std::string time = answer["time_get_response"].value("time", std::string());
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << time;
}

TEST_F(ZopGateway, SignsValuesOutsideAsciiAsUtf8) {
    // The space, '&' and '=' would break the form if sent bare. They are signed plain and sent
    // encoded, so success means the gateway checks the signature over decoded values.
    const nlohmann::json answer = client.Zop("zanvel.time.get", {{"fields", "time"}, {"q", "中文 & =1"}});
    EXPECT_TRUE(answer.contains("time_get_response")) << answer.dump();
}

struct RefusedRequest {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*spoil)(Params& params);
    int code;
};

class ZopGatewayRefuses : public ZopGateway, public testing::WithParamInterface<RefusedRequest> {};

TEST_P(ZopGatewayRefuses, WithItsErrorAnswer) {
    Params params = CommonParams("zanvel.time.get");
    params["fields"] = "time";
    // Signing comes before spoiling. A case that changes a parameter and leaves the signature
    // alone gets 25; one aimed at another rule has to sign again.
    params["sign"] = Sign(params);
    GetParam().spoil(params);
    // The parameters still hold a "sign", even if an empty one, so Zop does not sign them afresh
    // and undo the damage.
    const nlohmann::json answer = client.Zop(params);
    EXPECT_EQ(ErrorCode(answer), GetParam().code) << answer.dump();
    EXPECT_TRUE(answer["error_response"].contains("msg"));
}

INSTANTIATE_TEST_SUITE_P(
    BadRequests, ZopGatewayRefuses,
    testing::Values(RefusedRequest{"ChangedAfterSigning", [](Params& p) { p["fields"] = "time,zone"; }, 25},
                    RefusedRequest{"LowerCaseSignature",
                                   [](Params& p) {
                                       // The hex digits keep their value and only their case
                                       // changes, so the refusal shows that the comparison is
                                       // case-sensitive.
                                       for (char& c : p["sign"])
                                           c = static_cast<char>(tolower(c));
                                   },
                                   25},
                    RefusedRequest{"SignedWithAnotherSecret",
                                   [](Params& p) { p["sign"] = Sign(p, "{00000000000000000000000000000000}"); }, 25},
                    RefusedRequest{"MissingSignature", [](Params& p) { p["sign"] = ""; }, 24},
                    RefusedRequest{"WrongAppKey",
                                   [](Params& p) {
                                       p["api_key"] = "SOMEONE_ELSES_APP";
                                       // Signed again so that the key is the only thing wrong;
                                       // with the old signature the request would also be wrongly
                                       // signed.
                                       p["sign"] = Sign(p);
                                   },
                                   29},
                    RefusedRequest{"MissingAppKey",
                                   [](Params& p) {
                                       // The name is removed entirely, unlike the missing
                                       // signature above, which is sent as an empty value.
                                       p.erase("api_key");
                                       p["sign"] = Sign(p);
                                   },
                                   28},
                    RefusedRequest{"MissingMethod",
                                   [](Params& p) {
                                       p.erase("method");
                                       p["sign"] = Sign(p);
                                   },
                                   21},
                    RefusedRequest{"UnknownMethod",
                                   [](Params& p) {
                                       p["method"] = "zanvel.no.such.method";
                                       p["sign"] = Sign(p);
                                   },
                                   22},
                    RefusedRequest{"DeadSession",
                                   [](Params& p) {
                                       // The same method succeeds with an empty session in the
                                       // tests above, so a session that is given gets checked even
                                       // where none is needed. An unknown one is 27, while a
                                       // missing one is 26 in the user record test below.
                                       p["session"] = "0123456789abcdef";
                                       p["sign"] = Sign(p);
                                   },
                                   27}),
    [](const testing::TestParamInfo<RefusedRequest>& info) { return std::string(info.param.name); });

TEST_F(ZopGateway, UserRecordNeedsASession) {
    // CommonParams still sends "session" here, with an empty value, and the gateway counts that as
    // none.
    const nlohmann::json withoutSession = client.Zop("zanvel.user.get", {{"nick", "demoseller"}});
    EXPECT_EQ(ErrorCode(withoutSession), 26) << withoutSession.dump();

    const std::string session = client.LoginSession("demoseller", "demo1234");
    const nlohmann::json answer = client.Zop(
        "zanvel.user.get", {{"nick", "demoseller"}, {"fields", "user_id,type,item_img_num,promoted_type"}}, session);
    ASSERT_TRUE(answer.contains("user_get_response")) << answer.dump();
    const nlohmann::json& user = answer["user_get_response"]["user"];
    EXPECT_EQ(user["user_id"], 1001);
    EXPECT_EQ(user["type"], "B");
    EXPECT_EQ(user["item_img_num"], 5);
    EXPECT_EQ(user["promoted_type"], "authentication");
    // The record is cut down to the requested list, which does not name vertical_market.
    EXPECT_FALSE(user.contains("vertical_market")) << "only the fields asked for";
}

TEST_F(ZopGateway, UserRecordOfAnUnknownMemberIsAnArgumentError) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    const nlohmann::json answer = client.Zop("zanvel.user.get", {{"nick", "nobody"}}, session);
    EXPECT_EQ(ErrorCode(answer), 41) << answer.dump();
    // The sub-code names the offending parameter, which code 41 alone does not tell.
    EXPECT_EQ(answer["error_response"].value("sub_code", std::string()), "invalid-parameter:nick");
}

TEST_F(ZopGateway, RecordsTheDecodedParameters) {
    // The log is emptied first so that the count of one below refers to this call.
    Sandbox().ClearRequests();
    client.Zop("zanvel.time.get", {{"fields", "time"}, {"q", "a b+c"}});
    const nlohmann::json requests = Sandbox().Requests();
    ASSERT_EQ(requests.size(), 1u) << requests.dump();
    EXPECT_EQ(requests[0]["zop_method"], "zanvel.time.get");
    // The value travels as "a%20b%2Bc". Finding it whole shows that it was decoded exactly once
    // and that the plus did not turn into a space.
    EXPECT_EQ(requests[0]["params"]["q"], "a b+c");
    EXPECT_EQ(requests[0]["params"]["api_key"], sandboxtest::kAppKey);
}
