/*
 * Instantiates the settings holders for the configuration class CPicMoveConfig.
 */
#include "app/core/dataservice/PicMoveConfig.h"

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CPicMoveConfig);
