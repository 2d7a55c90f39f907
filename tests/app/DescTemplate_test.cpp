/*
 * Checks how the addresses of description templates are put together and what a download does when
 * it cannot succeed. A path is accepted only if it is relative, and is then joined to a server
 * whose number follows from the given second. The server setting comes from the process-wide
 * network configuration, so the tests that change it keep the earlier settings and install a copy
 * of them afterwards. A failed download must leave the caller's text as it was.
 */
#include "app/core/DescTemplate.h"

#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

namespace {

// The path is appended to a server address, so the refused cases are those that could climb out of
// the directory or start another part of an address: empty and dot segments, a leading slash, a
// scheme, a query, a fragment, a backslash or a line break.
TEST(DescTemplate, OnlyRelativeSegmentsArePaths) {
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"desc/50012.html", true}, {"模板/一.html", true},      {"", false},      {"/etc/passwd", false},
        {"../x.html", false},      {"a/../../x", false},        {"a/./b", false}, {"a//b", false},
        {"a\\b", false},           {"http://evil/x", false},    {"a?b=1", false}, {"a#b", false},
        {"a\nb", false},           {"//evil.example/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRelativeTemplatePath(QString::fromUtf8(c.path)), c.ok) << c.path;
}

// The range is asserted, so a wrong number ends the test at once instead of failing up to 400
// times. The set then shows that all four servers are really used over those seconds.
TEST(DescTemplate, TheServerIsOneToFourAndTheSameWithinASecond) {
    std::set<int> seen;
    for (int64_t second = 1700000000; second < 1700000400; ++second) {
        const int number = CdnServerNumber(second);
        ASSERT_GE(number, 1);
        ASSERT_LE(number, 4);
        EXPECT_EQ(CdnServerNumber(second), number);
        seen.insert(number);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(DescTemplate, AddressesTakeTheServerFromTheSettingsAndThePathAsSegments) {
    const int64_t second = 1700000123;
    // The number is written with two digits, 3 as 03. It is asked of CdnServerNumber, so the test
    // does not depend on which server this second gives.
    const QString number = QStringLiteral("%1").arg(CdnServerNumber(second), 2, 10, QLatin1Char('0'));
    // The slash stays a separator, while the Chinese characters are escaped as UTF-8 and the space
    // becomes %20.
    EXPECT_EQ(MakeCdnPictureUrl(QStringLiteral("desc/模板 1.html"), second),
              QStringLiteral("https://img%1.zvfs.zanvel.example/zvfscom/desc/%E6%A8%A1%E6%9D%BF%201.html").arg(number));
    EXPECT_TRUE(MakeCdnPictureUrl(QStringLiteral("../x"), second).isEmpty());

    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    const ref_ptr<CNetworkCfg> saved = holder.Get();
    const struct {
        const char* server;
        const char* address;
    } cases[] = {
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/zvfscom/a.html"},
        // a setting that does not fit its number, or names no web address, gives the built-in servers
        {"https://img%s.example", "https://img%1.zvfs.zanvel.example/zvfscom/a.html"},
        {"file:///tmp/%02d", "https://img%1.zvfs.zanvel.example/zvfscom/a.html"},
    };
    // The server number is put in where the expected address has "%1". The first case has no such
    // place, so its address is compared as it stands.
    for (const auto& c : cases) {
        auto* cfg = new CNetworkCfg(*saved);
        cfg->OtherWebUrl.CdnPictureServer = QString::fromUtf8(c.server);
        holder.Reset(cfg);
        EXPECT_EQ(MakeCdnPictureUrl(QStringLiteral("a.html"), second),
                  QString::fromUtf8(c.address).replace(QStringLiteral("%1"), number))
            << c.server;
    }
    holder.Reset(new CNetworkCfg(*saved));
}

// The text starts with a known value, which shows that a refused address leaves it alone rather
// than emptying it.
TEST(DescTemplate, DownloadsRefuseAddressesThatAreNotWebAddresses) {
    QString text = QStringLiteral("unchanged");
    EXPECT_FALSE(DownloadUrlText(QStringLiteral("file:///etc/passwd"), text));
    EXPECT_FALSE(DownloadUrlText(QStringLiteral("ftp://127.0.0.1/x"), text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
}

// A template the network did not bring is told in the catalogue's words with the server it was asked of;
// the transport's own English text is for the diagnostic log.
TEST(DescTemplate, ANetworkFailureIsToldInTheCataloguesWordsWithTheServer) {
    // A port nothing listens on: taken from the system, then let go.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed structure leaves the port at 0, which lets the system choose a free one;
    // getsockname then tells which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(probe);

    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    const ref_ptr<CNetworkCfg> saved = holder.Get();
    auto* cfg = new CNetworkCfg(*saved);
    cfg->OtherWebUrl.CdnPictureServer = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    holder.Reset(cfg);
    QString text = QStringLiteral("unchanged");
    QString error;
    EXPECT_FALSE(DownloadTemplateText(QStringLiteral("desc/a.html"), text, error));
    holder.Reset(new CNetworkCfg(*saved));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    // The expected message is built from the same catalogue entry, so a change of its wording does
    // not break the test.
    EXPECT_EQ(error, FormatMessageText(&SMessageTexts::HttpFailureConnect, {QStringLiteral("127.0.0.1:%1").arg(port)}));
    EXPECT_FALSE(error.contains(QStringLiteral("connection"), Qt::CaseInsensitive)) << error.toStdString();
}

}  // namespace
