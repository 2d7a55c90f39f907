/*
 * Checks how seller-defined values are recognised and how their names are found. A value id is
 * judged by its sign, a properties text by the value ids of its pairs, and a names text is split
 * into items of property id, value id, property name and value name. FindSkuPairName looks up one
 * pair in such a names text.
 */
#include "common/SellerValues.h"

#include <gtest/gtest.h>

namespace {

TEST(SellerValues, ASellerDefinedValueIsANegativeValueIdOtherThanTheNoPairMarker) {
    const struct {
        int64_t valueId;
        bool seller;
    } cases[] = {{-1, true}, {-2001, true}, {-9998, true}, {-10000, true}, {-9999, false}, {0, false}, {28320, false}};
    // Being negative is not enough: -9998 and -10000 belong to a seller, but -9999 between them
    // does not.
    for (const auto& c : cases)
        EXPECT_EQ(IsSellerDefinedValueId(c.valueId), c.seller) << c.valueId;
}

TEST(SellerValues, APropertiesTextHoldsASellerDefinedPairWhereverItStands) {
    const struct {
        const char16_t* properties;
        bool seller;
    } cases[] = {
        {u"1627207:-1;20509:28383", true},          // first
        {u"20000:3;1627207:-2;20509:28383", true},  // middle
        {u"1627207:28326;20509:-3", true},          // last
        {u"1627207:-1", true},                      // alone
        {u"1627207:28326;20509:28383", false},      // the marketplace's values only
        {u"1627207:28326;-9999:-9999", false},      // the no-pair marker
        {u"-1001:5", false},                        // a negative property id alone
        {u"", false},
    };
    // The value id of a pair counts, not its property id: "1627207:-1" is seller-defined and
    // "-1001:5" is not.
    for (const auto& c : cases)
        EXPECT_EQ(HasSellerDefinedPair(QString::fromUtf16(c.properties)), c.seller)
            << QString::fromUtf16(c.properties).toStdString();
}

TEST(SellerValues, PropertiesNameItemsGiveEachPairItsPropertyAndValueNames) {
    // "broken:item" lacks the four parts and is skipped, as are the empty items at the end, so
    // three names remain.
    const std::vector<SSkuPairName> names = ReadSkuPairNames(
        QStringLiteral("1627207:-1:颜色分类:天空蓝;broken:item;20509:28383:容量:350ml;20510:7:型号:A:B;;"));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].PropertyId, 1627207);
    EXPECT_EQ(names[0].ValueId, -1);
    EXPECT_EQ(names[0].PropertyName, QStringLiteral("颜色分类"));
    EXPECT_EQ(names[0].ValueName, QStringLiteral("天空蓝"));
    EXPECT_EQ(names[1].ValueName, QStringLiteral("350ml"));
    EXPECT_EQ(names[2].ValueName, QStringLiteral("A:B"));  // a value's own colons stay

    SSkuPairName found;
    found.ValueName = QStringLiteral("untouched");
    EXPECT_FALSE(FindSkuPairName(QStringLiteral("1627207:-1:颜色分类:天空蓝"), 1627207, -2, found));
    // A failed search leaves the caller's structure as it was, so a name set beforehand can serve
    // as a fallback.
    EXPECT_EQ(found.ValueName, QStringLiteral("untouched"));
    // The wanted pair stands second here, so the search has to go past an item with another
    // property.
    ASSERT_TRUE(
        FindSkuPairName(QStringLiteral("20509:28383:容量:350ml;1627207:-1:颜色分类:天空蓝"), 1627207, -1, found));
    EXPECT_EQ(found.ValueName, QStringLiteral("天空蓝"));
    EXPECT_EQ(found.PropertyName, QStringLiteral("颜色分类"));
}

}  // namespace
