#pragma once
// The trade list's vocabulary: the columns it knows (each shows one of 18 cells of a trade's list row and
// sorts by fixed store expressions), the column table of a status tab that joins the GUI settings' column
// list with the trade list settings, the cell texts of a row, the buyer column's collation and the column
// state the settings keep at close. Pure functions; the callers run them on the UI thread, the collation
// also in the store's sort.

#include "TradeManager/TradeListCtrlConfig.h"
#include "common/SettingsBinding.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class CTradeDB;
struct STradeListRow;
struct SStringTexts;

inline constexpr int kTradeListCellCount = 18;
using TradeListCells = std::array<QString, kTradeListCellCount>;

// The cells of the vocabulary, by number.
enum ETradeListCell : int32_t {
    CellTitle = 0,
    CellBuyerNick,
    CellReceiverName,
    CellPayTime,
    CellConsignTime,
    CellEndTime,
    CellQuantity,
    CellOrdersCount,
    CellTotalPrice,
    CellPostFee,
    CellType,
    CellCompanyName,
    CellExpressPrintStatus,
    CellInvoicePrintStatus,
    CellOutSid,
    CellReceiverAddress,
    CellReceiverZip,
    CellShippingType,
};

// One column a tab's list may show.
struct STradeListColumn {
    QString Name;
    QString Heading;
    int32_t Cell = 0;      // the cell it shows; one outside 0..17 shows nothing
    int32_t Position = 0;  // its display position
    int32_t Width = 0;
    int32_t Shown = 0;

    bool operator==(const STradeListColumn&) const = default;
};
using TradeListColumnTable = std::vector<STradeListColumn>;

// The whole vocabulary, name -> cell: the column list of an installation whose GUI settings list none.
const TextIntMap& BuiltInTradeListCells();
// The headings of an installation whose catalogue names none.
const TextMap& BuiltInTradeListHeadings();
// The columns an installation without a trade list settings file shows, in order, on every tab.
std::vector<STradeListColumnSetting> ShippedTradeListColumns();

// The width the print-state columns get when the settings do not place them.
inline constexpr int32_t kPrintStateColumnWidth = 174;

// The column table of a tab: the settings' columns that the GUI settings list, in the settings' order with
// the tab's places, widths and visibility; then the listed names the settings lack, in name order, hidden
// at `defaultWidth` at the end, except the two print-state columns, which are shown at display positions
// 1 and 2 (174 wide). When they come in, the display positions are made a permutation 0..n-1 that keeps
// the other columns' order, so a rearranged layout gets no two columns at one place.
TradeListColumnTable BuildTradeListColumnTable(const CTradeListCtrlConfig& settings, int tab,
                                               const TextIntMap& cellsByName, const TextMap& headings,
                                               int32_t defaultWidth);

// The store's sort expressions of a column name (none for a name outside the vocabulary); the print-state
// columns carry the direction in theirs.
QStringList TradeListSortExpressionsOf(const QString& name, bool ascending);

// The 18 cell texts of a list row. A trade no longer stored comes as a row of empty texts and zeros: its
// cells show zero amounts, "-", "未打印" twice and the unknown shipping text.
TradeListCells BuildTradeListCells(const STradeListRow& row, const SStringTexts& strings);

// The buyer column's collation ("multi_order") over two UTF-16 texts: a text that begins with the first
// three characters of the merged-orders mark sorts after every other and equal to any other such text;
// the rest compare by code units. -1, 0 or 1.
int CompareMultiOrder(const QString& multiOrderMark, QStringView left, QStringView right);
// Registers "multi_order" with the installed catalogue's mark on the calling thread's store connection;
// SQLite's result code. The mark is the one of the latest registration.
int RegisterMultiOrderCollation(CTradeDB& store);

// The settings' column list from the three tabs' column tables as the lists report them at close (the
// three tables hold the same columns in the same order): tab 0 gives the names; a shown column narrower
// than 5 pixels is kept 80 wide. Columns without a name are dropped.
std::vector<STradeListColumnSetting> CollectTradeListColumns(
    const std::array<TradeListColumnTable, kTradeTabCount>& tables);
