/*
 * Checks the functions that turn a ZopTrade answer into local records. ConvertTrade fills an
 * existing CTradeInfo and its order lines, ConvertTradeSummary returns the short form, and
 * TradeItemCount and JoinOrderTitles give two derived values on their own, which must agree with
 * the converted records. The later tests cover consignments: the order type from company and trade
 * type, the sender from the settings and the fetcher from the trade. Most tests walk a table of
 * cases and build fresh input for each row.
 */
#include "app/core/dataservice/TradeConversion.h"

#include "app/core/UserConfig.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

// Makes an order line that has a quantity, an unshipped status and no refund; tests change only
// the fields they care about. The title is read as UTF-8 because it may hold Chinese text, the
// order id as Latin-1.
ZopOrder TradeConversionOrder(const char* oid, const char* title, int32_t num) {
    ZopOrder order;
    order.oid = QString::fromLatin1(oid);
    order.title = QString::fromUtf8(title);
    order.num = num;
    // Tells a quantity the answer gave from one it left out; without it a missing number would
    // look like a real 0.
    order.numGiven = true;
    order.status = QStringLiteral("WAIT_SELLER_SEND_GOODS");
    order.refund_status = QStringLiteral("NO_REFUND");
    return order;
}

// A trade with every field the conversion reads set to a value that is not its default.
ZopTrade TradeConversionFullTrade() {
    ZopTrade t;
    t.tid = QStringLiteral("5300000001234");
    t.title = QStringLiteral("青花瓷 茶具 套装");
    t.created = QStringLiteral("2011-03-10 08:00:00");
    t.pay_time = QStringLiteral("2011-03-10 08:05:00");
    t.consign_time = QStringLiteral("2011-03-11 09:00:00");
    t.end_time = QStringLiteral("2011-03-15 10:00:00");
    t.modified = QStringLiteral("2011-03-15 10:00:01");
    t.type = QStringLiteral("fixed");
    t.num = 99;  // the answer's own count loses to the order lines'
    t.buyer_message = QStringLiteral("周末送货");
    t.seller_memo = QStringLiteral("老客户");
    t.fundra_no = QStringLiteral("F-1");
    t.point_fee = 2.5;
    t.cod_fee = 8.0;
    t.payment = 123.45;
    t.total_fee = 120.0;
    t.status = QStringLiteral("WAIT_BUYER_CONFIRM_GOODS");
    t.shipping_type = QStringLiteral("express");
    t.invoice_name = QStringLiteral("赞维科技");
    t.seller_rate = 1;
    t.post_fee = 10.0;
    t.buyer_nick = QStringLiteral("买家小李");
    t.buyer_fundra_no = QStringLiteral("buyer@pay");
    t.buyer_email = QStringLiteral("li@example.invalid");
    t.receiver_name = QStringLiteral("李小明");
    t.receiver_state = QStringLiteral("浙江省");
    t.receiver_city = QStringLiteral("杭州市");
    t.receiver_district = QStringLiteral("西湖区");
    t.receiver_address = QStringLiteral("文三路 100 号");
    t.receiver_zip = QStringLiteral("310012");
    t.receiver_mobile = QStringLiteral("13800000000");
    t.receiver_phone = QStringLiteral("0571-88888888");
    // Names and discounts are lists held in one text each. They are expected back unchanged, down
    // to the closing semicolon of the gift names.
    t.promotion_names = QStringLiteral("满100减10;包邮");
    t.promotion_discounts = QStringLiteral("10.00;5.00");
    t.gift_names = QStringLiteral("茶杯;");
    ZopOrder first = TradeConversionOrder("53000000012341", "青花瓷 茶壶", 2);
    first.iid = QStringLiteral("iid-1");
    // The amounts show that each one is copied and none is worked out from the others: 2 x 30.5 is
    // 61.0 and less the discount 60.0, but counting the adjustment of -0.5 would make the payment
    // 59.5.
    first.price = 30.5;
    first.total_fee = 61.0;
    first.payment = 60.0;
    first.discount_fee = 1.0;
    first.adjust_fee = -0.5;
    // Replaces the helper's NO_REFUND, so the two order lines must end up with different refund
    // codes.
    first.refund_status = QStringLiteral("WAIT_SELLER_AGREE");
    first.sku_properties_name = QStringLiteral("颜色:蓝");
    first.num_iid = 6100000001LL;
    first.outer_iid = QStringLiteral("TEA-1");
    first.outer_sku_id = QStringLiteral("TEA-1-B");
    t.orders.push_back(first);
    // This line keeps the helper's values, and its quantity of 3 makes the item count 2 + 3 = 5.
    t.orders.push_back(TradeConversionOrder("53000000012342", "青花瓷 茶杯", 3));
    return t;
}

}  // namespace

TEST(TradeConversion, AFullTradeIsCopiedFieldByFieldWithItsOrderLines) {
    CTradeInfo trade;
    // Local columns the answer knows nothing of stay as they were.
    trade.merge_num = 7;
    // ConvertTrade writes into the record it is given, so these values would be lost if it started
    // by resetting the whole record.
    trade.out_sid = QStringLiteral("SF100");
    trade.company_code = QStringLiteral("SF");
    trade.user_define_1 = QStringLiteral("mine");
    ConvertTrade(TradeConversionFullTrade(), trade);

    EXPECT_EQ(trade.tid, QStringLiteral("5300000001234"));
    EXPECT_EQ(trade.title, QStringLiteral("青花瓷 茶具 套装"));
    EXPECT_EQ(trade.created, QStringLiteral("2011-03-10 08:00:00"));
    EXPECT_EQ(trade.pay_time, QStringLiteral("2011-03-10 08:05:00"));
    EXPECT_EQ(trade.consign_time, QStringLiteral("2011-03-11 09:00:00"));
    EXPECT_EQ(trade.end_time, QStringLiteral("2011-03-15 10:00:00"));
    EXPECT_EQ(trade.modified, QStringLiteral("2011-03-15 10:00:01"));
    EXPECT_EQ(trade.type, QStringLiteral("fixed"));
    // 2 + 3 from the order lines, not the 99 the trade itself carries.
    EXPECT_EQ(trade.num, 5);
    EXPECT_EQ(trade.child_orders_count, 2);
    EXPECT_EQ(trade.buyer_message, QStringLiteral("周末送货"));
    EXPECT_EQ(trade.seller_memo, QStringLiteral("老客户"));
    EXPECT_EQ(trade.invoice_name, QStringLiteral("赞维科技"));
    EXPECT_EQ(trade.fundra_no, QStringLiteral("F-1"));
    EXPECT_DOUBLE_EQ(trade.point_fee, 2.5);
    EXPECT_DOUBLE_EQ(trade.cod_fee, 8.0);
    EXPECT_DOUBLE_EQ(trade.payment, 123.45);
    EXPECT_DOUBLE_EQ(trade.total_fee, 120.0);
    EXPECT_EQ(trade.status, trade_status::kWaitBuyerConfirmGoods);
    EXPECT_EQ(trade.shipping, shipping_type::kExpress);
    EXPECT_EQ(trade.seller_rate, 1);
    EXPECT_DOUBLE_EQ(trade.post_fee, 10.0);
    EXPECT_EQ(trade.buyer_nick, QStringLiteral("买家小李"));
    EXPECT_EQ(trade.buyer_fundra_no, QStringLiteral("buyer@pay"));
    EXPECT_EQ(trade.buyer_email, QStringLiteral("li@example.invalid"));
    EXPECT_EQ(trade.receiver_name, QStringLiteral("李小明"));
    EXPECT_EQ(trade.receiver_state, QStringLiteral("浙江省"));
    EXPECT_EQ(trade.receiver_city, QStringLiteral("杭州市"));
    // The record spells this field differently from the answer, so the two names have to be
    // matched by hand.
    EXPECT_EQ(trade.receiver_distrinct, QStringLiteral("西湖区"));
    EXPECT_EQ(trade.receiver_address, QStringLiteral("文三路 100 号"));
    EXPECT_EQ(trade.receiver_zip, QStringLiteral("310012"));
    EXPECT_EQ(trade.receiver_mobile, QStringLiteral("13800000000"));
    EXPECT_EQ(trade.receiver_phone, QStringLiteral("0571-88888888"));
    EXPECT_EQ(trade.promotion_name, QStringLiteral("满100减10;包邮"));
    EXPECT_EQ(trade.promotion_discount_fee, QStringLiteral("10.00;5.00"));
    EXPECT_EQ(trade.gift_item_name, QStringLiteral("茶杯;"));
    // The mark in front stands for several order lines, not for a quantity above one.
    EXPECT_EQ(trade.goods_titles, QStringLiteral("[多件]青花瓷 茶壶 + 青花瓷 茶杯"));
    EXPECT_EQ(trade.merge_num, 7);
    EXPECT_EQ(trade.out_sid, QStringLiteral("SF100"));
    EXPECT_EQ(trade.company_code, QStringLiteral("SF"));
    EXPECT_EQ(trade.user_define_1, QStringLiteral("mine"));

    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(trade.orders.size(), 2u);
    const COrderInfo& o = trade.orders[0];
    // In an order line tid holds the line's own id, and the id of the whole trade goes to
    // parent_tid.
    EXPECT_EQ(o.tid, QStringLiteral("53000000012341"));
    EXPECT_EQ(o.parent_tid, QStringLiteral("5300000001234"));
    EXPECT_EQ(o.iid, QStringLiteral("iid-1"));
    EXPECT_EQ(o.title, QStringLiteral("青花瓷 茶壶"));
    EXPECT_EQ(o.num, 2);
    EXPECT_DOUBLE_EQ(o.price, 30.5);
    EXPECT_EQ(o.status, trade_status::kWaitSellerSendGoods);
    EXPECT_EQ(o.refund_status, refund_status::kWaitSellerAgree);
    EXPECT_DOUBLE_EQ(o.total_fee, 61.0);
    EXPECT_DOUBLE_EQ(o.payment, 60.0);
    EXPECT_DOUBLE_EQ(o.discount_fee, 1.0);
    EXPECT_DOUBLE_EQ(o.adjust_fee, -0.5);
    EXPECT_EQ(o.sku_properties, QStringLiteral("颜色:蓝"));
    EXPECT_EQ(o.numid, 6100000001LL);
    EXPECT_EQ(o.seller_code, QStringLiteral("TEA-1"));
    EXPECT_EQ(o.outer_sku_id, QStringLiteral("TEA-1-B"));
    // The second line must carry its own refund code and the same parent id as the first.
    EXPECT_EQ(trade.orders[1].refund_status, refund_status::kNoRefund);
    EXPECT_EQ(trade.orders[1].parent_tid, QStringLiteral("5300000001234"));
}

// The trade record's own tables decide, so a trade reads the same in the data service and the trade
// views: letter case does not count, anything outside the table is -1.
TEST(TradeConversion, EveryStatusAndRefundTextBecomesItsCode) {
    // Each text is tried both as a trade status and as a refund status. No row has a code in both
    // columns, so reading a text with the wrong table would show up as a wrong number.
    struct SCase {
        const char* text;
        int32_t trade;
        int32_t refund;
    };
    // Letter case is ignored, but the rest must match exactly: the leading space in "
    // TRADE_FINISHED" already gives -1, and so does an empty text.
    const SCase cases[] = {
        {"WAIT_BUYER_PAY", 10, -1},
        {"WAIT_SELLER_SEND_GOODS", 20, -1},
        {"WAIT_BUYER_CONFIRM_GOODS", 30, -1},
        {"TRADE_FINISHED", 40, -1},
        {"TRADE_CLOSED", 50, -1},
        {"TRADE_CLOSED_BY_ZANVEL", 60, -1},
        {"TRADE_NO_CREATE_PAY", 70, -1},
        {"OTHER", 71, -1},
        {"trade_closed_by_zanvel", 60, -1},
        {"wait_buyer_pay", 10, -1},
        {"TRADE_CLOSED_BY_SELLER", -1, -1},
        {"WAIT_SELLER_AGREE", -1, 10},
        {"WAIT_BUYER_RETURN_GOODS", -1, 20},
        {"WAIT_SELLER_CONFIRM_GOODS", -1, 30},
        {"CLOSED", -1, 40},
        {"SUCCESS", -1, 50},
        {"SELLER_REFUSE_BUYER", -1, 60},
        {"NO_REFUND", -1, 70},
        {"no_refund", -1, 70},
        {"REFUNDED", -1, -1},
        {" TRADE_FINISHED", -1, -1},
        {"", -1, -1},
    };
    for (const SCase& c : cases) {
        ZopTrade zop;
        zop.tid = QStringLiteral("1");
        // The same text goes into the trade, the order line and the refund field, so one pass
        // covers all three.
        zop.status = QString::fromLatin1(c.text);
        ZopOrder order;
        order.status = zop.status;
        order.refund_status = zop.status;
        zop.orders.push_back(order);

        CTradeInfo trade;
        ConvertTrade(zop, trade);
        EXPECT_EQ(trade.status, c.trade) << c.text;
        ASSERT_EQ(trade.orders.size(), 1u);
        EXPECT_EQ(trade.orders[0].status, c.trade) << c.text;
        EXPECT_EQ(trade.orders[0].refund_status, c.refund) << c.text;
        // The summary has to give the same code as the full conversion, or a trade would change
        // its status depending on which of the two was stored.
        EXPECT_EQ(ConvertTradeSummary(zop).status, c.trade) << c.text;
    }
}

TEST(TradeConversion, ShippingTextsBecomeCodesAndVirtualGoodsGetTheNoLogisticsCompany) {
    struct SCase {
        const char* text;
        int32_t code;
        bool noLogistics;
    };
    // Cash on delivery, an empty text and the unknown "surface" all give 6, so 6 alone does not
    // prove that the answer said "cod".
    const SCase cases[] = {{"free", 5, false},   {"post", 1, false}, {"express", 2, false}, {"ems", 3, false},
                           {"virtual", 4, true}, {"cod", 6, false},  {"", 6, false},        {"surface", 6, false}};
    for (const SCase& c : cases) {
        ZopTrade zop;
        zop.shipping_type = QString::fromLatin1(c.text);
        // A new record for each row: the company is expected empty for every type but "virtual",
        // so a name left from an earlier row would break the check.
        CTradeInfo trade;
        ConvertTrade(zop, trade);
        EXPECT_EQ(trade.shipping, c.code) << c.text;
        EXPECT_EQ(trade.company_name, c.noLogistics ? QStringLiteral("无需物流") : QString()) << c.text;
        // This is the company code that DeliveryOrderType later recognises as goods without a
        // delivery.
        EXPECT_EQ(trade.company_code, c.noLogistics ? QStringLiteral("@WUXUWULIU") : QString()) << c.text;
    }
}

TEST(TradeConversion, GoodsTitlesAreMarkedWhenTheTradeHasSeveralOrderLines) {
    struct SCase {
        std::vector<const char*> titles;
        const char* expected;
    };
    // One line gives its bare title, and only from two lines on does the mark appear. An empty
    // title keeps its place, which leaves two spaces between the plus signs in the last row.
    const SCase cases[] = {
        {{}, ""},
        {{"手绘陶瓷马克杯"}, "手绘陶瓷马克杯"},
        {{"马克杯", "龙井 250g"}, "[多件]马克杯 + 龙井 250g"},
        {{"A", "", "C"}, "[多件]A +  + C"},
    };
    for (const SCase& c : cases) {
        ZopTrade zop;
        for (const char* title : c.titles)
            zop.orders.push_back(TradeConversionOrder("1", title, 1));
        CTradeInfo trade;
        ConvertTrade(zop, trade);
        EXPECT_EQ(trade.goods_titles, QString::fromUtf8(c.expected));
        // The function on its own and the converted record must give the same text.
        EXPECT_EQ(JoinOrderTitles(zop), QString::fromUtf8(c.expected));
        EXPECT_EQ(trade.child_orders_count, int32_t(c.titles.size()));
    }
}

// A summary used to count no items at all; the number of items is the order lines' quantities, or the
// trade's own number when the answer lists no order lines.
TEST(TradeConversion, TheItemCountIsTheSumOfTheOrderQuantities) {
    struct SCase {
        int32_t tradeNum;
        std::vector<int32_t> orderNums;
        int32_t expected;
    };
    // -1: an order line the answer gave without its "num", which leaves the count to the trade's own.
    const SCase cases[] = {{6, {1, 2, 3}, 6}, {0, {2, 2}, 4}, {9, {1}, 1},     {4, {}, 4},
                           {0, {}, 0},        {3, {-1}, 3},   {5, {2, -1}, 5}, {0, {-1}, 0}};
    // The order lines win whenever all of them have a number: {9, {1}} gives 1. One line without a
    // number is enough to drop the sum: {5, {2, -1}} gives the trade's own 5, not the 2 that could
    // be added up.
    for (const SCase& c : cases) {
        ZopTrade zop;
        zop.tid = QStringLiteral("77");
        zop.num = c.tradeNum;
        for (const int32_t num : c.orderNums) {
            // The -1 is only a sign in the table. The order itself gets 0, and the flag set next
            // marks the number as missing.
            zop.orders.push_back(TradeConversionOrder("770", "t", std::max(num, 0)));
            zop.orders.back().numGiven = num >= 0;
        }
        EXPECT_EQ(TradeItemCount(zop), c.expected);
        // The count on its own, the summary and the full trade must agree.
        EXPECT_EQ(ConvertTradeSummary(zop).num, c.expected);
        CTradeInfo trade;
        ConvertTrade(zop, trade);
        EXPECT_EQ(trade.num, c.expected);
    }
}

TEST(TradeConversion, ASummaryCarriesTheGeneralColumnsOfTheTrade) {
    const STradeSummary summary = ConvertTradeSummary(TradeConversionFullTrade());
    EXPECT_EQ(summary.tid, QStringLiteral("5300000001234"));
    EXPECT_EQ(summary.type, QStringLiteral("fixed"));
    EXPECT_EQ(summary.consign_time, QStringLiteral("2011-03-11 09:00:00"));
    EXPECT_EQ(summary.end_time, QStringLiteral("2011-03-15 10:00:00"));
    EXPECT_EQ(summary.modified, QStringLiteral("2011-03-15 10:00:01"));
    EXPECT_EQ(summary.status, trade_status::kWaitBuyerConfirmGoods);
    EXPECT_EQ(summary.seller_rate, 1);
    // Added up from the order lines as in the full conversion, so the trade's 99 is not used here
    // either.
    EXPECT_EQ(summary.num, 5);
    // Stays 0 even though the input was a complete trade with order lines.
    EXPECT_EQ(summary.download_fullinfo, 0);
}

TEST(TradeConversion, TheOrderTypeFollowsTheCompanyAndCashOnDelivery) {
    struct SCase {
        const char* company;
        const char* tradeType;
        const char* expected;
    };
    // Cash on delivery decides first: "@WUXUWULIU" with "cod" gives "cod". After that the company
    // code decides, and the trade type "auto_delivery" changes nothing. Both texts are compared
    // without regard to letter case, but the leading @ belongs to the code, so "WUXUWULIU" counts
    // as an ordinary company, and so does an empty one.
    const SCase cases[] = {
        {"SF", "fixed", "delivery_needed"},
        {"", "fixed", "delivery_needed"},
        {"@WUXUWULIU", "fixed", "virtual_goods"},
        {"@wuxuwuliu", "auto_delivery", "virtual_goods"},
        {"WUXUWULIU", "fixed", "delivery_needed"},
        {"SF", "cod", "cod"},
        {"@WUXUWULIU", "cod", "cod"},
        {"EMS", "COD", "cod"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(DeliveryOrderType(QString::fromLatin1(c.company), QString::fromLatin1(c.tradeType)),
                  QString::fromLatin1(c.expected))
            << c.company << " " << c.tradeType;
}

TEST(TradeConversion, TheSenderComesFromTheSettingsAndTheFetcherFromTheReceiver) {
    CUserConfig config;
    config.SenderInfo.SenderName = QStringLiteral("张店长");
    config.SenderInfo.Area_Id = QStringLiteral("330106");
    config.SenderInfo.DetailAddress = QStringLiteral("文一西路 8 号");
    config.SenderInfo.Zip = QStringLiteral("310013");
    config.SenderInfo.Cell = QStringLiteral("13900001111");
    config.SenderInfo.Code = QStringLiteral("0571");
    config.SenderInfo.Number = QStringLiteral("86001234");
    config.SenderInfo.Province = QStringLiteral("浙江省");  // not part of a consignment
    // The memo is passed in by the caller; the other values come from the settings. They all
    // differ from each other, so two swapped fields would be noticed.
    const DeliverySenderRecord sender = DeliverySender(config, QStringLiteral("易碎"));
    EXPECT_EQ(sender.name, QStringLiteral("张店长"));
    EXPECT_EQ(sender.areaId, QStringLiteral("330106"));
    EXPECT_EQ(sender.address, QStringLiteral("文一西路 8 号"));
    EXPECT_EQ(sender.zip, QStringLiteral("310013"));
    // Made from the area code and the number. The branch was not set, so nothing follows the
    // number.
    EXPECT_EQ(sender.phone, QStringLiteral("0571-86001234"));
    EXPECT_EQ(sender.mobile, QStringLiteral("13900001111"));
    EXPECT_EQ(sender.memo, QStringLiteral("易碎"));

    CTradeInfo trade;
    trade.receiver_name = QStringLiteral("李小明");
    trade.area_id = QStringLiteral("330106");
    trade.receiver_address = QStringLiteral("文三路 100 号");
    trade.receiver_zip = QStringLiteral("310012");
    trade.receiver_phone = QStringLiteral("0571-88888888");
    trade.receiver_mobile = QStringLiteral("13800000000");
    // Compared with the trade's own fields, each of which was given a different value, so a mix-up
    // of telephone and mobile would fail.
    const DeliveryFetcherRecord fetcher = DeliveryFetcher(trade);
    EXPECT_EQ(fetcher.name, trade.receiver_name);
    EXPECT_EQ(fetcher.areaId, trade.area_id);
    EXPECT_EQ(fetcher.address, trade.receiver_address);
    EXPECT_EQ(fetcher.zip, trade.receiver_zip);
    EXPECT_EQ(fetcher.phone, trade.receiver_phone);
    EXPECT_EQ(fetcher.mobile, trade.receiver_mobile);
}

TEST(TradeConversion, TheSenderTelephoneJoinsItsPartsWhereTheyAreThere) {
    struct SCase {
        const char* code;
        const char* number;
        const char* branch;
        const char* expected;
    };
    // Dashes appear only when code and number are both there: "0571", "86001234" and "801" give
    // two of them. With either one missing the remaining parts are joined directly, as in
    // "86001234801" and "0571801", and with nothing set the text is empty.
    const SCase cases[] = {
        {"0571", "86001234", "801", "0571-86001234-801"},
        {"0571", "86001234", "", "0571-86001234"},
        {"", "86001234", "801", "86001234801"},
        {"0571", "", "801", "0571801"},
        {"", "86001234", "", "86001234"},
        {"", "", "", ""},
    };
    for (const SCase& c : cases) {
        // New settings for each row, so that a part set for one case cannot reach the next.
        CUserConfig config;
        config.SenderInfo.Code = QString::fromLatin1(c.code);
        config.SenderInfo.Number = QString::fromLatin1(c.number);
        config.SenderInfo.Branch = QString::fromLatin1(c.branch);
        EXPECT_EQ(config.GetSenderPhone(), QString::fromLatin1(c.expected)) << c.code << "|" << c.number;
    }
}
