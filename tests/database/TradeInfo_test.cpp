/*
 * Checks the trade and order records as plain values, and the functions that turn marketplace
 * texts into numeric codes, without opening a store. A text passes through one of the Zop
 * functions to a code, which the records hold in fields that start at -1. ApplyShippingType goes
 * one step further and writes into the trade it is given.
 */
#include "database/TradeInfo.h"

#include <gtest/gtest.h>

TEST(TradeInfo, ANewTradeHasNoStatusAndNoShippingTypeRatherThanZero) {
    const CTradeInfo trade;
    // Zero would look like a code that was read; -1 keeps "not known yet" apart from it. Counters
    // and amounts do start at zero.
    EXPECT_EQ(trade.status, -1);
    EXPECT_EQ(trade.shipping, -1);
    EXPECT_EQ(trade.seller_rate, 0);
    EXPECT_EQ(trade.download_fullinfo, 0);
    EXPECT_EQ(trade.merge_num, 0);
    EXPECT_EQ(trade.payment, 0.0);
    EXPECT_TRUE(trade.tid.isEmpty());
    EXPECT_TRUE(trade.orders.empty());

    const COrderInfo order;
    EXPECT_EQ(order.status, -1);
    EXPECT_EQ(order.refund_status, -1);
    EXPECT_EQ(order.numid, 0);
    EXPECT_EQ(order.price, 0.0);
}

TEST(TradeInfo, CopiesOwnTheirOrderLinesAndSelfAssignmentKeepsThem) {
    CTradeInfo source;
    source.tid = QStringLiteral("T1");
    for (int i = 0; i < 3; ++i) {
        COrderInfo line;
        line.tid = QStringLiteral("O%1").arg(i);
        line.title = QStringLiteral("宝贝%1").arg(i);
        source.orders.push_back(line);
    }

    CTradeInfo copy(source);
    ASSERT_EQ(copy.orders.size(), 3u);
    // A copy that shared its order lines with the source would change both here.
    copy.orders[1].title = QStringLiteral("changed");
    EXPECT_EQ(source.orders[1].title, QStringLiteral("宝贝1"));

    CTradeInfo assigned;
    // Starting with five lines shows that assignment replaces the old lines: three remain, not
    // eight or five.
    assigned.orders.resize(5);
    assigned = source;
    EXPECT_EQ(assigned.orders.size(), 3u);
    EXPECT_EQ(assigned.tid, QStringLiteral("T1"));

    // The reference hides the self-assignment from compilers that warn about it.
    CTradeInfo& self = assigned;
    assigned = self;
    ASSERT_EQ(assigned.orders.size(), 3u);
    EXPECT_EQ(assigned.orders[2].title, QStringLiteral("宝贝2"));
}

TEST(TradeInfo, StatusTextsBecomeCodesWhateverTheirLetterCase) {
    // Each text goes through both functions, so a refund text must also give -1 as a trade status
    // and the other way round. Texts are not trimmed: "TRADE_FINISHED " with its trailing space is
    // unknown to both.
    struct SCase {
        const char* text;
        int32_t trade;
        int32_t refund;
    };
    const SCase cases[] = {
        {"WAIT_BUYER_PAY", 10, -1},
        {"wait_seller_send_goods", 20, -1},
        {"Wait_Buyer_Confirm_Goods", 30, -1},
        {"trade_finished", 40, -1},
        {"TRADE_CLOSED", 50, -1},
        {"TRADE_CLOSED_BY_ZANVEL", 60, -1},
        {"TRADE_NO_CREATE_PAY", 70, -1},
        {"OTHER", 71, -1},
        {"WAIT_SELLER_AGREE", -1, 10},
        {"wait_buyer_return_goods", -1, 20},
        {"WAIT_SELLER_CONFIRM_GOODS", -1, 30},
        {"closed", -1, 40},
        {"Success", -1, 50},
        {"SELLER_REFUSE_BUYER", -1, 60},
        {"NO_REFUND", -1, 70},
        {"TRADE_FINISHED ", -1, -1},
        {"", -1, -1},
    };
    for (const SCase& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(ZopTradeStatusToCode(text), c.trade) << c.text;
        EXPECT_EQ(ZopRefundStatusToCode(text), c.refund) << c.text;
    }
}

TEST(TradeInfo, ShippingTextsBecomeCodesAndVirtualGoodsNeedNoLogistics) {
    struct SCase {
        const char* text;
        int32_t code;
    };
    // Unknown and empty texts share the code 6 here, unlike the statuses, which answer -1.
    const SCase cases[] = {{"post", 1}, {"EXPRESS", 2}, {"ems", 3}, {"virtual", 4}, {"Free", 5}, {"sea", 6}, {"", 6}};
    for (const SCase& c : cases)
        EXPECT_EQ(ZopShippingTypeToCode(QString::fromLatin1(c.text)), c.code) << c.text;

    CTradeInfo trade;
    ApplyShippingType(QStringLiteral("Virtual"), trade);
    EXPECT_EQ(trade.shipping, shipping_type::kVirtual);
    EXPECT_EQ(trade.company_name, QStringLiteral("无需物流"));
    EXPECT_EQ(trade.company_code, QStringLiteral("@WUXUWULIU"));

    CTradeInfo other;
    ApplyShippingType(QStringLiteral("express"), other);
    EXPECT_EQ(other.shipping, shipping_type::kExpress);
    // Only the virtual type fills in a company; for the others the fields stay as they were.
    EXPECT_TRUE(other.company_code.isEmpty());
}
