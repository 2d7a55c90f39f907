// Which selected goods an operation keeps: SKU rows, the first goods' category, auction goods, and the
// category features read once per category.

#include "batchedit/BatchGoods.h"

#include <gtest/gtest.h>

namespace {

using namespace batchedit;

// Gives G0 to G4: even numbers are in category 100 and odd ones in 200, while G0 and G1 have
// auction type "a" and the rest "b". The expected lists in the tests follow from this layout.
std::vector<SGoodsRecord> FiveGoods() {
    std::vector<SGoodsRecord> goods(5);
    for (size_t i = 0; i < goods.size(); ++i) {
        goods[i].ClientId = QStringLiteral("G%1").arg(i);
        goods[i].CategoryId = i % 2 ? 200 : 100;
        goods[i].AuctionType = i < 2 ? QStringLiteral("a") : QStringLiteral("b");
    }
    return goods;
}

TEST(BatchGoodsFilter, EachRuleKeepsItsGoodsWithTheirListPositions) {
    const struct {
        EOperation operation;
        std::vector<int32_t> kept;  // list positions
    } cases[] = {
        {EOperation::Title, {10, 11, 12, 13, 14}},
        {EOperation::Price, {10, 12, 14}},  // G1 and G3 have SKU rows
        {EOperation::Quantity, {10, 12, 14}},
        {EOperation::Category, {10, 12, 14}},  // the first goods' category
        {EOperation::Properties, {10, 12, 14}},
        {EOperation::EmsFee, {12, 13, 14}},  // not auction goods
        {EOperation::PostageTemplate, {12, 13, 14}},
        {EOperation::AutoFill, {11, 13}},  // only category 200 offers a recharge type
    };
    // Rules, goods and positions are built anew for each case because the filter shrinks both
    // vectors in place.
    for (const auto& c : cases) {
        CGoodsEligibility rules;
        rules.skuCount = [](const QString& clientId) { return clientId == u"G1" || clientId == u"G3" ? 2 : 0; };
        // Only category 200 gets the feature, so AutoFill keeps G1 and G3, at positions 11 and 13.
        rules.categoryFeatures = [](int64_t categoryId, std::map<QString, QString>& features) {
            if (categoryId == 200)
                features[QStringLiteral("auto_fill")] = QStringLiteral("1");
        };
        std::vector<SGoodsRecord> goods = FiveGoods();
        // Starting at 10 keeps list positions apart from vector indices, so a filter that returned
        // indices would fail.
        std::vector<int32_t> positions{10, 11, 12, 13, 14};
        const int32_t dropped = FilterEligibleGoods(c.operation, rules, goods, positions);
        EXPECT_EQ(positions, c.kept) << int(c.operation);
        // Price, for example, keeps three of the five goods and so reports 5 - 3 = 2 dropped.
        EXPECT_EQ(dropped, 5 - int32_t(c.kept.size())) << int(c.operation);
        ASSERT_EQ(goods.size(), positions.size());
        // The two vectors must stay in step: goods[i] is the one listed at positions[i], so
        // position 13 has to carry G3.
        for (size_t i = 0; i < goods.size(); ++i)
            EXPECT_EQ(goods[i].ClientId, QStringLiteral("G%1").arg(positions[i] - 10));
    }
}

TEST(BatchGoodsFilter, AuctionGoodsOnlyLeaveNothingForThePostage) {
    // No callback is set; the postage rule gets by with the auction type alone.
    CGoodsEligibility rules;
    std::vector<SGoodsRecord> goods = FiveGoods();
    // Leaves G0 and G1, both of auction type "a", so nothing remains after filtering.
    goods.resize(2);
    std::vector<int32_t> positions{0, 1};
    EXPECT_EQ(FilterEligibleGoods(EOperation::OrdinaryPostFee, rules, goods, positions), 2);
    EXPECT_TRUE(goods.empty());
    EXPECT_TRUE(positions.empty());
}

TEST(BatchGoodsFilter, CategoryFeaturesAreReadOncePerCategory) {
    std::map<int64_t, int> reads;
    CGoodsEligibility rules;
    // Counts the reads per category and offers the rebate features for category 100 only, so G1
    // and G3 in category 200 are dropped.
    rules.categoryFeatures = [&](int64_t categoryId, std::map<QString, QString>& features) {
        ++reads[categoryId];
        if (categoryId == 100) {
            features[QStringLiteral("orbmall_point_lmt")] = QStringLiteral("10");
            features[QStringLiteral("orbmallEnable")] = QStringLiteral("1");
        }
    };
    std::vector<SGoodsRecord> goods = FiveGoods();
    std::vector<int32_t> positions{0, 1, 2, 3, 4};
    EXPECT_EQ(FilterEligibleGoods(EOperation::ActionPoint, rules, goods, positions), 2);
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 2, 4}));
    // Category 100 occurs three times among the goods and 200 twice, yet each is read once; a
    // category without the features is remembered as well.
    EXPECT_EQ(reads, (std::map<int64_t, int>{{100, 1}, {200, 1}}));

    // A mall seller may give rebates in any category, and no feature is read for it.
    CGoodsEligibility mall;
    mall.userType = 1;
    int mallReads = 0;
    mall.categoryFeatures = [&](int64_t, std::map<QString, QString>&) { ++mallReads; };
    goods = FiveGoods();
    positions = {0, 1, 2, 3, 4};
    // All five goods stay, including the two in category 200 that were dropped for the ordinary
    // seller above.
    EXPECT_EQ(FilterEligibleGoods(EOperation::ActionPoint, mall, goods, positions), 0);
    EXPECT_EQ(mallReads, 0);
}

}  // namespace
