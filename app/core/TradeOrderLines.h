#pragma once
// What the trade order page shows of one trade: its money figures, one row of texts per order line, the
// process-wide sort of those rows (which waybill printing follows too) and the seller's short names of
// items, kept per item number in the trade store.
//
// The texts are pure functions of the trade and the catalogue; the sort state may be read from any thread,
// the short-name write runs on the calling thread's connection of the store.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CMainLanguage;
class COrderInfo;
class CTradeDB;
class CTradeInfo;

// The three money boxes of the page: amount received, goods total (with the promotion remark and points)
// and shipping fee (with the cash-on-delivery service fee).
struct SOrderMoneyTexts {
    QString Received;
    QString GoodsTotal;
    QString ShippingFee;
};
SOrderMoneyTexts OrderMoneyTexts(const CTradeInfo& trade, const CMainLanguage& catalogue);

// "(name:省discount元;...)" from the trade's promotion names and discounts walked in step; the walk stops at
// the first empty token of either list. Empty when no pair qualifies.
QString PromotionRemark(const QString& names, const QString& discounts, const CMainLanguage& catalogue);

// The refund status's text; empty for a code the page does not know.
QString RefundStatusText(int32_t refundStatus, const CMainLanguage& catalogue);

// The columns of an order line's row, left to right after the hidden first column.
namespace order_column {
inline constexpr int kTitle = 1;
inline constexpr int kShortName = 2;
inline constexpr int kSellerCode = 3;
inline constexpr int kSellProperty = 4;
inline constexpr int kPrice = 5;
inline constexpr int kNumber = 6;
inline constexpr int kDiscount = 7;
inline constexpr int kTradeInfo = 8;
inline constexpr int kCount = 9;
}  // namespace order_column

struct SOrderListRow {
    std::array<QString, 8> Texts;  // columns 1 to 8
    int64_t Numid = 0;

    const QString& Text(int column) const { return Texts[size_t(column - 1)]; }
};
SOrderListRow OrderListRow(const COrderInfo& order, const CMainLanguage& catalogue);
std::vector<SOrderListRow> OrderListRows(const CTradeInfo& trade, const CMainLanguage& catalogue);

// The order lines' sort: the column last clicked (-1 before any click) and one direction for every column
// and page. The direction flips at each click, whichever column it hits, and the first click sorts
// ascending.
struct SOrderListSort {
    int Column = -1;
    bool Ascending = false;
};
SOrderListSort GetOrderListSort();
// A click on a column's heading: flips the direction, remembers the column and returns the new sort.
SOrderListSort ClickOrderListColumn(int column);
// Back to the state before any click (for tests and a new session).
void ResetOrderListSort();

// 1 when `a` goes after `b`, -1 when before, 0 when equal, in that sort: the column's texts compared without
// regard to ASCII letter case, numbers as texts too (a quantity of 10 sorts before 9 ascending). Columns
// outside 1 to 8 compare equal.
int CompareOrderListRows(const SOrderListRow& a, const SOrderListRow& b, SOrderListSort sort);

// Keeps the short name typed for an item number (trimmed; an empty text too). An item without its
// short-name row gets one, in the same transaction. Item number 0 has no short name: false, nothing written.
bool SaveItemShortName(CTradeDB& store, int64_t numid, const QString& typed);
