#pragma once
// The trade list's settings, machine-wide in "TradeListCtrl.ini" of the configurations folder: each
// column's place, width and visibility on each of the three status tabs, each tab's sort column and
// direction, and the chosen time filter. Which columns exist and which cell each shows is not here but
// in the GUI settings ("TradeListColunms"); the trade list joins the two.
//
// The file's meaning lies in its order: one "Column" section per column, one after another, then "Sort",
// then "Fliter". Reading the columns stops at the first section that is empty or named otherwise.
//
// One structure per process, in CAutoLoadConfigIni<CTradeListCtrlConfig>, loaded at first use and written
// back whole by the trade manager when it closes. Only the UI thread reads, changes and writes it.

#include "common/ConfigHolder.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The three status tabs of the trade manager, in their order (also the column settings' order).
enum ETradeTab : int {
    TradeTabToBeShipped = 0,  // waiting for shipment
    TradeTabShipped = 1,      // shipped
    TradeTabToBeRated = 2,    // finished and not yet rated (no tab for sellers of user type 1)
};
inline constexpr int kTradeTabCount = 3;
// The entries of the time-filter list, and the one a file without a valid entry gets (three days).
inline constexpr int kTimeFilterCount = 6;
inline constexpr int kDefaultTimeFilter = 1;

struct STradeListColumnSetting {
    QString ColumnField;  // the column's name in the GUI settings' column list
    std::array<int32_t, kTradeTabCount> Order{0, 0, 0};
    std::array<int32_t, kTradeTabCount> Width{48, 48, 48};
    std::array<int32_t, kTradeTabCount> Visible{1, 1, 1};

    bool operator==(const STradeListColumnSetting&) const = default;
};

class CTradeListCtrlConfig {
public:
    // Every tab sorted ascending by the first column of its table, time filter 1 (three days), no columns.
    CTradeListCtrlConfig() = default;

    static QString SettingsFileName() { return QStringLiteral("TradeListCtrl.ini"); }

    // In the order they were last written: the order of tab 0's column table.
    std::vector<STradeListColumnSetting> Columns;
    // Per tab: the position of the sort column in that tab's column table, and 1 ascending, 0 descending.
    std::array<int32_t, kTradeTabCount> SortIndex{0, 0, 0};
    std::array<int32_t, kTradeTabCount> SortAscending{1, 1, 1};
    // The position in the time-filter list: 0 one day, 1 three days, 2 a week, 3 half a month, 4 a month,
    // 5 all time. A file naming no entry of the list (a number out of range) gives the default.
    int32_t IndexTimeFliter = kDefaultTimeFilter;

    bool operator==(const CTradeListCtrlConfig&) const = default;
};

// The suffix of a tab's keys in the file ("WaitForSendGoods", "WaitForConfirmGoods", "WaitForRate").
QString TradeTabKeySuffix(int tab);

// The configurations folder's "TradeListCtrl.ini".
QString GetTradeListSettingsPath();

// Reads the document over the structure; parts the document lacks keep what they had.
void LoadTradeListSettings(const CIniNode& document, CTradeListCtrlConfig& settings);
// The whole structure as a document in file order.
void SaveTradeListSettings(CIniNode& document, const CTradeListCtrlConfig& settings);
// The file; false (the structure as it was) when it cannot be read.
bool LoadTradeListSettings(const QString& path, CTradeListCtrlConfig& settings);
// Replaces the file with the whole structure (UTF-16LE with a byte-order mark); false when not written.
bool SaveTradeListSettings(const QString& path, const CTradeListCtrlConfig& settings);

// The settings holders read and write this file in its own order, not the generic way by name.
template <>
bool LoadSettingsFile<CTradeListCtrlConfig>(const QString& path, CTradeListCtrlConfig& settings,
                                            ESettingsFileState* state);
template <>
bool WriteSettingsFile<CTradeListCtrlConfig>(const QString& path, const QString& keyPrefix,
                                             const CTradeListCtrlConfig& settings);
extern template class CDynamicConfig<CTradeListCtrlConfig>;
extern template class CAutoLoadConfigIni<CTradeListCtrlConfig>;
