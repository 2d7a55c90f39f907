#pragma once
// The process's cookie jar (Network/InternetSession.h) seen from a test: a cookie put in as a login answer
// of the marketplace would set it, and the cookies the jar holds, one line each as libcurl lists them. Any
// thread.

#include "Network/InternetSession.h"

#include <QByteArray>
#include <QList>

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace test {

// Puts the cookie of a "Set-Cookie:" header line into the jar, for 127.0.0.1.
inline void PutJarCookie(const QByteArray& nameAndValue) {
    CURL* handle = curl_easy_init();
    ASSERT_NE(handle, nullptr);
    curl_easy_setopt(handle, CURLOPT_SHARE, CInternetProtocols::instance()->Share());
    const QByteArray line = "Set-Cookie: " + nameAndValue + "; domain=127.0.0.1; path=/";
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.constData());
    curl_easy_cleanup(handle);
}

inline QList<QByteArray> JarCookies() {
    QList<QByteArray> cookies;
    CURL* handle = curl_easy_init();
    if (!handle)
        return cookies;
    curl_easy_setopt(handle, CURLOPT_SHARE, CInternetProtocols::instance()->Share());
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list) == CURLE_OK)
        for (const curl_slist* item = list; item; item = item->next)
            cookies.append(QByteArray(item->data));
    curl_slist_free_all(list);
    curl_easy_cleanup(handle);
    return cookies;
}

}  // namespace test
