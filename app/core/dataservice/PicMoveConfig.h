#pragma once
// The secret that signs the reports to the marketplace's picture-move volume service (16 characters
// shared with the service). It is configuration of a deployment, not part of the program: "PicMove.ini"
// in the configurations folder, section PicMove, key VolumeSecret. Without the file the secret is empty
// and no report is sent. The program never writes the file and never shows or logs the secret.

#include "common/ConfigHolder.h"

#include <QString>

class CPicMoveConfig {
public:
    struct SPicMove {
        QString VolumeSecret;
    };
    SPicMove PicMove;

    static QString SettingsFileName() { return QStringLiteral("PicMove.ini"); }

    // Only ever loaded: the file is never written.
    static constexpr bool kSettingsNeverWritten = true;
    static constexpr auto SettingsSections() {
        using C = CPicMoveConfig;
        return std::tuple{
            KeySection(u"PicMove", &C::PicMove, std::array{SettingKey(u"VolumeSecret", &SPicMove::VolumeSecret)}),
        };
    }
};

QUILLMATE_SETTINGS_HOLDERS(CPicMoveConfig);

// A counted snapshot of the secret (loaded on the first call).
inline ref_ptr<CPicMoveConfig> GetPicMoveConfig() { return CAutoLoadConfigIni<CPicMoveConfig>::instance().Get(); }
