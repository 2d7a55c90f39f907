#pragma once
// The one internet session of the process, shared by every HTTP operation: the cookie store (so a
// login made by one operation carries over to the requests of the others), the name and TLS session
// caches, and the user agent from network.ini. Proxies come from the system's usual variables
// (http_proxy, https_proxy, no_proxy), which libcurl reads for every transfer.
//
// The cookies belong to one member's login at a time: the login steps of a member (the check-code
// question, the login, the second verification's login) first say whose they are, and a member other than
// the one the cookies served starts from none, so that no login or check code of the member before goes
// with the requests of the next (a container asked after a refused login would answer for the member
// before). A member's log-out empties the store too, so that nothing of its login goes with the requests
// made after it. Any thread.

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

typedef void CURLSH;  // as libcurl declares it

class CInternetProtocols {
public:
    // The session, made on the first call. Operations hold it while they live, so it goes only after the
    // process's own reference (released at exit) and the last operation.
    static std::shared_ptr<CInternetProtocols> instance();

    ~CInternetProtocols();
    CInternetProtocols(const CInternetProtocols&) = delete;
    CInternetProtocols& operator=(const CInternetProtocols&) = delete;

    CURLSH* Share() const { return m_share; }
    // "UserAngent" of section HttpOption, read when the session was made.
    const QByteArray& UserAgent() const { return m_userAgent; }

    // Empties the cookie store: no request made from now on carries a cookie set before (a request under
    // way keeps what it sent). The store then serves no member.
    void ClearCookies();
    // A login step of `nick` is about to be made: the cookies of another member go first.
    void BeginMemberLogin(const QString& nick);
    // `nick` logs out: the cookies of its login go. Cookies that serve another member's login already stay:
    // a re-login to another member logs the member before out only after its own login.
    void EndMemberLogin(const QString& nick);

private:
    CInternetProtocols();

    static void LockData(void* handle, int data, int access, void* self);
    static void UnlockData(void* handle, int data, void* self);
    // Empties the store; the caller holds m_memberLock.
    void ClearCookiesLocked();

    CURLSH* m_share = nullptr;
    QByteArray m_userAgent;
    std::mutex m_memberLock;
    // The member whose login steps the cookies come from; empty when none.
    QString m_cookieMember;
    // One lock per kind of shared data (cookies, names, TLS sessions, the share itself).
    std::mutex m_locks[8];
};
