/*
 * Instantiates the print settings' holders and supplies their file's path.
 */
#include "printing/PrintConfiguration.h"

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CPrintConfiguration);

QString GetPrintIniPath() { return SettingsFilePath<CPrintConfiguration>(); }
