/*
 * Instantiates the settings holders of the error catalogue, checks its size at compile time and
 * keeps a default-built copy as fallback.
 */
#include "common/ErrorMsgs.h"

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CErrorMsgs);

static_assert(SettingsLayout<CErrorMsgs>().size() == 7, "the error catalogue has 7 sections");
static_assert(CountSettingKeys<CErrorMsgs>() == 78, "the error catalogue has 78 texts");

const CErrorMsgs& CErrorMsgs::BuiltIn() {
    static const CErrorMsgs builtIn;
    return builtIn;
}

QString GetErrorMsgsIniPath() { return SettingsFilePath<CErrorMsgs>(); }
