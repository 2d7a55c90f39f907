/*
 * Turns a trade and its order lines into the texts shown for them: the money lines with their
 * remarks, and one row of column texts per order. Texts come from the catalogue the caller passes
 * in, so one call works in one language. The sort column and direction are shared by the whole
 * process: a click changes them, and the comparison gets them as an argument instead of reading
 * them itself. SaveItemShortName is the one function here that writes to the store.
 */
#include "app/core/TradeOrderLines.h"

#include "common/MainLanguage.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"

#include <QStringList>

#include <atomic>
#include <cmath>

namespace {

// -1 stands for no sorted column: CompareOrderListRows then treats all rows as equal.
std::atomic<int> g_sortColumn{-1};
std::atomic<bool> g_sortAscending{false};

QString Money(const CMainLanguage& catalogue, double amount) {
    return FormatStringText(catalogue, &SStringTexts::MoneyFmt, {amount});
}

bool IsCod(const CTradeInfo& trade) { return trade.type == QString::fromUtf16(trade_type::kCod); }

// ASCII letters folded only: other scripts compare by their code units as they are.
QChar FoldAscii(QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; }

int CompareFolded(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = FoldAscii(a[i]).unicode();
        const char16_t y = FoldAscii(b[i]).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal beginning the shorter text comes first, so "ab" stands before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

QString PromotionRemark(const QString& names, const QString& discounts, const CMainLanguage& catalogue) {
    // Empty tokens are kept by the split, so that a name and its discount share one position. The
    // first empty token on either side ends the list: "A;;B" with "1;2;3" gives the pair A and 1
    // alone.
    const QStringList nameTokens = names.split(u';');
    const QStringList discountTokens = discounts.split(u';');
    QString pairs;
    for (qsizetype i = 0; i < nameTokens.size() && i < discountTokens.size(); ++i) {
        if (nameTokens[i].isEmpty() || discountTokens[i].isEmpty())
            break;
        pairs += FormatStringText(catalogue, &SStringTexts::MoneyFmtEx, {nameTokens[i], discountTokens[i]});
    }
    if (pairs.isEmpty())
        return QString();
    pairs.chop(1);  // the separator after the last pair
    return QStringLiteral("(") + pairs + QStringLiteral(")");
}

SOrderMoneyTexts OrderMoneyTexts(const CTradeInfo& trade, const CMainLanguage& catalogue) {
    const bool cod = IsCod(trade);
    SOrderMoneyTexts texts;
    // For cash on delivery the payment contains the fee, which is taken out here and in the goods
    // total. Payment 110, post fee 10 and fee 5 give 105 received and 95 for the goods; for
    // another trade type the same amounts give 110 and 100.
    texts.Received = Money(catalogue, cod ? trade.payment - trade.cod_fee : trade.payment);
    texts.GoodsTotal = Money(catalogue, trade.payment - trade.post_fee - (cod ? trade.cod_fee : 0.0));
    if (!trade.promotion_name.isEmpty())
        texts.GoodsTotal += PromotionRemark(trade.promotion_name, trade.promotion_discount_fee, catalogue);
    if (trade.point_fee > 0) {
        // Points are counted at a hundred to one unit of money: a point fee of 1.5 shows as 150
        // points.
        const int points = int(std::trunc(trade.point_fee * 100));
        texts.GoodsTotal += FormatStringText(catalogue, &SStringTexts::PointFmt, {points, trade.point_fee});
    }
    texts.ShippingFee = Money(catalogue, trade.post_fee);
    // Depends on the fee alone and not on the trade type, unlike the two sums above.
    if (trade.cod_fee > 0)
        texts.ShippingFee += FormatStringText(catalogue, &SStringTexts::CodFeeFmt, {trade.cod_fee});
    return texts;
}

QString RefundStatusText(int32_t refundStatus, const CMainLanguage& catalogue) {
    const SStringTexts& s = catalogue.Strings;
    switch (refundStatus) {
    case refund_status::kWaitSellerAgree:
        return s.WaitSellerAgree;
    case refund_status::kWaitBuyerReturnGoods:
        return s.WaitBuyerReturnGoods;
    case refund_status::kWaitSellerConfirmGoods:
        return s.WaitSellerConfirmGoods;
    case refund_status::kClosed:
        return s.OrdersRefundClosed;
    case refund_status::kSuccess:
        return s.OrdersRefundSuccess;
    case refund_status::kSellerRefuseBuyer:
        return s.OrdersSellerRefuseBuyer;
    case refund_status::kNoRefund:
        return s.OrdersNoRefund;
    default:
        // An unlisted status gives an empty text, which leaves the column blank.
        return QString();
    }
}

SOrderListRow OrderListRow(const COrderInfo& order, const CMainLanguage& catalogue) {
    SOrderListRow row;
    row.Numid = order.numid;
    // Column numbers start at 1 and the array at 0. The lambda returns a reference, so the
    // assignments below write straight into the row.
    auto text = [&row](int column) -> QString& { return row.Texts[size_t(column - 1)]; };
    text(order_column::kTitle) = order.title;
    text(order_column::kShortName) = order.item_short_name;
    // The code of the chosen SKU goes before the seller's code for the whole item.
    text(order_column::kSellerCode) = order.outer_sku_id.isEmpty() ? order.seller_code : order.outer_sku_id;
    text(order_column::kSellProperty) = order.sku_properties;
    text(order_column::kPrice) = QString::number(order.price, 'f', 2);
    text(order_column::kNumber) = QString::number(order.num);
    QString discount;
    if (order.discount_fee != 0)
        discount = FormatStringText(catalogue, &SStringTexts::SystemDiscountFmt, {order.discount_fee});
    // Both parts can appear, the system discount first. The sign is turned for display: an
    // adjustment of -3 is passed on as 3.
    if (order.adjust_fee != 0)
        discount += FormatStringText(catalogue, &SStringTexts::BuyerDiscountFmt, {-order.adjust_fee});
    text(order_column::kDiscount) = discount.isEmpty() ? catalogue.Strings.NoneDiscount : discount;
    // A closed order shows as closed whatever its refund status is.
    text(order_column::kTradeInfo) = order.status == trade_status::kTradeClosedByZanvel
                                         ? catalogue.Strings.OrderClosed
                                         : RefundStatusText(order.refund_status, catalogue);
    return row;
}

std::vector<SOrderListRow> OrderListRows(const CTradeInfo& trade, const CMainLanguage& catalogue) {
    std::vector<SOrderListRow> rows;
    rows.reserve(trade.orders.size());
    for (const COrderInfo& order : trade.orders)
        rows.push_back(OrderListRow(order, catalogue));
    return rows;
}

SOrderListSort GetOrderListSort() { return {g_sortColumn.load(), g_sortAscending.load()}; }

SOrderListSort ClickOrderListColumn(int column) {
    // The direction flips on each click, whichever column is clicked: after a reset the first
    // click sorts ascending, and the next one descending even on another column.
    g_sortAscending = !g_sortAscending.load();
    g_sortColumn = column;
    return GetOrderListSort();
}

void ResetOrderListSort() {
    g_sortColumn = -1;
    g_sortAscending = false;
}

int CompareOrderListRows(const SOrderListRow& a, const SOrderListRow& b, SOrderListSort sort) {
    // Also keeps Text from being asked for a column that does not exist.
    if (sort.Column < order_column::kTitle || sort.Column > order_column::kTradeInfo)
        return 0;
    const int result = CompareFolded(a.Text(sort.Column), b.Text(sort.Column));
    return sort.Ascending ? result : -result;
}

bool SaveItemShortName(CTradeDB& store, int64_t numid, const QString& typed) {
    // Item number 0 stands for no item, so nothing is written and the caller is told so.
    if (numid == 0)
        return false;
    // The write lock is taken at the start, so no other connection can write between the look-up
    // and the update.
    CStoreTransaction transaction(store.GetConnection(), CStoreTransaction::ELock::Immediate);
    if (store.GetNumid(numid))
        store.InsertNumid(numid);
    store.UpdateItemShortName(typed.trimmed(), numid);
    transaction.Commit();
    return true;
}
