#pragma once
// The marketplace application credentials: the application key, sent with every ZOP request as
// "api_key", and the application secret, which only ever enters the request signatures (and the check
// of the session container's answer) through the MD5 of its bytes.
//
// They are configuration of a deployment, not part of the program: "ZopApp.ini" in the configurations
// folder, section ZopApp, keys AppKey (18 characters, upper-case words joined by underscores) and
// AppSecret (34 characters: 32 letters and digits between braces). Without the file both are empty and
// the marketplace refuses the requests. The program never writes the file and never shows or logs the
// secret.

#include "common/ConfigHolder.h"

#include <QString>

class CZopAppConfig {
public:
    struct SZopApp {
        QString AppKey;
        QString AppSecret;
    };
    SZopApp ZopApp;

    static QString SettingsFileName() { return QStringLiteral("ZopApp.ini"); }

    // Only ever loaded: the file is never written.
    static constexpr bool kSettingsNeverWritten = true;
    static constexpr auto SettingsSections() {
        using C = CZopAppConfig;
        return std::tuple{
            KeySection(
                u"ZopApp", &C::ZopApp,
                std::array{SettingKey(u"AppKey", &SZopApp::AppKey), SettingKey(u"AppSecret", &SZopApp::AppSecret)}),
        };
    }
};

QUILLMATE_SETTINGS_HOLDERS(CZopAppConfig);

// A counted snapshot of the credentials (loaded on the first call).
inline ref_ptr<CZopAppConfig> GetZopAppConfig() { return CAutoLoadConfigIni<CZopAppConfig>::instance().Get(); }
