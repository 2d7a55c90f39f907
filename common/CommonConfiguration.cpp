#include "common/CommonConfiguration.h"

QString GetCommonIniPath() { return SettingsFilePath<CCommonConfiguration>(); }
