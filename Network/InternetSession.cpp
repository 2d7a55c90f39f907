/*
 * Makes the process's libcurl share handle on first use and ties its cookies to one member's login
 * at a time. Operations reach the shared cookies, names and TLS sessions through that handle, and
 * libcurl calls LockData and UnlockData around its accesses. m_memberLock orders the login steps
 * and the emptying of the store, while m_locks guards the data inside libcurl, so emptying takes
 * the cookie lock while m_memberLock is held.
 */
#include "Network/InternetSession.h"

#include "common/NetworkCfg.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// libcurl's global set-up has to come before its other calls and must not run twice at once;
// call_once holds later threads back until it is done.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::shared_ptr<CInternetProtocols> CInternetProtocols::instance() {
    std::lock_guard<std::mutex> guard(InstanceLock());
    static std::shared_ptr<CInternetProtocols> session;
    if (!session)
        session.reset(new CInternetProtocols());
    return session;
}

CInternetProtocols::CInternetProtocols() {
    InitCurlOnce();
    m_userAgent = GetNetworkCfg()->HttpOption.UserAngent.toUtf8();
    m_share = curl_share_init();
    if (!m_share)
        return;  // each operation then keeps its own cookies; requests still work
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CInternetProtocols::LockData);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CInternetProtocols::UnlockData);
    // Hands this object to the static callbacks, which find m_locks through it.
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CInternetProtocols::~CInternetProtocols() {
    if (m_share)
        curl_share_cleanup(m_share);
}

void CInternetProtocols::ClearCookies() {
    std::lock_guard<std::mutex> guard(m_memberLock);
    ClearCookiesLocked();
}

void CInternetProtocols::ClearCookiesLocked() {
    m_cookieMember.clear();
    if (!m_share)
        return;  // no store of the process: each operation's cookies go with it
    // The shared store is reached through a handle attached to it; the handle's own clean-up leaves the
    // store, which belongs to the share.
    CURL* handle = curl_easy_init();
    if (!handle)
        return;
    curl_easy_setopt(handle, CURLOPT_SHARE, m_share);
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup(handle);
}

void CInternetProtocols::BeginMemberLogin(const QString& nick) {
    std::lock_guard<std::mutex> guard(m_memberLock);
    if (m_cookieMember == nick)
        return;
    ClearCookiesLocked();
    m_cookieMember = nick;
}

void CInternetProtocols::EndMemberLogin(const QString& nick) {
    std::lock_guard<std::mutex> guard(m_memberLock);
    // Cookies that no login step has claimed go at any member's log-out.
    if (m_cookieMember.isEmpty() || m_cookieMember == nick)
        ClearCookiesLocked();
}

void CInternetProtocols::LockData(void*, int data, int, void* self) {
    // The unsigned remainder keeps the index within the eight locks, and UnlockData must compute
    // it the same way to release the same mutex. The access kind is ignored, so readers exclude
    // each other too.
    static_cast<CInternetProtocols*>(self)->m_locks[unsigned(data) % 8].lock();
}

void CInternetProtocols::UnlockData(void*, int data, void* self) {
    static_cast<CInternetProtocols*>(self)->m_locks[unsigned(data) % 8].unlock();
}
