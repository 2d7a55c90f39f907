#pragma once
// The product-server client's own settings, "zvclient.ini" in the configurations folder.
//
// The initial key of the compress-and-encrypt framing and the filler byte that completes short keys
// must be the same at both ends of a connection; the stand-in product server takes the same defaults as
// options. The other keys bound what a peer may announce and set the session's timings, which tests
// shorten.

#include "common/ConfigHolder.h"
#include "zvclient/ZVFramingDefaults.h"

#include <QString>

#include <cstdint>
#include <string>

class CZVClientConfig {
public:
    struct SProductServer {
        QString InitialKey = QString::fromLatin1(zvdefaults::kInitialKey);
        uint32_t KeyFiller = zvdefaults::kKeyFiller;  // the byte value 0..255 that fills keys up to 32 bytes
        // The largest frame body, plain message or length prefix a peer may announce.
        uint32_t MaxPackageBytes = zvdefaults::kMaxPackageBytes;
        uint32_t KeepAliveMs = 30000;
        uint32_t ReceiveTimeoutMs = 120000;
        uint32_t ReconnectDelayMs = 5000;
        uint32_t ReconnectAttempts = 5;
        uint32_t ConnectTimeoutMs = 10000;
        uint32_t StartPauseMs = 1000;  // the framework's pause before it reports itself running
        uint32_t ReadyPollMs = 1000;   // how often a first Initialize looks whether it is running
    } ProductServer;

    static QString SettingsFileName() { return QStringLiteral("zvclient.ini"); }

    static constexpr auto SettingsSections() {
        using C = CZVClientConfig;
        return std::tuple{
            KeySection(u"ProductServer", &C::ProductServer,
                       std::array{SettingKey(u"InitialKey", &SProductServer::InitialKey),
                                  SettingKey(u"KeyFiller", &SProductServer::KeyFiller),
                                  SettingKey(u"MaxPackageBytes", &SProductServer::MaxPackageBytes),
                                  SettingKey(u"KeepAliveMs", &SProductServer::KeepAliveMs),
                                  SettingKey(u"ReceiveTimeoutMs", &SProductServer::ReceiveTimeoutMs),
                                  SettingKey(u"ReconnectDelayMs", &SProductServer::ReconnectDelayMs),
                                  SettingKey(u"ReconnectAttempts", &SProductServer::ReconnectAttempts),
                                  SettingKey(u"ConnectTimeoutMs", &SProductServer::ConnectTimeoutMs),
                                  SettingKey(u"StartPauseMs", &SProductServer::StartPauseMs),
                                  SettingKey(u"ReadyPollMs", &SProductServer::ReadyPollMs)}),
        };
    }
};

QUILLMATE_SETTINGS_HOLDERS(CZVClientConfig);

// The settings as the framework uses them: narrow types, and periods and counts of at least one.
struct SZVFrameworkSettings {
    std::string initialKey = zvdefaults::kInitialKey;
    uint8_t keyFiller = zvdefaults::kKeyFiller;
    uint32_t maxPackageBytes = zvdefaults::kMaxPackageBytes;
    uint32_t keepAliveMs = 30000;
    uint32_t receiveTimeoutMs = 120000;
    uint32_t reconnectDelayMs = 5000;
    uint32_t reconnectAttempts = 5;
    uint32_t connectTimeoutMs = 10000;
    uint32_t startPauseMs = 1000;
    uint32_t readyPollMs = 1000;
};

SZVFrameworkSettings ToFrameworkSettings(const CZVClientConfig& config);

// The current settings (the file is loaded on the first call; tests install their own structure
// through CAutoLoadConfigIni<CZVClientConfig>::instance().Reset).
SZVFrameworkSettings ZVFrameworkSettings();
