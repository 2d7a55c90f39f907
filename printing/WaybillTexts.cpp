/*
 * Turns the trades of one page into the texts its labels print. ComposeWaybillTexts appends them
 * to a list strictly by position and calls ComposeGoodsText for the text that lists the order
 * lines. That function sorts a copy of each trade's lines with OrderGoesBefore, which compares the
 * texts OrderSortText picks, then skips the lines IsShownOrder refuses and joins the chosen parts
 * of the rest. The sender's texts arrive as a plain struct, which WaybillSenderOf fills from the
 * configuration beforehand.
 */
#include "printing/WaybillTexts.h"

#include "app/core/RegionTable.h"
#include "app/core/UserConfig.h"
#include "common/MainLanguage.h"
#include "common/PropertyStrings.h"
#include "common/TextFormat.h"
#include "database/TradeInfo.h"

#include <algorithm>

namespace {

// Gives each sort column a text, so one string comparison serves them all. An unknown key, such as
// the default -1, gives an empty text for every line, and all lines then compare equal.
QString OrderSortText(const COrderInfo& order, int key) {
    switch (key) {
    case 0:
        return order.title;
    case 1:
        return order.item_short_name;
    case 2:
        return order.seller_code;
    case 3:
        return order.sku_properties;
    case 4:
        return QString::number(order.price, 'f', 2);
    case 5:
        return QString::number(order.num);
    case 6:
        return QString::number(order.discount_fee, 'f', 2);
    case 7:
        return QString::number(order.refund_status);
    default:
        return QString();
    }
}

bool IsShownOrder(const COrderInfo& order) {
    return order.status != trade_status::kTradeClosedByZanvel && order.refund_status != refund_status::kSuccess;
}

// The local date of the print date: year, month and day with two blanks between them.
QString WaybillDate(CTime printDate) { return FormatTime(QStringLiteral("%Y  %m  %d"), printDate); }

}  // namespace

SWaybillSender WaybillSenderOf(const CUserConfig& config) {
    SWaybillSender sender;
    sender.Name = config.GetSenderName();
    sender.Phone = config.GetSenderPhone();
    sender.Mobile = config.GetSenderMobile();
    sender.Company = config.GetSenderCompany();
    sender.FullAddress = config.GetSenderFullAddress();
    sender.Zip = config.GetSenderZip();
    sender.StartAddress = config.GetSenderStartAddress();
    sender.Custom1 = config.GetSenderCustom1();
    sender.Custom2 = config.GetSenderCustom2();
    sender.Custom3 = config.GetSenderCustom3();
    return sender;
}

bool OrderGoesBefore(const COrderInfo& a, const COrderInfo& b, SOrderSort sort) {
    const QString left = OrderSortText(a, sort.Key);
    const QString right = OrderSortText(b, sort.Key);
    if (sort.Direction == 1)
        return QString::compare(left, right, Qt::CaseInsensitive) < 0;
    // Descending order swaps the operands instead of negating the ascending result: equal texts
    // then give false both ways, which std::stable_sort requires of its comparison.
    return QString::compare(right, left, Qt::CaseInsensitive) < 0;
}

QString ComposeGoodsText(const std::vector<CTradeInfo>& trades, uint8_t show, SOrderSort sort,
                         const QString& totalFormat, const QString& builtInTotalFormat) {
    QString goods;
    int64_t total = 0;
    size_t counted = 0;
    for (const CTradeInfo& trade : trades) {
        // The trades are const, so a copy is sorted. Each trade is sorted by itself, and its lines
        // stay together.
        std::vector<COrderInfo> orders = trade.orders;
        if (orders.size() > 1)
            std::stable_sort(orders.begin(), orders.end(),
                             [sort](const COrderInfo& a, const COrderInfo& b) { return OrderGoesBefore(a, b, sort); });
        ++counted;
        for (const COrderInfo& order : orders) {
            if (!IsShownOrder(order))
                continue;
            if (show != 0) {
                total += order.num;
                // With the quantity and code bits (0x14), 2 pieces of code A1 build "2件/A1/",
                // which the chop below cuts to "2件/A1" before the line break.
                if ((show & kGoodsQuantityBit) && order.num != 0)
                    goods += QString::number(order.num) + QStringLiteral("件/");
                if ((show & kGoodsPropertiesBit) && !order.sku_properties.isEmpty()) {
                    QString values;
                    ExtractPropertyValues(order.sku_properties, values);
                    goods += values + u'/';
                }
                if (show & kGoodsCodeBit)
                    goods += (order.outer_sku_id.isEmpty() ? order.seller_code : order.outer_sku_id) + u'/';
                if ((show & kGoodsShortNameBit) && !order.item_short_name.isEmpty())
                    goods += order.item_short_name.trimmed() + u'/';
                if ((show & kGoodsTitleBit) && !order.title.isEmpty())
                    goods += order.title.trimmed() + u'/';
            }
            // The last "/" goes. A line that added nothing takes back the line break before it and puts it
            // again, so it adds nothing either (but the first line break of an empty text).
            goods.chop(1);
            goods += u'\n';
        }
        // counted reaches trades.size() only in the last trade's round, so one total covers the
        // shown lines of all trades. A total of 0, as when every line is left out, prints nothing.
        if (total != 0 && (show & kGoodsQuantityBit) && counted == trades.size())
            goods += FormatText(totalFormat, builtInTotalFormat, {int(total)});
    }
    return goods;
}

QStringList ComposeWaybillTexts(const SWaybillSender& sender, CTime printDate, const std::vector<CTradeInfo>& trades,
                                uint8_t goodsShow, SOrderSort sort, const CMainLanguage& catalogue) {
    QStringList texts;
    texts.reserve(kWaybillLabelCount);
    // The position in this list is the label's index, so adding, dropping or moving an entry
    // shifts all later ones. These nine are labels 0 to 8; the sender's name is both label 0 and
    // label 8.
    texts << sender.Name << sender.Phone << sender.Mobile << sender.Company << sender.FullAddress << sender.Zip
          << sender.StartAddress << WaybillDate(printDate) << sender.Name;
    static const CTradeInfo kNoTrade;
    const CTradeInfo& first = trades.empty() ? kNoTrade : trades.front();
    // Labels 9 to 22, which puts the goods text at 23, as kGoodsLabel says.
    texts << first.receiver_name << first.receiver_phone << first.receiver_mobile << first.receiver_company
          << JoinAddress(first.receiver_state, first.receiver_city, first.receiver_distrinct, first.receiver_address)
          << first.receiver_zip << first.receiver_city << sender.Custom1 << sender.Custom2 << sender.Custom3
          << first.user_define_1 << first.user_define_2 << first.user_define_3 << first.buyer_nick;
    QString memos;
    QString messages;
    for (const CTradeInfo& trade : trades) {
        // A blank memo or message still adds its line break, so every trade takes up a line.
        memos += trade.seller_memo.trimmed() + u'\n';
        messages += trade.buyer_message.trimmed() + u'\n';
    }
    texts << ComposeGoodsText(trades, goodsShow, sort, catalogue.Strings.totalNum,
                              CMainLanguage::BuiltIn().Strings.totalNum)
          << memos << messages;
    return texts;
}
