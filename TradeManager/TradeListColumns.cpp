/*
 * Joins saved column settings, the known names and a trade's row into what the list shows, and
 * turns the column tables back into settings at close. A column's name is the key throughout: it
 * leads to the cell number, the heading and the sort expressions, and BuildTradeListCells fills
 * the texts by that cell number. The buyer column's sort expression names the multi_order
 * collation, so RegisterMultiOrderCollation has to run on a connection before that sort does. The
 * collation's mark is the one piece of shared state that changes; the name tables are built once
 * and then only read.
 */
#include "TradeManager/TradeListColumns.h"

#include "common/MainLanguage.h"
#include "common/StringTexts.h"
#include "common/TextFormat.h"
#include "database/TradeDB.h"
#include "database/TradeDBRecords.h"

#include <algorithm>
#include <map>

#include <sqlite3.h>

namespace {

const QString kExpressPrintStatus = QStringLiteral("ExpressPrintStatus");
const QString kInvoicePrintStatus = QStringLiteral("InvoicePrintStatus");

// A width below this would leave a column that can no longer be caught with the mouse.
constexpr int32_t kNarrowestKeptWidth = 5;
constexpr int32_t kWidenedWidth = 80;

QString Money(const SStringTexts& strings, double amount) {
    return FormatText(strings.MoneyFmt, CMainLanguage::BuiltIn().Strings.MoneyFmt, {amount});
}

// The member pointers pick the text from whichever catalogue is passed in. An empty or unlisted
// type falls through to the dash.
QString TypeText(const QString& type, const SStringTexts& strings) {
    const std::pair<const char16_t*, const QString SStringTexts::*> types[] = {
        {u"fixed", &SStringTexts::TypeFixed},
        {u"auction", &SStringTexts::TypeAuction},
        {u"guarantee_trade", &SStringTexts::TypeGuaranteeTrade},
        {u"auto_delivery", &SStringTexts::TypeAutoDelivery},
        {u"ec", &SStringTexts::TypeEc},
        {u"cod", &SStringTexts::TypeCod},
        {u"game_equipment", &SStringTexts::TypeGameEquipment},
        {u"distribution", &SStringTexts::TypeDistribution},
    };
    for (const auto& [name, text] : types)
        if (type == QStringView(name))
            return strings.*text;
    return QStringLiteral("-");
}

// A last print time decides the form: status S with time T gives S(T), and an empty status still
// gives (T). Only without a time does an empty status become the not-printed text.
QString PrintStateText(const QString& status, const QString& lastPrintTime, const SStringTexts& strings) {
    if (!lastPrintTime.isEmpty())
        return status + u'(' + lastPrintTime + u')';
    return status.isEmpty() ? strings.OneTradeNoPrint : status;
}

QString AddressText(const STradeListRow& row) {
    QString text = row.receiver_state;
    for (const QString* part : {&row.receiver_city, &row.receiver_distrinct}) {
        // A slash goes in only between non-empty parts: state A, no city and district C give A/C,
        // and a missing state leaves no leading slash.
        if (!text.isEmpty() && !part->isEmpty())
            text += u'/';
        text += *part;
    }
    return text;
}

QString ShippingText(int32_t shipping) {
    switch (shipping) {
    case 1:
        return QStringLiteral("平邮");
    case 2:
        return QStringLiteral("快递");
    case 3:
        return QStringLiteral("EMS");
    case 4:
        return QStringLiteral("虚拟物品");
    case 5:
        return QStringLiteral("卖家承担运费");
    case 6:
        return QStringLiteral("其他状态");
    // Zero, the value in the row of a trade no longer stored, lands here too.
    default:
        return QStringLiteral("未知状态");
    }
}

QString HeadingOf(const TextMap& headings, const QString& name) {
    const auto found = headings.find(name);
    return found != headings.end() ? found->second : QString();
}

}  // namespace

// The name PostFree goes with CellPostFee. The headings and the sort expressions use the same
// spelling, so renaming it in one table alone would lose the column's heading or its sort.
const TextIntMap& BuiltInTradeListCells() {
    static const TextIntMap cells = {
        {QStringLiteral("Title"), CellTitle},
        {QStringLiteral("BuyerNick"), CellBuyerNick},
        {QStringLiteral("ReceiverName"), CellReceiverName},
        {QStringLiteral("PayTime"), CellPayTime},
        {QStringLiteral("ConsignTime"), CellConsignTime},
        {QStringLiteral("EndTime"), CellEndTime},
        {QStringLiteral("Quantity"), CellQuantity},
        {QStringLiteral("OrdersCount"), CellOrdersCount},
        {QStringLiteral("TotalPrice"), CellTotalPrice},
        {QStringLiteral("PostFree"), CellPostFee},
        {QStringLiteral("Type"), CellType},
        {QStringLiteral("CompanyName"), CellCompanyName},
        {QStringLiteral("ExpressPrintStatus"), CellExpressPrintStatus},
        {QStringLiteral("InvoicePrintStatus"), CellInvoicePrintStatus},
        {QStringLiteral("OutSid"), CellOutSid},
        {QStringLiteral("ReceiverAddress"), CellReceiverAddress},
        {QStringLiteral("ReceiverZip"), CellReceiverZip},
        {QStringLiteral("ShippingType"), CellShippingType},
    };
    return cells;
}

const TextMap& BuiltInTradeListHeadings() {
    static const TextMap headings = {
        {QStringLiteral("Title"), QStringLiteral("宝贝名称")},
        {QStringLiteral("BuyerNick"), QStringLiteral("买家")},
        {QStringLiteral("ReceiverName"), QStringLiteral("收货人")},
        {QStringLiteral("PayTime"), QStringLiteral("付款时间")},
        {QStringLiteral("ConsignTime"), QStringLiteral("发货时间")},
        {QStringLiteral("EndTime"), QStringLiteral("成交时间")},
        {QStringLiteral("Quantity"), QStringLiteral("数量")},
        {QStringLiteral("OrdersCount"), QStringLiteral("子订单数")},
        {QStringLiteral("TotalPrice"), QStringLiteral("实收款")},
        {QStringLiteral("PostFree"), QStringLiteral("运费")},
        {QStringLiteral("Type"), QStringLiteral("交易类型")},
        {QStringLiteral("CompanyName"), QStringLiteral("物流公司")},
        {QStringLiteral("ExpressPrintStatus"), QStringLiteral("快递单")},
        {QStringLiteral("InvoicePrintStatus"), QStringLiteral("发货单")},
        {QStringLiteral("OutSid"), QStringLiteral("运单号")},
        {QStringLiteral("ReceiverAddress"), QStringLiteral("收货地区")},
        {QStringLiteral("ReceiverZip"), QStringLiteral("邮编")},
        {QStringLiteral("ShippingType"), QStringLiteral("运送方式")},
    };
    return headings;
}

std::vector<STradeListColumnSetting> ShippedTradeListColumns() {
    const struct {
        const char* name;
        int32_t width;
    } shown[] = {{"BuyerNick", 120},
                 {"ExpressPrintStatus", 90},
                 {"InvoicePrintStatus", 90},
                 {"ReceiverName", 70},
                 {"Title", 180},
                 {"PayTime", 130},
                 {"TotalPrice", 80},
                 {"ReceiverAddress", 150},
                 {"ShippingType", 70},
                 {"CompanyName", 80},
                 {"OutSid", 100}};
    std::vector<STradeListColumnSetting> columns;
    for (const auto& c : shown) {
        STradeListColumnSetting column;
        column.ColumnField = QString::fromLatin1(c.name);
        // Taken before the push, so BuyerNick gets 0 and OutSid 10. The print states land on 1 and
        // 2, the places BuildTradeListColumnTable gives them when the settings lack them.
        const int32_t order = int32_t(columns.size());
        column.Order = {order, order, order};
        column.Width = {c.width, c.width, c.width};
        columns.push_back(column);
    }
    return columns;
}

namespace {

// The display positions once the print states the settings lacked are in: they take their places (the
// second and third), every other column keeps its order among the others (equal positions in table
// order), and the positions are 0..n-1 once each, also over a file whose places were rearranged or repeat.
void PlacePrintStates(TradeListColumnTable& table, const std::vector<QString>& added) {
    const auto isAdded = [&](const STradeListColumn& column) {
        return std::find(added.begin(), added.end(), column.Name) != added.end();
    };
    // Holds table indices in display order; the table's entries stay where they are and only their
    // Position values are rewritten at the end.
    std::vector<size_t> order;
    for (size_t i = 0; i < table.size(); ++i)
        if (!isAdded(table[i]))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return table[a].Position < table[b].Position; });
    // The added entries come in table order, express before invoice, so the lower place is filled
    // first and the second insertion does not push the first one along. Others A, B, C at
    // positions 5, 0, 5 sort to B, A, C; print states at 1 and 2 then give B, express, invoice, A,
    // C, numbered 0 to 4.
    for (size_t i = 0; i < table.size(); ++i)
        if (isAdded(table[i])) {
            // Keeps the insertion point inside the vector: with no other columns, express asks for
            // 1 and gets 0, then invoice asks for 2 and gets 1.
            const size_t slot = std::min<size_t>(size_t(std::max(table[i].Position, 0)), order.size());
            order.insert(order.begin() + qsizetype(slot), i);
        }
    for (size_t place = 0; place < order.size(); ++place)
        table[order[place]].Position = int32_t(place);
}

}  // namespace

TradeListColumnTable BuildTradeListColumnTable(const CTradeListCtrlConfig& settings, int tab,
                                               const TextIntMap& cellsByName, const TextMap& headings,
                                               int32_t defaultWidth) {
    // A tab out of range is moved to the nearest one, -1 to 0, since t indexes the per-tab arrays
    // unchecked.
    const size_t t = size_t(std::clamp(tab, 0, kTradeTabCount - 1));
    TradeListColumnTable table;
    // A working copy: each name used is erased from it, so what remains are the names the settings
    // do not place.
    TextIntMap left = cellsByName;
    for (const STradeListColumnSetting& column : settings.Columns) {
        // Skips names the GUI list does not have, and also a repeated name, which its first
        // appearance has already erased.
        const auto listed = left.find(column.ColumnField);
        if (listed == left.end())
            continue;
        table.push_back({column.ColumnField, HeadingOf(headings, column.ColumnField), listed->second, column.Order[t],
                         column.Width[t], column.Visible[t]});
        left.erase(listed);
    }
    std::vector<QString> printColumns;
    for (const auto& [name, cell] : left) {
        STradeListColumn entry{name, HeadingOf(headings, name), cell, 0, 0, 0};
        size_t at = table.size();
        if (name == kExpressPrintStatus || name == kInvoicePrintStatus) {
            entry.Position = name == kExpressPrintStatus ? 1 : 2;
            entry.Width = kPrintStateColumnWidth;
            entry.Shown = 1;
            // This is the index in the table, capped for a short one. The insertion shifts later
            // entries but not their Position values, which is why PlacePrintStates runs
            // afterwards.
            at = std::min<size_t>(size_t(entry.Position), table.size());
            printColumns.push_back(name);
        } else {
            entry.Position = int32_t(table.size());
            entry.Width = defaultWidth;
        }
        table.insert(table.begin() + qsizetype(at), entry);
    }
    // Without added print states the saved positions stay as they are, gaps and repeats included.
    if (!printColumns.empty())
        PlacePrintStates(table, printColumns);
    return table;
}

QStringList TradeListSortExpressionsOf(const QString& name, bool ascending) {
    // In SQL a direction applies just to the term it follows, so the status term has to carry its
    // own; the print time after it is left without one. The other columns ignore `ascending`.
    if (name == kExpressPrintStatus)
        return {ascending ? QStringLiteral("express_print_status ASC , express_last_print_time")
                          : QStringLiteral("express_print_status DESC , express_last_print_time")};
    if (name == kInvoicePrintStatus)
        return {ascending ? QStringLiteral("invoice_print_status ASC , invoice_last_print_time")
                          : QStringLiteral("invoice_print_status DESC , invoice_last_print_time")};
    static const std::map<QString, QStringList> kExpressions = {
        {QStringLiteral("Title"), {QStringLiteral("goods_titles")}},
        {QStringLiteral("BuyerNick"), {QStringLiteral("nick_order collate multi_order")}},
        {QStringLiteral("ReceiverName"), {QStringLiteral("receiver_name")}},
        {QStringLiteral("PayTime"), {QStringLiteral("pay_time")}},
        {QStringLiteral("ConsignTime"), {QStringLiteral("consign_time")}},
        {QStringLiteral("EndTime"), {QStringLiteral("end_time")}},
        {QStringLiteral("Quantity"), {QStringLiteral("num")}},
        {QStringLiteral("OrdersCount"), {QStringLiteral("child_orders_count")}},
        {QStringLiteral("TotalPrice"), {QStringLiteral("payment - post_fee")}},
        {QStringLiteral("PostFree"), {QStringLiteral("post_fee")}},
        {QStringLiteral("Type"), {QStringLiteral("type")}},
        {QStringLiteral("CompanyName"), {QStringLiteral("company_name")}},
        {QStringLiteral("OutSid"), {QStringLiteral("out_sid")}},
        {QStringLiteral("ReceiverAddress"),
         {QStringLiteral("receiver_state"), QStringLiteral("receiver_city"), QStringLiteral("receiver_distrinct")}},
        {QStringLiteral("ReceiverZip"), {QStringLiteral("receiver_zip")}},
        {QStringLiteral("ShippingType"), {QStringLiteral("Shipping")}},
    };
    const auto found = kExpressions.find(name);
    return found != kExpressions.end() ? found->second : QStringList();
}

TradeListCells BuildTradeListCells(const STradeListRow& row, const SStringTexts& strings) {
    TradeListCells cells;
    cells[CellTitle] = row.goods_titles;
    // nick_order, the field the buyer column sorts by, is preferred; buyer_nick stands in when it
    // is empty.
    cells[CellBuyerNick] = (row.nick_order.isEmpty() ? row.buyer_nick : row.nick_order).trimmed();
    cells[CellReceiverName] = row.receiver_name;
    cells[CellPayTime] = row.pay_time;
    cells[CellConsignTime] = row.consign_time;
    cells[CellEndTime] = row.end_time;
    cells[CellQuantity] = FormatText(strings.GoodsCountFmt, CMainLanguage::BuiltIn().Strings.GoodsCountFmt, {row.num});
    cells[CellOrdersCount] = QString::number(row.child_orders_count);
    // What the seller receives: without the postage, and for cash on delivery without its fee too.
    double received = row.payment - row.post_fee;
    // Payment 100, postage 10 and fee 5 give 85 for type cod and 90 for the other types.
    if (row.type == QStringLiteral("cod"))
        received -= row.cod_fee;
    cells[CellTotalPrice] = Money(strings, received);
    cells[CellPostFee] = Money(strings, row.post_fee);
    cells[CellType] = TypeText(row.type, strings);
    cells[CellCompanyName] = row.company_name;
    cells[CellExpressPrintStatus] = PrintStateText(row.express_print_status, row.express_last_print_time, strings);
    cells[CellInvoicePrintStatus] = PrintStateText(row.invoice_print_status, row.invoice_last_print_time, strings);
    cells[CellOutSid] = row.out_sid;
    cells[CellReceiverAddress] = AddressText(row);
    cells[CellReceiverZip] = row.receiver_zip;
    cells[CellShippingType] = ShippingText(row.shipping);
    return cells;
}

int CompareMultiOrder(const QString& multiOrderMark, QStringView left, QStringView right) {
    // Merged orders carry the mark with a letter of their group ("[多单A]"): the mark's first three
    // characters are what they share.
    const QStringView prefix = QStringView(multiOrderMark).left(3);
    // The size test matters for a short mark: every text starts with an empty prefix, so an empty
    // mark would otherwise make all texts equal. With fewer than three characters in the mark, the
    // plain comparison is used throughout.
    const bool leftMerged = prefix.size() == 3 && left.startsWith(prefix);
    const bool rightMerged = prefix.size() == 3 && right.startsWith(prefix);
    // Marked texts form one group at the end: [多单A] against [多单B] gives 0, [多单A] against z gives 1
    // and the reverse gives -1. SQLite needs this symmetry from a collation to sort consistently.
    if (leftMerged || rightMerged)
        return leftMerged == rightMerged ? 0 : (leftMerged ? 1 : -1);
    const int order = QStringView(left).compare(right, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

namespace {

// The mark the collation compares with; set on the UI thread before the sort that uses it.
QString& CollationMark() {
    static QString mark;
    return mark;
}

int CompareMultiOrderTexts(void*, int leftBytes, const void* left, int rightBytes, const void* right) {
    // SQLite passes lengths in bytes, and the texts need not end in a terminator, so the views are
    // built from the counts: 12 bytes are 6 UTF-16 units.
    return CompareMultiOrder(CollationMark(), QStringView(static_cast<const char16_t*>(left), leftBytes / 2),
                             QStringView(static_cast<const char16_t*>(right), rightBytes / 2));
}

}  // namespace

int RegisterMultiOrderCollation(CTradeDB& store) {
    // The mark is set before the collation is registered, so the comparison finds it from its
    // first use. A later change of catalogue reaches the sort only through another call.
    CollationMark() = GetMainLanguage()->Strings.MultiOder;
    // SQLITE_UTF16 asks for texts in native byte order, which the cast to char16_t in the
    // comparison relies on.
    return store.CreateCollation16(QStringLiteral("multi_order"), SQLITE_UTF16, nullptr, &CompareMultiOrderTexts);
}

std::vector<STradeListColumnSetting> CollectTradeListColumns(
    const std::array<TradeListColumnTable, kTradeTabCount>& tables) {
    std::vector<STradeListColumnSetting> columns;
    for (size_t i = 0; i < tables[0].size(); ++i) {
        if (tables[0][i].Name.isEmpty())
            continue;
        STradeListColumnSetting column;
        column.ColumnField = tables[0][i].Name;
        for (size_t t = 0; t < size_t(kTradeTabCount); ++t) {
            // Rows are matched by index, not by name, so the tables must agree in order. A shorter
            // table takes tab 0's values for the rows it lacks.
            const STradeListColumn& entry = i < tables[t].size() ? tables[t][i] : tables[0][i];
            column.Order[t] = entry.Position;
            // Only shown columns are widened: shown at 3 becomes 80, shown at 5 stays 5, hidden at
            // 0 stays 0.
            column.Width[t] = entry.Shown != 0 && entry.Width < kNarrowestKeptWidth ? kWidenedWidth : entry.Width;
            column.Visible[t] = entry.Shown;
        }
        columns.push_back(column);
    }
    return columns;
}
