// The marketplace login against the stand-in: plain logins, check codes, refusals, the second
// verification's token and the session container's signature.

#include "Network/NetworkController.h"

#include "common/Md5.h"
#include "common/PasswordHash.h"
#include "support/TestRoot.h"

#include "LiveMarketplace.h"

#include <QDateTime>
#include <QFile>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

using live::LiveTest;
using live::RequestsTo;
using live::Sandbox;

class LiveLogin : public LiveTest {};

TEST_F(LiveLogin, AMemberWithoutCheckCodeLogsIn) {
    CNetworkController controller;
    EXPECT_FALSE(controller.IsCheckCodeNeeded(QStringLiteral("demoseller")));
    QString message;
    ASSERT_EQ(
        controller.ValidateUser(QStringLiteral("demoseller"), QStringLiteral("demo1234"), QString(), false, &message),
        0);
    EXPECT_EQ(controller.GetLoginNick(), QStringLiteral("demoseller"));
    EXPECT_FALSE(controller.GetSessionId().isEmpty());

    // The session works: the gateway takes a signed request that carries it.
    QString time, code;
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_FALSE(time.isEmpty());
    const auto login = RequestsTo("/member/login.htm");
    // Exactly one login form: the earlier IsCheckCodeNeeded question must not show up as a request
    // to the login page.
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0]["fields"]["need_check_code"], "");
    EXPECT_EQ(login[0]["fields"]["version"], "=4.7.0.8");
}

TEST_F(LiveLogin, AMemberNameInChineseLogsIn) {
    CNetworkController controller;
    EXPECT_EQ(
        controller.ValidateUser(QStringLiteral("卖家小张"), QStringLiteral("xiaozhang88"), QString(), false, nullptr),
        0);
    EXPECT_EQ(controller.GetLoginNick(), QStringLiteral("卖家小张"));
    // The log holds the decoded field, so the name must survive the form encoding and come out as
    // the same characters.
    EXPECT_EQ(RequestsTo("/member/login.htm")[0]["fields"]["LGN_username"], "卖家小张");
}

TEST_F(LiveLogin, AMemberWithCheckCodeLogsInWithTheCodeOfThePicture) {
    CNetworkController controller;
    const QString nick = QStringLiteral("codeseller");
    EXPECT_TRUE(controller.IsCheckCodeNeeded(nick));
    EXPECT_EQ(controller.ValidateUser(nick, QStringLiteral("code1234"), QString(), false, nullptr), 5)
        << "check code needed";

    const QString picture = test::NewTempFolder() + QStringLiteral("CheckCode.jpg");
    controller.GetCheckCodeImage(picture);
    // The file is called .jpg but its content starts with "BM", the bitmap signature: the answer
    // is stored as received and the name says nothing about the format.
    EXPECT_TRUE(test::ReadBytes(picture).startsWith("BM"));
    // Read only after the picture was fetched, so that it is the code belonging to that picture.
    const QString code = QString::fromStdString(Sandbox().LastCheckCode());
    EXPECT_EQ(controller.ValidateUser(nick, QStringLiteral("code1234"), code, false, nullptr), 0);
    EXPECT_EQ(controller.GetLoginNick(), nick);
    const auto login = RequestsTo("/member/login.htm");
    // The attempt without a code was sent too: result 5 is the answer to a real login request,
    // which makes the login with the code entry 1.
    ASSERT_EQ(login.size(), 2u);
    EXPECT_EQ(login[1]["fields"]["LGN_checkcode"], code.toStdString());
    EXPECT_EQ(login[1]["fields"]["need_check_code"], "1");
}

TEST_F(LiveLogin, RefusedLoginsGiveTheirResults) {
    struct Case {
        const char* nick;
        const char* password;
        int32_t result;
    };
    const Case cases[] = {
        {"demoseller", "demo12345", 3},       // wrong password
        {"nobody", "demo1234", 2},            // unknown member
        {"childaccount", "child1234", 20},    // the service's own refusal
        {"protectedseller", "safe1234", 13},  // login protection: second verification
    };
    for (const Case& c : cases) {
        // A fresh controller for each case. One that had logged in before would keep its earlier
        // session after a refusal, and the checks for an empty session and nick would fail.
        CNetworkController controller;
        EXPECT_EQ(controller.ValidateUser(QString::fromUtf8(c.nick), QString::fromUtf8(c.password), QString(), false,
                                          nullptr),
                  c.result)
            << c.nick;
        EXPECT_TRUE(controller.GetSessionId().isEmpty()) << c.nick;
        EXPECT_TRUE(controller.GetLoginNick().isEmpty()) << c.nick;
    }
    // All four refusals end at the login step; the session container is asked only after the login
    // page has accepted the member.
    EXPECT_TRUE(RequestsTo("/container").empty());
}

// The second verification's page hands out a token that finishes the login once.
TEST_F(LiveLogin, TheSecondVerificationsTokenFinishesTheLogin) {
    CNetworkController controller;
    const QString nick = QStringLiteral("protectedseller");
    ASSERT_EQ(controller.ValidateUser(nick, QStringLiteral("safe1234"), QString(), false, nullptr), 13);

    // What the verification page's form posts after the member typed the code sent to the phone.
    const QString digest = Md5Hex(MakeLoginPasswordHash(QStringLiteral("safe1234")).toUtf8());
    // The signed text is nick, type, priority and digest joined without separators. The two "2"
    // here must equal the type and priority fields posted below; the time and the typed code are
    // not covered by the signature.
    const std::string sign = Md5Hex((nick + QStringLiteral("2") + QStringLiteral("2") + digest).toUtf8()).toStdString();
    httplib::Client page("127.0.0.1", Sandbox().Port());
    const httplib::Params fields = {{"nick", nick.toStdString()},
                                    {"type", "2"},
                                    {"priority", "2"},
                                    {"time", std::to_string(QDateTime::currentSecsSinceEpoch())},
                                    {"sign", sign},
                                    {"code", "246810"}};
    const auto answer = page.Post("/member/safe/client_validate.htm", fields);
    // The result is empty when the connection failed, so it must be tested before answer->body is
    // read.
    ASSERT_TRUE(answer);
    const nlohmann::json outcome = nlohmann::json::parse(answer->body);
    ASSERT_TRUE(outcome.value("success", false)) << answer->body;
    const QString token = QString::fromStdString(outcome["token"].get<std::string>());

    EXPECT_EQ(controller.SafeLogin(nick, token, nullptr), 0);
    EXPECT_EQ(controller.GetLoginNick(), nick);
    QString time, code, message;
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));

    CNetworkController other;
    EXPECT_EQ(other.SafeLogin(nick, token, nullptr), 14) << "a token serves one login";
    // The invented token contains & and =, which separate form fields; it must still end in the
    // ordinary refusal 14.
    EXPECT_EQ(other.SafeLogin(nick, QStringLiteral("made-up&token=1"), nullptr), 14);
}

TEST_F(LiveLogin, AContainerAnswerWithAWrongSignatureIsRefused) {
    CNetworkController controller;
    ASSERT_EQ(
        controller.ValidateUser(QStringLiteral("demoseller"), QStringLiteral("demo1234"), QString(), false, nullptr),
        0);
    const QString session = controller.GetSessionId();
    // Added after the first login, so the fault hits the container answer of the second one. The
    // password there is right, which leaves the signature as the only cause of result 1.
    Sandbox().AddFault({{"kind", "bad_container_sign"}});
    EXPECT_EQ(
        controller.ValidateUser(QStringLiteral("卖家小张"), QStringLiteral("xiaozhang88"), QString(), false, nullptr),
        1);
    EXPECT_EQ(controller.GetSessionId(), session) << "the earlier session stays";
    // Session and nick stay together: a failed login must not leave the old session under the new
    // name.
    EXPECT_EQ(controller.GetLoginNick(), QStringLiteral("demoseller"));
}

TEST_F(LiveLogin, AnUnchangedSessionSkipsTheLogin) {
    CNetworkController controller;
    ASSERT_EQ(
        controller.ValidateUser(QStringLiteral("demoseller"), QStringLiteral("demo1234"), QString(), false, nullptr),
        0);
    const QString hash = MakeLoginPasswordHash(QStringLiteral("demo1234"));
    // With true as the fourth argument the second one is the password hash, not the plain
    // password. The login form count below stays at 1, so this call succeeded without a new login.
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("demoseller"), hash, QString(), true, nullptr), 0);
    EXPECT_EQ(RequestsTo("/member/login.htm").size(), 1u);

    Sandbox().ExpireSessions("demoseller");
    EXPECT_EQ(controller.ValidateUser(QStringLiteral("demoseller"), hash, QString(), true, nullptr), 0);
    EXPECT_EQ(RequestsTo("/member/login.htm").size(), 2u) << "an expired session logs in again";
    QString time, code, message;
    controller.GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
}

// The cookies of the process serve one member's login at a time. After a login, a refused login of another
// member must leave nothing that answers for the first: the session container, asked with the cookies the
// process holds, must not hand out the first member's session. Within one member's login steps the cookies
// stay: the check code of the picture still counts at that member's login.
TEST_F(LiveLogin, ALoginOfAnotherMemberStartsWithoutTheCookiesOfTheMemberBefore) {
    // Holding the reference keeps the configuration alive for the lambda, which reads the address
    // and header from it at every call.
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    CNetworkController controller;
    // Asks the session container directly through the communicator, past the login code, so the
    // answer depends only on the cookies the process holds at that moment.
    const auto containerAnswer = [&] {
        QByteArray answer;
        int32_t status = 0;
        controller.GetCommunicator().Post(cfg->ZOPServer.ZOPGetSessionIdUrl, cfg->ZOPServer.ExtraHeader,
                                          QByteArrayLiteral("tid=26"), answer, status);
        // "Not logged in" also comes with status 200; the refusal is in the body alone.
        EXPECT_EQ(status, 200);
        return QString::fromLatin1(answer);
    };
    ASSERT_EQ(
        controller.ValidateUser(QStringLiteral("demoseller"), QStringLiteral("demo1234"), QString(), false, nullptr),
        0);
    // The counter-check for the refusal below: without it, a container request that never works
    // would pass as cleared cookies.
    ASSERT_TRUE(containerAnswer().startsWith(QStringLiteral("user_id="))) << "the first member's login counts";

    EXPECT_EQ(controller.ValidateUser(QStringLiteral("卖家小张"), QStringLiteral("wrong-password"), QString(), false,
                                      nullptr),
              3);
    EXPECT_EQ(containerAnswer(), QStringLiteral("error=not logged in"));

    const QString nick = QStringLiteral("codeseller");
    EXPECT_TRUE(controller.IsCheckCodeNeeded(nick));
    // The picture ties its code to the current cookies. If ValidateUser dropped them once more for
    // the same nick, the code would no longer count and the login below would fail.
    controller.GetCheckCodeImage(test::NewTempFolder() + QStringLiteral("CheckCode.jpg"));
    const QString code = QString::fromStdString(Sandbox().LastCheckCode());
    EXPECT_EQ(controller.ValidateUser(nick, QStringLiteral("code1234"), code, false, nullptr), 0);
    EXPECT_EQ(controller.GetLoginNick(), nick);
}

}  // namespace
