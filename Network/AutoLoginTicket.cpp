/*
 * Turns a marketplace address into the address of a local page that logs the member in, and hands
 * it to the browser. The server, the member and the address are checked before any field of the
 * ticket is written, so a refused target leaves the ticket as it was. Opening goes through one
 * process-wide opener, which stays empty until one is installed.
 */
#include "Network/AutoLoginTicket.h"

#include "Network/SimpleHttpSvrForAutoLogin.h"

#include "common/ExactlyTime.h"
#include "common/FileUtils.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"

#include <QUrl>

namespace {

BrowserOpener& InstalledOpener() {
    static BrowserOpener opener;
    return opener;
}

}  // namespace

QByteArray AutoLoginUid(const QString& memberName) {
    QString lowered = memberName;
    // Only ASCII letters change: "ÄB" becomes "Äb". A toLower() would alter the Ä too, and with it
    // the token hashed from the uid.
    for (QChar& c : lowered)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return QByteArrayLiteral("cnzanvel") + lowered.toUtf8();
}

QByteArray AutoLoginToken(const QByteArray& uid, const QByteArray& time, const QByteArray& passwordHash) {
    return Md5Hex(uid + time + Md5Hex(passwordHash).toLatin1()).toLatin1();
}

bool IsMarketplaceAddress(const QString& address, const QString& marketplaceDomain) {
    const QString domain = marketplaceDomain.trimmed().toLower();
    // An empty domain would otherwise equal an empty host.
    if (domain.isEmpty())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    return host == domain || host.endsWith(u'.' + domain);
}

QString AutoLoginTicket::BuildAutoLoginUrl(const QString& target, CSimpleHttpSvrForAutoLogin* server) {
    if (!server)
        server = CSimpleHttpSvrForAutoLogin::Existing();
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    IMemberHooks* member = GetLoggedInMemberHooks();
    // Without a listening server, a logged-in member or a marketplace address there is nothing to log in
    // to: the address opens as it is.
    if (!server || !server->IsStarted() || !member || !IsMarketplaceAddress(target, cfg->LoginServer.MarketplaceDomain))
        return target;

    key = NewUuidText();
    uid = AutoLoginUid(member->GetNick());
    passwordHash = member->GetPasswordHash().toUtf8();
    targetAddress = target.toUtf8();
    homeAddress = cfg->LoginServer.MarketplaceHomeUrl.toUtf8();
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    time = QByteArray::number(qint64(now));
    token = AutoLoginToken(uid, time, passwordHash);
    // Comes after all fields are filled and before the address is returned, so the page is
    // registered when the browser asks for it.
    server->AddTicket(*this);
    return server->PageAddress(key);
}

bool AutoLoginTicket::OpenUrlInBrowser(const QString& target, CSimpleHttpSvrForAutoLogin* server) {
    const QString address = BuildAutoLoginUrl(target, server);
    const BrowserOpener& opener = InstalledOpener();
    // Calling an empty std::function would throw, hence the test first.
    return opener && opener(address);
}

void InstallBrowserOpener(BrowserOpener opener) { InstalledOpener() = std::move(opener); }
