// The trade order page's texts and sort, and the short names of items kept in a real Trade.db.

#include "app/core/TradeOrderLines.h"

#include "common/MainLanguage.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"
#include "tests/database/TradeStoreFixture.h"

#include <algorithm>
#include <memory>

using namespace test;

namespace {

// Default-constructed, with no language chosen, so the texts expected below are the ones the
// catalogue gives without further setup.
const CMainLanguage kOrderCatalogue;

// Leaves promotions and points unset, so their remarks appear only in the cases that fill those
// fields in.
CTradeInfo MoneyTrade(double payment, double post, double cod, const char* type) {
    CTradeInfo trade;
    trade.payment = payment;
    trade.post_fee = post;
    trade.cod_fee = cod;
    trade.type = QString::fromUtf8(type);
    return trade;
}

TEST(TradeOrderLines, MoneyTextsLeaveTheServiceFeeOutOfCashOnDeliveryAmounts) {
    // For type "cod" the service fee comes off first: 105 - 5 = 100 received, and 100 - 10 postage
    // = 90 for goods. The type is compared with case, so "COD" keeps 105 and 95. The fee remark
    // behind the postage depends on the fee being there, not on the type, and shows in both.
    struct SCase {
        CTradeInfo trade;
        const char* received;
        const char* goods;
        const char* shipping;
    };
    // Two promotion names but a single discount: only the first pair is complete, so 包邮 does not
    // show in the remark.
    CTradeInfo promotions = MoneyTrade(100, 10, 0, "fixed");
    promotions.promotion_name = QStringLiteral("满100减5;包邮");
    promotions.promotion_discount_fee = QStringLiteral("5.00");
    // A point fee of 1.5 yuan is shown as 150 points, one hundred points to the yuan.
    CTradeInfo points = MoneyTrade(100, 10, 0, "fixed");
    points.point_fee = 1.5;
    // The leading semicolon makes the first name empty, which ends the walk at once; the later
    // pair of 满减 and 2 is not reached.
    CTradeInfo noPair = MoneyTrade(50, 0, 0, "fixed");
    noPair.promotion_name = QStringLiteral(";满减");
    noPair.promotion_discount_fee = QStringLiteral("1;2");
    const std::vector<SCase> cases = {
        {MoneyTrade(105, 10, 5, "cod"), "100.00元", "90.00元", "10.00元(服务费:5.00元)"},
        {MoneyTrade(105, 10, 5, "COD"), "105.00元", "95.00元", "10.00元(服务费:5.00元)"},
        {MoneyTrade(100, 10, 0, "fixed"), "100.00元", "90.00元", "10.00元"},
        {promotions, "100.00元", "90.00元(满100减5:省5.00元)", "10.00元"},
        {points, "100.00元", "90.00元（150积分抵1.50元）", "10.00元"},
        {noPair, "50.00元", "50.00元", "0.00元"},
    };
    for (const SCase& c : cases) {
        const SOrderMoneyTexts texts = OrderMoneyTexts(c.trade, kOrderCatalogue);
        SCOPED_TRACE(c.trade.type.toStdString() + " " + c.trade.promotion_name.toStdString());
        EXPECT_EQ(texts.Received, QString::fromUtf8(c.received));
        EXPECT_EQ(texts.GoodsTotal, QString::fromUtf8(c.goods));
        EXPECT_EQ(texts.ShippingFee, QString::fromUtf8(c.shipping));
    }
}

TEST(TradeOrderLines, PromotionRemarkWalksNamesAndDiscountsInStepUntilAnEmptyToken) {
    struct SCase {
        const char* names;
        const char* discounts;
        const char* remark;
    };
    // In "A;;C" the second name is empty, so C and its 3 are dropped, not moved up. Discounts are
    // copied as text: "1" stays 1元 and is not rewritten as 1.00元. Without a complete pair there
    // are no brackets either.
    const SCase cases[] = {
        {"A;B", "1.00", "(A:省1.00元)"},
        {"A;B", "1.00;2.00", "(A:省1.00元;B:省2.00元)"},
        {"A;;C", "1;2;3", "(A:省1元)"},
        {"A", "", ""},
        {"", "1", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(PromotionRemark(QString::fromUtf8(c.names), QString::fromUtf8(c.discounts), kOrderCatalogue),
                  QString::fromUtf8(c.remark))
            << c.names << " / " << c.discounts;
}

TEST(TradeOrderLines, OrderRowShowsDiscountsAndTheStatusOfEachRefundCode) {
    COrderInfo order = MakeOrder(QStringLiteral("T1"), QStringLiteral("T1-1"), 77);
    // A negative adjustment is a discount from the seller and is shown without its sign, so -3
    // reads 3.00.
    order.discount_fee = 2;
    order.adjust_fee = -3;
    order.price = 9.5;
    order.num = 10;
    order.item_short_name = QStringLiteral("短名");
    SOrderListRow row = OrderListRow(order, kOrderCatalogue);
    EXPECT_EQ(row.Numid, 77);
    EXPECT_EQ(row.Text(order_column::kTitle), order.title);
    EXPECT_EQ(row.Text(order_column::kShortName), QStringLiteral("短名"));
    EXPECT_EQ(row.Text(order_column::kSellerCode), QStringLiteral("SKU-T1-1"));
    EXPECT_EQ(row.Text(order_column::kPrice), QStringLiteral("9.50"));
    EXPECT_EQ(row.Text(order_column::kNumber), QStringLiteral("10"));
    // Each discount part ends with a space, so the text has a trailing one that the comparison
    // needs.
    EXPECT_EQ(row.Text(order_column::kDiscount), QStringLiteral("系统优惠2.00元 卖家优惠3.00元 "));

    // With the SKU code cleared, the column falls back to the order's other code, which the
    // fixture starts with SC.
    order.outer_sku_id.clear();
    order.discount_fee = 0;
    order.adjust_fee = 0;
    row = OrderListRow(order, kOrderCatalogue);
    EXPECT_EQ(row.Text(order_column::kSellerCode), QStringLiteral("SC-T1-1"));
    EXPECT_EQ(row.Text(order_column::kDiscount), QStringLiteral("无"));

    // Codes outside the known ones, such as 15 and -1, give an empty text and no error.
    const std::pair<int, const char*> refunds[] = {
        {10, "买家已经申请退款,等待卖家同意"},
        {20, "卖家已经同意退款,等待买家退货"},
        {30, "买家已经退货,等待卖家确认收货"},
        {40, "退款关闭"},
        {50, "退款成功"},
        {60, "卖家拒绝退款"},
        {70, "没有退款"},
        {15, ""},
        {-1, ""},
    };
    for (const auto& [code, text] : refunds) {
        order.refund_status = code;
        EXPECT_EQ(OrderListRow(order, kOrderCatalogue).Text(order_column::kTradeInfo), QString::fromUtf8(text)) << code;
    }
    // A closed trade takes precedence: its status text is shown although the order also carries a
    // successful refund.
    order.status = trade_status::kTradeClosedByZanvel;
    order.refund_status = refund_status::kSuccess;
    EXPECT_EQ(OrderListRow(order, kOrderCatalogue).Text(order_column::kTradeInfo), QStringLiteral("交易关闭"));
}

TEST(TradeOrderLines, SortComparesTextsWithOneDirectionForAllColumns) {
    // The sort state lives outside the rows and the test, so it is reset here and again at the
    // end; otherwise the direction would depend on which test ran before.
    ResetOrderListSort();
    SOrderListRow ten, nine;
    // Column numbers start at 1 and Texts at 0, hence the minus one.
    ten.Texts[size_t(order_column::kNumber - 1)] = QStringLiteral("10");
    nine.Texts[size_t(order_column::kNumber - 1)] = QStringLiteral("9");
    ten.Texts[size_t(order_column::kTitle - 1)] = QStringLiteral("apple");
    nine.Texts[size_t(order_column::kTitle - 1)] = QStringLiteral("APPLE");

    EXPECT_EQ(GetOrderListSort().Column, -1);
    SOrderListSort sort = ClickOrderListColumn(order_column::kNumber);
    EXPECT_TRUE(sort.Ascending);
    EXPECT_EQ(CompareOrderListRows(ten, nine, sort), -1);  // "10" before "9"
    // The flag is shared: another column's click flips it on.
    sort = ClickOrderListColumn(order_column::kTitle);
    EXPECT_FALSE(sort.Ascending);
    EXPECT_EQ(sort.Column, order_column::kTitle);
    EXPECT_EQ(CompareOrderListRows(ten, nine, sort), 0);  // ASCII case folded
    sort.Column = order_column::kNumber;
    EXPECT_EQ(CompareOrderListRows(ten, nine, sort), 1);
    // Column 0 has no text behind it, so the rows compare as equal and no entry before the start
    // of Texts is read.
    sort.Column = 0;
    EXPECT_EQ(CompareOrderListRows(ten, nine, sort), 0);
    ResetOrderListSort();
}

class TradeOrderShortNames : public testing::Test {
protected:
    void SetUp() override {
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
        // Trades left in the store by an earlier test would otherwise mix with this one's.
        store->ClearAll();
    }
    // The short name shown on the trade's order line of that item number.
    QString ShortNameOf(int64_t rowId, int64_t numid) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({rowId}, trades);
        for (const COrderInfo& order : trades.at(0).orders)
            if (order.numid == numid)
                return order.item_short_name;
        ADD_FAILURE() << "no order line of item " << numid;
        return QString();
    }
    std::unique_ptr<CTradeDB> store;
};

TEST_F(TradeOrderShortNames, AShortNameReachesEveryOrderLineOfThatItem) {
    CTradeInfo first = MakeTrade(QStringLiteral("S1"), 2);   // items 1001, 1002
    CTradeInfo second = MakeTrade(QStringLiteral("S2"), 1);  // item 1001
    ASSERT_EQ(store->InsertTrades(first), 1);
    ASSERT_EQ(store->InsertTrades(second), 1);
    // Item 1001 gets its short-name row beforehand; the next test covers saving a name without
    // one.
    store->InsertNumid(1001);
    const sqlite3xx::SQLite3Database db = OpenTradeFile();
    const int64_t one = RowIdOf(db, QStringLiteral("S1"));
    const int64_t two = RowIdOf(db, QStringLiteral("S2"));

    // Blanks around the name are trimmed before saving. Both trades carry item 1001 and show the
    // name, while item 1002 in the first trade stays without one.
    EXPECT_TRUE(SaveItemShortName(*store, 1001, QStringLiteral("  红杯 ")));
    EXPECT_EQ(ShortNameOf(one, 1001), QStringLiteral("红杯"));
    EXPECT_EQ(ShortNameOf(two, 1001), QStringLiteral("红杯"));
    EXPECT_EQ(ShortNameOf(one, 1002), QString());
}

TEST_F(TradeOrderShortNames, AnItemWithoutItsRowKeepsTheNameAndItemZeroWritesNothing) {
    CTradeInfo trade = MakeTrade(QStringLiteral("S3"));
    trade.orders.push_back(MakeOrder(trade.tid, QStringLiteral("S3-1"), 5005));
    trade.orders.push_back(MakeOrder(trade.tid, QStringLiteral("S3-0"), 0));
    ASSERT_EQ(store->InsertTrades(trade), 1);
    const int64_t rowId = RowIdOf(OpenTradeFile(), QStringLiteral("S3"));
    // GetNumid answers true while the item has no row, so this checks the starting point of the
    // test.
    ASSERT_TRUE(store->GetNumid(5005));  // no short-name row yet

    EXPECT_TRUE(SaveItemShortName(*store, 5005, QStringLiteral("蓝杯")));
    EXPECT_EQ(ShortNameOf(rowId, 5005), QStringLiteral("蓝杯"));
    // An empty name is a valid save that clears the old one, so the result is still true.
    EXPECT_TRUE(SaveItemShortName(*store, 5005, QString()));
    EXPECT_EQ(ShortNameOf(rowId, 5005), QString());

    // Item number 0 is refused: the call returns false, no row appears for it, and the order line
    // with number 0 keeps its empty name.
    EXPECT_FALSE(SaveItemShortName(*store, 0, QStringLiteral("无号")));
    EXPECT_TRUE(store->GetNumid(0));
    EXPECT_EQ(ShortNameOf(rowId, 0), QString());
}

}  // namespace
