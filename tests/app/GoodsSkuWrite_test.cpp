// Writing the model back: pairs and aliases into a goods record, SKU rows into the goods store, and a
// whole edit through the real store.

#include "app/core/GoodsSkuRecord.h"

#include "support/RaisedCode.h"
#include "tests/app/SkuModelFixture.h"

#include <gtest/gtest.h>

using test::BlobOf;
using test::kBrand;
using test::kColour;
using test::kSize;

namespace {

using GoodsSkuWrite = test::SkuModelTest;

}  // namespace

// An alias reaches the record only if its value is ticked, so the text given to 13 shows up
// nowhere below. The values of one property are written in the order they were ticked, not by id.
TEST_F(GoodsSkuWrite, SelectedPairsAndTheirAliasesAreWrittenIntoTheRecord) {
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 12}, {kColour, 11}, {kSize, 21}}));
    model.SetValueAlias(kColour, 11, QStringLiteral("酒红"));
    model.SetValueAlias(kColour, 12, QStringLiteral("海;蓝"));
    model.SetValueAlias(kColour, 13, QStringLiteral("not selected"));
    // Unchecking and checking again moves 12 behind 11 in the blob.
    model.SetPropertyValueChecked(kColour, 12, false);
    model.SetPropertyValueChecked(kColour, 12, true);
    // Two ticked colours times one ticked size give two rows. The pairs are written only when
    // there are rows, as the next test shows, so this has to hold before WriteSaleProperties is
    // called.
    ASSERT_EQ(Lines(model).size(), 2u);

    SGoodsRecord target = Goods({{kBrand, 201}});  // the category's other properties come first
    QString message = QStringLiteral("before\r\n");
    // The last argument is the number of messages so far and the result is the new number: with
    // nothing to report, 4 comes back as 4 and the message text is left alone.
    EXPECT_EQ(model.WriteSaleProperties(target, message, 4), 4);
    // The sale pairs go behind the pairs the target already holds, so the brand pair stays in
    // front.
    EXPECT_EQ(target.PropertiesBytes(), BlobOf({{kBrand, 201}, {kColour, 11}, {kColour, 12}, {kSize, 21}}));
    // Each entry is property:value:text and a half-width semicolon separates entries. The
    // semicolon typed inside 海;蓝 is therefore stored full-width; kept as typed, it would end the
    // entry in the middle of the name.
    EXPECT_EQ(target.Properties_alias, QStringLiteral("1:11:酒红;1:12:海；蓝"));
    EXPECT_EQ(message, QStringLiteral("before\r\n"));

    // The alias text reads back as written.
    SGoodsSkuRecord reread = Loaded(target);
    EXPECT_EQ(reread.ValueAliases, (std::map<PropertyValuePair, QString>{{{1, 11}, QStringLiteral("酒红")},
                                                                         {{1, 12}, QStringLiteral("海；蓝")}}));
}

// A row needs one ticked value from both sale properties, so ticking only colours or only sizes
// gives no row at all. Each case names the properties that the message must list.
TEST_F(GoodsSkuWrite, WithoutRowsNothingIsWrittenTheTicksStayAndOnlyThePropertiesWithoutATickedValueAreReported) {
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> pairs;
        const char* missing;
    } cases[] = {
        {"a colour, no size", {{kColour, 11}}, "尺码"},
        {"sizes, every colour unticked", {{kSize, 21}, {kSize, 22}}, "颜色"},
        {"nothing ticked", {}, "颜色, 尺码"},
    };
    for (const auto& c : cases) {
        SGoodsSkuRecord model = Loaded(Goods(c.pairs, QStringLiteral("1:11:酒红")));
        EXPECT_TRUE(Lines(model).empty()) << c.name;
        // A copy taken before the write, since the model itself is what must come through
        // unchanged.
        const PropertyPairMap ticked = model.Selection;

        SGoodsRecord target = Goods();
        // An old alias in the target shows that the field is emptied and not merely skipped when
        // nothing is written.
        target.Properties_alias = QStringLiteral("stale");
        QString message = QStringLiteral("(1): 标题太长\r\n");
        // One message is counted even when both properties are missing: 1 goes in, 2 comes out,
        // and the new line is numbered (2).
        EXPECT_EQ(model.WriteSaleProperties(target, message, 1), 2) << c.name;
        // The seller's ticks stay for the next tick, which builds the rows from all of them.
        EXPECT_EQ(model.Selection, ticked) << c.name;
        EXPECT_TRUE(target.PropertiesBytes().isEmpty()) << c.name;
        EXPECT_EQ(target.Properties_alias, QString()) << c.name;
        // The new line is appended behind the earlier one, and the missing names are joined with a
        // comma in the order colour, size.
        EXPECT_EQ(message, QStringLiteral("(1): 标题太长\r\n(2): 您还没有输入这些销售属性: %1；\r\n")
                               .arg(QString::fromUtf8(c.missing)))
            << c.name;
    }
}

// Saving puts the model's rows in place of all stored rows of the goods, so whatever must survive
// has to be among the model's rows first.
TEST_F(GoodsSkuWrite, SavingTheRowsReplacesTheGoodsRows) {
    StoreSku(QStringLiteral("1:11;2:21"), 60.0, 3);
    StoreSku(QStringLiteral("1:13;2:22"), 70.0, 4);
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kColour, 12}, {kSize, 21}}));
    model.SetDefaultSkuPrice(59.0);
    // Called for its effect, not its result: the rows are built here, and the quantity below needs
    // the row 1:12;2:21 to exist.
    Lines(model);
    model.SetSkuQuantity(QStringLiteral("1:12;2:21"), 8);
    model.SaveSkuUnits();

    // The row of values the goods does not tick was shown as it is, and stays.
    const std::vector<SSkuUnit> stored = StoredSkus();
    // Two rows come from the ticked values, 1:11;2:21 and 1:12;2:21, and the third is the stored
    // row 1:13;2:22.
    ASSERT_EQ(stored.size(), 3u);
    std::map<QString, SSkuUnit> byKey;
    for (const SSkuUnit& sku : stored)
        byKey.emplace(sku.Properties, sku);
    EXPECT_EQ(byKey.at(QStringLiteral("1:13;2:22")).Quantity, 4);
    EXPECT_EQ(byKey.at(QStringLiteral("1:11;2:21")).Quantity, 3);
    EXPECT_EQ(byKey.at(QStringLiteral("1:12;2:21")).Quantity, 8);
    // This row was not stored before and got no price of its own, so it carries the default price.
    EXPECT_EQ(byKey.at(QStringLiteral("1:12;2:21")).Price, 59.0);
    EXPECT_EQ(byKey.at(QStringLiteral("1:12;2:21")).GoodsId, Goods().ClientId);

    // No rows: the goods keeps none.
    model.SkuRows.clear();
    model.SaveSkuUnits();
    EXPECT_TRUE(StoredSkus().empty());
}

// The save is all or nothing: if one insert fails, the removal of the old rows and the inserts
// before it are undone as well.
TEST_F(GoodsSkuWrite, AFailedSaveKeepsTheEarlierRows) {
    StoreSku(QStringLiteral("1:11;2:21"), 60.0, 3);
    StoreSku(QStringLiteral("1:13;2:22"), 70.0, 4);
    SGoodsSkuRecord model = Loaded(Goods({{kColour, 11}, {kColour, 12}, {kSize, 21}}));
    Lines(model);
    model.SetSkuQuantity(QStringLiteral("1:11;2:21"), 99);
    // The second row to be written is refused.
    store->GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER RefuseSku BEFORE INSERT ON SkuUnit WHEN new.Properties = '1:12;2:21' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_EQ(test::RaisedCode([&] { model.SaveSkuUnits(); }), QStringLiteral("DBERR_DATASET_EXECUTING"));
    std::map<QString, int32_t> quantities;
    for (const SSkuUnit& sku : StoredSkus())
        quantities.emplace(sku.Properties, sku.Quantity);
    // The quantity 3 instead of 99 shows that the first row's new version was taken back, and
    // 1:13;2:22 shows that the removed rows returned.
    EXPECT_EQ(quantities,
              (std::map<QString, int32_t>{{QStringLiteral("1:11;2:21"), 3}, {QStringLiteral("1:13;2:22"), 4}}));
}

// Follows the order of a real edit: tick, name, build the rows, set single SKUs, write the pairs
// into the record, store the record, then store the rows.
TEST_F(GoodsSkuWrite, AnEditGoesThroughTheStoreAndComesBack) {
    SGoodsRecord goods = Goods({{kBrand, 201}});
    const int64_t rowId = store->InsertGoods(store->GetSpecialGroupId(2), goods);

    // The seller chooses colours and a size, names one colour and prices one SKU.
    SGoodsSkuRecord model = Loaded(goods);
    model.SetPropertyValueChecked(kColour, 12, true);
    model.SetPropertyValueChecked(kColour, 11, true);
    model.SetPropertyValueChecked(kSize, 22, true);
    model.SetValueAlias(kColour, 11, QStringLiteral("酒红"));
    model.SetDefaultSkuPrice(goods.Price);
    ASSERT_EQ(Lines(model).size(), 2u);
    model.SetSkuPrice(QStringLiteral("1:11;2:22"), 66.5);
    model.SetSkuOuterId(QStringLiteral("1:11;2:22"), QStringLiteral("R-M"));

    SGoodsRecord edited = goods;
    // Only the non-sale pairs are set here, because WriteSaleProperties adds the ticked ones
    // behind them.
    edited.SetPropertiesBytes(BlobOf({{kBrand, 201}}));
    QString message;
    EXPECT_EQ(model.WriteSaleProperties(edited, message, 0), 0);
    store->UpdateAGoods(edited);
    model.SaveValuePictures();
    model.SaveSkuUnits();

    std::vector<SGoodsRecord> read;
    store->GetGoodsDetailsInfo({rowId}, read);
    ASSERT_EQ(read.size(), 1u);
    SGoodsSkuRecord reloaded = Loaded(read[0]);
    EXPECT_EQ(reloaded.Selection, model.Selection);
    std::vector<PropertyValuePair> order(reloaded.Selection.begin(), reloaded.Selection.end());
    // Colour 12 was ticked before 11, and that order survives the store.
    EXPECT_EQ(order, (std::vector<PropertyValuePair>{{kColour, 12}, {kColour, 11}, {kSize, 22}}));
    QString alias;
    reloaded.GetValueAlias(kColour, 11, alias);
    EXPECT_EQ(alias, QStringLiteral("酒红"));
    const std::vector<SSkuLine> lines = Lines(reloaded);
    // The rows do not follow the ticking order: 11 comes before 12 here although 12 was ticked
    // first.
    ASSERT_EQ(Keys(lines), QStringList({QStringLiteral("1:11;2:22"), QStringLiteral("1:12;2:22")}));
    EXPECT_EQ(lines[0].Price, 66.5);
    EXPECT_EQ(lines[0].OuterId, QStringLiteral("R-M"));
    // The first name is the seller's alias for colour 11; size 22 has no alias and shows its own
    // name.
    EXPECT_EQ(lines[0].ValueNames, QStringList({QStringLiteral("酒红"), QStringLiteral("M")}));
    EXPECT_EQ(lines[1].Price, goods.Price);
}
