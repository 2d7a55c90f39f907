// The marketplace login against a scripted login service and session container: the login answer's
// reading, the forms as they go on the wire (values percent-encoded, so no value adds a field), the
// container's signature check, the session check before a login, and the plain downloads.

#include "Network/NetworkController.h"

#include "common/FakeServices.h"
#include "common/Md5.h"
#include "common/PasswordHash.h"
#include "common/XException.h"
#include "platform/AnsiCodec.h"

#include "LoopbackMarketplace.h"
#include "NetworkTestSupport.h"
#include "support/TestRoot.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using test::LoopbackMarketplace;

namespace {

// ---- The login answer.

struct AnswerCase {
    const char* answer;  // in the ANSI code page
    int32_t result;
};

// The fixture holds nothing of its own; each AnswerCase of the table below becomes a separate run
// of the one TEST_P body.
class ParseLoginResult : public testing::TestWithParam<AnswerCase> {};

TEST_P(ParseLoginResult, MapsTheAnswer) {
    // The text starts as a marker rather than empty, so any write to it shows up, even a write of
    // an empty string.
    QString message = QStringLiteral("untouched");
    EXPECT_EQ(CNetworkController::ParseLoginResult(GetParam().answer, &message), GetParam().result)
        << GetParam().answer;
    // No row of the table has result 18, so this check runs for each of them: an answer with
    // another result must leave the caller's text alone. Result 18 has its own test below.
    if (GetParam().result != 18) {
        EXPECT_EQ(message, QStringLiteral("untouched"));
    }
}

// The word must match exactly, so "ok " and "OK" both give 1. A refusal is read as the word, a
// bar, a number and a dash; "fail|5" lacks the dash, "fail|-5" has no number before it, and
// "fail|x|5-y" has something else there, so they give 1. A number too long to convert and the
// unlisted number 6 also give 1. The text after the dash may be empty, as in "fail|3526-", which
// still gives 13.
INSTANTIATE_TEST_SUITE_P(
    Answers, ParseLoginResult,
    testing::Values(AnswerCase{"ok", 0}, AnswerCase{"ok ", 1}, AnswerCase{"OK", 1}, AnswerCase{"", 1},
                    AnswerCase{"fail|5-wrong password", 2}, AnswerCase{"fail|3501-x", 3}, AnswerCase{"fail|1000-x", 4},
                    AnswerCase{"fail|3425-x", 5}, AnswerCase{"fail|4-x", 7}, AnswerCase{"fail|3101-x", 8},
                    AnswerCase{"fail|3104-x", 9}, AnswerCase{"fail|3421-x", 10}, AnswerCase{"fail|3422-x", 11},
                    AnswerCase{"fail|3423-x", 12}, AnswerCase{"fail|3526-protected", 13}, AnswerCase{"fail|3527-x", 14},
                    AnswerCase{"fail|3424-x", 15}, AnswerCase{"fail|3127-x", 16}, AnswerCase{"fail|3128-x", 17},
                    AnswerCase{"fail|80000-x", 19}, AnswerCase{"fail|3445-x", 20}, AnswerCase{"fail|6-x", 1},
                    AnswerCase{"fail|99999999999999999999999-x", 1}, AnswerCase{"FAIL|5-x", 1},
                    AnswerCase{"fail|ab-x", 1}, AnswerCase{"fail|5", 1}, AnswerCase{"fail|-5", 1},
                    AnswerCase{"fail|x|5-y", 1}, AnswerCase{"fail|3526-", 13}, AnswerCase{"fail5-x", 1}));

// The text itself contains a dash, so only the first dash may separate the number from the text;
// splitting at the last one would lose the first half of the message. The answer is built in the
// ANSI code page and has to come back as the same Unicode text.
TEST(ParseLoginResultMessage, Code18888HandsBackTheText) {
    QString message;
    const QByteArray answer = "fail|18888-" + platform::ToAnsi(QStringLiteral("账户已冻结-请联系客服"));
    EXPECT_EQ(CNetworkController::ParseLoginResult(answer, &message), 18);
    EXPECT_EQ(message, QStringLiteral("账户已冻结-请联系客服"));
    // A caller that does not want the text may pass null, even for the one result that has a text
    // to hand back.
    EXPECT_EQ(CNetworkController::ParseLoginResult(answer, nullptr), 18);
}

// ---- Against the scripted marketplace.

class NetworkLoginTest : public testing::Test {
protected:
    // Runs before each test, so a test that needs other settings replaces them in its own body.
    // The pauses are recorded first, which keeps any retry from slowing the tests down.
    void SetUp() override {
        nettest::RecordPauses();
        test::UseTestApp();
        market.UseSettings("2");
    }

    // A fresh marketplace for each test, so the request counts start at zero and a script changed
    // by one test does not reach the next.
    LoopbackMarketplace market;
};

// An empty text still has a signature, because the secret's MD5 is hashed along with it. A raw MD5
// is 16 bytes, which Base64 turns into 24 characters ending in two equals signs, as both expected
// values do.
TEST_F(NetworkLoginTest, TheContainerSignatureIsTheMarketplaces) {
    // Computed apart from the program: Base64 of the raw MD5 of the text and the secret's MD5 (hex).
    EXPECT_EQ(CNetworkController::VerifyContainerSign(QString()), QStringLiteral("AfkAD7B1YIYLaeZv/koNJg=="));
    EXPECT_EQ(CNetworkController::VerifyContainerSign(QStringLiteral("zanvel6200e5b3c1")),
              QStringLiteral("/3G8Mud7F21kVo6GiL/Txg=="));
}

// Follows one complete login through its three requests: the timestamp, the login form whose
// ticket is built from that timestamp, and the container request that brings the session. Each
// must go out exactly once.
TEST_F(NetworkLoginTest, ALoginSendsTheTicketAndFetchesTheSession) {
    CNetworkController controller;
    const QString password = QStringLiteral("secret pw");
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("seller_one"), password, QString(), false, nullptr), 0);
    EXPECT_EQ(controller.GetLoginNick(), QStringLiteral("seller_one"));
    EXPECT_EQ(controller.GetSessionId(), market.ValidSession());
    EXPECT_FALSE(controller.GetSessionId().isEmpty());

    ASSERT_EQ(market.Count("/member/getSysInfo.do"), 1u);
    const QByteArray timestampQuery = market.Requests("/member/getSysInfo.do")[0].target;
    // The seed changes from run to run, so only its form is checked: digits, with a minus sign
    // allowed between two groups of them. The rest of the address has to match literally, hence
    // the escaped dots and question mark.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^/member/getSysInfo\.do\?_input_charset=utf-8&from=zvquillmateclient)"
                                          R"(&version=4\.7\.0\.8&seed=\d+-?\d+$)"))
            .match(QString::fromLatin1(timestampQuery))
            .hasMatch())
        << timestampQuery.toStdString();

    ASSERT_EQ(market.Count("/member/login.htm"), 1u);
    const test::SRecordedRequest login = market.Requests("/member/login.htm")[0];
    EXPECT_EQ(login.Header("Content-Type"), "application/x-www-form-urlencoded");
    // The ticket is the MD5 of the server's timestamp followed directly by the password's hash,
    // taken over the ANSI bytes. The password itself never appears in the form, and the ticket
    // cannot be made before the timestamp has arrived.
    const QString ticket = Md5Hex(platform::ToAnsi(QStringLiteral("1299000000000") + MakeLoginPasswordHash(password)));
    // The whole body is compared, so the order of the fields counts too. Without a check code,
    // LGN_checkcode and need_check_code are still sent, with empty values. The timestamp at the
    // end is the one hashed into the ticket.
    EXPECT_EQ(login.body, "LGN_username=seller_one&ticket=" + ticket.toLatin1() +
                              "&LGN_checkcode=&need_check_code=&version==4.7.0.8&from=zvquillmateclient"
                              "&_input_charset=utf-8&timestamp=1299000000000");
    ASSERT_EQ(market.Count("/container"), 1u);
    EXPECT_EQ(market.Requests("/container")[0].body, "tid=26");
    EXPECT_EQ(market.Requests("/container")[0].Header("Cookie"), "zvlogin=1");
}

// A member name, check code or password cannot add fields to the form: each value is percent-encoded in
// the ANSI code page, so the service reads back exactly what was typed.
TEST_F(NetworkLoginTest, FormValuesCannotAddFields) {
    CNetworkController controller;
    const QString nick = QStringLiteral("卖家&LGN_username=admin");
    const QString checkCode = QStringLiteral("a=b&c");
    // The fourth argument says that the password is already a hash: these 32 characters go into
    // the ticket as they stand, while the test above passes false and has its password hashed
    // first.
    EXPECT_EQ(
        controller.ValidateUser(nick, QStringLiteral("0123456789abcdef0123456789abcdef"), checkCode, true, nullptr), 0);
    const test::SRecordedRequest login = market.Requests("/member/login.htm")[0];
    // In the ANSI code page the two Chinese characters take two bytes each, giving %C2%F4 and
    // %BC%D2; the ampersand becomes %26 and the equals sign %3D, so the typed "LGN_username=admin"
    // stays inside the value.
    EXPECT_TRUE(login.body.startsWith("LGN_username=%C2%F4%BC%D2%26LGN_username%3Dadmin&ticket="))
        << login.body.toStdString();
    const auto fields = test::DecodeForm(login.body, false);
    // Eight is the number of fields the form has by itself. Were the check code "a=b&c" sent raw,
    // its ampersand would start another field named c.
    EXPECT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields.at(QStringLiteral("LGN_username")), nick);
    EXPECT_EQ(fields.at(QStringLiteral("LGN_checkcode")), checkCode);
    // A check code was given this time, so the flag is "1" instead of the empty value sent without
    // one.
    EXPECT_EQ(fields.at(QStringLiteral("need_check_code")), QStringLiteral("1"));
    EXPECT_EQ(fields.at(QStringLiteral("version")), QStringLiteral("=4.7.0.8"));
    EXPECT_EQ(
        fields.at(QStringLiteral("ticket")),
        Md5Hex(platform::ToAnsi(QStringLiteral("1299000000000") + QStringLiteral("0123456789abcdef0123456789abcdef"))));
    EXPECT_EQ(controller.GetLoginNick(), nick);
}

// The session and the member name change only when a login succeeds. The earlier session has to be
// expired first, and the scripted answer is the refusal with number 5, which maps to result 2.
TEST_F(NetworkLoginTest, ARefusedLoginKeepsTheEarlierSession) {
    CNetworkController controller;
    controller.SetSessionId(QStringLiteral("earlier"));
    controller.SetLoginNick(QStringLiteral("earlier_nick"));
    market.ExpireSession();  // the earlier session does not pass the session check
    market.GetScript().loginAnswer = "fail|5-wrong password";
    QString message;
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("seller"), QStringLiteral("bad"), QString(), false, &message), 2);
    EXPECT_EQ(controller.GetSessionId(), QStringLiteral("earlier"));
    EXPECT_EQ(controller.GetLoginNick(), QStringLiteral("earlier_nick"));
    // A refusal ends the login at once; asking the container for a session afterwards would serve
    // no purpose.
    EXPECT_EQ(market.Count("/container"), 0u);
}

// The login service accepts the member here and only the container's signature is wrong. The login
// as a whole still fails with 1, and neither the session nor the name may be kept, or the
// controller would look logged in without a usable session.
TEST_F(NetworkLoginTest, AContainerAnswerThatFailsItsCheckIsResultOne) {
    CNetworkController controller;
    market.GetScript().breakContainerSign = true;
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("seller"), QStringLiteral("pw"), QString(), false, nullptr), 1);
    EXPECT_TRUE(controller.GetSessionId().isEmpty());
    EXPECT_TRUE(controller.GetLoginNick().isEmpty());
}

// The result is 0, so the signature check has to cope with the line break as well. Comparing with
// the valid session shows that both the carriage return and the line feed are gone.
TEST_F(NetworkLoginTest, ALineBreakInTheContainersSessionIsDropped) {
    CNetworkController controller;
    market.GetScript().containerSessionSuffix = "\r\n";
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("seller"), QStringLiteral("pw"), QString(), false, nullptr), 0);
    EXPECT_EQ(controller.GetSessionId(), market.ValidSession());
    EXPECT_FALSE(controller.GetSessionId().contains(u'\n'));
}

TEST_F(NetworkLoginTest, TheSessionCheckSkipsTheLoginForTheSameMember) {
    CNetworkController controller;
    ASSERT_EQ(controller.ValidateUser(QStringLiteral("seller"), QStringLiteral("pw"), QString(), false, nullptr), 0);
    // The second call finds the same name and a session that still passes, so it returns 0 without
    // sending the form. The counts below cover both calls together.
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("seller"), QStringLiteral("pw"), QString(), false, nullptr), 0);
    EXPECT_EQ(market.Count("/member/login.htm"), 1u);
    EXPECT_EQ(market.Count("/openapi/rest"), 1u) << "one server-time check";

    // A valid session belongs to the member who logged in, so another name needs a login of its
    // own even though the session has not expired.
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("other"), QStringLiteral("pw"), QString(), false, nullptr), 0);
    EXPECT_EQ(market.Count("/member/login.htm"), 2u);
    EXPECT_EQ(controller.GetLoginNick(), QStringLiteral("other"));
}

// Both session-invalid codes count as an expired session: the member logs in again.
TEST_F(NetworkLoginTest, BothExpiryCodesLeadToANewLogin) {
    for (const int expiredCode : {26, 27}) {
        // Each code gets its own marketplace, whose settings replace those made in SetUp. The
        // counts therefore start at zero, and two logins are expected in both rounds.
        LoopbackMarketplace here;
        here.UseSettings("2");
        here.GetScript().expiredCode = expiredCode;
        CNetworkController controller;
        ASSERT_EQ(controller.ValidateUser(QStringLiteral("seller"), QStringLiteral("pw"), QString(), false, nullptr),
                  0);
        const QString first = controller.GetSessionId();
        here.ExpireSession();
        EXPECT_EQ(controller.ValidateUser(QStringLiteral("seller"), QStringLiteral("pw"), QString(), false, nullptr),
                  0);
        EXPECT_EQ(here.Count("/member/login.htm"), 2u) << expiredCode;
        // The session must differ from the first as well as be valid, which proves that it was
        // fetched again and not kept.
        EXPECT_NE(controller.GetSessionId(), first);
        EXPECT_EQ(controller.GetSessionId(), here.ValidSession());
    }
}

// The login's own session check may find the session expired; with a member logged in and transport
// mode 3 its answer passes the session callback, which must not start a second login inside the first.
TEST_F(NetworkLoginTest, TheSessionCheckOfALoginNeverNestsAnotherLogin) {
    // Replaces the mode 2 chosen in SetUp, before the controller is created.
    market.UseSettings("3");
    test::FakeMember member;
    member.nick = QStringLiteral("seller");
    member.passwordHash = MakeLoginPasswordHash(QStringLiteral("pw"));
    test::FakeUserCenter users;
    users.member = &member;
    // The member and the user center are declared before this guard and so outlive it; the
    // directory never points at a destroyed object.
    test::ScopedMemberDirectory installedUsers(&users);

    CNetworkController controller;
    ASSERT_EQ(controller.ValidateUser(QStringLiteral("seller"), QStringLiteral("pw"), QString(), false, nullptr), 0);
    market.ExpireSession();
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("seller"), member.passwordHash, QString(), true, nullptr), 0);
    // One login for each of the two ValidateUser calls. A login started from inside the session
    // check would make it three.
    EXPECT_EQ(market.Count("/member/login.htm"), 2u);
    EXPECT_EQ(market.Count("/openapi/rest"), 1u) << "the session check went once, without a resend";
    EXPECT_EQ(controller.GetSessionId(), market.ValidSession());
}

TEST_F(NetworkLoginTest, SafeLoginSendsTheTokenAndFetchesTheSession) {
    CNetworkController controller;
    EXPECT_EQ(controller.SafeLogin(QStringLiteral("seller"), QStringLiteral("T0K&EN=1"), nullptr), 0);
    EXPECT_EQ(controller.GetLoginNick(), QStringLiteral("seller"));
    EXPECT_EQ(controller.GetSessionId(), market.ValidSession());
    ASSERT_EQ(market.Count("/member/loginBySafe.do"), 1u);
    EXPECT_EQ(market.Requests("/member/loginBySafe.do")[0].body,
              "uid=seller&token=T0K%26EN%3D1&version=4.7.0.8&from=zvquillmateclient&type=2&_input_charset=utf-8");

    // The same member has a valid session at this point, yet the scripted refusal comes back as
    // 13: unlike ValidateUser, SafeLogin sends its request without letting the current session
    // answer for it. The numbers are read as in ParseLoginResult, where 3526 is also 13.
    market.GetScript().safeLoginAnswer = "fail|3526-again";
    EXPECT_EQ(controller.SafeLogin(QStringLiteral("seller"), QStringLiteral("T"), nullptr), 13);
}

TEST_F(NetworkLoginTest, LoginRequestsThatGetNo200Raise) {
    struct Case {
        // Names the request in the table; the loop only compares it to find the timestamp case.
        const char* path;
        const char* code;
        const char* description;
        std::function<void(CNetworkController&)> call;
    };
    const Case cases[] = {
        {"/member/login.htm", "HTTPCTLERR_VALIDATE_USER", "验证用户失败，错误码为 404.",
         [](CNetworkController& c) { c.ValidateUser("n", "p", QString(), false, nullptr); }},
        {"/member/loginBySafe.do?", "HTTPCTLERR_SAFE_LOGIN", "二次验证失败，错误码为 404.",
         [](CNetworkController& c) { c.SafeLogin("n", "t", nullptr); }},
        {"/member/getSysInfo.do?", "HTTPCTLERR_GET_LOGIN_TIMESTAMP", "获取登陆时间戳失败",
         [](CNetworkController& c) {
             QString timestamp;
             c.GetLoginTimestamp(timestamp);
         }},
        {"/container?", "HTTPCTLERR_GET_SESSIONID", "Getting session id failed becouse of wrong status code 404",
         [](CNetworkController& c) { c.GetSessionFromContainer(); }},
        {"/auction/checkcode", "HTTPCTLERR_GET_CHECKCODE",
         "Getting check code failed becuase of wrong status code 404.",
         [](CNetworkController& c) { c.GetCheckCodeImage(test::NewTempFolder() + "CheckCode.jpg"); }},
    };
    for (const Case& c : cases) {
        // SetNetworkCfg starts from new built-in settings each time, so the addresses changed for
        // one case do not carry over into the next.
        nettest::SetNetworkCfg([&](CNetworkCfg& cfg) {
            // Every address of the login answers 404 except the timestamp, which the login needs first.
            cfg.LoginServer.LoginSysInfo = market.Url(QStringLiteral("/member/getSysInfo.do?"));
            const QString missing = market.Url(QStringLiteral("/missing"));
            // Only the timestamp case loses this address too. If the others lost it, ValidateUser
            // would raise HTTPCTLERR_GET_LOGIN_TIMESTAMP before it ever sent the login form.
            if (QString::fromLatin1(c.path) == u"/member/getSysInfo.do?")
                cfg.LoginServer.LoginSysInfo = missing;
            cfg.LoginServer.ServerUrlForHttp = missing;
            cfg.LoginServer.ServerUrlForSafe = missing;
            cfg.ZOPServer.ZOPGetSessionIdUrl = missing;
            cfg.LoginServer.CheckCodeUrl = missing;
        });
        CNetworkController controller;
        try {
            c.call(controller);
            // ADD_FAILURE lets the loop go on, so one request that does not raise does not hide
            // the cases after it.
            ADD_FAILURE() << c.code << ": no exception";
        } catch (const CXException& e) {
            EXPECT_EQ(e.Code, QString::fromLatin1(c.code));
            EXPECT_EQ(e.Desc, QString::fromUtf8(c.description));
            EXPECT_EQ(e.SourceFile, QStringLiteral("NetworkController"));
        }
    }
}

TEST_F(NetworkLoginTest, TheLoginTimestampFallsBackToTheLocalClock) {
    CNetworkController controller;
    QString timestamp;
    controller.GetLoginTimestamp(timestamp);
    EXPECT_EQ(timestamp, QStringLiteral("1299000000000"));

    // Three answers that arrive with status 200 but hold no time: no JSON at all, JSON without the
    // field, and a blank value. These fall back to the local clock, whereas a wrong status raises,
    // as the test above shows.
    for (const QByteArray& answer :
         {QByteArray("<html>busy</html>"), QByteArray("{\"other\":1}"), QByteArray("{\"time\":\"  \"}")}) {
        market.GetScript().loginTimeAnswer = answer;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        controller.GetLoginTimestamp(timestamp);
        ASSERT_TRUE(timestamp.endsWith(QStringLiteral("000"))) << answer.toStdString();
        // The fallback is the local time in seconds with "000" appended to look like milliseconds.
        // Cutting three characters gives the seconds back, as "1299000000000" would give
        // 1299000000; they must lie between the clock readings before and after the call, so a
        // second that ticks over does no harm.
        const qint64 seconds = timestamp.chopped(3).toLongLong();
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, QDateTime::currentSecsSinceEpoch());
    }
}

TEST_F(NetworkLoginTest, TheCheckCodeQuestion) {
    CNetworkController controller;
    EXPECT_FALSE(controller.IsCheckCodeNeeded(QStringLiteral("卖家")));
    EXPECT_EQ(market.Requests("/member/request_nick_check.do")[0].body, "username=%C2%F4%BC%D2");
    EXPECT_EQ(market.Count("/member/getSysInfo.do"), 0u);

    // The value is in capitals, which strict JSON does not allow, and must still be understood as
    // yes.
    market.GetScript().needCodeAnswer = "{\"NeedCode\":TRUE}";
    EXPECT_TRUE(controller.IsCheckCodeNeeded(QStringLiteral("a&b")));
    EXPECT_EQ(market.Requests("/member/request_nick_check.do")[1].body, "username=a%26b");
    EXPECT_EQ(market.Count("/member/getSysInfo.do"), 1u) << "a needed check code also asks for a timestamp";

    // A failed question counts as "no check code needed" and does not raise, unlike the other
    // login requests.
    nettest::SetNetworkCfg([&](CNetworkCfg& cfg) { cfg.LoginServer.LoginIsNeedCheckcode = market.Url("/missing"); });
    EXPECT_FALSE(controller.IsCheckCodeNeeded(QStringLiteral("x")));
}

TEST_F(NetworkLoginTest, TheCheckCodePictureIsStoredInTheFile) {
    CNetworkController controller;
    const QString file = test::NewTempFolder() + QStringLiteral("CheckCode.jpg");
    controller.GetCheckCodeImage(file);
    EXPECT_EQ(test::ReadBytes(file), "GIF89a check code picture");
}

TEST_F(NetworkLoginTest, DownloadsRaiseWithTheAddress) {
    CNetworkController controller;
    const QString missing = market.Url(QStringLiteral("/i1/missing.jpg"));
    const QString file = test::NewTempFolder() + QStringLiteral("p.zvi");
    try {
        controller.DownloadImage(missing, file);
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("HTTPCTLERR_DWONLOAD_AUCTION_IMAGE"));
        EXPECT_EQ(e.Desc,
                  QStringLiteral("Downloading image '%1' failed because of wrong status code 404.").arg(missing));
    }
    // A failed download must not leave a file behind, not even an empty one that could pass for a
    // picture.
    EXPECT_FALSE(QFile::exists(file));
    try {
        controller.DownloadAuctionImage(missing, file);
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(
            e.Desc,
            QStringLiteral("Downloading auction image '%1' failed because of wrong status code 404.").arg(missing));
    }
    QString text;
    try {
        controller.DownloadFile(missing, text);
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("HTTPCTLERR_DWONLOAD"));
    }
    // The same controller and string are used after three failed downloads, so an earlier failure
    // must not spoil a later download.
    controller.DownloadFile(market.Url(QStringLiteral("/member/getSysInfo.do?")), text);
    EXPECT_EQ(text, QStringLiteral("{\"time\":\"1299000000000\"}"));
}

}  // namespace
