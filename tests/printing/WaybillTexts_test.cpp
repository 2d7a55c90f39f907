// The texts of a waybill page: the 26 labels from the sender, the print date and the page's trades, and
// the goods text by the Show bits, the skipped order lines and the order page's sort.

#include "printing/WaybillTexts.h"

#include "app/core/UserConfig.h"
#include "common/MainLanguage.h"
#include "database/TradeInfo.h"
#include "support/QtPrinters.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Makes a line that counts as goods to send: waiting for the seller, with no refund. A test then
// changes just the field it is about. The title is padded with blanks on both ends so that
// trimming can be seen.
COrderInfo GoodsOrder(int num, const char* code, const char* shortName, const char* properties = "") {
    COrderInfo order;
    order.title = QStringLiteral("  纯棉T恤 ") + QString::fromUtf8(code) + u' ';
    order.num = num;
    order.price = 10;
    order.status = trade_status::kWaitSellerSendGoods;
    order.refund_status = refund_status::kNoRefund;
    order.seller_code = QString::fromUtf8(code);
    order.item_short_name = QString::fromUtf8(shortName);
    order.sku_properties = QString::fromUtf8(properties);
    return order;
}

// Takes the lines by value and moves them in, so a test can go on using the orders it copied into
// the list.
CTradeInfo GoodsTrade(std::vector<COrderInfo> orders) {
    CTradeInfo trade;
    trade.orders = std::move(orders);
    return trade;
}

// Passes the built-in total format both as the one to use and as the fallback, so these tests do
// not depend on a translation. Without a sort argument the default SOrderSort applies.
QString Goods(const std::vector<CTradeInfo>& trades, uint8_t show, SOrderSort sort = {}) {
    const CMainLanguage& texts = CMainLanguage::BuiltIn();
    return ComposeGoodsText(trades, show, sort, texts.Strings.totalNum, texts.Strings.totalNum);
}

TEST(WaybillTexts, GoodsTextFollowsTheShowBitsAndLeavesClosedAndRefundedLinesOut) {
    // The quantities 5 and 7 are chosen to show up: if either line were counted, the total in the
    // case below would be 6, 8 or 13 instead of 1.
    COrderInfo closed = GoodsOrder(5, "C9", "Z");
    closed.status = trade_status::kTradeClosedByZanvel;
    COrderInfo refunded = GoodsOrder(7, "R9", "W");
    refunded.refund_status = refund_status::kSuccess;
    COrderInfo noCodes = GoodsOrder(1, "", "");
    // Has a merchant code and an outer SKU id at once, to show which of them is printed.
    COrderInfo withSku = GoodsOrder(4, "S1", "", "");
    withSku.outer_sku_id = QStringLiteral("SKU-7");
    // The single-bit rows give 0x10 for the quantity, 0x08 for property values, 0x04 for the
    // merchant code and 0x01 for the title. Show 30 is 0x10 + 0x08 + 0x04 + 0x02, which leaves
    // 0x02 for the short name. Parts are joined by a slash, and an empty part leaves no slash
    // behind. A text without a total ends in a line break, one with a total does not, and Show 0
    // gives a single break even for two orders.
    const struct {
        const char* name;
        std::vector<CTradeInfo> trades;
        uint8_t show;
        const char* expected;
    } cases[] = {
        {"a merged page of two trades, Show 30",
         {GoodsTrade({GoodsOrder(2, "A1", "X")}), GoodsTrade({GoodsOrder(1, "B2", "Y")})},
         30,
         "2件/A1/X\n1件/B2/Y\n总计:3件"},
        {"the quantity bit alone", {GoodsTrade({GoodsOrder(1, "A1", "X")})}, 0x10, "1件\n总计:1件"},
        {"closed and refunded lines add nothing",
         {GoodsTrade({closed, GoodsOrder(1, "A1", "X"), refunded})},
         30,
         "1件/A1/X\n总计:1件"},
        {"merchant codes with both codes empty leave an empty line", {GoodsTrade({noCodes})}, 0x04, "\n"},
        {"the outer SKU id before the merchant code", {GoodsTrade({withSku})}, 0x04, "SKU-7\n"},
        {"property values only", {GoodsTrade({GoodsOrder(1, "A1", "X", "颜色:红色;尺码:XL")})}, 0x08, "红色;XL\n"},
        {"the title trimmed", {GoodsTrade({GoodsOrder(1, "A1", "X")})}, 0x01, "纯棉T恤 A1\n"},
        {"Show 0 prints no goods", {GoodsTrade({GoodsOrder(1, "A1", "X"), GoodsOrder(2, "B2", "Y")})}, 0, "\n"},
        {"no total without quantities", {GoodsTrade({GoodsOrder(0, "A1", "X")})}, 30, "A1/X\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Goods(c.trades, c.show), QString::fromUtf8(c.expected)) << c.name;
}

TEST(WaybillTexts, ATotalFormatThatDoesNotFitItsNumberFallsBackToTheBuiltInOne) {
    const std::vector<CTradeInfo> page{GoodsTrade({GoodsOrder(2, "A1", "X")})};
    const QString builtIn = CMainLanguage::BuiltIn().Strings.totalNum;
    // The format must take a number. A printf-style call would read the number behind %s as a
    // pointer, so such a format has to be turned down before it is used; the %d one below is taken
    // as it stands.
    EXPECT_EQ(ComposeGoodsText(page, 0x10, {}, QStringLiteral("共%s件"), builtIn), QStringLiteral("2件\n总计:2件"));
    EXPECT_EQ(ComposeGoodsText(page, 0x10, {}, QStringLiteral("共%d件"), builtIn), QStringLiteral("2件\n共2件"));
}

TEST(WaybillTexts, GoodsLinesFollowTheOrderPageSortAsTexts) {
    // The three lines are stored in an order that matches none of the sorted results, so a sort
    // that does nothing cannot pass for one that works.
    COrderInfo ten = GoodsOrder(1, "b", "X");
    ten.price = 10;
    COrderInfo nine = GoodsOrder(1, "A", "Y");
    nine.price = 9;
    COrderInfo eleven = GoodsOrder(1, "c", "Z");
    eleven.price = 11;
    const std::vector<CTradeInfo> page{GoodsTrade({ten, nine, eleven})};
    // In the second field of the sort 1 means ascending and 0 descending, as the two rows for key
    // 2 show. Keys -1 and 9 name no column, and the lines then keep their stored order.
    const struct {
        SOrderSort sort;
        const char* expected;
    } cases[] = {
        {{-1, 0}, "b\nA\nc\n"},                         // never sorted: the stored order
        {{2, 1}, "A\nb\nc\n"},                          // merchant codes without regard to case
        {{2, 0}, "c\nb\nA\n"},  {{4, 1}, "b\nc\nA\n"},  // prices as texts: 10.00, 11.00, 9.00
        {{9, 1}, "b\nA\nc\n"},                          // no such column
    };
    // Show 0x04 prints just the merchant code of each line, so the text is the order itself.
    for (const auto& c : cases)
        EXPECT_EQ(Goods(page, 0x04, c.sort), QString::fromUtf8(c.expected)) << c.sort.Key << "/" << c.sort.Direction;
}

TEST(WaybillTexts, TheLabelsOfAMergedPageTakeTheFirstReceiverAndEveryMemo) {
    // The start address is given apart from the city, and the phone number in two parts: label 6
    // has to be the start address, and label 1 joins the parts with a hyphen.
    CUserConfig config;
    config.SenderInfo.SenderName = QStringLiteral("王掌柜");
    config.SenderInfo.CoperationName = QStringLiteral("赞维小店");
    config.SenderInfo.Province = QStringLiteral("上海市");
    config.SenderInfo.City = QStringLiteral("上海市");
    config.SenderInfo.County = QStringLiteral("浦东新区");
    config.SenderInfo.DetailAddress = QStringLiteral("世纪大道1号");
    config.SenderInfo.Zip = QStringLiteral("200120");
    config.SenderInfo.StartAddress = QStringLiteral("上海");
    config.SenderInfo.Cell = QStringLiteral("13800000000");
    config.SenderInfo.Code = QStringLiteral("021");
    config.SenderInfo.Number = QStringLiteral("5550100");
    config.SenderInfo.UserDefination1 = QStringLiteral("自1");
    config.SenderInfo.UserDefination2 = QStringLiteral("自2");
    config.SenderInfo.UserDefination3 = QStringLiteral("自3");

    std::vector<CTradeInfo> trades(3);
    // The index goes into most values, so the expected texts tell which trade each came from:
    // receiver fields may show only 0, while the memos and goods show 0 to 2. The blanks around
    // the memos and the tab after the messages have to be trimmed.
    for (int i = 0; i < 3; ++i) {
        CTradeInfo& t = trades[size_t(i)];
        t.receiver_name = QStringLiteral("收件人%1").arg(i);
        t.receiver_phone = QStringLiteral("0571-%1").arg(i);
        t.receiver_mobile = QStringLiteral("139%1").arg(i);
        t.receiver_company = QStringLiteral("公司%1").arg(i);
        t.receiver_state = QStringLiteral("浙江省");
        t.receiver_city = QStringLiteral("杭州市");
        t.receiver_distrinct = QStringLiteral("西湖区");
        t.receiver_address = QStringLiteral("文三路%1号").arg(i);
        t.receiver_zip = QStringLiteral("31000%1").arg(i);
        t.user_define_1 = QStringLiteral("甲%1").arg(i);
        t.user_define_2 = QStringLiteral("乙%1").arg(i);
        t.user_define_3 = QStringLiteral("丙%1").arg(i);
        t.buyer_nick = QStringLiteral("买家%1").arg(i);
        t.seller_memo = QStringLiteral(" 备注%1 ").arg(i);
        t.buyer_message = QStringLiteral("留言%1\t").arg(i);
        // Quantities 1, 2 and 3 give the total of 6, which shows that the goods are summed over
        // the whole page and not per trade.
        t.orders = {GoodsOrder(i + 1, "A1", "X")};
    }
    // Built from local time, so the label has to be formed in local time too. At 23:30 a
    // conversion to UTC would move the date to the next day in zones west of Greenwich.
    const CTime printDate = QDateTime(QDate(2026, 3, 5), QTime(23, 30)).toSecsSinceEpoch();
    const QStringList texts =
        ComposeWaybillTexts(WaybillSenderOf(config), printDate, trades, 30, {}, CMainLanguage::BuiltIn());
    // The position is the label's index, the same order as the sections of a template. Goods,
    // seller memos and buyer messages, at 23 to 25, are the texts gathered from each trade of the
    // page.
    const char* expected[kWaybillLabelCount] = {
        "王掌柜",
        "021-5550100",
        "13800000000",
        "赞维小店",
        "上海市浦东新区世纪大道1号",  // the municipality's city is not repeated
        "200120",
        "上海",
        "2026  03  05",
        "王掌柜",
        "收件人0",
        "0571-0",
        "1390",
        "公司0",
        "浙江省杭州市西湖区文三路0号",
        "310000",
        "杭州市",
        "自1",
        "自2",
        "自3",
        "甲0",
        "乙0",
        "丙0",
        "买家0",
        "1件/A1/X\n2件/A1/X\n3件/A1/X\n总计:6件",
        "备注0\n备注1\n备注2\n",
        "留言0\n留言1\n留言2\n",
    };
    // Stops the test before the loop indexes the list, which would otherwise run past the end of a
    // shorter one.
    ASSERT_EQ(texts.size(), kWaybillLabelCount);
    for (int i = 0; i < kWaybillLabelCount; ++i)
        EXPECT_EQ(texts[i], QString::fromUtf8(expected[i])) << "label " << i;
}

// A municipality's receiver comes with the province named again as the city ("上海" / "上海市"): the label
// writes it once, in its fuller name; any other city stays.
TEST(WaybillTexts, TheReceiversAddressWritesAMunicipalityOnce) {
    // The fuller name may stand on either side, as the rows for 上海 and 北京 show. The row for 吉林
    // guards against comparing only the beginning: 吉林省 and 吉林市 share it but are a province and a
    // city, so both are written. With an empty city the province is written as given, without 市
    // added.
    const struct {
        const char* province;
        const char* city;
        const char* district;
        const char* expected;
    } cases[] = {
        {"上海", "上海市", "浦东新区", "上海市浦东新区世纪大道1号"},
        {"上海市", "上海市", "浦东新区", "上海市浦东新区世纪大道1号"},
        {"北京市", "北京", "海淀区", "北京市海淀区世纪大道1号"},
        {"浙江省", "杭州市", "西湖区", "浙江省杭州市西湖区世纪大道1号"},
        {"吉林省", "吉林市", "船营区", "吉林省吉林市船营区世纪大道1号"},
        {"上海", "", "浦东新区", "上海浦东新区世纪大道1号"},
    };
    for (const auto& c : cases) {
        CTradeInfo trade;
        trade.receiver_state = QString::fromUtf8(c.province);
        trade.receiver_city = QString::fromUtf8(c.city);
        trade.receiver_distrinct = QString::fromUtf8(c.district);
        trade.receiver_address = QStringLiteral("世纪大道1号");
        // The sender is left empty, the date is 0 and the trade has no orders, since only the
        // receiver's address is looked at.
        const QStringList texts = ComposeWaybillTexts(SWaybillSender(), 0, {trade}, 30, {}, CMainLanguage::BuiltIn());
        ASSERT_EQ(texts.size(), kWaybillLabelCount);
        // Text 13 is the receiver's full address, as in the list of the merged page above.
        EXPECT_EQ(texts[13], QString::fromUtf8(c.expected)) << c.province << "/" << c.city;
    }
}

// The counterpart of label 4 in the merged page, where province and city are the same and written
// once. Here they differ, so dropping the city whenever a province is set would fail.
TEST(WaybillTexts, TheSendersFullAddressKeepsACityOtherThanTheProvince) {
    CUserConfig config;
    config.SenderInfo.Province = QStringLiteral("浙江省");
    config.SenderInfo.City = QStringLiteral("杭州市");
    config.SenderInfo.County = QStringLiteral("西湖区");
    config.SenderInfo.DetailAddress = QStringLiteral("文三路88号");
    EXPECT_EQ(config.GetSenderFullAddress(), QStringLiteral("浙江省杭州市西湖区文三路88号"));
}

}  // namespace
