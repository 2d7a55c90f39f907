// The second verification: the page reports a token, the safe login takes it once.

#include "SandboxTest.h"

#include <regex>

using sandboxtest::LoginHash;
using sandboxtest::WireClient;

// Loads the second-verification page, reads the outcome it reports and redeems the token at the
// safe login. PageOutcome fetches an address built by VerifyPageTarget, while SubmitCode posts
// that address's query together with a typed code; both return the outcome as JSON for the tests
// to judge. Both use the raw Http() object, so the cookies WireClient keeps are neither sent nor
// updated by these requests.
class TwiceVerifyPage : public SandboxTest {
protected:
    // The outcome a page reports to its window (the JSON it hands to JS_VerifyInfo), or null.
    nlohmann::json PageOutcome(const std::string& target) {
        const httplib::Result page = client.Http().Get(target.c_str());
        EXPECT_TRUE(page && page->status == 200);
        std::smatch match;
        // The match points into this string, so it needs a name and must outlive the use of
        // match[1]. A failed transfer leaves it empty, which finds no outcome and gives null.
        const std::string body = page ? page->body : std::string();
        if (!std::regex_search(body, match,
                               std::regex(R"re(<script type="application/json" id="zv-answer">(.*?)</script>)re")))
            return nullptr;
        return nlohmann::json::parse(match[1].str());
    }

    nlohmann::json SubmitCode(const std::string& nick, const std::string& loginHash, const std::string& code) {
        const std::string target = client.VerifyPageTarget(nick, loginHash, "2");
        // The signed fields after '?' become the form body, so nick, type, priority and sign
        // travel unchanged beside the code.
        const std::string query = target.substr(target.find('?') + 1);
        const httplib::Result result = client.Http().Post("/member/safe/client_validate.htm", query + "&code=" + code,
                                                          "application/x-www-form-urlencoded");
        EXPECT_TRUE(result && result->status == 200);
        return result ? nlohmann::json::parse(result->body) : nlohmann::json();
    }
};

TEST_F(TwiceVerifyPage, CertificateMemberPassesTheAutomaticStepAndLogsInWithItsToken) {
    const nlohmann::json outcome = PageOutcome(client.VerifyPageTarget("certseller", LoginHash("cert1234"), "1"));
    ASSERT_TRUE(outcome.value("success", false)) << outcome.dump();
    const std::string token = outcome.value("token", std::string());
    ASSERT_FALSE(token.empty());

    EXPECT_EQ(client.SafeLogin("certseller", token).body, "ok");
    // The container request carries the cookies SafeLogin stored, so it has to follow the login.
    EXPECT_TRUE(WireClient::SessionOf(client.Container().body).has_value());
    EXPECT_EQ(client.SafeLogin("certseller", token).body.substr(0, 10), "fail|3527-") << "a token serves one login";
}

TEST_F(TwiceVerifyPage, AutomaticStepFailsWithoutCertificate) {
    const nlohmann::json outcome = PageOutcome(client.VerifyPageTarget("protectedseller", LoginHash("safe1234"), "1"));
    // The default is true so that an outcome lacking "success" fails the check instead of passing
    // as a refusal.
    EXPECT_EQ(outcome.value("success", true), false) << outcome.dump();
}

TEST_F(TwiceVerifyPage, VisibleStepShowsAFormAndTakesTheMembersCode) {
    EXPECT_TRUE(PageOutcome(client.VerifyPageTarget("protectedseller", LoginHash("safe1234"), "2")).is_null())
        << "no outcome before the code is typed";

    // A wrong code comes first, so the test also shows that one failed try does not block the
    // right one.
    EXPECT_EQ(SubmitCode("protectedseller", LoginHash("safe1234"), "111111").value("success", true), false);
    const nlohmann::json outcome = SubmitCode("protectedseller", LoginHash("safe1234"), "246810");
    ASSERT_TRUE(outcome.value("success", false)) << outcome.dump();
    EXPECT_EQ(client.SafeLogin("protectedseller", outcome.value("token", std::string())).body, "ok");
}

TEST_F(TwiceVerifyPage, RefusesAWrongSignature) {
    const nlohmann::json outcome =
        PageOutcome(client.VerifyPageTarget("certseller", LoginHash("cert1234"), "1", std::string(32, '0')));
    EXPECT_EQ(outcome.value("success", true), false) << outcome.dump();
    // Here the signature is well formed but computed from another password's hash, unlike the 32
    // zeros above.
    EXPECT_EQ(PageOutcome(client.VerifyPageTarget("certseller", LoginHash("wrong"), "1")).value("success", true),
              false);
}

TEST_F(TwiceVerifyPage, TokenOfAnotherMemberOrNoneFails) {
    const nlohmann::json outcome = PageOutcome(client.VerifyPageTarget("certseller", LoginHash("cert1234"), "1"));
    // The token is a fresh one of certseller, so only the nick is wrong.
    EXPECT_EQ(client.SafeLogin("protectedseller", outcome.value("token", std::string())).body.substr(0, 10),
              "fail|3527-");
    EXPECT_EQ(client.SafeLogin("certseller", "").body.substr(0, 10), "fail|3527-");
}
