// The SKU model over goods whose rows hold sale values the seller defined on the marketplace (a sale
// property's own id with a negative value id, named only in the row's properties_name) wherever they
// stand, and rows that no combination of ticked values builds: every row is shown and written back as
// it was, the seller's values ticked under their names, and the property blob as the goods held it.

#include "app/core/GoodsSkuRecord.h"

#include "tests/app/SkuModelFixture.h"

#include <gtest/gtest.h>

#include <set>

using test::kColour;
using test::kSize;

namespace {

constexpr int32_t kStyle = 3;  // a third sale property, between colour and size

struct SSellerRow {
    const char16_t* properties;
    const char16_t* names;
    int32_t quantity;
};

struct SSellerCase {
    const char* name;
    bool threeProperties;
    std::vector<std::pair<int32_t, int32_t>> blob;  // the goods' stored sale pairs
    std::vector<SSellerRow> rows;
    // The seller's values: (property, value id, name).
    std::vector<std::tuple<int32_t, int32_t, const char16_t*>> sellerValues;
};

class GoodsSkuSellerValues : public test::SkuModelTest {
protected:
    void AddStyle() {
        AddProperty(test::kClothing, kStyle, QStringLiteral("款式"), 1, 0, 0, 1);  // sorted before size
        AddProperty(test::kClothing, kColour, QStringLiteral("颜色"), 1, 1, 1, 0);
        AddValue(test::kClothing, kStyle, 31, QStringLiteral("圆领"), 1);
    }
    void StoreNamedSku(const SSellerRow& row) {
        SSkuUnit sku;
        sku.GoodsId = Goods().ClientId;
        sku.Properties = QString::fromUtf16(row.properties);
        sku.Properties_name = QString::fromUtf16(row.names);
        sku.Quantity = row.quantity;
        sku.Price = 30.0 + row.quantity;
        sku.Outcode = QStringLiteral("OC-%1").arg(row.quantity);
        sku.Extension = QStringLiteral("0");
        store->UpdateOrInsertSkuUnit(sku);
    }
    static std::set<QString> RowTexts(const std::vector<SSkuUnit>& rows) {
        std::set<QString> texts;
        for (const SSkuUnit& sku : rows)
            texts.insert(sku.Properties + u'|' + QString::number(sku.Quantity) + u'|' + sku.Outcode + u'|' +
                         sku.Properties_name);
        return texts;
    }
    static std::vector<SSkuUnit> ModelRows(const SGoodsSkuRecord& model) {
        std::vector<SSkuUnit> rows;
        for (const auto& [key, sku] : model.SkuRows)
            rows.push_back(sku);
        return rows;
    }
};

TEST_F(GoodsSkuSellerValues, EverySellerValueIsTickedUnderItsNameAndEveryRowIsShownAndWrittenBackAsItWas) {
    const SSellerCase cases[] = {
        {"first pair",
         false,
         {{kColour, 11}, {kSize, 21}, {kSize, 22}},
         {{u"1:11;2:21", u"1:11:颜色:红色;2:21:尺码:S", 50},
          {u"1:11;2:22", u"1:11:颜色:红色;2:22:尺码:M", 62},
          {u"1:-1;2:21", u"1:-1:颜色:天空蓝;2:21:尺码:S", 40},
          {u"1:-1;2:22", u"1:-1:颜色:天空蓝;2:22:尺码:M", 53}},
         {{kColour, -1, u"天空蓝"}}},
        {"last pair",
         false,
         {{kColour, 12}, {kSize, 21}},
         {{u"1:12;2:21", u"1:12:颜色:蓝色;2:21:尺码:S", 7}, {u"1:12;2:-3", u"1:12:颜色:蓝色;2:-3:尺码:加大码", 9}},
         {{kSize, -3, u"加大码"}}},
        {"several in one SKU, on two sale properties",
         false,
         {{kColour, 11}, {kSize, 21}},
         {{u"1:11;2:21", u"1:11:颜色:红色;2:21:尺码:S", 1},
          {u"1:11;2:-2", u"1:11:颜色:红色;2:-2:尺码:均码", 2},
          {u"1:-1;2:21", u"1:-1:颜色:奶茶色;2:21:尺码:S", 3},
          {u"1:-1;2:-2", u"1:-1:颜色:奶茶色;2:-2:尺码:均码", 4}},
         {{kColour, -1, u"奶茶色"}, {kSize, -2, u"均码"}}},
        {"only the seller's values",
         false,
         {},
         {{u"1:-1;2:-2", u"1:-1:颜色:薄荷绿;2:-2:尺码:均码", 5}, {u"1:-3;2:-2", u"1:-3:颜色:樱花粉;2:-2:尺码:均码", 6}},
         {{kColour, -1, u"薄荷绿"}, {kColour, -3, u"樱花粉"}, {kSize, -2, u"均码"}}},
        // Last: the third sale property stays in the category.
        {"middle pair",
         true,
         {{kColour, 11}, {kSize, 21}, {kStyle, 31}},
         {{u"1:11;3:31;2:21", u"1:11:颜色:红色;3:31:款式:圆领;2:21:尺码:S", 3},
          {u"1:11;3:-2;2:21", u"1:11:颜色:红色;3:-2:款式:一字领;2:21:尺码:S", 4}},
         {{kStyle, -2, u"一字领"}}},
    };
    for (const SSellerCase& c : cases) {
        SCOPED_TRACE(c.name);
        store->DeleteSkuUnits({Goods().ClientId});
        if (c.threeProperties)
            AddStyle();
        for (const SSellerRow& row : c.rows)
            StoreNamedSku(row);
        const std::vector<SSkuUnit> stored = StoredSkus();
        const SGoodsRecord goods = Goods(c.blob);
        SGoodsSkuRecord model = Loaded(goods);
        model.SetDefaultSkuPrice(59.0);
        const std::vector<SSkuLine> lines = Lines(model);

        EXPECT_EQ(lines.size(), c.rows.size());
        EXPECT_EQ(RowTexts(ModelRows(model)), RowTexts(stored));
        for (const auto& [propertyId, valueId, name] : c.sellerValues) {
            EXPECT_TRUE(model.IsPropertyValueSelected(propertyId, valueId)) << valueId;
            std::vector<SSaleValueItem> values;
            model.GetPropertyValues(propertyId, values);
            const auto listed = std::find_if(values.begin(), values.end(),
                                             [id = valueId](const SSaleValueItem& v) { return v.ValueId == id; });
            ASSERT_NE(listed, values.end()) << valueId;
            EXPECT_EQ(listed->ValueName, QString::fromUtf16(name));
            EXPECT_EQ(model.GetValueText({propertyId, valueId}), QString::fromUtf16(name));
        }
        // One name per pair, none of them the text of an unknown value.
        for (const SSkuLine& line : lines) {
            EXPECT_EQ(line.ValueNames.size(), SplitCombination(line.Properties).size())
                << line.Properties.toStdString();
            EXPECT_FALSE(line.ValueNames.contains(QStringLiteral("-1"))) << line.Properties.toStdString();
        }

        // Written back, the blob holds what it held, and the rows are the stored ones.
        SGoodsRecord written;
        QString message;
        EXPECT_EQ(model.WriteSaleProperties(written, message, 0), 0) << message.toStdString();
        EXPECT_EQ(written.PropertiesBytes(), test::BlobOf(c.blob));
        model.SaveSkuUnits();
        EXPECT_EQ(RowTexts(StoredSkus()), RowTexts(stored));
        // In the order the goods had them, which is the order the marketplace lists them in.
        const auto order = [](const std::vector<SSkuUnit>& rows) {
            QStringList texts;
            for (const SSkuUnit& sku : rows)
                texts << sku.Properties;
            return texts;
        };
        EXPECT_EQ(order(StoredSkus()), order(stored));
    }
}

TEST_F(GoodsSkuSellerValues, ASellerValueCanBeUntickedAndTickedAgainAndItsRowsKeepTheSellersEdits) {
    const SSellerRow rows[] = {{u"1:11;2:21", u"1:11:颜色:红色;2:21:尺码:S", 50},
                               {u"1:-1;2:21", u"1:-1:颜色:天空蓝;2:21:尺码:S", 40}};
    for (const SSellerRow& row : rows)
        StoreNamedSku(row);
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kSize, 21}}));
    ASSERT_EQ(Lines(model).size(), 2u);
    const QString sellerKey = QStringLiteral("1:-1;2:21");
    model.SetSkuQuantity(sellerKey, 41);
    model.SetSkuPrice(sellerKey, 45.5);
    model.SetSkuOuterId(sellerKey, QStringLiteral("SKY-S"));

    model.SetPropertyValueChecked(kColour, -1, false);
    EXPECT_EQ(Keys(Lines(model)), QStringList{QStringLiteral("1:11;2:21")});
    model.SetPropertyValueChecked(kColour, -1, true);
    ASSERT_EQ(Lines(model).size(), 2u);
    const SSkuUnit& seller = model.SkuRows.at(sellerKey);
    EXPECT_EQ(seller.Quantity, 41);
    EXPECT_EQ(seller.Price, 45.5);
    EXPECT_EQ(seller.Outcode, QStringLiteral("SKY-S"));
    EXPECT_EQ(seller.Properties_name, QString::fromUtf16(rows[1].names));
}

TEST_F(GoodsSkuSellerValues, ARowNoCombinationBuildsStaysAsItIsThroughEveryRebuild) {
    // Colour alone, though the category sells by colour and size: no tick builds it, and its value makes
    // no combination with the sizes.
    StoreSku(QStringLiteral("1:11;2:21"), 60.0, 3, QStringLiteral("R-S"));
    StoreSku(QStringLiteral("1:12"), 61.0, 4, QStringLiteral("B"));
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kSize, 21}}));
    model.SetDefaultSkuPrice(59.0);
    EXPECT_FALSE(model.IsPropertyValueSelected(kColour, 12));
    EXPECT_EQ(Keys(Lines(model)), (QStringList{QStringLiteral("1:11;2:21"), QStringLiteral("1:12")}));

    model.SetSkuQuantity(QStringLiteral("1:12"), 9);
    model.SetPropertyValueChecked(kSize, 22, true);
    const std::vector<SSkuLine> lines = Lines(model);
    EXPECT_EQ(Keys(lines),
              (QStringList{QStringLiteral("1:11;2:21"), QStringLiteral("1:11;2:22"), QStringLiteral("1:12")}));
    EXPECT_EQ(model.SkuRows.at(QStringLiteral("1:12")).Quantity, 9);
    model.SaveSkuUnits();
    EXPECT_EQ(StoredSkus().size(), 3u);
}

TEST_F(GoodsSkuSellerValues, AValueTheCategoryNoLongerListsIsShownUnderTheRowsNameAndNotWrittenIntoTheBlob) {
    SSkuUnit sku;
    sku.GoodsId = Goods().ClientId;
    sku.Properties = QStringLiteral("1:19;2:21");
    sku.Properties_name = QStringLiteral("1:19:颜色:卡其色;2:21:尺码:S");
    sku.Quantity = 8;
    store->UpdateOrInsertSkuUnit(sku);
    SGoodsSkuRecord model = Loaded(Goods({{kSize, 21}}));
    const std::vector<SSkuLine> lines = Lines(model);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Quantity, 8);
    EXPECT_EQ(lines[0].ValueNames, (QStringList{QStringLiteral("卡其色"), QStringLiteral("S")}));
    SGoodsRecord written;
    QString message;
    model.WriteSaleProperties(written, message, 0);
    EXPECT_EQ(written.PropertiesBytes(), test::BlobOf({{kSize, 21}}));
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
}

TEST_F(GoodsSkuSellerValues, ASellerValueOfRowsWithoutAValueOfAnotherSalePropertyIsStillListedAndTicked) {
    // The category sells by colour, style and size; the marketplace's rows name no style, two of them the
    // seller's own colour.
    AddStyle();
    StoreNamedSku({u"1:11;2:21", u"1:11:颜色:红色;2:21:尺码:S", 5});
    StoreNamedSku({u"1:-1;2:21", u"1:-1:颜色:天空蓝;2:21:尺码:S", 6});
    StoreNamedSku({u"1:-1;2:22", u"1:-1:颜色:天空蓝;2:22:尺码:M", 7});
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kSize, 21}, {kSize, 22}}));
    std::vector<SSaleValueItem> colours;
    model.GetPropertyValues(kColour, colours);
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.back().ValueId, -1);
    EXPECT_EQ(colours.back().ValueName, QStringLiteral("天空蓝"));
    EXPECT_TRUE(model.IsPropertyValueSelected(kColour, -1));
    // Every row is shown as it was, each pair under its own name.
    const std::vector<SSkuLine> lines = Lines(model);
    EXPECT_EQ(Keys(lines), (QStringList{"1:-1;2:21", "1:-1;2:22", "1:11;2:21"}));
    for (const SSkuLine& line : lines) {
        EXPECT_EQ(line.Pairs.size(), size_t(line.ValueNames.size()));
        EXPECT_FALSE(line.ValueNames.contains(QStringLiteral("-1"))) << line.Properties.toStdString();
    }
    // The tick the rows made stays out of the goods' blob.
    SGoodsRecord written;
    QString message;
    model.WriteSaleProperties(written, message, 0);
    EXPECT_EQ(written.PropertiesBytes(), test::BlobOf({{kColour, 11}, {kSize, 21}, {kSize, 22}}));
}

}  // namespace
