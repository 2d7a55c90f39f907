#pragma once
// The GUI settings, "GUI.ini": sizes, margins and drop-down widths of the goods editor, column widths of
// the goods list and the trade list, row-cache sizes and drag delays, colours of progress bars and
// tooltips, status-bar heights, a few input limits, the time-unit names of the batch timing-release
// page and the placeholder of the login dialog's password box.
//
// One object is loaded once per run over the built-in defaults and never changed afterwards. The
// program never writes the file, and no value is checked when it is loaded: readers use what they find.

#include "common/ConfigHolder.h"

#include <QColor>
#include <QString>

#include <cstdint>

class CGuiConfig {
public:
    // One record per fixed-key ini section, one member per key, named like the key; one map per whole
    // section.
#define SETTINGS_TABLE "common/GuiConfigTable.inc"
#include "common/SettingsSections.inc"
#undef SETTINGS_TABLE

    static QString SettingsFileName() { return QStringLiteral("GUI.ini"); }

    // Only ever loaded: the file is never written back.
    static constexpr bool kSettingsNeverWritten = true;
    static constexpr auto SettingsSections() { return TableSections<CGuiConfig>(); }
};

QUILLMATE_SETTINGS_HOLDERS(CGuiConfig);

// The configurations folder followed by "GUI.ini".
QString GetGuiIniPath();

// A counted snapshot of the GUI settings (loaded on the first call).
inline ref_ptr<CGuiConfig> GetGuiConfig() { return CAutoLoadConfigIni<CGuiConfig>::instance().Get(); }

// The colour of a Windows colour value (0x00BBGGRR: red in the low byte); the top byte is ignored.
inline QColor QColorFromColorref(uint32_t colorref) {
    return QColor(int(colorref & 0xFFu), int((colorref >> 8) & 0xFFu), int((colorref >> 16) & 0xFFu));
}
