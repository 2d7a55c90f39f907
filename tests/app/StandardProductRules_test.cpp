#include "app/core/StandardProductRules.h"

#include <gtest/gtest.h>

namespace {

TEST(StandardProductRules, AProductIsUsableByTheSellersMarketTheCategorysMarketAndItsStatus) {
    struct Case {
        int32_t seller;
        int32_t category;
        int64_t status;
        int64_t product;
        bool usable;
    };
    const Case cases[] = {
        // An ordinary seller takes status 0 or 3 of any market.
        {0, 0, 0, 0, true},
        {0, 4, 3, 2, true},
        {0, 0, 1, 0, false},
        {0, 0, -1, 0, false},
        // Market 1 in a category of market 4: only status 3 of market 4.
        {1, 4, 3, 4, true},
        {1, 4, 0, 4, false},
        {1, 4, 3, 2, false},
        {1, 3, 0, 0, true},
        {1, 0, 2, 0, false},
        // Market 2 in a category of market 3: only status 3 of market 3.
        {2, 3, 3, 3, true},
        {2, 3, 3, 4, false},
        {2, 3, 0, 3, false},
        {2, 4, 0, 0, true},
        {2, 4, 3, 4, true},
        // Market 3 in a category of market 3 or 4: status 3 of any market.
        {3, 3, 3, 0, true},
        {3, 4, 3, 9, true},
        {3, 4, 0, 4, false},
        {3, 0, 0, 0, true},
        // Other seller markets never.
        {4, 4, 3, 4, false},
        {-1, 0, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProductUsable(c.seller, c.category, c.status, c.product), c.usable)
            << c.seller << " " << c.category << " " << c.status << " " << c.product;
}

TEST(StandardProductRules, TheSearchAsksOnlyForStatusThreeWhereTheMarketsRestrictIt) {
    struct Case {
        int32_t seller;
        int32_t category;
        const char* status;
        int32_t market;
    };
    const Case cases[] = {
        {0, 0, "0,3", 0}, {0, 4, "0,3", 0}, {1, 4, "3", 4}, {1, 3, "0,3", 0}, {2, 3, "3", 3},
        {2, 4, "0,3", 0}, {3, 3, "3", 0},   {3, 4, "3", 0}, {3, 1, "0,3", 0}, {7, 4, "0,3", 0},
    };
    for (const Case& c : cases) {
        const SProductSearchFilter filter = ProductSearchFilter(c.seller, c.category);
        EXPECT_EQ(filter.Status, QString::fromLatin1(c.status)) << c.seller << " " << c.category;
        EXPECT_EQ(filter.VerticalMarket, c.market) << c.seller << " " << c.category;
    }
}

}  // namespace
