/*
 * Copies marketplace trades into the member's records and builds the sender, receiver and order
 * type of a consignment. ConvertTrade and ConvertTradeSummary share TradeItemCount and the status
 * table, so a summary and a full trade with the same content give the same count and status code.
 * The delivery functions work on the stored record and the user's settings rather than on the
 * marketplace's answer.
 */
#include "app/core/dataservice/TradeConversion.h"

#include "app/core/UserConfig.h"

#include <QStringList>

#include <algorithm>

int32_t TradeItemCount(const ZopTrade& trade) {
    // An order without its quantity would count as none: the trade's own figure is then the one known.
    const bool everyOrderCounted =
        std::all_of(trade.orders.begin(), trade.orders.end(), [](const ZopOrder& order) { return order.numGiven; });
    // all_of is true for an empty list, so a trade without order lines needs its own test or it
    // would count 0 items. Lines of 2 and 3 give 5; if one of them came without its quantity, the
    // sum would be too low and trade.num is returned.
    if (trade.orders.empty() || !everyOrderCounted)
        return trade.num;
    int32_t count = 0;
    for (const ZopOrder& order : trade.orders)
        count += order.num;
    return count;
}

QString JoinOrderTitles(const ZopTrade& trade) {
    QStringList titles;
    for (const ZopOrder& order : trade.orders)
        titles.append(order.title);
    QString joined = titles.join(QStringLiteral(" + "));
    // Titles A and B become "[多件]A + B"; a single title stays bare, and no order lines give an
    // empty text.
    if (titles.size() >= 2)
        joined.prepend(QString::fromUtf16(kSeveralOrdersPrefix));
    return joined;
}

// Overwrites the copied fields but only appends to trade.orders, so the caller passes a record
// whose order list is empty; converting twice into the same record would list each order line
// twice.
void ConvertTrade(const ZopTrade& zop, CTradeInfo& trade) {
    trade.tid = zop.tid;
    trade.title = zop.title;
    trade.created = zop.created;
    trade.pay_time = zop.pay_time;
    trade.consign_time = zop.consign_time;
    trade.end_time = zop.end_time;
    trade.modified = zop.modified;
    trade.type = zop.type;
    trade.buyer_message = zop.buyer_message;
    trade.seller_memo = zop.seller_memo;
    trade.invoice_name = zop.invoice_name;
    trade.fundra_no = zop.fundra_no;
    trade.point_fee = zop.point_fee;
    trade.cod_fee = zop.cod_fee;
    trade.payment = zop.payment;
    trade.total_fee = zop.total_fee;
    trade.seller_rate = zop.seller_rate;
    trade.post_fee = zop.post_fee;
    trade.buyer_nick = zop.buyer_nick;
    trade.buyer_fundra_no = zop.buyer_fundra_no;
    trade.buyer_email = zop.buyer_email;
    trade.receiver_name = zop.receiver_name;
    trade.receiver_state = zop.receiver_state;
    trade.receiver_city = zop.receiver_city;
    trade.receiver_distrinct = zop.receiver_district;
    trade.receiver_address = zop.receiver_address;
    trade.receiver_zip = zop.receiver_zip;
    trade.receiver_mobile = zop.receiver_mobile;
    trade.receiver_phone = zop.receiver_phone;
    trade.promotion_name = zop.promotion_names;
    trade.promotion_discount_fee = zop.promotion_discounts;
    trade.gift_item_name = zop.gift_names;

    // The status is stored as a code, not as the marketplace's text; the order lines below go
    // through the same table, so trade and line codes can be compared.
    trade.status = ZopTradeStatusToCode(zop.status);
    ApplyShippingType(zop.shipping_type, trade);

    for (const ZopOrder& zopOrder : zop.orders) {
        COrderInfo order;
        // A line's tid is the order's own id, and parent_tid links it back to the trade. Code that
        // looks for the trade from a line must use parent_tid.
        order.tid = zopOrder.oid;
        order.parent_tid = zop.tid;
        order.iid = zopOrder.iid;
        order.title = zopOrder.title;
        order.num = zopOrder.num;
        order.price = zopOrder.price;
        order.status = ZopTradeStatusToCode(zopOrder.status);
        order.refund_status = ZopRefundStatusToCode(zopOrder.refund_status);
        order.total_fee = zopOrder.total_fee;
        order.payment = zopOrder.payment;
        order.discount_fee = zopOrder.discount_fee;
        order.adjust_fee = zopOrder.adjust_fee;
        order.sku_properties = zopOrder.sku_properties_name;
        order.numid = zopOrder.num_iid;
        order.seller_code = zopOrder.outer_iid;
        order.outer_sku_id = zopOrder.outer_sku_id;
        trade.orders.push_back(std::move(order));
    }
    // The count, the number of lines and the joined titles are taken from the answer, not from
    // trade.orders, so lines the record already held do not change them.
    trade.num = TradeItemCount(zop);
    trade.child_orders_count = static_cast<int32_t>(zop.orders.size());
    trade.goods_titles = JoinOrderTitles(zop);
}

STradeSummary ConvertTradeSummary(const ZopTrade& zop) {
    STradeSummary summary;
    summary.tid = zop.tid;
    summary.type = zop.type;
    summary.consign_time = zop.consign_time;
    summary.end_time = zop.end_time;
    summary.modified = zop.modified;
    summary.status = ZopTradeStatusToCode(zop.status);
    summary.seller_rate = zop.seller_rate;
    summary.num = TradeItemCount(zop);
    return summary;
}

QString DeliveryOrderType(const QString& companyCode, const QString& tradeType) {
    // Cash on delivery is tested first, so such a trade stays "cod" even with the no-logistics
    // company code; swapping the two tests would turn it into "virtual_goods".
    if (tradeType.compare(QString::fromUtf16(trade_type::kCod), Qt::CaseInsensitive) == 0)
        return QString::fromUtf16(kOrderTypeCod);
    if (companyCode.compare(QString::fromUtf16(kNoLogisticsCompanyCode), Qt::CaseInsensitive) == 0)
        return QString::fromUtf16(kOrderTypeVirtualGoods);
    return QString::fromUtf16(kOrderTypeDeliveryNeeded);
}

DeliverySenderRecord DeliverySender(const CUserConfig& config, const QString& memo) {
    DeliverySenderRecord sender;
    sender.name = config.GetSenderName();
    sender.areaId = config.GetSenderAreaId();
    sender.address = config.GetSenderDetailAddress();
    sender.zip = config.GetSenderZip();
    sender.phone = config.GetSenderPhone();
    sender.mobile = config.GetSenderMobile();
    sender.memo = memo;
    return sender;
}

DeliveryFetcherRecord DeliveryFetcher(const CTradeInfo& trade) {
    DeliveryFetcherRecord fetcher;
    fetcher.name = trade.receiver_name;
    // The area id comes from the record, and ConvertTrade does not copy one from the answer, so it
    // must be set before this call. The receiver's state, city and district texts are not passed
    // on; only the area id and the address line tell where the parcel goes.
    fetcher.areaId = trade.area_id;
    fetcher.address = trade.receiver_address;
    fetcher.zip = trade.receiver_zip;
    fetcher.phone = trade.receiver_phone;
    fetcher.mobile = trade.receiver_mobile;
    return fetcher;
}
