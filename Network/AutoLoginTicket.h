#pragma once
// A one-shot login ticket for a marketplace page opened in the member's browser: BuildAutoLoginUrl fills
// it for the logged-in member and registers its page with the local auto-login server
// (Network/SimpleHttpSvrForAutoLogin.h); OpenUrlInBrowser then opens the browser on the local address.
//
// Only addresses on the marketplace's domain (network.ini MarketplaceDomain, section LoginServer) get a
// ticket; any other address, and any address while nobody is logged in or the server does not listen,
// opens as it is. A caller makes a ticket, uses it once and drops it; the server keeps only the page.
// UI thread only (the server lives there).
//
// The login token is the lower-case hexadecimal MD5 of uid + time + the lower-case hexadecimal MD5 of the
// login password hash; uid is "cnzanvel" followed by the member name with A-Z in lower case.

#include <QByteArray>
#include <QString>

#include <functional>

class CSimpleHttpSvrForAutoLogin;

struct AutoLoginTicket {
    QString key;               // 32 upper-case hexadecimal digits
    QByteArray uid;            // UTF-8
    QByteArray passwordHash;   // the member's login password hash
    QByteArray time;           // seconds of the marketplace's clock, decimal
    QByteArray token;          // lower-case hexadecimal
    QByteArray targetAddress;  // UTF-8: the page to show after the login
    QByteArray homeAddress;    // UTF-8: the marketplace's home page, also where a failed login lands

    // The address to open for a target: the local page's address with a registered ticket, or the target
    // itself when it gets none (see above). Uses the process-wide server (StartAutoLoginHttpServer) unless
    // another is given.
    QString BuildAutoLoginUrl(const QString& targetAddress, CSimpleHttpSvrForAutoLogin* server = nullptr);
    // BuildAutoLoginUrl, then the desktop's browser on the result through the installed opener. False when
    // no opener is installed or it refused the address.
    bool OpenUrlInBrowser(const QString& targetAddress, CSimpleHttpSvrForAutoLogin* server = nullptr);
};

// The uid of a member name.
QByteArray AutoLoginUid(const QString& memberName);
// The login token of a ticket's uid, time and password hash.
QByteArray AutoLoginToken(const QByteArray& uid, const QByteArray& time, const QByteArray& passwordHash);
// Whether an address is an http or https address on the marketplace's domain (the domain itself or a host
// below it, letter case ignored).
bool IsMarketplaceAddress(const QString& address, const QString& marketplaceDomain);

// How the desktop opens an address in the browser; the widget layer installs the desktop's opener at
// start-up, tests a recorder. An empty opener removes it.
using BrowserOpener = std::function<bool(const QString& address)>;
void InstallBrowserOpener(BrowserOpener opener);
