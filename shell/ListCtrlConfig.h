#pragma once
// The seller's layout of the goods list, "ListCtrl.ini" (CListCtrlConfig): the visible columns with their
// display positions and widths, and the sort column and direction. One structure per process, loaded on
// first use; the goods list view changes the sort in place on the UI thread and writes the whole file when
// it goes away.
//
// The file holds one section "Column" per column setting, in list order, and one section "Sort". The
// column names are outside input: the goods list takes only names it knows as goods columns
// (shell/GoodsListColumns.h), never one straight from this file.

#include "common/ConfigHolder.h"

#include <QString>

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

// One column the seller shows (section "Column").
struct SListCtrlColumn {
    QString ColumnField;
    int32_t Order = 0;
    int32_t Width = 48;
    int32_t Visible = 1;

    template <class Self>
    static constexpr auto SettingKeys() {
        return std::array{SettingKey(u"ColumnField", &Self::ColumnField), SettingKey(u"Visible", &Self::Visible),
                          SettingKey(u"Order", &Self::Order), SettingKey(u"Width", &Self::Width)};
    }
};

class CListCtrlConfig {
public:
    std::vector<SListCtrlColumn> Columns;

    // Section "Sort".
    struct SSort {
        int32_t Index = 0;  // the sort column: an index into the view's column definitions
        int32_t Asc = 1;    // 1 ascending, 0 descending

        template <class Self>
        static constexpr auto SettingKeys() {
            return std::array{SettingKey(u"Index", &Self::Index), SettingKey(u"Asc", &Self::Asc)};
        }
    } Sort;

    static QString SettingsFileName() { return QStringLiteral("ListCtrl.ini"); }
    // The section "Sort" as the settings walker describes sections. The "Column" sections repeat, once per
    // element of Columns, which a description of fixed sections cannot say: loading and saving this
    // structure are specialised (below) to walk each "Column" section with the record's own keys.
    static constexpr auto SettingsSections() { return std::tuple{RecordSection(u"Sort", &CListCtrlConfig::Sort)}; }
};

// A file with "Column" sections replaces the column list, one setting per section in file order; a file
// without any leaves it. Keys a section lacks keep the defaults.
template <>
void LoadSettings<CListCtrlConfig>(const CIniNode& document, CListCtrlConfig& settings);
// One "Column" section per setting in list order (none for an empty list), then "Sort".
template <>
void SaveSettings<CListCtrlConfig>(CIniNode& document, const CListCtrlConfig& settings);

extern template bool LoadSettingsFile<CListCtrlConfig>(const QString& path, CListCtrlConfig& settings,
                                                       ESettingsFileState* state);
extern template class CDynamicConfig<CListCtrlConfig>;
extern template class CAutoLoadConfigIni<CListCtrlConfig>;

// The configurations folder followed by "ListCtrl.ini".
QString GetListCtrlIniPath();

// The process-wide holder (loaded from GetListCtrlIniPath() on first use).
inline CAutoLoadConfigIni<CListCtrlConfig>& ListCtrlConfigHolder() {
    return CAutoLoadConfigIni<CListCtrlConfig>::instance();
}
