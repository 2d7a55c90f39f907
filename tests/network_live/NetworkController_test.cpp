// Signed requests against the stand-in's gateway: accepted with the right secret, refused with another;
// the retries and pauses of an HTTP 500; an expired session renewed once and the request resent once.

#include "Network/NetworkController.h"

#include "common/FakeServices.h"
#include "common/MainLanguage.h"
#include "common/PasswordHash.h"
#include "common/XException.h"

#include "LiveMarketplace.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using live::LiveTest;
using live::Pauses;
using live::RequestsTo;
using live::Sandbox;

// The signed request procedure, reached as the ZOP operations reach it.
class TestController : public CNetworkController {
public:
    void GetUser(const QString& nick, ZopUserRecord& user, QString& code, QString& message) {
        // The callback adds only what is particular to this method; the session and the signature
        // are left to SendZopRequest. The last two arguments name the error code and the message
        // text for a request that fails for good.
        const QString answer = SendZopRequest(
            GetNetworkCfg()->ZOPServer.ZOPUserInfoGet,
            [&](ZopParamMap& params) {
                params.Set(QStringLiteral("fields"), QStringLiteral("user_id,type,item_img_num,promoted_type"));
                params.Set(QStringLiteral("nick"), nick);
            },
            QStringLiteral("HTTPCTLERR_GET_USERINFO"), &error_msgs_detail::SHttpController::GetUserInfo);
        GetConverter().ParseUser(answer, nick, user, code, message);
    }
};

class LiveSignedRequests : public LiveTest {
protected:
    // A failed assertion in a helper ends only the helper. The test is marked as failed, but its
    // body carries on after the call.
    void LogIn(TestController& controller) {
        ASSERT_EQ(controller.ValidateUser(QStringLiteral("demoseller"), QStringLiteral("demo1234"), QString(), false,
                                          nullptr),
                  0);
    }
};

// The same call is made before and after the login, so the signature must hold both without a
// session and with one among the signed parameters.
TEST_F(LiveSignedRequests, TimeGetIsAcceptedWithAndWithoutSession) {
    TestController controller;
    QString time, code, message;
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    // A full time such as "2026-01-01 00:00:00" has 10 + 1 + 8 = 19 characters, so the check
    // catches a missing part without depending on the clock.
    EXPECT_EQ(time.size(), 19) << time.toStdString();

    LogIn(controller);
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    const auto gateway = RequestsTo("/openapi/rest");
    ASSERT_FALSE(gateway.empty());
    // The last request is the second time call, made after the login, which is why a session can
    // be expected in it.
    const nlohmann::json params = gateway.back()["params"];
    EXPECT_EQ(params["method"], "zanvel.time.get");
    EXPECT_EQ(params["fields"], "time");
    EXPECT_EQ(params["api_key"], live::kAppKey.toStdString());
    EXPECT_EQ(params["session"], controller.GetSessionId().toStdString());
    EXPECT_EQ(params["v"], "2.0");
    EXPECT_EQ(params["format"], "json");
    EXPECT_EQ(params["lang"], "zh_CN");
}

TEST_F(LiveSignedRequests, UserGetIsAcceptedAndRead) {
    TestController controller;
    LogIn(controller);
    ZopUserRecord user;
    QString code, message;
    controller.GetUser(QStringLiteral("demoseller"), user, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(user.user_id, QStringLiteral("1001"));
    EXPECT_EQ(user.item_img_num, 5);
}

// The nick asked for differs from the logged-in member's, so the two cannot be confused: the
// answer must describe user 1002 while session_uid still carries the member's own name.
TEST_F(LiveSignedRequests, ALoggedInMemberSendsItsUserName) {
    TestController controller;
    LogIn(controller);
    test::FakeMember member;
    member.nick = QStringLiteral("demoseller");
    member.info.UserName = QStringLiteral("demoseller");
    test::FakeUserCenter users;
    users.member = &member;
    // Declared after the member and the user centre it refers to. Locals are destroyed in reverse
    // order, so this goes first and never outlasts them.
    test::ScopedMemberDirectory installedUsers(&users);
    ZopUserRecord user;
    QString code, message;
    controller.GetUser(QStringLiteral("卖家小张"), user, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(user.user_id, QStringLiteral("1002"));
    EXPECT_EQ(RequestsTo("/openapi/rest").back()["params"]["session_uid"], "demoseller");
}

// Each half spoils one credential and keeps the other valid. The settings stay changed when the
// test ends; the next test's SetUp puts the suite's own pair back.
TEST_F(LiveSignedRequests, AWrongSecretIsRefused) {
    UseApp(live::kAppKey, QStringLiteral("{00000000000000000000000000000000}"));
    TestController controller;
    QString time, code, message;
    controller.GetServerTime(time, code, message);
    // The gateway's numeric code and its subcode are joined into one string, so a caller can tell
    // a refusal from the plain "1000" of success.
    EXPECT_EQ(code, QStringLiteral("code:25,subcode:invalid-signature"));
    EXPECT_TRUE(time.isEmpty());

    UseApp(QStringLiteral("SOME_OTHER_APP_KEY"), live::kAppSecret);
    controller.GetServerTime(time, code, message);
    // Only the prefix is compared: an unknown key has to be refused, but the test does not fix
    // which code the gateway gives for it.
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:"))) << code.toStdString();
    EXPECT_TRUE(time.isEmpty());
}

TEST_F(LiveSignedRequests, Http500IsTriedThreeTimesWithPauses) {
    TestController controller;
    // A count of -1 keeps the fault in force until ClearFaults, so every try fails. A count of 1,
    // as used further down, spoils a single request and lets the next one through.
    Sandbox().AddFault({{"kind", "http_status"}, {"status", 500}, {"path", "/openapi/rest"}, {"count", -1}});
    QString time, code, message;
    // When the tries are used up the call throws instead of filling in code and message. FAIL
    // turns a quiet return into a test failure.
    try {
        controller.GetServerTime(time, code, message);
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("HTTPCTLERR_GET_SERVERTIME"));
        EXPECT_EQ(e.Desc, QStringLiteral("Getting server time failed because of wrong status code 500"));
    }
    EXPECT_EQ(RequestsTo("/openapi/rest").size(), 3u);
    // Three tries give three pauses, not two: a pause follows each failed try, the last one
    // included.
    EXPECT_EQ(Pauses(), (std::vector<uint32_t>{kHttpRetryPauseMs, kHttpRetryPauseMs, kHttpRetryPauseMs}));

    // One failed try, then an answer: the call ends with it after one pause.
    Sandbox().ClearFaults();
    // Clears the sandbox's request list only. The recorded pauses stay, so the count below is the
    // 3 from before plus 1 for the single 503, making 4.
    Sandbox().ClearRequests();
    Sandbox().AddFault({{"kind", "http_status"}, {"status", 503}, {"path", "/openapi/rest"}, {"count", 1}});
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    // One refused request and one answered. The 503 shows that the retry is not tied to status
    // 500.
    EXPECT_EQ(RequestsTo("/openapi/rest").size(), 2u);
    EXPECT_EQ(Pauses().size(), 4u);
}

// With the product server out of reach (mode 3 without its client), requests go by HTTP; an answer that
// reports the expired session is renewed by one login with the stored hash and resent once.
TEST_F(LiveSignedRequests, AnExpiredSessionIsRenewedOnceAndResentOnce) {
    // Must come before the login, because it reloads the network settings that the controller
    // works with.
    UseNetworkType("3");
    TestController controller;
    LogIn(controller);
    test::FakeMember member;
    member.nick = QStringLiteral("demoseller");
    // The renewal has no plain password to work with, so the member needs a hash that matches the
    // sandbox account; with another one the second login would be refused.
    member.passwordHash = MakeLoginPasswordHash(QStringLiteral("demo1234"));
    test::FakeUserCenter users;
    users.member = &member;
    test::ScopedMemberDirectory installedUsers(&users);
    // Kept for the comparison below, which proves that the controller took over a new session and
    // did not merely get an answer.
    const QString expiredSession = controller.GetSessionId();
    ASSERT_EQ(Sandbox().ExpireSessions("demoseller"), 1);
    // Drops the requests of the first login, so the counts below cover only the renewal.
    Sandbox().ClearRequests();

    ZopUserRecord user;
    QString code, message;
    controller.GetUser(QStringLiteral("demoseller"), user, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(user.user_id, QStringLiteral("1001"));
    EXPECT_NE(controller.GetSessionId(), expiredSession);

    // One request to each of these paths means that one login took place. A second renewal would
    // raise both counts to 2.
    EXPECT_EQ(RequestsTo("/member/login.htm").size(), 1u);
    EXPECT_EQ(RequestsTo("/container").size(), 1u);
    const auto gateway = RequestsTo("/openapi/rest");
    // The request, the login's session check (also refused, and not renewed inside the login), the resend.
    ASSERT_EQ(gateway.size(), 3u);
    EXPECT_EQ(gateway[0]["params"]["method"], "zanvel.user.get");
    EXPECT_EQ(gateway[0]["error_code"], 27);
    EXPECT_EQ(gateway[1]["params"]["method"], "zanvel.time.get");
    EXPECT_EQ(gateway[1]["error_code"], 27);
    EXPECT_EQ(gateway[2]["params"]["method"], "zanvel.user.get");
    EXPECT_EQ(gateway[2]["params"]["session"], controller.GetSessionId().toStdString());
    // The resend keeps the timestamp of the first request and changes the session, so it repeats
    // the prepared parameters instead of building the request again.
    EXPECT_EQ(gateway[2]["params"]["timestamp"], gateway[0]["params"]["timestamp"]);
    EXPECT_FALSE(gateway[2].contains("error_code"));
}

// The fault is bound to the user method, so the login's own time request gets through and the
// renewal itself succeeds. Only the resend is refused again, which separates this case from a
// login that fails.
TEST_F(LiveSignedRequests, ASecondExpiryIsNotRenewedAgain) {
    UseNetworkType("3");
    TestController controller;
    LogIn(controller);
    test::FakeMember member;
    member.nick = QStringLiteral("demoseller");
    member.passwordHash = MakeLoginPasswordHash(QStringLiteral("demo1234"));
    test::FakeUserCenter users;
    users.member = &member;
    test::ScopedMemberDirectory installedUsers(&users);
    // The user request reports an expired session every time: one renewal, one resend, then the answer.
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 27},
                        {"msg", "Invalid session"},
                        {"method", "zanvel.user.get"},
                        {"count", -1}});
    Sandbox().ClearRequests();
    ZopUserRecord user;
    QString code, message;
    controller.GetUser(QStringLiteral("demoseller"), user, code, message);
    // The second refusal reaches the caller as an ordinary error code, not as an exception. The
    // fault sets no subcode, so nothing follows the last colon.
    EXPECT_EQ(code, QStringLiteral("code:27,subcode:"));
    // If each refusal led to another renewal, this fault, which never runs out, would push the
    // count past 3.
    EXPECT_EQ(RequestsTo("/openapi/rest").size(), 3u) << "request, session check, one resend";
}

// An answer that is not JSON (a maintenance page with status 200) says so and names its method, for the
// list pages as for the single reads, instead of the bare "unknown error".
TEST_F(LiveSignedRequests, EveryAnswerThatIsNotJsonNamesItsMethod) {
    TestController controller;
    LogIn(controller);
    // The method name serves twice: it selects the request that the fault applies to, and it is
    // the name expected in the error message. It must therefore be the method that run really
    // sends.
    struct SCall {
        const char* method;
        std::function<void(QString& code, QString& message)> run;
    };
    // The lambdas hold the controller by reference and are run within this test. Their result
    // lists are thrown away, as only code and message matter here.
    const SCall calls[] = {
        {"zanvel.items.onsale.get",
         [&](QString& code, QString& message) {
             std::vector<ZopOnsaleItemRecord> items;
             int32_t total = 0;
             controller.GetItemsOnsale(1, items, total, code, message);
         }},
        {"zanvel.items.inventory.get",
         [&](QString& code, QString& message) {
             std::vector<ZopOnsaleItemRecord> items;
             int32_t total = 0;
             controller.GetItemsInventory(1, items, total, code, message);
         }},
        {"zanvel.sellercats.list.get",
         [&](QString& code, QString& message) {
             std::vector<ZopShopCategoryRecord> categories;
             controller.GetSellerCategories(categories, code, message);
         }},
        {"zanvel.trades.sold.increment.get",
         [&](QString& code, QString& message) {
             std::vector<ZopTrade> trades;
             controller.GetTradesSoldIncrement(QStringLiteral("2026-01-01 00:00:00"),
                                               QStringLiteral("2026-01-01 12:00:00"), trades, code, message);
         }},
        {"zanvel.item.get",
         [&](QString& code, QString& message) {
             ZopItem item;
             controller.GetItem(QString(), 1, false, item, code, message);
         }},
    };
    for (const SCall& call : calls) {
        // Faults with a count of -1 would pile up from call to call, so each round starts with
        // none and adds its own.
        Sandbox().ClearFaults();
        Sandbox().AddFault({{"kind", "http_status"},
                            {"method", call.method},
                            {"status", 200},
                            {"body", "<html>系统维护中</html>"},
                            {"count", -1}});
        QString code, message;
        call.run(code, message);
        // Status 200 is no HTTP error, so the call returns normally and the trouble shows only
        // when the body is read as JSON. It is reported as "1001" instead of the "1000" of a good
        // answer.
        EXPECT_EQ(code, QStringLiteral("1001")) << call.method;
        // The expected text is built from the program's own message template, so rewording the
        // message does not break the test, while leaving out the method name does.
        EXPECT_EQ(message, FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::AnswerNotJson,
                                             {QString::fromUtf8(call.method)}))
            << call.method << ": " << message.toStdString();
    }
    Sandbox().ClearFaults();
}

}  // namespace
