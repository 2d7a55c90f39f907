/*
 * Instantiates the settings holders of CCommonConfiguration and gives its file path.
 */
#include "common/CommonConfiguration.h"

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CCommonConfiguration);

QString GetCommonIniPath() { return SettingsFilePath<CCommonConfiguration>(); }
