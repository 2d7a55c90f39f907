// The print engine follows the trade order page's sort of order lines.

#include "TradeManager/OrderSortLink.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderSortLink, PageColumnsBecomeTheEngineKeysAndNoClickKeepsTheStoredOrder) {
    EXPECT_EQ(PrintOrderSortOf({-1, false}).Key, -1);
    EXPECT_EQ(PrintOrderSortOf({0, true}).Key, -1);
    EXPECT_EQ(PrintOrderSortOf({9, true}).Key, -1);
    const SOrderSort title = PrintOrderSortOf({order_column::kTitle, true});
    EXPECT_EQ(title.Key, 0);
    EXPECT_EQ(title.Direction, 1);
    const SOrderSort status = PrintOrderSortOf({order_column::kTradeInfo, false});
    EXPECT_EQ(status.Key, 7);
    EXPECT_EQ(status.Direction, 0);
}

}  // namespace
