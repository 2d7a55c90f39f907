#pragma once
// The bare libcurl loops the data-service benchmarks are compared with: one reused handle that keeps each
// answer's body in memory, picture fetches and signed gateway requests posted with it (the controller's own
// system parameters and signature, nothing else). A failing request aborts the benchmark with its name.

#include "Network/NetworkController.h"
#include "Network/ZopParamMap.h"
#include "platform/AnsiCodec.h"

#include <QString>

#include "bench/support/SandboxMember.h"

#include <curl/curl.h>

#include <string>
#include <utility>
#include <vector>

inline size_t KeepCurlBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One libcurl handle that keeps each answer's body in `body`.
inline CURL* BareCurl(const char* benchmark, std::string& body) {
    CURL* curl = curl_easy_init();
    CheckBenchStep(benchmark, curl != nullptr, "curl_easy_init");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepCurlBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    return curl;
}

// A GET of `url` with the bare handle; the body is kept in `body` and must not be empty.
inline void FetchBare(const char* benchmark, CURL* curl, const std::string& url, std::string& body,
                      const char* what = "a bare picture fetch") {
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    CheckBenchStep(benchmark, curl_easy_perform(curl) == CURLE_OK && !body.empty(), what);
}

// A gateway request already signed, posted as its query with the bare handle; the body is kept in `body`
// and must hold `answerKey`.
inline void PostBare(const char* benchmark, CURL* curl, const std::string& gateway, const ZopParamMap& params,
                     std::string& body, const char* answerKey, const char* what = "a bare request") {
    const QByteArray request = platform::ToAnsi(params.BuildQuery());
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, gateway.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 0L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request.size()));
    CheckBenchStep(benchmark, curl_easy_perform(curl) == CURLE_OK && body.find(answerKey) != std::string::npos, what);
}

// One signed gateway request with the bare handle: the controller's system parameters for `method`, then
// the own ones, then the signature. The body is kept in `body` and must hold `answerKey`.
inline void PostSigned(const char* benchmark, CURL* curl, CNetworkController& controller, const std::string& gateway,
                       const QString& method, const ZopParamMap& own, std::string& body, const char* answerKey,
                       const char* what = "a bare request") {
    ZopParamMap params;
    controller.AddSystemParams(method, params);
    for (const auto& [name, value] : own.GetEntries())
        params[name] = value;
    params.Set(QStringLiteral("sign"), CNetworkController::Sign(params.BuildSignBase()));
    PostBare(benchmark, curl, gateway, params, body, answerKey, what);
}

// The same with text parameters.
inline void PostSigned(const char* benchmark, CURL* curl, CNetworkController& controller, const std::string& gateway,
                       const QString& method, const std::vector<std::pair<QString, QString>>& own, std::string& body,
                       const char* answerKey) {
    ZopParamMap params;
    for (const auto& [name, value] : own)
        params.Set(name, value);
    PostSigned(benchmark, curl, controller, gateway, method, params, body, answerKey);
}
