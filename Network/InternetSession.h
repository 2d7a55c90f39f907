#pragma once
// The one internet session of the process, shared by every HTTP operation: the cookie store (so a
// login made by one operation carries over to the requests of the others), the name and TLS session
// caches, and the user agent from network.ini. Proxies come from the system's usual variables
// (http_proxy, https_proxy, no_proxy), which libcurl reads for every transfer.

#include <QByteArray>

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

private:
    CInternetProtocols();

    static void LockData(void* handle, int data, int access, void* self);
    static void UnlockData(void* handle, int data, void* self);

    CURLSH* m_share = nullptr;
    QByteArray m_userAgent;
    // One lock per kind of shared data (cookies, names, TLS sessions, the share itself).
    std::mutex m_locks[8];
};
