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
    // Whole sections, empty unless the file has them. A column that the width maps do not list gets the
    // DefaultColumnWidth of its list.
    TextMap GoodsGroupTreeNodes;
    TextIntMap GoodsListColumns;
    TextIntMap TradeListColunms;

    // One record per fixed-key ini section, one member per key, named like the key.
#define GUI_SECTION(name) struct S##name {
#define GUI_SECTION_END \
    }                   \
    ;
#define GUI_TEXT(section, key, text) QString key = QStringLiteral(text);
#define GUI_INT(section, key, value) int32_t key = value;
#define GUI_LONG(section, key, value) int32_t key = value;
#define GUI_ULONG(section, key, value) uint32_t key = value;
#define GUI_UINT(section, key, value) uint32_t key = value;
#include "common/GuiConfigTable.inc"
#undef GUI_SECTION
#undef GUI_SECTION_END
#undef GUI_TEXT
#undef GUI_INT
#undef GUI_LONG
#undef GUI_ULONG
#undef GUI_UINT

#define GUI_SECTION(name) S##name name;
#define GUI_SECTION_END
#define GUI_TEXT(section, key, text)
#define GUI_INT(section, key, value)
#define GUI_LONG(section, key, value)
#define GUI_ULONG(section, key, value)
#define GUI_UINT(section, key, value)
#include "common/GuiConfigTable.inc"
#undef GUI_SECTION
#undef GUI_SECTION_END
#undef GUI_TEXT
#undef GUI_INT
#undef GUI_LONG
#undef GUI_ULONG
#undef GUI_UINT

    static QString SettingsFileName() { return QStringLiteral("GUI.ini"); }

    // Load list only: the file is never written back.
    template <class Self, class Binder>
    static void BindSettings(Self& self, Binder& b) {
        static_assert(!Binder::kSaving, "GUI.ini is never written");
        b.SectionMap(QStringLiteral("GoodsGroupTreeNodes"), self.GoodsGroupTreeNodes);
        b.SectionIntMap(QStringLiteral("GoodsListColumns"), self.GoodsListColumns);
        b.SectionIntMap(QStringLiteral("TradeListColunms"), self.TradeListColunms);
#define GUI_SECTION(name) b.Section(QStringLiteral(#name));
#define GUI_SECTION_END
#define GUI_TEXT(section, key, text) b.Key(QStringLiteral(#key), self.section.key);
#define GUI_INT(section, key, value) b.Key(QStringLiteral(#key), self.section.key);
#define GUI_LONG(section, key, value) b.Key(QStringLiteral(#key), self.section.key);
#define GUI_ULONG(section, key, value) b.Key(QStringLiteral(#key), self.section.key);
#define GUI_UINT(section, key, value) b.Key(QStringLiteral(#key), self.section.key);
#include "common/GuiConfigTable.inc"
#undef GUI_SECTION
#undef GUI_SECTION_END
#undef GUI_TEXT
#undef GUI_INT
#undef GUI_LONG
#undef GUI_ULONG
#undef GUI_UINT
    }

    static constexpr int kMapSectionCount = 3;

    // Keys per fixed-key section, in the file's record order.
    static constexpr int kKeysPerSection[] = {
#define GUI_SECTION(name) 0
#define GUI_SECTION_END ,
#define GUI_TEXT(section, key, text) +1
#define GUI_INT(section, key, value) +1
#define GUI_LONG(section, key, value) +1
#define GUI_ULONG(section, key, value) +1
#define GUI_UINT(section, key, value) +1
#include "common/GuiConfigTable.inc"
#undef GUI_SECTION
#undef GUI_SECTION_END
#undef GUI_TEXT
#undef GUI_INT
#undef GUI_LONG
#undef GUI_ULONG
#undef GUI_UINT
    };
    static constexpr int kRecordSectionCount = int(sizeof kKeysPerSection / sizeof kKeysPerSection[0]);
};

static_assert(CGuiConfig::kMapSectionCount + CGuiConfig::kRecordSectionCount == 16, "GUI.ini has sixteen sections");
static_assert(CGuiConfig::kKeysPerSection[0] == 4, "GoodsGroupTree has 4 keys");
static_assert(CGuiConfig::kKeysPerSection[1] == 3, "GoodsList has 3 keys");
static_assert(CGuiConfig::kKeysPerSection[2] == 2, "TradeList has 2 keys");
static_assert(CGuiConfig::kKeysPerSection[3] == 20, "GoodsEditDlg has 20 keys");
static_assert(CGuiConfig::kKeysPerSection[4] == 7, "TooltipCtrl has 7 keys");
static_assert(CGuiConfig::kKeysPerSection[5] == 1, "ValidateUserDlg has 1 key");
static_assert(CGuiConfig::kKeysPerSection[6] == 6, "UpdateDataDlg: the five bar keys and StatusBarHeight");
static_assert(CGuiConfig::kKeysPerSection[7] == 9, "DownloadGoodsDlg has 9 keys");
static_assert(CGuiConfig::kKeysPerSection[8] == 5, "OrderDownloadDlg: the five bar keys");
static_assert(CGuiConfig::kKeysPerSection[9] == 10, "UploadGoodsDlg has 10 keys");
static_assert(CGuiConfig::kKeysPerSection[10] == 2, "BatEditMainDlg has 2 keys");
static_assert(CGuiConfig::kKeysPerSection[11] == 1, "BatEditDescriptionPage has 1 key");
static_assert(CGuiConfig::kKeysPerSection[12] == 4, "BatEditTimingReleasePage has 4 keys");

// The configurations folder followed by "GUI.ini".
QString GetGuiIniPath();

// A counted snapshot of the GUI settings (loaded on the first call).
inline ref_ptr<CGuiConfig> GetGuiConfig() { return CAutoLoadConfigIni<CGuiConfig>::instance().Get(); }

// The colour of a Windows colour value (0x00BBGGRR: red in the low byte); the top byte is ignored.
inline QColor QColorFromColorref(uint32_t colorref) {
    return QColor(int(colorref & 0xFFu), int((colorref >> 8) & 0xFFu), int((colorref >> 16) & 0xFFu));
}
