#include "common/GuiConfig.h"

QString GetGuiIniPath() { return SettingsFilePath<CGuiConfig>(); }
