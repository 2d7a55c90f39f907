// The network controller's common part: signatures, the common parameters, re-signing, the signed
// request procedure against a scripted marketplace, and the single renewal of an expired session.

#include "Network/NetworkController.h"

#include "common/CommonConfiguration.h"
#include "common/FakeServices.h"
#include "common/XException.h"
#include "platform/AnsiCodec.h"

#include "LoopbackMarketplace.h"
#include "NetworkTestSupport.h"

#include <QDateTime>
#include <QRegularExpression>

#include <optional>

#include <gtest/gtest.h>

using test::LoopbackMarketplace;

namespace {

class NetworkControllerTest : public testing::Test {
protected:
    void SetUp() override {
        nettest::RecordPauses();
        // Some tests install another secret; this puts the known one back before each test, which
        // the fixed signatures rely on.
        test::UseTestApp();
    }

    // Sets up the local member only and sends nothing to a marketplace. A second call in the same
    // test replaces the installed directory and reuses the same member object.
    void LogIn(const QString& nick, const QString& userName = QString()) {
        member.nick = nick;
        member.info.UserName = userName;
        member.passwordHash = QStringLiteral("0123456789abcdef0123456789abcdef");
        users.member = &member;
        installedUsers.emplace(&users);
    }

    test::FakeMember member;
    test::FakeUserCenter users;
    // Declared last, so it is destroyed before the member and the user center that it was given
    // pointers to.
    std::optional<test::ScopedMemberDirectory> installedUsers;
};

// The base is UTF-16 so that a case can hold Chinese text, and the name becomes the last part of
// the test's name, which allows only letters, digits and underscores.
struct SignCase {
    const char* name;
    const char16_t* base;
    const char* sign;
};

// Derives from the fixture for its SetUp: the vectors hold only with the test secret installed.
class ControllerSign : public NetworkControllerTest, public testing::WithParamInterface<SignCase> {};

// Expected values computed apart from the program: MD5 of the secret's MD5 (lower-case hex) followed by
// the UTF-8 sign base, in upper-case hex.
TEST_P(ControllerSign, MatchesTheMarketplacesSignature) {
    EXPECT_EQ(CNetworkController::Sign(QString::fromUtf16(GetParam().base)), QString::fromLatin1(GetParam().sign));
}

// Each base is already joined text, so "a1bx" stands for a=1 and b=x. The empty base still has a
// signature, since the secret's hash comes first, and the ampersand case shows that nothing is
// escaped before hashing. A change to kTestAppSecret makes all these values wrong.
INSTANTIATE_TEST_SUITE_P(Vectors, ControllerSign,
                         testing::Values(SignCase{"empty", u"", "01F9000FB07560860B69E66FFE4A0D26"},
                                         SignCase{"a1bx", u"a1bx", "1031AF3435BC89B7569F86B5D29F7279"},
                                         SignCase{"common", u"api_keyTEST_APP_KEY_01formatjsonmethodzanvel.time.get",
                                                  "4E4557004EB5F1DDD52A565767649D25"},
                                         SignCase{"chinese", u"title中文1", "62859F88969735DA8699DDE3E3E075B9"},
                                         SignCase{"ampersand_equals", u"qa&b=c", "DBC28386E9CB17EEC13B24E7798EEE33"},
                                         SignCase{"empty_value", u"k=", "DA49F3B364D6ED5699E37510924EF260"}),
                         [](const testing::TestParamInfo<SignCase>& info) { return std::string(info.param.name); });

TEST_F(NetworkControllerTest, AnotherSecretGivesAnotherSignature) {
    const QString before = CNetworkController::Sign(QStringLiteral("a1bx"));
    // The base stays the same, so only the secret can make the difference. It also shows that the
    // secret is read again after the first signature and not kept from it.
    test::UseTestApp(test::kTestAppKey, QStringLiteral("{00000000000000000000000000000000}"));
    EXPECT_NE(CNetworkController::Sign(QStringLiteral("a1bx")), before);
}

TEST_F(NetworkControllerTest, TheTimestampIsTheSystemsUtcTime) {
    const QString timestamp = CNetworkController::GetServerTimestamp();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")).match(timestamp).hasMatch());
    const QDateTime parsed = QDateTime::fromString(timestamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Parsing gives a date and time in the machine's own zone. Building a new value from the parts
    // marks them as UTC, so the comparison works in any time zone; up to 5 seconds of difference
    // either way is allowed.
    const QDateTime utc(parsed.date(), parsed.time(), Qt::UTC);
    EXPECT_LE(std::abs(utc.secsTo(QDateTime::currentDateTimeUtc())), 5);

    // Only the date codes are replaced, giving eight digits. The "%n" has to come through
    // unchanged, although strftime would turn it into a line break.
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) { cfg.ZOPServer.DateTimeFormat = QStringLiteral("%Y%m%d %n"); });
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^\d{8} %n$)")).match(CNetworkController::GetServerTimestamp()).hasMatch());
}

TEST_F(NetworkControllerTest, BeforeTheFirstLoginTheSessionIsEmptyAndThereIsNoUserName) {
    CNetworkController controller;
    ZopParamMap params;
    controller.AddSystemParams(QStringLiteral("zanvel.time.get"), params);
    QStringList names;
    for (const auto& [name, value] : params.GetEntries())
        names << name;
    // The entries come in name order. There is no sign yet, because adding the common parameters
    // does not sign them, and no session_uid, because nobody is logged in.
    EXPECT_EQ(names, (QStringList{"api_key", "format", "lang", "method", "session", "timestamp", "v"}));
    EXPECT_EQ(params.Value(QStringLiteral("v")), QStringLiteral("2.0"));
    EXPECT_EQ(params.Value(QStringLiteral("api_key")), test::kTestAppKey);
    // Value alone would not tell an empty session from a missing one; the list of names above
    // shows that the parameter is there.
    EXPECT_EQ(params.Value(QStringLiteral("session")), QString());
    EXPECT_EQ(params.Value(QStringLiteral("format")), QStringLiteral("json"));
    EXPECT_EQ(params.Value(QStringLiteral("method")), QStringLiteral("zanvel.time.get"));
    EXPECT_EQ(params.Value(QStringLiteral("lang")), QStringLiteral("zh_CN"));
}

TEST_F(NetworkControllerTest, ALoggedInMemberAddsItsUserNameAndTheLanguageDecidesLang) {
    CNetworkController controller;
    controller.SetSessionId(QStringLiteral("S-1"));
    // A member with a nick but no user name: session_uid has to be left out, not sent empty.
    LogIn(QStringLiteral("seller"), QString());
    ZopParamMap withoutName;
    controller.AddSystemParams(QStringLiteral("m"), withoutName);
    EXPECT_FALSE(withoutName.Contains(QStringLiteral("session_uid")));
    EXPECT_EQ(withoutName.Value(QStringLiteral("session")), QStringLiteral("S-1"));

    LogIn(QStringLiteral("seller"), QStringLiteral("卖家一号"));
    const ref_ptr<CCommonConfiguration> common = GetCommonConfigHolder().Get();
    // Stops the test here if there is no configuration, since the next line dereferences it.
    ASSERT_TRUE(common);
    common->Language.LanguageID = 3076;
    ZopParamMap params;
    controller.AddSystemParams(QStringLiteral("m"), params);
    EXPECT_EQ(params.Value(QStringLiteral("session_uid")), QStringLiteral("卖家一号"));
    EXPECT_EQ(params.Value(QStringLiteral("lang")), QStringLiteral("zh_HK"));
    // Changes the same configuration object again and fills a new map, so the test passes only if
    // the language is read on each call and not remembered from the first.
    common->Language.LanguageID = 2052;
    ZopParamMap simplified;
    controller.AddSystemParams(QStringLiteral("m"), simplified);
    EXPECT_EQ(simplified.Value(QStringLiteral("lang")), QStringLiteral("zh_CN"));
}

TEST_F(NetworkControllerTest, ResigningTakesTheCurrentSessionAndKeepsTheTimestamp) {
    CNetworkController controller;
    ZopParamMap params;
    controller.AddSystemParams(QStringLiteral("zanvel.time.get"), params);
    // A fixed time in the past: if signing again took the current time, the comparison below would
    // fail.
    params.Set(QStringLiteral("timestamp"), QStringLiteral("2011-03-01 08:30:05"));
    params.Set(QStringLiteral("sign"), QStringLiteral("OLD"));
    // The space makes the encoding visible: the parameter keeps "NEW SESSION" while the body
    // carries "NEW%20SESSION".
    controller.SetSessionId(QStringLiteral("NEW SESSION"));
    QByteArray body;
    controller.ResignParams(params, body);
    EXPECT_EQ(params.Value(QStringLiteral("session")), QStringLiteral("NEW SESSION"));
    EXPECT_EQ(params.Value(QStringLiteral("timestamp")), QStringLiteral("2011-03-01 08:30:05"));
    // The base is built here with the new signature already in the map, so the two agree only if
    // the base leaves the sign parameter out. "OLD" therefore cannot have influenced the result
    // either.
    EXPECT_EQ(params.Value(QStringLiteral("sign")), CNetworkController::Sign(params.BuildSignBase()));
    EXPECT_EQ(body, platform::ToAnsi(params.BuildQuery()));
    // In name order sign comes right after session, so the two stand next to each other in the
    // body.
    EXPECT_TRUE(body.contains("&session=NEW%20SESSION&sign=" + params.Value(QStringLiteral("sign")).toLatin1()));
}

// The body is the query in the ANSI code page, whether its text is all ASCII (values are
// percent-encoded) or not (a name is written as it is).
TEST_F(NetworkControllerTest, TheBodyIsTheQueryInTheAnsiCodePage) {
    // An ASCII value, a Chinese value with "&" and "=" in it, a Chinese name and an empty value.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("title"), QStringLiteral("plain")},
        {QStringLiteral("title"), QStringLiteral("标题 & 价格=1")},
        {QStringLiteral("标题"), QStringLiteral("值")},
        {QStringLiteral("title"), QString()},
    };
    CNetworkController controller;
    for (const auto& [name, value] : cases) {
        ZopParamMap params;
        controller.AddSystemParams(QStringLiteral("zanvel.item.add"), params);
        params.Set(name, value);
        QByteArray body;
        controller.ResignParams(params, body);
        EXPECT_EQ(body, platform::ToAnsi(params.BuildQuery())) << name.toStdString() << value.toStdString();
        // The reverse direction catches lost text: a character missing from the code page would be
        // replaced in both sides of the check above, but would not come back here.
        EXPECT_EQ(platform::FromAnsi(body), params.BuildQuery()) << name.toStdString() << value.toStdString();
    }
}

TEST_F(NetworkControllerTest, ResigningMultipartFieldsSignsTheirAnsiText) {
    CNetworkController controller;
    controller.SetSessionId(QStringLiteral("S-9"));
    ZopMultipartParams fields;
    // Multipart fields hold bytes in the ANSI code page, unlike the text values of a ZopParamMap.
    fields[QStringLiteral("title")] = platform::ToAnsi(QStringLiteral("标题"));
    fields[QStringLiteral("timestamp")] = "2000-01-01 00:00:00";
    fields[QStringLiteral("sign")] = "OLD";
    controller.ResignMultipartParams(fields);
    EXPECT_EQ(fields[QStringLiteral("session")], "S-9");
    // Unlike ResignParams, the multipart variant renews the timestamp.
    EXPECT_NE(fields[QStringLiteral("timestamp")], "2000-01-01 00:00:00");
    // The expected base in name order: session, which signing has added to the fields, then
    // timestamp and title. The title enters as decoded text and not as its ANSI bytes, and the old
    // signature is left out.
    const QString base = QStringLiteral("sessionS-9timestamp") +
                         QString::fromLatin1(fields[QStringLiteral("timestamp")]) + QStringLiteral("title标题");
    EXPECT_EQ(fields[QStringLiteral("sign")], CNetworkController::Sign(base).toLatin1());
}

TEST_F(NetworkControllerTest, ASignedRequestIsAcceptedByTheMarketplace) {
    LoopbackMarketplace market;
    market.UseSettings("2");
    CNetworkController controller;
    QString time, code, message;
    // Nobody has logged in, so the controller's session and the marketplace's are both empty and
    // the gateway's session check passes. What is tested is the signature.
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    EXPECT_EQ(time, QStringLiteral("2011-03-01 08:30:05"));
    // An assertion and not an expectation, because the next line takes the first element. It also
    // shows that a successful call is not repeated.
    ASSERT_EQ(market.Count("/openapi/rest"), 1u);
    const test::SRecordedRequest request = market.Requests("/openapi/rest")[0];
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    const auto params = test::DecodeForm(request.body, true);
    EXPECT_EQ(params.at(QStringLiteral("fields")), QStringLiteral("time"));
    EXPECT_EQ(params.at(QStringLiteral("method")), QStringLiteral("zanvel.time.get"));
    EXPECT_EQ(params.count(QStringLiteral("session_uid")), 0u);
}

TEST_F(NetworkControllerTest, AWrongSecretIsRefused) {
    LoopbackMarketplace market;
    market.UseSettings("2");
    // The marketplace goes on computing with the test secret, so the two signatures differ.
    test::UseTestApp(test::kTestAppKey, QStringLiteral("{FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF}"));
    CNetworkController controller;
    QString time, code, message;
    controller.GetServerTime(time, code, message);
    // The code joins the answer's code and sub_code. This refusal has no sub_code, so nothing
    // follows "subcode:". A refusal comes back through the output parameters and raises no
    // exception.
    EXPECT_EQ(code, QStringLiteral("code:25,subcode:"));
    EXPECT_EQ(message, QStringLiteral("Invalid signature"));
    EXPECT_TRUE(time.isEmpty());
}

TEST_F(NetworkControllerTest, AStatusOtherThan200RaisesTheOperationsError) {
    LoopbackMarketplace market;
    market.UseSettings("2");
    market.GetScript().gatewayStatus = 500;
    CNetworkController controller;
    QString time, code, message;
    try {
        controller.GetServerTime(time, code, message);
        // Reached only if nothing was thrown; without it the test would pass when the error is
        // missing.
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("HTTPCTLERR_GET_SERVERTIME"));
        EXPECT_EQ(e.Desc, QStringLiteral("Getting server time failed because of wrong status code 500"));
        EXPECT_EQ(e.SourceFile, QStringLiteral("NetworkController"));
        EXPECT_TRUE(e.ExtraDesc.isEmpty());
    }
    // The request is tried three times before the error is raised, with as many recorded pauses as
    // tries.
    EXPECT_EQ(market.Count("/openapi/rest"), 3u);
    EXPECT_EQ(nettest::Pauses().size(), 3u);
}

// On the HTTP fallback an expired session is renewed by one login with the stored hash, and the request
// goes once more with the new session and signature and the first timestamp.
TEST_F(NetworkControllerTest, AnExpiredSessionIsRenewedOnceAndTheRequestResentOnce) {
    for (const int expiredCode : {26, 27}) {
        // A new marketplace for each code, so the login counter and the sessions start again.
        // UseSettings has to follow, since the port is new too.
        LoopbackMarketplace market;
        market.UseSettings("3");
        market.GetScript().expiredCode = expiredCode;
        CNetworkController controller;
        LogIn(QStringLiteral("seller"));
        // A real login through the scripted marketplace, which gives the controller a session the
        // gateway accepts; 0 means success.
        ASSERT_EQ(controller.ValidateUser(QStringLiteral("seller"), member.passwordHash, QString(), true, nullptr), 0);
        const QString firstSession = controller.GetSessionId();
        market.ExpireSession();
        // This first login has already made requests, so the checks below compare differences and
        // not totals.
        const size_t loginsBefore = market.Count("/member/login.htm");
        const size_t gatewayBefore = market.Count("/openapi/rest");

        QString time, code, message;
        controller.GetServerTime(time, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << expiredCode;
        EXPECT_EQ(market.Count("/member/login.htm") - loginsBefore, 1u) << expiredCode;
        const auto gateway = market.Requests("/openapi/rest");
        // The request, the login's own session check, and the resend.
        ASSERT_EQ(gateway.size() - gatewayBefore, 3u) << expiredCode;
        // Requests are in order of arrival: the first one after the old count is the refused call,
        // and the last one is the resend.
        const auto first = test::DecodeForm(gateway[gatewayBefore].body, true);
        const auto resent = test::DecodeForm(gateway.back().body, true);
        EXPECT_EQ(first.at(QStringLiteral("session")), firstSession);
        // Each login raises the number in the session, so a session such as SESSION-1 is followed
        // by SESSION-2.
        EXPECT_EQ(resent.at(QStringLiteral("session")), market.ValidSession());
        EXPECT_NE(resent.at(QStringLiteral("session")), firstSession);
        EXPECT_EQ(resent.at(QStringLiteral("timestamp")), first.at(QStringLiteral("timestamp")));
        // With the timestamp unchanged, the new session alone makes the signature differ. Sending
        // the old signature again would be refused with code 25.
        EXPECT_NE(resent.at(QStringLiteral("sign")), first.at(QStringLiteral("sign")));
        installedUsers.reset();
    }
}

TEST_F(NetworkControllerTest, WithoutALoggedInMemberAnExpiredSessionReachesTheCaller) {
    LoopbackMarketplace market;
    market.UseSettings("3");
    CNetworkController controller;
    // Any text that differs from the marketplace's session is refused; before a login that one is
    // empty, so "stale" is enough.
    controller.SetSessionId(QStringLiteral("stale"));
    QString time, code, message;
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("code:27,subcode:session-expired"));
    // Mode 3 renews sessions, but without a member there is no stored hash to log in with. The
    // call is sent once, and the refusal is handed on.
    EXPECT_EQ(market.Count("/member/login.htm"), 0u);
    EXPECT_EQ(market.Count("/openapi/rest"), 1u);
}

TEST_F(NetworkControllerTest, HttpOnlyHandsAnExpiredSessionToTheCaller) {
    LoopbackMarketplace market;
    // The counterpart of the test above: here a member is logged in, and mode 2 is what keeps the
    // controller from renewing the session.
    market.UseSettings("2");
    CNetworkController controller;
    LogIn(QStringLiteral("seller"));
    controller.SetSessionId(QStringLiteral("stale"));
    QString time, code, message;
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("code:27,subcode:session-expired"));
    EXPECT_EQ(market.Count("/member/login.htm"), 0u);
}

TEST(IsSessionExpiredResultCode, KnowsBothCodes) {
    // The subcode does not matter: code 26 counts even with an empty one.
    EXPECT_TRUE(IsSessionExpiredResultCode(QStringLiteral("code:26,subcode:")));
    EXPECT_TRUE(IsSessionExpiredResultCode(QStringLiteral("code:27,subcode:session-expired")));
    // A wrong signature must not count as an expired session, since a new login would not cure it.
    EXPECT_FALSE(IsSessionExpiredResultCode(QStringLiteral("code:25,subcode:")));
    // "270" begins with "27", so comparing only the start of the number would be wrong.
    EXPECT_FALSE(IsSessionExpiredResultCode(QStringLiteral("code:270,subcode:")));
    EXPECT_FALSE(IsSessionExpiredResultCode(QStringLiteral("1000")));
    EXPECT_FALSE(IsSessionExpiredResultCode(QStringLiteral("27")));
    // The right number is not enough: the text must also have the subcode part, even if that part
    // is empty.
    EXPECT_FALSE(IsSessionExpiredResultCode(QStringLiteral("code:27")));
}

}  // namespace
