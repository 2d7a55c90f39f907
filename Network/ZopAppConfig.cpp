/*
 * Instantiates the settings holders for the application credentials class.
 */
#include "Network/ZopAppConfig.h"

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CZopAppConfig);
