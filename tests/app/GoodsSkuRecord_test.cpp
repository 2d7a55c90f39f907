// Loading the sale-property model from a real goods store; selection, aliases, features, value texts and
// the row setters.

#include "app/core/GoodsSkuRecord.h"

#include "tests/app/SkuModelFixture.h"

#include <gtest/gtest.h>

using test::kBrand;
using test::kClothing;
using test::kColour;
using test::kShoes;
using test::kSize;

namespace {

using GoodsSkuRecord = test::SkuModelTest;

// Copies the pairs in iteration order, so a comparison checks their order as well as their
// presence.
std::vector<PropertyValuePair> SelectionOf(const SGoodsSkuRecord& model) {
    return {model.Selection.begin(), model.Selection.end()};
}

// Title, DefaultPrice and CustomSkus are left out, because a load that reads nothing may keep
// them. The tests check those separately.
bool AllTablesEmpty(const SGoodsSkuRecord& model) {
    return model.SaleProperties.empty() && model.SaleValues.empty() && model.Selection.empty() &&
           model.ValuePictures.empty() && model.StoredValuePictures.empty() && model.SkuRows.empty() &&
           model.RowMemory.empty() && model.ValueAliases.empty() && model.CategoryFeatures.empty();
}

}  // namespace

TEST_F(GoodsSkuRecord, ANewModelIsEmpty) {
    const SGoodsSkuRecord model;
    EXPECT_TRUE(AllTablesEmpty(model));
    EXPECT_EQ(model.ModelCategoryId, 0);
    EXPECT_EQ(model.DefaultPrice, 0.0);
    EXPECT_FALSE(model.HasCustomSkus());
}

TEST_F(GoodsSkuRecord, LoadingReadsTheCategoryAndTheGoodsOwnChoices) {
    StoreSku(QStringLiteral("1:11;2:21"), 60.0, 3, QStringLiteral("R-S"));
    StoreSku(QStringLiteral("1:12;2:21"), 61.0, 4);
    // The sale pairs in blob order, the brand's pair among them, and a trailing part of an entry.
    SGoodsRecord goods = Goods({{kColour, 12}, {kBrand, 201}, {kSize, 21}, {kColour, 11}},
                               QStringLiteral("1:11:酒红;5:7:a:b;1:11:ignored;"));
    // The length is given because the bytes contain zeros; without it QByteArray would stop after
    // the first byte.
    goods.SetPropertiesBytes(goods.PropertiesBytes() + QByteArray("\x01\x00\x00\x00\x0D", 5));

    SGoodsSkuRecord model;
    model.CustomSkus = true;  // a load sets it afresh
    model.DefaultPrice = 9.0;
    // The choices checked below are those of the first goods in the list. The second has no sale
    // pairs and takes none of them away.
    model.LoadFromGoods(kClothing, {goods, Goods()});

    EXPECT_EQ(model.Title, goods.Title);
    EXPECT_EQ(model.ModelCategoryId, kClothing);
    EXPECT_EQ(model.DefaultPrice, 0.0);
    ASSERT_EQ(model.SaleProperties.size(), 2u);  // the brand is no sale property
    EXPECT_EQ(model.SaleProperties[0].PropertyId, kColour);
    EXPECT_EQ(model.SaleProperties[1].PropertyId, kSize);
    EXPECT_EQ(model.SaleValues.size(), 5u);
    // Colour's pairs in blob order, then size's; the brand's pair is no sale pair.
    EXPECT_EQ(SelectionOf(model), (std::vector<PropertyValuePair>{{kColour, 12}, {kColour, 11}, {kSize, 21}}));
    // The first alias of a pair wins; an alias may hold colons.
    EXPECT_EQ(model.ValueAliases.size(), 2u);
    EXPECT_EQ(model.ValueAliases.at({1, 11}), QStringLiteral("酒红"));
    EXPECT_EQ(model.ValueAliases.at({5, 7}), QStringLiteral("a:b"));
    // The load fills both tables with the stored rows, so a rebuild can find them in the memory
    // from the start.
    ASSERT_EQ(model.SkuRows.size(), 2u);
    EXPECT_EQ(model.SkuRows.at(QStringLiteral("1:11;2:21")).Outcode, QStringLiteral("R-S"));
    EXPECT_EQ(model.RowMemory.size(), 2u);
    EXPECT_FALSE(model.HasCustomSkus());
}

TEST_F(GoodsSkuRecord, AnEmptyGoodsListOrCategoryZeroLoadsNothing) {
    StoreSku(QStringLiteral("1:11;2:21"), 60.0, 3);
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kSize, 21}}));
    // Both members get values that a full load would overwrite, to show how far each of the two
    // short loads goes.
    model.CustomSkus = true;
    model.DefaultPrice = 7.0;

    // With no goods the load only empties the tables. Title, price and the custom flag keep their
    // values.
    model.LoadFromGoods(kClothing, {});
    EXPECT_TRUE(AllTablesEmpty(model));
    EXPECT_EQ(model.Title, Goods().Title);  // the goods part stays
    EXPECT_EQ(model.DefaultPrice, 7.0);
    EXPECT_TRUE(model.HasCustomSkus());

    SGoodsRecord other = Goods();
    other.Title = QStringLiteral("另一件");
    // Category 0 goes one step further: the goods' title is taken over and the default price is
    // reset to 0, but the tables stay empty and the custom flag is not worked out again.
    model.LoadFromGoods(0, {other});
    EXPECT_TRUE(AllTablesEmpty(model));
    EXPECT_EQ(model.Title, other.Title);
    EXPECT_EQ(model.DefaultPrice, 0.0);
    EXPECT_TRUE(model.HasCustomSkus());
}

TEST_F(GoodsSkuRecord, AnotherCategoryGivesItsPropertiesButNoneOfTheGoodsChoices) {
    // The feature is given to the shoes category only, so IsSaleWithoutPair below shows that the
    // features come from the category loaded and not from the goods' own.
    AddCategory(kShoes, QStringLiteral("salewithoutpair:1"));
    AddProperty(kShoes, 3, QStringLiteral("鞋码"), 1, 1, 0, 1);
    AddValue(kShoes, 3, 31, QStringLiteral("39"), 1);
    StoreSku(QStringLiteral("1:11;2:21"), 60.0, 3);
    SPicUnit picture;
    picture.GoodsId = Goods().ClientId;
    picture.PicClientId = QStringLiteral("P1");
    picture.Type = 1;
    picture.Properties = QStringLiteral("1:11");
    picture.Name = QStringLiteral("abc");
    store->UpdateOrInsertPicUnit(picture);

    // The goods belong to another category than the one loaded. Their pairs, aliases, pictures and
    // rows name properties of the old category, so none of them is taken over as a choice.
    const SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kSize, 21}}, QStringLiteral("1:11:酒红")), kShoes);
    ASSERT_EQ(model.SaleProperties.size(), 1u);
    EXPECT_EQ(model.SaleProperties[0].PropertyId, 3);
    EXPECT_EQ(model.SaleValues.size(), 1u);
    EXPECT_TRUE(model.IsSaleWithoutPair());
    EXPECT_TRUE(model.Selection.empty());
    EXPECT_TRUE(model.ValueAliases.empty());
    EXPECT_TRUE(model.ValuePictures.empty());
    EXPECT_TRUE(model.SkuRows.empty());
    EXPECT_TRUE(model.RowMemory.empty());
    EXPECT_EQ(model.StoredValuePictures.size(), 1u);  // so that saving can remove them
}

TEST_F(GoodsSkuRecord, ValuePicturesAreTheGoodsPropertyPicturesByPair) {
    auto stored = [&](const QString& id, int32_t type, const QString& properties, const QString& name) {
        SPicUnit picture;
        picture.GoodsId = Goods().ClientId;
        picture.PicClientId = id;
        picture.Type = type;
        picture.Properties = properties;
        picture.Name = name;
        store->UpdateOrInsertPicUnit(picture);
    };
    // Only P2 qualifies. P1 is of type 0 and has no pair, and P3 is of type 1 but its Properties
    // hold a single number, which does not make a pair.
    stored(QStringLiteral("P1"), 0, QString(), QStringLiteral("main"));
    stored(QStringLiteral("P2"), 1, QStringLiteral("1:11"), QStringLiteral("red"));
    stored(QStringLiteral("P3"), 1, QStringLiteral("1627207"), QStringLiteral("nopair"));

    const SGoodsSkuRecord model = Loaded(Goods());
    ASSERT_EQ(model.StoredValuePictures.size(), 1u);
    EXPECT_EQ(model.StoredValuePictures.at({1, 11}).Name, QStringLiteral("red"));
    // Loaded in the goods' own category, the picture is both a stored one and a current one. In
    // another category only the stored table would have it.
    EXPECT_EQ(model.ValuePictures.size(), 1u);
}

TEST_F(GoodsSkuRecord, RowsWithANegativePropertyIdMarkCustomSkus) {
    struct SCase {
        const char16_t* key;
        bool custom;
    } const cases[] = {
        {u"1:11;2:21", false},
        {u"1:11;-1001:-2001", true},
        {u"1:11;-9999:-9999", true},  // the no-pair marker counts
        {u"1:-5;2:21", false},        // a negative value id alone does not
    };
    for (const SCase& c : cases) {
        // The cases share one goods, so the rows of the case before must go. Otherwise the marker
        // row would still set the flag when 1:-5;2:21 is tried.
        store->DeleteSkuUnits({Goods().ClientId});
        StoreSku(QString::fromUtf16(c.key), 1.0, 1);
        // The flag is worked out from the stored rows during the load, so each case needs a newly
        // loaded model.
        EXPECT_EQ(Loaded(Goods()).HasCustomSkus(), c.custom) << QString::fromUtf16(c.key).toStdString();
    }
}

TEST_F(GoodsSkuRecord, CategoryFeaturesAreDecodedItemByItem) {
    // Each item is encoded as a whole, its colon too; the first of two equal keys wins.
    AddCategory(kClothing, QStringLiteral("SaleWithoutPair:1;sku_price%3Ayes;desc_guide_c%3Ahttp%3A%2F%2Fx%2Fa%3Ab;"
                                          "sku_price:no;novalue"));
    const SGoodsSkuRecord model = Loaded(Goods());
    EXPECT_EQ(model.GetCategoryFeature(QStringLiteral("sku_price")), QStringLiteral("yes"));
    // Decoding brings out several colons in this item. Only the first one parts key from value,
    // and the rest belong to the value.
    EXPECT_EQ(model.GetCategoryFeature(QStringLiteral("desc_guide_c")), QStringLiteral("http://x/a:b"));
    EXPECT_EQ(model.GetCategoryFeature(QString()), QStringLiteral("novalue"));  // an item without a colon
    EXPECT_EQ(model.GetCategoryFeature(QStringLiteral("absent")), QString());
    EXPECT_TRUE(model.HasCategoryFeature(QStringLiteral("SaleWithoutPair")));
    // The lookup is case-sensitive for keys, whereas the comparison of values below is not.
    EXPECT_FALSE(model.HasCategoryFeature(QStringLiteral("salewithoutpair")));
    // Keys are compared exactly: this category does not sell without pairs.
    EXPECT_FALSE(model.IsSaleWithoutPair());
    // The value is compared without regard to case but as a whole: YES equals yes, while ye does
    // not, even with true as the third argument.
    EXPECT_TRUE(model.CategoryFeatureEquals(QStringLiteral("sku_price"), QStringLiteral("YES"), false));
    EXPECT_FALSE(model.CategoryFeatureEquals(QStringLiteral("sku_price"), QStringLiteral("ye"), true));
    // The third argument is the answer for a key the category does not have. It plays no part when
    // the key exists.
    EXPECT_TRUE(model.CategoryFeatureEquals(QStringLiteral("absent"), QStringLiteral("1"), true));
    EXPECT_FALSE(model.CategoryFeatureEquals(QStringLiteral("absent"), QStringLiteral("1"), false));

    AllowSaleWithoutPair();
    EXPECT_TRUE(Loaded(Goods()).IsSaleWithoutPair());
}

TEST_F(GoodsSkuRecord, SalePropertiesAndValuesAreListedInStoreOrder) {
    const SGoodsSkuRecord model = Loaded(Goods());
    // Three items go in and two come out, so this call replaces the content of the vector, while
    // GetPropertyValues below adds to it.
    std::vector<SSalePropertyItem> properties(3);  // replaced
    model.GetSaleProperties(properties);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].PropertyId, kColour);
    EXPECT_EQ(properties[0].AliasName, QStringLiteral("颜色"));
    EXPECT_TRUE(properties[0].AllowPic);
    EXPECT_TRUE(properties[0].Required);
    EXPECT_TRUE(properties[0].CustomerRename);
    EXPECT_FALSE(properties[1].AllowPic);

    std::vector<SSaleValueItem> values(1);  // appended to
    model.GetPropertyValues(kColour, values);
    // One item was there already and three colours are added, which makes four. The colours
    // therefore start at index 1 with 11 and end at index 3 with 13.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[1].ValueId, 11);
    EXPECT_EQ(values[1].ValueName, QStringLiteral("红色"));
    EXPECT_EQ(values[1].ValueName_Alias, QStringLiteral("红色别名"));
    EXPECT_EQ(values[3].ValueId, 13);
    // Brand is not a sale property, so nothing is added and the four items from before remain.
    model.GetPropertyValues(kBrand, values);
    EXPECT_EQ(values.size(), 4u);
}

TEST_F(GoodsSkuRecord, ACheckedValueGoesBehindTheOthersOfItsProperty) {
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kColour, 12}, {kSize, 21}}));
    EXPECT_TRUE(model.IsPropertyValueSelected(kColour, 11));
    EXPECT_FALSE(model.IsPropertyValueSelected(kColour, 13));
    // 11 is ticked, but for colour. Property and value id must both match.
    EXPECT_FALSE(model.IsPropertyValueSelected(kSize, 11));

    // Traced for colour: 11, 12 becomes 12 when 11 is unticked, then 12, 11, and then 12, 11, 13.
    // Size keeps its one value throughout.
    model.SetPropertyValueChecked(kColour, 11, false);
    model.SetPropertyValueChecked(kColour, 11, true);
    model.SetPropertyValueChecked(kColour, 13, true);
    model.SetPropertyValueChecked(kSize, 22, false);  // not selected: nothing happens
    EXPECT_EQ(SelectionOf(model),
              (std::vector<PropertyValuePair>{{kColour, 12}, {kColour, 11}, {kColour, 13}, {kSize, 21}}));
    // Ticking a ticked value takes the old entry out before adding it at the end. The selection
    // can hold many entries per property, so a plain insert would make four.
    model.SetPropertyValueChecked(kColour, 11, true);  // checked again: moves, never doubles
    EXPECT_EQ(model.Selection.count(kColour), 3u);
}

TEST_F(GoodsSkuRecord, AliasesAreSetReadAndRemoved) {
    SGoodsSkuRecord model = Loaded(Goods());
    QString alias = QStringLiteral("old");
    // The variable starts as "old" to show that a pair without an alias empties it and does not
    // leave it untouched.
    model.GetValueAlias(kColour, 11, alias);
    EXPECT_EQ(alias, QString());

    model.SetValueAlias(kColour, 11, QStringLiteral("酒红"));
    model.GetValueAlias(kColour, 11, alias);
    EXPECT_EQ(alias, QStringLiteral("酒红"));
    model.SetValueAlias(kColour, 11, QStringLiteral("暗红"));
    model.GetValueAlias(kColour, 11, alias);
    EXPECT_EQ(alias, QStringLiteral("暗红"));

    // A ";" would split the stored alias list; it is kept as the full-width "；".
    model.SetValueAlias(kColour, 12, QStringLiteral("蓝;2:22:x"));
    model.GetValueAlias(kColour, 12, alias);
    EXPECT_EQ(alias, QStringLiteral("蓝；2:22:x"));

    // Setting an empty alias removes the entry and does not store an empty text. Only the alias of
    // 1:12 is left, hence the count of 1.
    model.SetValueAlias(kColour, 11, QString());
    model.GetValueAlias(kColour, 11, alias);
    EXPECT_EQ(alias, QString());
    EXPECT_EQ(model.ValueAliases.size(), 1u);
}

TEST_F(GoodsSkuRecord, ValueTextsPreferTheAlias) {
    SGoodsSkuRecord model = Loaded(Goods({}, QStringLiteral("1:12:海蓝;-9999:-9999:自定义")));
    // The text is looked for in steps: the alias, then the marker's text for value id -9999, then
    // the category's name for the value, and at last "-1" for a pair that has none of these.
    EXPECT_EQ(model.GetValueText({kColour, 11}), QStringLiteral("红色"));
    EXPECT_EQ(model.GetValueText({kColour, 12}), QStringLiteral("海蓝"));
    // The value id alone makes it the marker; the property here is an ordinary one.
    EXPECT_EQ(model.GetValueText({kSize, -9999}), QStringLiteral("不成套"));
    EXPECT_EQ(model.GetValueText({-9999, -9999}), QStringLiteral("自定义"));  // the alias comes first
    EXPECT_EQ(model.GetValueText({kColour, 99}), QStringLiteral("-1"));
    EXPECT_EQ(model.GetValueText({kBrand, 201}), QStringLiteral("-1"));  // not a sale value
}

TEST_F(GoodsSkuRecord, RowSettersChangeTheRowsHoldingEveryPairAsAWholeItem) {
    StoreSku(QStringLiteral("11:22;3:4"), 1.0, 1, QStringLiteral("other"));
    StoreSku(QStringLiteral("3:4;1:2;5:6"), 2.0, 2, QStringLiteral("mine"));
    SGoodsSkuRecord model = Loaded(Goods());
    model.RowMemory.emplace(QStringLiteral("7:8"), SSkuUnit());  // remembered, not current

    // The argument is a set of pairs to look for, not a key. The stored row 3:4;1:2;5:6 matches
    // although its pairs stand in another order and it has one more.
    model.SetSkuPrice(QStringLiteral("1:2;3:4"), 9.5);
    model.SetSkuQuantity(QStringLiteral("1:2;3:4"), 40);
    model.SetSkuOuterId(QStringLiteral("1:2;3:4"), QStringLiteral("NEW"));
    // The setters have to keep both tables in step. A rebuild takes its rows from the memory, so
    // an edit made only in SkuRows would be lost at the next one.
    for (const SkuRowMap* rows : {&model.SkuRows, &model.RowMemory}) {
        // 11:22;3:4 comes first in key order but does not hold the pair 1:2.
        const SSkuUnit& other = rows->at(QStringLiteral("11:22;3:4"));
        EXPECT_EQ(other.Price, 1.0);
        EXPECT_EQ(other.Quantity, 1);
        EXPECT_EQ(other.Outcode, QStringLiteral("other"));
        const SSkuUnit& mine = rows->at(QStringLiteral("3:4;1:2;5:6"));
        EXPECT_EQ(mine.Price, 9.5);
        EXPECT_EQ(mine.Quantity, 40);
        EXPECT_EQ(mine.Outcode, QStringLiteral("NEW"));
    }

    // Only the row memory has 7:8; no table has 9:9.
    model.SetSkuQuantity(QStringLiteral("7:8"), 5);
    EXPECT_EQ(model.RowMemory.at(QStringLiteral("7:8")).Quantity, 5);
    EXPECT_EQ(model.SkuRows.count(QStringLiteral("7:8")), 0u);
    // These are full copies, taken before the call, so the loops can compare each row with its
    // earlier price.
    const SkuRowMap rowsBefore = model.SkuRows;
    const SkuRowMap memoryBefore = model.RowMemory;
    // 100 is a price no row has, so a row changed by mistake would show up in the comparison.
    model.SetSkuPrice(QStringLiteral("9:9"), 100.0);
    for (const auto& [key, sku] : model.SkuRows)
        EXPECT_EQ(sku.Price, rowsBefore.at(key).Price);
    for (const auto& [key, sku] : model.RowMemory)
        EXPECT_EQ(sku.Price, memoryBefore.at(key).Price);

    // This setter matches no pairs: it reaches each row of both tables, including 7:8, which is
    // only remembered.
    model.SetPriceOfAllSkus(3.25);
    for (const SkuRowMap* rows : {&model.SkuRows, &model.RowMemory}) {
        for (const auto& [key, sku] : *rows)
            EXPECT_EQ(sku.Price, 3.25) << key.toStdString();
    }
}
