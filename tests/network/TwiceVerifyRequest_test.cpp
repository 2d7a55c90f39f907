// The second verification's request address, its signature, the reading of the page's answer, and which
// pages may answer.

#include "Network/TwiceVerifyRequest.h"

#include "common/Md5.h"

#include "NetworkTestSupport.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The address test sets the page address and the code type in the shared network configuration,
// digests the password, has the address built and then works out the signature again from the same
// parts. The answer test starts from a result that is already filled in, which shows the fields an
// answer leaves alone. The page test needs no configuration, as the verification address is passed
// along with each page.
TEST(TwiceVerifyRequest, TheAddressCarriesTheMemberTheModeAndTheSignature) {
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) {
        cfg.LoginServer.TwiceVerificationUrl =
            QStringLiteral("https://member.zanvel.example/member/safe/client_validate.htm");
        cfg.LoginServer.TwiceVerificationCodeType = QStringLiteral("2");
    });
    // The & would start a new field if it were not escaped; the Chinese letters and the space show
    // the UTF-8 percent form, 卖 becoming %E5%8D%96 and the space %20.
    const QString nick = QStringLiteral("卖家 A&B");
    // The digest is taken over the 32 characters as they stand, not over the 16 bytes they would
    // spell as hex.
    const QString digest = TwiceVerifyPasswordDigest(QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(digest, Md5Hex(QByteArray("0123456789abcdef0123456789abcdef")));
    const QString address = BuildTwiceVerifyUrl(nick, 2, digest, 1767225600);

    EXPECT_TRUE(
        address.startsWith(u"https://member.zanvel.example/member/safe/client_validate.htm?_input_charset=utf-8"
                           u"&nick=%E5%8D%96%E5%AE%B6%20"))
        << address.toStdString();
    EXPECT_TRUE(address.contains(u"&type=2&priority=2&sign=")) << address.toStdString();
    EXPECT_FALSE(address.contains(u"A&B")) << "the nick cannot add fields";
    EXPECT_TRUE(address.endsWith(u"&time=1767225600"));
    const QUrlQuery query{QUrl(address)};
    EXPECT_EQ(query.queryItemValue(QStringLiteral("nick"), QUrl::FullyDecoded), nick);
    const QString sign = query.queryItemValue(QStringLiteral("sign"));
    // What is signed is the nick before percent-encoding, then the code type, the mode and the
    // digest, joined without separators as UTF-8. The time is in the address but not in the
    // signature.
    EXPECT_EQ(sign, Md5Hex((nick + QStringLiteral("2") + QStringLiteral("2") + digest).toUtf8()));
    EXPECT_EQ(sign, MakeTwiceVerifySign(nick, QStringLiteral("2"), 2, digest));
    EXPECT_NE(sign, MakeTwiceVerifySign(nick, QStringLiteral("2"), 1, digest)) << "the mode is signed";
    nettest::SetNetworkCfg([](CNetworkCfg&) {});
}

TEST(TwiceVerifyRequest, ThePagesAnswerIsReadAsFarAsItIsRight) {
    // Only a boolean counts as a verdict; a text such as "yes" is a failure. The failure flag is
    // set for a plain false in mode 2, not in mode 1. After a true verdict a missing token reads
    // as empty and the success stands, but a token that is not a text turns it into a failure.
    const struct {
        const char* answer;
        int32_t mode;
        bool success;
        int32_t failureFlag;
        const char* token;
    } cases[] = {
        {R"({"success":true,"token":"T"})", 1, true, 0, "T"},
        {R"({"success":true})", 2, true, 0, ""},
        {R"({"success":false})", 1, false, 0, "old"},
        {R"({"success":false})", 2, false, 1, "old"},
        {R"({"success":"yes","token":"T"})", 2, false, 0, "old"},
        {R"({"success":true,"token":7})", 2, false, 0, ""},
        {R"({"token":"T"})", 2, true, 0, "old"},  // no verdict: nothing changes
        {"not json", 2, true, 0, "old"},
        {R"(["success",true])", 2, true, 0, "old"},
        {"", 1, true, 0, "old"},
    };
    for (const auto& c : cases) {
        SVerifyResult result;
        result.mode = c.mode;
        result.success = true;  // what an earlier answer left
        // No answer in the table carries this token, so "old" afterwards means the token was not
        // written, and an empty one that it was.
        result.token = QStringLiteral("old");
        ParseVerifyResult(QString::fromUtf8(c.answer), result);
        EXPECT_EQ(result.success, c.success) << c.answer;
        EXPECT_EQ(result.failureFlag, c.failureFlag) << c.answer;
        EXPECT_EQ(result.token, QString::fromUtf8(c.token)) << c.answer;
    }
}

TEST(TwiceVerifyRequest, OnlyPagesOfTheVerificationAddressAreHeard) {
    const QString verification = QStringLiteral("https://member.zanvel.example/member/safe/client_validate.htm");
    // Scheme, host and port must agree; path and query are free. The host is compared whole and
    // without regard to case, and :443 equals an https address without a port, while :8443 does
    // not.
    const struct {
        const char* page;
        bool heard;
    } cases[] = {
        {"https://member.zanvel.example/member/safe/client_validate.htm?nick=a", true},
        {"https://MEMBER.zanvel.example/other/page.htm", true},
        {"https://member.zanvel.example:443/x", true},
        {"http://member.zanvel.example/member/safe/client_validate.htm", false},
        {"https://member.zanvel.example:8443/x", false},
        {"https://attacker.test/member/safe/client_validate.htm", false},
        {"https://member.zanvel.example.attacker.test/", false},
        {"file:///tmp/refresh_wnd.htm", false},
        {"about:blank", false},
        {"data:text/html,<p>x</p>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTwiceVerifyPage(QUrl(QString::fromUtf8(c.page)), verification), c.heard) << c.page;
    // Plain http is heard when the verification address itself uses it; then the port decides,
    // 5123 against 5124.
    EXPECT_TRUE(IsTwiceVerifyPage(QUrl(QStringLiteral("http://127.0.0.1:5123/member/safe/client_validate.htm")),
                                  QStringLiteral("http://127.0.0.1:5123/member/safe/client_validate.htm")));
    EXPECT_FALSE(IsTwiceVerifyPage(QUrl(QStringLiteral("http://127.0.0.1:5124/member/safe/client_validate.htm")),
                                   QStringLiteral("http://127.0.0.1:5123/member/safe/client_validate.htm")));
    EXPECT_FALSE(IsTwiceVerifyPage(QUrl(QStringLiteral("https://member.zanvel.example/")), QString()));
}

}  // namespace
