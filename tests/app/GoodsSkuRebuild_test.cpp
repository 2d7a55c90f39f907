// The SKU rows rebuilt from the chosen values: normal, no-pair and custom mode, extension rows, and
// rows built from a multi-value text.

#include "app/core/GoodsSkuRecord.h"

#include "tests/app/SkuModelFixture.h"

#include <gtest/gtest.h>

using test::kColour;
using test::kSize;

namespace {

using GoodsSkuRebuild = test::SkuModelTest;

// The names are Chinese, so the literals are UTF-16, and fromUtf16 reads each one up to its
// terminating zero.
QStringList Texts(std::initializer_list<const char16_t*> texts) {
    QStringList list;
    for (const char16_t* text : texts)
        list << QString::fromUtf16(text);
    return list;
}

}  // namespace

TEST_F(GoodsSkuRebuild, NormalModeMakesOneRowPerCombinationInPropertyOrder) {
    // The pairs are given out of order on purpose. The expected keys still name colour before size
    // and run 11 before 12 and 21 before 22, so neither the key text nor the row order follows the
    // order of ticking.
    SGoodsSkuRecord model = Loaded(Goods({{kSize, 22}, {kColour, 12}, {kSize, 21}, {kColour, 11}}));
    model.SetDefaultSkuPrice(59.0);
    std::vector<SSkuLine> lines(2);  // emptied first
    model.GetSkuLines(lines);
    EXPECT_EQ(test::SkuModelTest::Keys(lines), Texts({u"1:11;2:21", u"1:11;2:22", u"1:12;2:21", u"1:12;2:22"}));
    // No row was stored, so each combination is a new row: the default price, quantity 0 and no
    // outer id.
    for (const SSkuLine& line : lines) {
        EXPECT_EQ(line.Price, 59.0);
        EXPECT_EQ(line.Quantity, 0);
        EXPECT_EQ(line.OuterId, QString());
    }
    // The names stand in the order of the pairs in the key: row 1 is 1:11;2:22, hence 红色 and then
    // M.
    EXPECT_EQ(lines[1].ValueNames, Texts({u"红色", u"M"}));
    const SSkuUnit& created = model.SkuRows.at(QStringLiteral("1:12;2:21"));
    EXPECT_EQ(created.GoodsId, Goods().ClientId);
    EXPECT_EQ(created.Id, 0);
    // A rebuild also remembers the rows it creates, two colours times two sizes, so that a later
    // rebuild can find them again.
    EXPECT_EQ(model.RowMemory.size(), 4u);
}

TEST_F(GoodsSkuRebuild, ACombinationThatComesBackGetsItsEarlierRow) {
    // Stored at 60 while the default is 59, so the price alone tells a returning row from a new
    // one.
    StoreSku(QStringLiteral("1:11;2:21"), 60.0, 3, QStringLiteral("R-S"));
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kSize, 21}}));
    model.SetDefaultSkuPrice(59.0);
    ASSERT_EQ(Lines(model).size(), 1u);

    model.SetPropertyValueChecked(kColour, 11, false);
    model.SetPropertyValueChecked(kColour, 12, true);
    const std::vector<SSkuLine> other = Lines(model);
    EXPECT_EQ(Keys(other), Texts({u"1:12;2:21"}));
    EXPECT_EQ(other[0].Price, 59.0);

    // The previous rebuild left 1:11;2:21 out of its lines, so 60, 3 and R-S have to come from the
    // remembered row. A new row would show 59, 0 and no code.
    model.SetPropertyValueChecked(kColour, 11, true);
    const std::vector<SSkuLine> both = Lines(model);
    ASSERT_EQ(Keys(both), Texts({u"1:11;2:21", u"1:12;2:21"}));
    EXPECT_EQ(both[0].Price, 60.0);
    EXPECT_EQ(both[0].Quantity, 3);
    EXPECT_EQ(both[0].OuterId, QStringLiteral("R-S"));
}

TEST_F(GoodsSkuRebuild, PlainMatchingTakesOnlyARowHoldingEveryPairAsAWholeItem) {
    // The first remembered row in key order, 11:22;3:4, holds the text 1:2 only inside 11:22.
    SGoodsSkuRecord model = Loaded(Goods());
    // Properties 1 and 3 replace the loaded ones, so that the only combination is 1:2;3:4 and its
    // text can be compared with that of a longer id such as 11:22.
    model.SaleProperties.clear();
    for (int32_t propertyId : {1, 3}) {
        CategoryPropertyRecord property;
        property.PropertyId = propertyId;
        property.SellProperty = 1;
        model.SaleProperties.push_back(property);
    }
    model.Selection = {{1, 2}, {3, 4}};
    SSkuUnit other;
    other.Properties = QStringLiteral("11:22;3:4");
    other.Price = 1.0;
    other.Quantity = 11;
    other.Outcode = QStringLiteral("other");
    // The row goes into the memory only, not into SkuRows, because the memory is where a rebuild
    // looks for earlier rows.
    model.RowMemory.emplace(other.Properties, other);
    model.SetDefaultSkuPrice(5.0);

    std::vector<SSkuLine> lines = Lines(model);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Properties, QStringLiteral("1:2;3:4"));
    EXPECT_EQ(lines[0].Price, 5.0);
    EXPECT_EQ(lines[0].Quantity, 0);
    EXPECT_EQ(lines[0].OuterId, QString());

    // A row holding both pairs among others is the combination's row, taken unchanged.
    SSkuUnit mine = other;
    mine.Properties = QStringLiteral("3:4;1:2;5:6");
    mine.Outcode = QStringLiteral("mine");
    // The last rebuild remembered its new row 1:2;3:4. Left there, it would hold both pairs, come
    // before 3:4;1:2;5:6 in key order and be taken instead.
    model.RowMemory.clear();
    model.RowMemory.emplace(other.Properties, other);
    model.RowMemory.emplace(mine.Properties, mine);
    lines = Lines(model);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Properties, mine.Properties);
    EXPECT_EQ(lines[0].OuterId, QStringLiteral("mine"));
    // SkuRows is keyed by the combination, while the row found for it keeps its own longer
    // Properties text. In this mode key and text may therefore differ.
    EXPECT_EQ(model.SkuRows.begin()->first, QStringLiteral("1:2;3:4"));

    // Of two rows that hold the pairs, the first in key order is taken.
    SSkuUnit first = mine;
    first.Properties = QStringLiteral("1:2;3:4;-5:-6");
    first.Outcode = QStringLiteral("first");
    // 1:2;3:4;-5:-6 sorts before 3:4;1:2;5:6, so it wins although it was added later. The two rows
    // differ only in text and code, so the outer id shows which one was taken.
    model.RowMemory.emplace(first.Properties, first);
    lines = Lines(model);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].OuterId, QStringLiteral("first"));
}

TEST_F(GoodsSkuRebuild, NormalModeMakesNoRowsWhileASalePropertyHasNoValue) {
    // Size has no ticked value, so the product is two colours times zero sizes, which is no rows.
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kColour, 12}}));
    EXPECT_TRUE(Lines(model).empty());
    EXPECT_TRUE(model.SkuRows.empty());
}

TEST_F(GoodsSkuRebuild, NoPairModeLetsAPropertyWithoutValuesTakePartAsTheMarker) {
    // The setting has to be in the store before Loaded runs, because the model takes the
    // category's features over when it loads.
    AllowSaleWithoutPair();
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kColour, 12}}));
    const std::vector<SSkuLine> lines = Lines(model);
    // The marker fills the place of size as if it were its single value: two colours times one
    // marker gives two rows.
    EXPECT_EQ(Keys(lines), Texts({u"1:11;-9999:-9999", u"1:12;-9999:-9999"}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].ValueNames, Texts({u"红色", u"不成套"}));
    EXPECT_EQ(lines[1].ValueNames, Texts({u"蓝色", u"不成套"}));
}

TEST_F(GoodsSkuRebuild, NoPairModeWithNothingChosenMakesNoRows) {
    AllowSaleWithoutPair();
    // With both properties empty the marker could stand for each of them, but a row made of
    // markers alone is not wanted.
    SGoodsSkuRecord model = Loaded(Goods());
    EXPECT_TRUE(Lines(model).empty());
}

TEST_F(GoodsSkuRebuild, NoPairModeFindsTheRowWhateverItHoldsForTheMissingProperty) {
    AllowSaleWithoutPair();
    StoreSku(QStringLiteral("1:11;2:21"), 60.0, 3, QStringLiteral("R-S"));
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kSize, 21}}));
    // With size unticked only 1:11 is left to look for, and the remembered 1:11;2:21 holds it. Its
    // price, quantity and code carry over to the marker row.
    model.SetPropertyValueChecked(kSize, 21, false);
    const std::vector<SSkuLine> lines = Lines(model);
    ASSERT_EQ(Keys(lines), Texts({u"1:11;-9999:-9999"}));
    EXPECT_EQ(lines[0].Price, 60.0);
    EXPECT_EQ(lines[0].Quantity, 3);
    EXPECT_EQ(lines[0].OuterId, QStringLiteral("R-S"));
    // Here the found row's own Properties are rewritten to the new combination, unlike the match
    // on every pair in normal mode, which leaves the row's text alone.
    EXPECT_EQ(model.SkuRows.at(lines[0].Properties).Properties, QStringLiteral("1:11;-9999:-9999"));

    // Only a whole equal item is found: 1:1 is not in 1:11;2:21.
    model.SetPropertyValueChecked(kColour, 11, false);
    model.SetPropertyValueChecked(kColour, 1, true);
    const std::vector<SSkuLine> fresh = Lines(model);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].Quantity, 0);
}

TEST_F(GoodsSkuRebuild, CustomModeReKeysTheRememberedRows) {
    AllowSaleWithoutPair();
    StoreSku(QStringLiteral("1:11;-1001:-2001"), 10.0, 1, QStringLiteral("own"));
    StoreSku(QStringLiteral("2:21;1:12"), 20.0, 2);
    StoreSku(QStringLiteral("-9999:-9999;2:22"), 30.0, 3);
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}}));
    ASSERT_TRUE(model.HasCustomSkus());

    const std::vector<SSkuLine> lines = Lines(model);
    // Each key is put into property order, a missing sale property gets the marker, and other
    // pairs go last. So 2:21;1:12 becomes 1:12;2:21, and 1:11;-1001:-2001 gets the marker in the
    // place of size. All three rows stay, though the goods' own pairs name only 1:11.
    EXPECT_EQ(Keys(lines), Texts({u"-9999:-9999;2:22", u"1:11;-9999:-9999;-1001:-2001", u"1:12;2:21"}));
    EXPECT_EQ(model.SkuRows.at(QStringLiteral("1:11;-9999:-9999;-1001:-2001")).Outcode, QStringLiteral("own"));
    EXPECT_EQ(model.SkuRows.at(QStringLiteral("1:12;2:21")).Price, 20.0);
    // Re-keying replaces the old entry and does not add a second one, so three rows stay three and
    // the old key is gone.
    EXPECT_EQ(model.RowMemory.size(), 3u);
    EXPECT_EQ(model.RowMemory.count(QStringLiteral("2:21;1:12")), 0u);

    // Without any chosen value there are no rows, and the memory stays.
    model.Selection.clear();
    EXPECT_TRUE(Lines(model).empty());
    EXPECT_EQ(model.RowMemory.size(), 3u);
}

TEST_F(GoodsSkuRebuild, ExtensionRowsReplaceTheRowsMadeOfTheirPairs) {
    // Custom rows in normal mode: the extension row comes back under its own key and takes the place of
    // the rows made of its pairs; 1:1;2:21 merely shares text with it and stays.
    StoreSku(QStringLiteral("1:11;2:21;-1001:-2001"), 10.0, 7, QStringLiteral("ext"), QStringLiteral("1"));
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kColour, 1}, {kSize, 21}}));
    ASSERT_TRUE(model.HasCustomSkus());
    model.SetDefaultSkuPrice(59.0);

    const std::vector<SSkuLine> lines = Lines(model);
    // The ticks alone would give 1:11;2:21 and 1:1;2:21. The extension row holds both pairs of the
    // first and replaces it. The order is that of the key text: after the common 1:1 comes "1" in
    // one key and ";" in the other, and "1" sorts first.
    EXPECT_EQ(Keys(lines), Texts({u"1:11;2:21;-1001:-2001", u"1:1;2:21"}));
    EXPECT_EQ(model.SkuRows.at(QStringLiteral("1:11;2:21;-1001:-2001")).Quantity, 7);
    EXPECT_EQ(model.SkuRows.at(QStringLiteral("1:1;2:21")).Price, 59.0);
}

TEST_F(GoodsSkuRebuild, RowsFromAValuesTextCoverEveryCombination) {
    SGoodsSkuRecord model = Loaded(Goods());
    model.SetDefaultSkuPrice(59.0);  // not applied here
    model.RowMemory.emplace(QStringLiteral("old"), SSkuUnit());
    std::vector<SSkuLine> lines(1);
    // Entries are split at ";" and values at ",". Two sizes times two colours give four rows, and
    // 99 is no sale property, so it adds nothing.
    model.GetSkuLinesForValues(lines, QStringLiteral("2:22,21;1:13,11;99:1"));
    EXPECT_EQ(Keys(lines), Texts({u"1:11;2:21", u"1:11;2:22", u"1:13;2:21", u"1:13;2:22"}));
    for (const SSkuLine& line : lines)
        EXPECT_EQ(line.Price, 0.0);
    EXPECT_EQ(lines[3].ValueNames, Texts({u"绿色", u"M"}));
    // The count is four and not five: this call starts the memory afresh, so the entry "old" is
    // gone.
    EXPECT_EQ(model.RowMemory.size(), 4u);
    EXPECT_EQ(model.SkuRows.at(QStringLiteral("1:13;2:21")).GoodsId, Goods().ClientId);

    // A sale property the text does not name leaves no rows at all.
    model.GetSkuLinesForValues(lines, QStringLiteral("1:11,12"));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(model.SkuRows.empty());
    EXPECT_TRUE(model.RowMemory.empty());
}
