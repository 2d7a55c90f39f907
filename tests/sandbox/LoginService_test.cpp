// The login service and the session container, as the client's login drives them.

#include "SandboxTest.h"

#include <regex>

using sandboxtest::LoginHash;
using sandboxtest::WireClient;

// Runs the login exchange through the fixture's WireClient and compares the answer texts: "ok" for
// a login, "fail|code-text" for a refusal. The path is a timestamp, a login with the hashed
// password, then the container, whose page holds a signed session only after a successful login.
// Container() is handed nothing from the login, so both calls have to be made on the same client.
// Check codes follow the same rule: the picture must be loaded on the client that logs in, and
// before LastCheckCode() is read.
class LoginService : public SandboxTest {
protected:
    // The pattern has to match the whole answer, so "fail|3501-text" gives "3501". Any other
    // answer comes back unchanged, and a failed comparison then shows what really arrived, such as
    // "ok".
    static std::string FailureCode(const std::string& answer) {
        std::smatch match;
        return std::regex_match(answer, match, std::regex(R"(fail\|(\d+)-.*)")) ? match[1].str() : answer;
    }
};

TEST_F(LoginService, HandsOutTimestampsInMilliseconds) {
    const std::string time = client.Timestamp();
    // Milliseconds since 1970 have 13 digits from 2001 on, while a count in seconds has 10 and
    // would not match.
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{13,})"))) << time;
    // Two requests in quick succession must still differ, because a timestamp is used up by one
    // login.
    EXPECT_NE(client.Timestamp(), time);
}

TEST_F(LoginService, RightPasswordGivesASignedSessionThatTheGatewayAccepts) {
    const auto login = client.Login("demoseller", LoginHash("demo1234"));
    EXPECT_EQ(login.status, 200);
    EXPECT_EQ(login.body, "ok");

    const auto container = client.Container();
    const std::optional<std::string> session = WireClient::SessionOf(container.body);
    // Has to be an ASSERT, since the optional is dereferenced below.
    ASSERT_TRUE(session.has_value()) << container.body;
    // Reading the same page with a different secret must give nothing, which shows that SessionOf
    // checks the signature and does not just cut the session out.
    EXPECT_FALSE(WireClient::SessionOf(container.body, "{another secret}").has_value());

    const nlohmann::json user = client.Zop("zanvel.user.get", {{"nick", "demoseller"}}, *session);
    EXPECT_TRUE(user.contains("user_get_response")) << user.dump();
    // The session check the client runs before logging in again: the server time within the session.
    const nlohmann::json time = client.Zop("zanvel.time.get", {{"fields", "time"}}, *session);
    EXPECT_TRUE(time.contains("time_get_response")) << time.dump();
}

TEST_F(LoginService, MemberNamesInCodePage936AndAnyLetterCase) {
    EXPECT_EQ(client.Login("卖家小张", LoginHash("xiaozhang88")).body, "ok");
    EXPECT_EQ(client.Login("DemoSeller", LoginHash("demo1234")).body, "ok");
}

// One refused login. The name becomes the end of the test's name, so it must be unique and made of
// letters and digits; the password is plain text that the test hashes; the code is compared as
// text.
struct RefusedLogin {
    const char* name;
    const char* nick;
    const char* password;
    const char* code;
};

// LoginService already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class LoginServiceRefuses : public LoginService, public testing::WithParamInterface<RefusedLogin> {};

TEST_P(LoginServiceRefuses, WithTheFailureCodeTheClientMaps) {
    const auto answer = client.Login(GetParam().nick, LoginHash(GetParam().password));
    EXPECT_EQ(FailureCode(answer.body), GetParam().code) << answer.body;
    EXPECT_FALSE(WireClient::SessionOf(client.Container().body).has_value()) << "no login, no session";
}

// Each row differs in what causes the refusal: "demo12345" is the right password with one
// character too many, while codeseller's password is right and only the check code is missing.
INSTANTIATE_TEST_SUITE_P(Logins, LoginServiceRefuses,
                         testing::Values(RefusedLogin{"WrongPassword", "demoseller", "demo12345", "3501"},
                                         RefusedLogin{"UnknownMember", "nobody", "demo1234", "5"},
                                         RefusedLogin{"LoginProtection", "protectedseller", "safe1234", "3526"},
                                         RefusedLogin{"FixedAnswerOfTheMember", "childaccount", "child1234", "3445"},
                                         RefusedLogin{"CheckCodeRequired", "codeseller", "code1234", "3425"}),
                         [](const testing::TestParamInfo<RefusedLogin>& info) { return std::string(info.param.name); });

TEST_F(LoginService, FailureTextsAreCodePage936) {
    const auto answer = client.Login("nobody", LoginHash("x"));
    EXPECT_EQ(answer.body, "fail|5-会员名不存在");
}

TEST_F(LoginService, ATimestampServesOneLogin) {
    const std::string time = client.Timestamp();
    EXPECT_EQ(client.Login("demoseller", LoginHash("demo1234"), "", time).body, "ok");
    // Same member and password as the login that just succeeded, so only the used timestamp can be
    // the reason for 3127.
    EXPECT_EQ(FailureCode(client.Login("demoseller", LoginHash("demo1234"), "", time).body), "3127");
    // A number of the right length that the service did not hand out is refused in the same way.
    EXPECT_EQ(FailureCode(client.Login("demoseller", LoginHash("demo1234"), "", std::string("1234567890000")).body),
              "3127");
}

TEST_F(LoginService, CheckCodeMemberLogsInWithTheCodeOfItsPicture) {
    EXPECT_TRUE(client.NeedsCheckCode("codeseller"));
    EXPECT_FALSE(client.NeedsCheckCode("demoseller"));
    EXPECT_FALSE(client.NeedsCheckCode("nobody"));

    const std::string picture = client.CheckCodePicture();
    EXPECT_EQ(picture.substr(0, 2), "BM");
    const std::string code = Sandbox().LastCheckCode();
    ASSERT_EQ(code.size(), 4u);
    // Picks a code that is sure to be wrong: a picture showing 0000 is answered with 1111, any
    // other with 0000.
    const std::string wrong = code == "0000" ? "1111" : "0000";
    EXPECT_EQ(FailureCode(client.Login("codeseller", LoginHash("code1234"), wrong).body), "1000");

    // A code is good for one try only; the client loads a new picture after each failure.
    client.CheckCodePicture();
    EXPECT_EQ(client.Login("codeseller", LoginHash("code1234"), Sandbox().LastCheckCode()).body, "ok");
}

TEST_F(LoginService, CodeOfAnotherBrowserIsWrong) {
    WireClient other(Sandbox());
    other.CheckCodePicture();
    // LastCheckCode() gives the code of the picture the other client loaded. This client loaded
    // none, so even a correct reading counts as a wrong code.
    EXPECT_EQ(FailureCode(client.Login("codeseller", LoginHash("code1234"), Sandbox().LastCheckCode()).body), "1000");
}

TEST_F(LoginService, ThreeWrongPasswordsAskForACheckCode) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FailureCode(client.Login("demoseller", LoginHash("guess")).body), "3501");
    EXPECT_TRUE(client.NeedsCheckCode("demoseller"));
    // From here the right password alone is not enough; the login with a code below succeeds and
    // also lifts the demand.
    EXPECT_EQ(FailureCode(client.Login("demoseller", LoginHash("demo1234")).body), "3425");
    client.CheckCodePicture();
    EXPECT_EQ(client.Login("demoseller", LoginHash("demo1234"), Sandbox().LastCheckCode()).body, "ok");
    EXPECT_FALSE(client.NeedsCheckCode("demoseller"));
}

TEST_F(LoginService, ControlInterfaceAsksForACheckCode) {
    Sandbox().ControlPost("/__control/check-code", {{"nick", "demoseller"}, {"required", true}});
    EXPECT_TRUE(client.NeedsCheckCode("demoseller"));
    Sandbox().ControlPost("/__control/check-code", {{"nick", "demoseller"}, {"required", false}});
    EXPECT_FALSE(client.NeedsCheckCode("demoseller"));
}

TEST_F(LoginService, ContainerWithoutLoginGivesNoSignedSession) {
    const auto container = client.Container();
    // The page answers 200 without a login too, so the status cannot be used to tell whether there
    // is a session.
    EXPECT_EQ(container.status, 200);
    EXPECT_FALSE(WireClient::SessionOf(container.body).has_value()) << container.body;
}
