// The local auto-login server: its table of one-shot pages, the login page it serves, and real requests
// on 127.0.0.1.

#include "Network/SimpleHttpSvrForAutoLogin.h"
#include "Network/AutoLoginTicket.h"

#include "common/CommonConfiguration.h"
#include "common/ExactlyTime.h"
#include "common/Md5.h"
#include "common/ServiceHooks.h"
#include "support/OwnProcess.h"
#include "support/ScopedHooks.h"

#include "AutoLoginClient.h"
#include "NetworkTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using autologintest::Exchange;
using autologintest::Get;

QByteArray PendingPageText(const char* text) { return QByteArray("HTTP/1.0 200 OK\r\n\r\n") + text; }

// Builds keys of the form the tickets have, 32 upper-case hex digits: 10 gives thirty-one zeros
// and an A. The number is formatted with lower-case hex digits, hence toUpper.
QString PendingPageKey(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')).toUpper(); }

// The logged-in member as the user centre would report it.
class AutoLoginMember : public IMemberHooks, public IMemberDirectory {
public:
    // The capitals let the tests see that the name is lowered on its way into the ticket.
    QString nick = QStringLiteral("DemoSeller");
    QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
    SUserInfo info;
    QString GetNick() override { return nick; }
    IGoodsStoreLookups* GetUserDB() override { return nullptr; }
    const SUserInfo& GetUserInfo() override { return info; }
    QString GetPasswordHash() override { return hash; }
    IMemberHooks* GetLoginedUser() override { return this; }
};

// Gives each test a server of its own, a logged-in member and a clock that the test moves by hand.
class AutoLoginServerTest : public testing::Test {
protected:
    void SetUp() override {
        m_installed.emplace(&m_member);
        // Pages age by m_now, so a lifetime passes by adding to it and without waiting.
        m_server.SetClock([this] { return m_now; });
        CExactlyTime::instance()->SetTime(1767225600);
    }
    void TearDown() override {
        // The member hooks are withdrawn while m_member still exists. The opener is replaced by an
        // empty one, because a test may have installed a function that refers to its own locals.
        m_installed.reset();
        InstallBrowserOpener(BrowserOpener());
    }

    AutoLoginMember m_member;
    // Optional, so that a test can take the member away and put it back midway. It is declared
    // after m_member and is therefore destroyed before it.
    std::optional<test::ScopedMemberDirectory> m_installed;
    CSimpleHttpSvrForAutoLogin m_server;
    int64_t m_now = 1000;
};

TEST_F(AutoLoginServerTest, APageIsTakenOnceAndUnknownKeysGiveNothing) {
    m_server.StorePage(PendingPageKey(1), PendingPageText("one"));
    EXPECT_TRUE(m_server.TakePage(PendingPageKey(2)).isEmpty());
    EXPECT_EQ(m_server.TakePage(PendingPageKey(1)), PendingPageText("one"));
    EXPECT_TRUE(m_server.TakePage(PendingPageKey(1)).isEmpty()) << "a page serves one request";
    EXPECT_EQ(m_server.PendingPageCount(), 0);

    // A key already pending keeps its page.
    m_server.StorePage(PendingPageKey(3), PendingPageText("first"));
    m_server.StorePage(PendingPageKey(3), PendingPageText("second"));
    EXPECT_EQ(m_server.TakePage(PendingPageKey(3)), PendingPageText("first"));
}

TEST_F(AutoLoginServerTest, APageExpiresAfterItsLifetime) {
    m_server.StorePage(PendingPageKey(1), PendingPageText("one"));
    m_server.StorePage(PendingPageKey(2), PendingPageText("two"));
    // One millisecond short of the lifetime a page is still served; at the lifetime exactly it is
    // gone and no longer counts as pending.
    m_now += CSimpleHttpSvrForAutoLogin::kPageLifetimeMs - 1;
    EXPECT_EQ(m_server.TakePage(PendingPageKey(1)), PendingPageText("one"));
    m_now += 1;
    EXPECT_TRUE(m_server.TakePage(PendingPageKey(2)).isEmpty()) << "an unused page is no good after its lifetime";
    EXPECT_EQ(m_server.PendingPageCount(), 0);
}

TEST_F(AutoLoginServerTest, AFullTableDropsTheOldestPageOnly) {
    const int full = CSimpleHttpSvrForAutoLogin::kMaxPendingPages;
    for (int i = 0; i < full; ++i) {
        m_server.StorePage(PendingPageKey(i), PendingPageText("page"));
        // Stepping the clock after each page gives every page its own age, so key 0 is clearly the
        // oldest.
        ++m_now;
    }
    m_server.StorePage(PendingPageKey(full), PendingPageText("newest"));
    EXPECT_EQ(m_server.PendingPageCount(), full);
    EXPECT_TRUE(m_server.TakePage(PendingPageKey(0)).isEmpty()) << "the oldest page made room";
    for (int i = 1; i < full; ++i)
        EXPECT_EQ(m_server.TakePage(PendingPageKey(i)), PendingPageText("page")) << "pending page " << i << " stays";
    EXPECT_EQ(m_server.TakePage(PendingPageKey(full)), PendingPageText("newest"));
}

TEST_F(AutoLoginServerTest, AFullTableDropsExpiredPagesBeforeAnyPendingOne) {
    const int full = CSimpleHttpSvrForAutoLogin::kMaxPendingPages;
    // Page 100 plus pages 1 to full - 1 fill the table exactly. The key must differ from those
    // used below, which holds while kMaxPendingPages stays below 99.
    m_server.StorePage(PendingPageKey(100), PendingPageText("old"));
    // Half a lifetime now and half later leave the first page expired and the others at half their
    // age. The halves make a whole only while the constant is even.
    m_now += CSimpleHttpSvrForAutoLogin::kPageLifetimeMs / 2;
    for (int i = 1; i < full; ++i)
        m_server.StorePage(PendingPageKey(i), PendingPageText("page"));
    m_now += CSimpleHttpSvrForAutoLogin::kPageLifetimeMs / 2;  // the first page has expired now
    // Page full takes the place of the expired one. Nothing else has expired when page full + 1
    // comes, so a pending page has to go. Pages 1 to full - 1 were stored at the same clock time,
    // and the one dropped is key 1, the first of them.
    m_server.StorePage(PendingPageKey(full), PendingPageText("newest"));
    m_server.StorePage(PendingPageKey(full + 1), PendingPageText("newer"));
    EXPECT_EQ(m_server.PendingPageCount(), full);
    EXPECT_TRUE(m_server.TakePage(PendingPageKey(1)).isEmpty()) << "then the oldest pending one";
    for (int i = 2; i < full; ++i)
        EXPECT_FALSE(m_server.TakePage(PendingPageKey(i)).isEmpty()) << i;
    EXPECT_FALSE(m_server.TakePage(PendingPageKey(full)).isEmpty());
    EXPECT_FALSE(m_server.TakePage(PendingPageKey(full + 1)).isEmpty());
}

TEST_F(AutoLoginServerTest, AServerThatDoesNotListenHandsOutNoAddress) {
    EXPECT_FALSE(m_server.IsStarted());
    EXPECT_EQ(m_server.Port(), 0);
    EXPECT_TRUE(m_server.PageAddress(PendingPageKey(1)).isEmpty());

    // The target then opens as it is, and no page waits for a request that cannot come.
    AutoLoginTicket ticket;
    const QString target = QStringLiteral("https://item.zanvel.example/item.htm?id=7");
    EXPECT_EQ(ticket.BuildAutoLoginUrl(target, &m_server), target);
    EXPECT_EQ(m_server.PendingPageCount(), 0);
    // A server that is not listening reports port 0, which must not end up in an address.
    EXPECT_FALSE(ticket.BuildAutoLoginUrl(target, &m_server).contains(u":0/"));
}

TEST(AutoLoginHosts, OnlyMarketplaceAddressesGetATicket) {
    // The host decides, not the text of the address: it must be the marketplace domain itself or
    // end in a dot and that domain, so "evilzanvel.example" and a domain standing only in the
    // query do not count. Letter case and port are ignored, the scheme must be http or https, and
    // a user name before the host rules the address out.
    const struct {
        const char* address;
        bool marketplace;
    } cases[] = {
        {"https://item.zanvel.example/item.htm?id=7", true},
        {"http://zanvel.example/", true},
        {"HTTPS://Shop.Zanvel.Example/manage", true},
        {"https://a.b.zanvel.example:8443/x", true},
        {"https://zanvel.example.attacker.test/", false},
        {"https://evilzanvel.example/", false},
        {"https://attacker.test/?u=https://item.zanvel.example/", false},
        {"https://seller@item.zanvel.example/", false},
        {"ftp://item.zanvel.example/", false},
        {"file:///home/seller/item.zanvel.example", false},
        {"javascript:alert(1)//zanvel.example", false},
        {"item.zanvel.example/item.htm", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMarketplaceAddress(QString::fromUtf8(c.address), QStringLiteral("zanvel.example")), c.marketplace)
            << c.address;
    // An empty domain matches nothing, although as plain text it would be the ending of any host.
    EXPECT_FALSE(IsMarketplaceAddress(QStringLiteral("https://item.zanvel.example/"), QString()));
    EXPECT_TRUE(IsMarketplaceAddress(QStringLiteral("http://127.0.0.1:8080/item"), QStringLiteral("127.0.0.1")));
}

TEST_F(AutoLoginServerTest, TheTicketCarriesTheMembersLoginForTheTarget) {
    // The server has to listen first: the ticket's address contains its port, and without one the
    // target comes back unchanged.
    ASSERT_TRUE(m_server.Start());
    AutoLoginTicket ticket;
    const QString target = QStringLiteral("https://item.zanvel.example/item.htm?id=7");
    const QString address = ticket.BuildAutoLoginUrl(target, &m_server);
    EXPECT_EQ(address, QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.Port()).arg(ticket.key));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(ticket.key).hasMatch());
    EXPECT_EQ(ticket.uid, QByteArray("cnzanveldemoseller")) << "A-Z lowered";
    // The clock keeps running after SetUp, so up to two seconds are allowed.
    const qlonglong seconds = ticket.time.toLongLong();
    EXPECT_TRUE(seconds >= 1767225600 && seconds <= 1767225602) << "the marketplace clock's seconds";
    // The token is the MD5 hex text of three parts joined in this order: uid, time and the MD5 hex
    // text of the member's stored hash. The uid and time must be the very ones the ticket carries.
    EXPECT_EQ(ticket.token, Md5Hex(ticket.uid + ticket.time + Md5Hex(m_member.hash.toUtf8()).toLatin1()).toLatin1());
    EXPECT_EQ(ticket.targetAddress, target.toUtf8());
    EXPECT_EQ(ticket.homeAddress, QByteArray("https://www.zanvel.example/"));
    EXPECT_EQ(m_server.PendingPageCount(), 1);

    // A member name outside ASCII keeps its letters; only A-Z are lowered.
    m_member.nick = QStringLiteral("卖家Zhang");
    EXPECT_EQ(AutoLoginUid(m_member.nick), QStringLiteral("cnzanvel卖家zhang").toUtf8());
}

TEST_F(AutoLoginServerTest, AddressesElsewhereOrWithoutAMemberOpenWithoutATicket) {
    ASSERT_TRUE(m_server.Start());
    std::vector<QString> opened;
    InstallBrowserOpener([&opened](const QString& address) {
        opened.push_back(address);
        return true;
    });
    AutoLoginTicket elsewhere;
    EXPECT_TRUE(elsewhere.OpenUrlInBrowser(QStringLiteral("https://help.attacker.test/page"), &m_server));
    // Taking the member away leaves nobody logged in for the second ticket; it is put back for the
    // third.
    m_installed.reset();
    AutoLoginTicket nobody;
    EXPECT_TRUE(nobody.OpenUrlInBrowser(QStringLiteral("https://item.zanvel.example/x"), &m_server));
    m_installed.emplace(&m_member);
    AutoLoginTicket market;
    EXPECT_TRUE(market.OpenUrlInBrowser(QStringLiteral("https://item.zanvel.example/x"), &m_server));

    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QStringLiteral("https://help.attacker.test/page"));
    EXPECT_EQ(opened[1], QStringLiteral("https://item.zanvel.example/x"));
    // Only the third ticket opens the local page, which brings the login along; the first two open
    // their targets as given and have empty tokens.
    EXPECT_EQ(opened[2], m_server.PageAddress(market.key));
    EXPECT_TRUE(elsewhere.token.isEmpty());
    EXPECT_TRUE(nobody.token.isEmpty());
    EXPECT_EQ(m_server.PendingPageCount(), 1);

    InstallBrowserOpener(BrowserOpener());
    AutoLoginTicket unopened;
    EXPECT_FALSE(unopened.OpenUrlInBrowser(QStringLiteral("https://item.zanvel.example/x"), &m_server))
        << "no opener installed";
}

TEST(AutoLoginPage, EveryValueIsEscapedForHtml) {
    AutoLoginTicket ticket;
    ticket.key = PendingPageKey(1);
    ticket.uid = "cnzanvel\"seller";
    ticket.token = "0123abcd";
    ticket.time = "1767225600";
    // Written into the page as it stands, the value would close its attribute at the quote and add
    // a script element.
    ticket.targetAddress = "https://item.zanvel.example/a?x=1&y=\"><script>alert('t')</script>";
    ticket.homeAddress = "https://www.zanvel.example/\"><img src=x onerror=alert(1)>";
    const QByteArray page = CSimpleHttpSvrForAutoLogin::BuildLoginPage(ticket);

    EXPECT_FALSE(page.contains("<script>alert")) << page.constData();
    EXPECT_FALSE(page.contains("<img")) << page.constData();
    EXPECT_FALSE(page.contains("cnzanvel\"seller"));
    // The ampersand has to be escaped before the other characters or in the same pass; done later,
    // it would be applied to the entities just written and spoil them.
    EXPECT_TRUE(
        page.contains("<input type=hidden name=\"url\" value=\"https://item.zanvel.example/a?x=1&amp;y=&quot;"
                      "&gt;&lt;script&gt;alert(&#39;t&#39;)&lt;/script&gt;\">"));
    EXPECT_TRUE(page.contains("<input type=hidden name=\"uid\" value=\"cnzanvel&quot;seller\">"));
    EXPECT_TRUE(
        page.contains("<meta http-equiv=Refresh content=\"0; url=https://www.zanvel.example/&quot;&gt;&lt;img "
                      "src=x onerror=alert(1)&gt;\">"));
    EXPECT_TRUE(page.contains("<input type=hidden name=\"errurl\" value=\"https://www.zanvel.example/&quot;&gt;"));
}

TEST(AutoLoginPage, TheAnswerPostsTheLoginFormToTheSecureLoginService) {
    AutoLoginTicket ticket;
    ticket.key = PendingPageKey(1);
    ticket.uid = "cnzanveldemoseller";
    ticket.token = "5f1e";
    ticket.time = "1767225600";
    ticket.targetAddress = "https://item.zanvel.example/item.htm?id=7";
    ticket.homeAddress = "https://www.zanvel.example/";
    const QByteArray page = CSimpleHttpSvrForAutoLogin::BuildLoginPage(ticket);
    EXPECT_TRUE(
        page.startsWith("HTTP/1.0 200 OK\r\nServer: ZanvelQuillmateServer/4.7.0.8\r\n"
                        "Content-Language: zh-HK\r\nContent-Type: text/html; charset=utf-8;\r\n"));
    EXPECT_TRUE(page.contains("Cache-Control: no-store\r\n")) << "the page carries a login token";
    // The header ends at the first blank line, and its four bytes are skipped to reach the body.
    // Without a match indexOf gives -1 and the body would be cut from the wrong place, hence the
    // fatal check.
    const qsizetype bodyAt = page.indexOf("\r\n\r\n");
    ASSERT_GT(bodyAt, 0);
    const QByteArray body = page.mid(bodyAt + 4);
    EXPECT_TRUE(body.startsWith("<html>\n\t<head>\n"));
    EXPECT_TRUE(body.endsWith("</html>\n"));
    EXPECT_TRUE(body.contains("\t<body onload=\"document.user_login.submit();\">\n"));
    EXPECT_TRUE(
        body.contains("\t\t<form name=user_login method=post "
                      "action=\"https://login.zanvel.example/member/loginByIm.do?_input_charset=utf-8\">\n"));
    // The uid, token, time, url and errurl come from the ticket; act, asker and asker_version are
    // set by the page itself. With the leading tabs and the line end, the comparison covers each
    // whole line.
    for (const char* field :
         {"\"uid\" value=\"cnzanveldemoseller\"", "\"token\" value=\"5f1e\"", "\"act\" value=\"SignIn\"",
          "\"time\" value=\"1767225600\"", "\"asker\" value=\"ZanvelQuillmate\"", "\"asker_version\" value=\"4.7.0.8\"",
          "\"url\" value=\"https://item.zanvel.example/item.htm?id=7\"",
          "\"errurl\" value=\"https://www.zanvel.example/\""})
        EXPECT_TRUE(body.contains(QByteArray("\t\t\t<input type=hidden name=") + field + ">\n")) << field;

    // Only the exact "true" chooses the secure address; then the other setting is used, itself https by
    // default.
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) {
        cfg.LoginServer.RequestLoginURLForHTTP = QStringLiteral("https://plain.zanvel.example/loginByIm.do");
    });
    auto* common = new CCommonConfiguration();
    common->Login.IsHttps = QStringLiteral("TRUE");
    GetCommonConfigHolder().Reset(common);
    EXPECT_TRUE(CSimpleHttpSvrForAutoLogin::BuildLoginPage(ticket).contains(
        "action=\"https://plain.zanvel.example/loginByIm.do?_input_charset=utf-8\""));
    // Both settings outlive the test, so the defaults are put back for the tests that follow.
    GetCommonConfigHolder().Reset(new CCommonConfiguration());
    nettest::SetNetworkCfg([](CNetworkCfg&) {});
}

TEST_F(AutoLoginServerTest, TheBrowsersRequestGetsThePageOnceOverLoopback) {
    ASSERT_TRUE(m_server.Start());
    ASSERT_NE(m_server.Port(), 0);
    AutoLoginTicket ticket;
    const QString address =
        ticket.BuildAutoLoginUrl(QStringLiteral("https://item.zanvel.example/item.htm?id=7"), &m_server);
    ASSERT_TRUE(address.startsWith(u"http://127.0.0.1:"));
    const std::string path = "/" + ticket.key.toStdString();

    // The header's end arrives split across two reads.
    const std::string answer = Exchange(m_server.Port(), {"GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r", "\n"});
    EXPECT_EQ(QByteArray::fromStdString(answer), CSimpleHttpSvrForAutoLogin::BuildLoginPage(ticket));
    EXPECT_EQ(m_server.PendingPageCount(), 0);

    const std::string again = Get(m_server.Port(), path);
    EXPECT_EQ(again.rfind("HTTP/1.0 404 Not Found\r\n", 0), 0u) << again;
    EXPECT_EQ(QByteArray::fromStdString(again), CSimpleHttpSvrForAutoLogin::NotFoundAnswer());
}

TEST_F(AutoLoginServerTest, AnyOtherRequestGetsTheSame404WithoutItsPath) {
    ASSERT_TRUE(m_server.Start());
    AutoLoginTicket ticket;
    // Leaves one page pending, so that the near misses below are tried against a key that exists.
    ticket.BuildAutoLoginUrl(QStringLiteral("https://item.zanvel.example/item.htm?id=7"), &m_server);
    const std::string key = ticket.key.toStdString();
    std::string lowered = key;
    for (char& c : lowered)
        c = char(std::tolower(c));
    // The request line has to match exactly: method GET, single blanks, the key in upper case with
    // nothing after it, and a version. The near misses each break one of these and get the same
    // bytes as a wholly unknown path, so the answer does not tell whether a key exists.
    const std::vector<std::string> requests = {
        "GET /favicon.ico HTTP/1.1\r\n\r\n",
        "GET /<script>alert(1)</script> HTTP/1.1\r\n\r\n",
        "GET /" + lowered + " HTTP/1.1\r\n\r\n",
        "GET /" + key + "/ HTTP/1.1\r\n\r\n",
        "GET /" + key + "?x=1 HTTP/1.1\r\n\r\n",
        "POST /" + key + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
        "GET /" + key + "\r\n\r\n",
        "GET  /" + key + " HTTP/1.1\r\n\r\n",
        "\r\n\r\n",
    };
    for (const std::string& request : requests) {
        const std::string answer = Exchange(m_server.Port(), {request});
        EXPECT_EQ(QByteArray::fromStdString(answer), CSimpleHttpSvrForAutoLogin::NotFoundAnswer()) << request;
        EXPECT_EQ(answer.find("script"), std::string::npos);
    }
    EXPECT_EQ(m_server.PendingPageCount(), 1) << "none of them took the page";
}

TEST_F(AutoLoginServerTest, ALongPageIsSentWholeAndAnOverlongRequestIsClosed) {
    ASSERT_TRUE(m_server.Start());
    AutoLoginTicket ticket;
    // The long query makes a page of over 600000 bytes, which cannot be counted on to leave in one
    // write, so the server has to go on until the rest is sent.
    const QString target = QStringLiteral("https://item.zanvel.example/item.htm?q=") + QString(600000, u'q');
    ticket.BuildAutoLoginUrl(target, &m_server);
    const std::string answer = Get(m_server.Port(), "/" + ticket.key.toStdString());
    EXPECT_GT(answer.size(), 600000u);
    EXPECT_EQ(QByteArray::fromStdString(answer), CSimpleHttpSvrForAutoLogin::BuildLoginPage(ticket));

    // A header that never ends is cut off without an answer.
    const std::string flood = "GET /" + std::string(CSimpleHttpSvrForAutoLogin::kMaxRequestBytes + 10, 'A');
    EXPECT_EQ(Exchange(m_server.Port(), {flood}), "");
}

// The header ends at its first blank line wherever the reads cut it; the bound counts the header's bytes,
// its blank line included, and not how they arrived.
TEST(AutoLoginRequestReader, TheHeaderIsTheSameHoweverItsBytesAreCut) {
    using EState = CAutoLoginRequestReader::EState;
    const int limit = CSimpleHttpSvrForAutoLogin::kMaxRequestBytes;
    const QByteArray get = "GET /0123456789ABCDEF0123456789ABCDEF HTTP/1.1\r\n";
    // The 7 is made up of the three bytes of "X: " and the four that end the header, so the whole
    // is exactly as long as the bound.
    const QByteArray atLimit = get + "X: " + QByteArray(limit - get.size() - 7, 'x') + "\r\n\r\n";
    ASSERT_EQ(atLimit.size(), limit);
    struct SCase {
        const char* name;
        QByteArray bytes;
        EState state;
        QByteArray header;
    };
    const SCase cases[] = {
        {"whole", get + "\r\n", EState::Complete, get + "\r\n"},
        {"bytesAfterTheHeader", get + "\r\nbody\r\n\r\n", EState::Complete, get + "\r\n"},
        {"notEnded", get + "Host: x\r\n\r", EState::Reading, QByteArray()},
        {"atTheBound", atLimit, EState::Complete, atLimit},
        {"oneByteBeyond", "Y" + atLimit, EState::TooLong, QByteArray()},
        {"neverEnds", QByteArray(limit + 1, 'A'), EState::TooLong, QByteArray()},
    };
    for (const SCase& c : cases) {
        // Reads of 1 and 3 bytes can cut the four bytes that end the header; limit + 1 leaves the
        // size of each read to ReadSize. The outcome must be the same for all of them.
        for (const qsizetype step : {qsizetype(1), qsizetype(3), qsizetype(4096), qsizetype(limit + 1)}) {
            CAutoLoginRequestReader reader;
            // Feeding stops as soon as the state changes. While it is Reading, ReadSize must be
            // above zero, or the loop would never advance.
            for (qsizetype at = 0; at < c.bytes.size() && reader.State() == EState::Reading;) {
                const qsizetype take = std::min(step, reader.ReadSize());
                reader.Take(c.bytes.mid(at, take));
                at += take;
            }
            EXPECT_EQ(reader.State(), c.state) << c.name << " in reads of " << step;
            // For the other states the header is compared with itself, so the table's header
            // counts only for a complete one.
            EXPECT_EQ(reader.Header(), c.state == EState::Complete ? c.header : reader.Header())
                << c.name << " in reads of " << step;
        }
    }
}

// The process's server is made once and never again once released: the test runs in a process of its own.
TEST(AutoLoginProcessServer, StartsOnceAndListensOnLoopback) {
    // Outside the process of its own the test returns at once and counts as passed.
    if (!test::InOwnProcess())
        return;
    EXPECT_TRUE(StartAutoLoginHttpServer());
    EXPECT_FALSE(StartAutoLoginHttpServer()) << "already created";
    CSimpleHttpSvrForAutoLogin* server = CSimpleHttpSvrForAutoLogin::instance();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->IsStarted());
    EXPECT_NE(server->Port(), 0);
    // After the release instance gives null, so the pointer fetched above must not be used any
    // more.
    ReleaseAutoLoginServerRef();
    EXPECT_EQ(CSimpleHttpSvrForAutoLogin::instance(), nullptr);
}

}  // namespace
