/*
 * Checks the SKU table of the goods editor, where CSkuTableModel shows the SKUs of a
 * SGoodsSkuRecord as rows: one column per sale property, then price where the category allows it,
 * quantity and the merchant's code. LoadColumns has to come first, as it fixes the columns and
 * drops rows built for earlier ones; Rebuild or ApplySaleText then makes the rows. Cell edits go
 * both into the shown row and into the record's SKU, so the tests look at both sides. The last
 * test covers the text function that merges repeated properties, which needs no table.
 */
#include "goodseditor/SkuTable.h"

#include "common/MainLanguage.h"
#include "common/TextFormat.h"
#include "goodseditor/GoodsChecks.h"
#include "tests/app/SkuModelFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using test::kClothing;
using test::kColour;
using test::kSize;

// The titles keep the order of the columns, so a comparison with a list checks the order as well.
QStringList Titles(const CSkuTableModel& table) {
    QStringList titles;
    for (const SSkuTableColumn& column : table.Columns())
        titles << column.Title;
    return titles;
}

class SkuTableTest : public test::SkuModelTest {
protected:
    // The clothing goods with every colour and both sizes chosen: 3 x 2 rows.
    SGoodsSkuRecord SixRows() {
        return Loaded(Goods({{kColour, 11}, {kColour, 12}, {kColour, 13}, {kSize, 21}, {kSize, 22}}));
    }
};

// Without sale properties even the price and quantity columns are left out, not just the property
// ones. There is then no sum to show, so the quantity field returns the seller's own text and
// stays editable.
TEST_F(SkuTableTest, ACategoryWithoutSalePropertiesHasNoColumnsNoRowsAndLeavesTheQuantityToTheSeller) {
    AddCategory(test::kShoes, QString());
    SGoodsSkuRecord record = Loaded(Goods(), test::kShoes);
    CSkuTableModel table(record);
    table.LoadColumns(700);
    table.Rebuild(QStringLiteral("59.00"));
    EXPECT_TRUE(table.Columns().empty());
    EXPECT_TRUE(table.Rows().empty());
    const SGoodsQuantityField field = table.GoodsQuantity(1, QStringLiteral("5"));
    EXPECT_EQ(field.Text, QStringLiteral("5"));
    EXPECT_TRUE(field.Enabled);
    // A sale text naming properties the category does not have must not create rows.
    table.ApplySaleText(QStringLiteral("1:11"), QStringLiteral("59.00"));
    EXPECT_TRUE(table.Rows().empty());
}

TEST_F(SkuTableTest, TwoByThreeValuesGiveSixRowsWhoseQuantitiesMakeTheGoodsQuantity) {
    SGoodsSkuRecord record = SixRows();
    CSkuTableModel table(record);
    table.LoadColumns(700);
    EXPECT_EQ(Titles(table), (QStringList{"颜色", "尺码", "价格", "数量", "商家编码"}));
    // The last column takes what the others leave: 700 less two property columns of 100 and 200
    // for price and quantity makes 300.
    EXPECT_EQ(table.Columns().back().Width, 700 - 2 * 100 - 200);
    EXPECT_EQ(table.Columns()[table.PriceColumn()].Editor, ESkuCellEditor::Decimal);
    EXPECT_EQ(table.Columns()[table.QuantityColumn()].MaxLength, 7);
    table.Rebuild(QStringLiteral("59.5"));
    ASSERT_EQ(table.Rows().size(), 6u);
    // The first row pairs the first colour with the first size. The goods price 59.5 is shown with
    // two decimals, and a new SKU starts with quantity 0.
    EXPECT_EQ(table.Rows().front().Cells, (QStringList{"红色", "S", "59.50", "0", ""}));

    // The rows get 1 to 6, which add up to the 21 expected below.
    for (int32_t row = 0; row < 6; ++row)
        table.SetCell(size_t(row), ESkuColumnKind::Quantity, QString::number(row + 1));
    table.SetCell(2, ESkuColumnKind::OuterId, QStringLiteral("SKU-3"));
    table.SetCell(2, ESkuColumnKind::Price, QStringLiteral("61.456"));
    // The price is rounded to two decimals, so 61.456 is kept as 61.46.
    EXPECT_EQ(table.Rows()[2].Cells[2], QStringLiteral("61.46"));
    EXPECT_EQ(table.QuantityTotal(), 21);
    struct Case {
        int32_t auctionType;
        const char* text;
        bool enabled;
    };
    // For the types 1 and -1 the field shows the sum and is locked. For 0 the seller's 9 stays and
    // can be edited, though the rows exist.
    const Case cases[] = {{1, "21", false}, {-1, "21", false}, {0, "9", true}};
    for (const Case& c : cases) {
        const SGoodsQuantityField field = table.GoodsQuantity(c.auctionType, QStringLiteral("9"));
        EXPECT_EQ(field.Text, QString::fromLatin1(c.text)) << c.auctionType;
        EXPECT_EQ(field.Enabled, c.enabled) << c.auctionType;
    }

    // Unticking every size removes every row; the quantity is the seller's again.
    record.SetPropertyValueChecked(kSize, 21, false);
    record.SetPropertyValueChecked(kSize, 22, false);
    // Unticking values changes the record only. The table follows when it is rebuilt.
    table.Rebuild(QStringLiteral("59.5"));
    EXPECT_TRUE(table.Rows().empty());
    // Type 1 locked the field above, so it is the lack of rows that opens it here.
    EXPECT_TRUE(table.GoodsQuantity(1, QStringLiteral("9")).Enabled);
}

// Six quantities of 2147483647 make 12884901882, which does not fit into 32 bits. The total must
// be summed in 64 bits, or the field would show a wrapped number and the limit check could miss
// it.
TEST_F(SkuTableTest, AQuantitySumBeyondTheGoodsQuantityIsShownWholeAndRefusedBySave) {
    SGoodsSkuRecord record = SixRows();
    CSkuTableModel table(record);
    table.LoadColumns(700);
    table.Rebuild(QStringLiteral("59"));
    for (int32_t row = 0; row < 6; ++row)
        table.SetCell(size_t(row), ESkuColumnKind::Quantity, QStringLiteral("2147483647"));
    // The cast stands before the multiplication, because a product of two 32-bit numbers would
    // overflow first.
    EXPECT_EQ(table.QuantityTotal(), 6 * int64_t(INT32_MAX));
    const SGoodsQuantityField field = table.GoodsQuantity(1, QString());
    EXPECT_EQ(field.Text, QStringLiteral("12884901882"));

    SGoodsRecord goods = Goods();
    goods.AuctionType = QStringLiteral("b");
    goods.Quantity = INT32_MAX;
    SBasicPageValues values;
    // The page text carries the whole sum, while the record holds the largest 32-bit number. Both
    // lie above the 999999 named in the expected message.
    values.QuantityText = field.Text;
    QString errors;
    ValidateMarketLimits(goods, values, errors);
    const QString& builtIn = CMainLanguage::BuiltIn().Messages.Err_BscEdt_QuantityLimit;
    EXPECT_EQ(errors, FormatText(builtIn, builtIn, {1, 999999}));
}

TEST_F(SkuTableTest, ACategoryThatPricesSkusAtTheGoodsPriceHasNoPriceColumnAndSavesThatPrice) {
    struct Case {
        const char* features;
        bool priceColumn;
        double stored;
    };
    // Only the value 1 takes the price column away; 0 and a missing feature both keep it. The
    // stored price is then 88.5 from the goods, or 61 from the rows.
    const Case cases[] = {{"sku_price:1", false, 88.5}, {"sku_price:0", true, 61.0}, {"", true, 61.0}};
    for (const Case& c : cases) {
        AddCategory(kClothing, QString::fromLatin1(c.features));
        store->DeleteSkuUnits({Goods().ClientId});  // each case starts without stored rows
        SGoodsSkuRecord record = Loaded(Goods({{kColour, 11}, {kColour, 12}, {kSize, 21}}));
        CSkuTableModel table(record);
        table.LoadColumns(600);
        EXPECT_EQ(table.HasPriceColumn(), c.priceColumn) << c.features;
        EXPECT_EQ(Titles(table).contains(QStringLiteral("价格")), c.priceColumn) << c.features;
        table.Rebuild(QStringLiteral("61"));
        ASSERT_EQ(table.Rows().size(), 2u);
        // Two properties, quantity and code make four cells, and the price makes the fifth.
        EXPECT_EQ(table.Rows()[0].Cells.size(), c.priceColumn ? 5 : 4);
        // Has to run before the SKUs are saved. It puts the goods price on them where the table
        // has no price column, and leaves the prices of the rows alone where it has one.
        table.PriceSkusForSave(QStringLiteral("88.50"));
        record.SaveSkuUnits();
        const std::vector<SSkuUnit> stored = StoredSkus();
        ASSERT_EQ(stored.size(), 2u) << c.features;
        for (const SSkuUnit& sku : stored)
            EXPECT_DOUBLE_EQ(sku.Price, c.stored) << c.features;
    }
}

TEST_F(SkuTableTest, AProductsSaleValuesTickExactlyTheListedValuesAndBuildTheirRows) {
    struct Case {
        const char* name;
        const char* text;
        QStringList keys;
    };
    // A row needs a value of each sale property, so two colours and one size give two rows and a
    // colour alone gives none. Values or properties the category does not list are skipped, as are
    // malformed parts, without spoiling the rest of the text.
    const Case cases[] = {
        {"pairs of a repeated property", "1:11;1:13;2:22", {"1:11;2:22", "1:13;2:22"}},
        {"value lists", "1:12,13;2:21,22", {"1:12;2:21", "1:12;2:22", "1:13;2:21", "1:13;2:22"}},
        {"a property left out", "1:11", {}},
        {"values the category lacks", "1:11,999;2:21;3:31", {"1:11;2:21"}},
        {"malformed", "1:abc;x;:5;2:;;1:", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // One colour and one size are ticked beforehand, to show that the text replaces the
        // earlier choice instead of adding to it.
        SGoodsSkuRecord record = Loaded(Goods({{kColour, 12}, {kSize, 21}}));
        CSkuTableModel table(record);
        table.LoadColumns(600);
        // The rows are built by this call itself, with no Rebuild after it.
        table.ApplySaleText(QString::fromLatin1(c.text), QStringLiteral("10"));
        QStringList keys;
        for (const SSkuTableRow& row : table.Rows())
            keys << row.Key;
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_FALSE(record.IsPropertyValueSelected(kColour, 999)) << c.name;
        // In these cases the characters 12 occur only as that colour's id, so a plain search tells
        // whether it should be ticked.
        EXPECT_EQ(record.IsPropertyValueSelected(kColour, 12), QString::fromLatin1(c.text).contains(u"12"))
            << c.name << ": the earlier choice is replaced";
    }
}

TEST_F(SkuTableTest, EveryRowHasOneCellPerColumnWithEachValueUnderItsPropertyWhateverPairsTheSkuHolds) {
    // Rows as the marketplace may give them: a whole one, one without a colour, one whose pairs stand in
    // another order than the columns, one with a colour of the seller's own, one with a pair of a property
    // that is no sale property of the category.
    const auto storeNamed = [this](const char* properties, const char* names, int32_t quantity, const char* outer) {
        // Properties holds the id pairs and later serves as the row's key. Properties_name adds
        // the wording, from which a colour of the seller's own, with the id -1, gets its text.
        SSkuUnit sku;
        sku.GoodsId = Goods().ClientId;
        sku.Properties = QString::fromLatin1(properties);
        sku.Properties_name = QString::fromUtf8(names);
        sku.Price = 59.0;
        sku.Quantity = quantity;
        sku.Outcode = QString::fromLatin1(outer);
        store->UpdateOrInsertSkuUnit(sku);
    };
    storeNamed("1:11;2:21", "1:11:颜色:红色;2:21:尺码:S", 1, "A");
    storeNamed("2:22", "2:22:尺码:M", 2, "B");
    storeNamed("2:21;1:12", "2:21:尺码:S;1:12:颜色:蓝色", 3, "C");
    storeNamed("1:-1;2:22", "1:-1:颜色:天空蓝;2:22:尺码:M", 4, "");
    storeNamed("1:13;20:201;2:22", "1:13:颜色:绿色;20:201:品牌:自有品牌;2:22:尺码:M", 5, "E");
    // Only one colour and one size are ticked, yet all five stored SKUs are expected as rows.
    SGoodsSkuRecord record = Loaded(Goods({{kColour, 11}, {kSize, 21}}));
    CSkuTableModel table(record);
    table.LoadColumns(700);
    table.Rebuild(QStringLiteral("59"));
    ASSERT_EQ(Titles(table), (QStringList{"颜色", "尺码", "价格", "数量", "商家编码"}));
    // Collected by key, so the comparison does not depend on the order of the rows.
    std::map<QString, QStringList> rows;
    for (const SSkuTableRow& row : table.Rows()) {
        EXPECT_EQ(size_t(row.Cells.size()), table.Columns().size()) << row.Key.toStdString();
        rows[row.Key] = row.Cells;
    }
    // A missing colour leaves an empty cell and does not shift the size to the left. Pairs in
    // another order still land under their own column, and the pair of a property without a column
    // shows up in the key only.
    const std::map<QString, QStringList> expected = {
        {"1:11;2:21", {"红色", "S", "59.00", "1", "A"}},        {"2:22", {"", "M", "59.00", "2", "B"}},
        {"2:21;1:12", {"蓝色", "S", "59.00", "3", "C"}},        {"1:-1;2:22", {"天空蓝", "M", "59.00", "4", ""}},
        {"1:13;20:201;2:22", {"绿色", "M", "59.00", "5", "E"}},
    };
    EXPECT_EQ(rows, expected);

    // An edit names its kind of column and lands in that field of that row's SKU, and nowhere else: also
    // in a row holding fewer pairs than another that holds all of its own ("2:22" and "1:-1;2:22").
    for (size_t row = 0; row < table.Rows().size(); ++row) {
        // Each row gets values of its own, so an edit that landed in another row or field would
        // show in the comparison below. A sale property cell refuses edits, since its text comes
        // from the SKU's pairs.
        EXPECT_TRUE(table.SetCell(row, ESkuColumnKind::OuterId, QStringLiteral("X%1").arg(row)));
        EXPECT_TRUE(table.SetCell(row, ESkuColumnKind::Quantity, QString::number(70 + row)));
        EXPECT_TRUE(table.SetCell(row, ESkuColumnKind::Price, QString::number(60 + row)));
        EXPECT_FALSE(table.SetCell(row, ESkuColumnKind::SaleProperty, QStringLiteral("紫色")));
    }
    // The index equal to the count is the first one out of range, for rows here and for columns on
    // the next line. Both are refused with false.
    EXPECT_FALSE(table.SetCell(table.Rows().size(), ESkuColumnKind::Quantity, QStringLiteral("1")));
    EXPECT_FALSE(table.SetCellAt(0, table.Columns().size(), QStringLiteral("1")));
    for (size_t row = 0; row < table.Rows().size(); ++row) {
        const SSkuTableRow& shown = table.Rows()[row];
        const SSkuUnit& sku = record.SkuRows.at(shown.Key);
        EXPECT_EQ(sku.Outcode, QStringLiteral("X%1").arg(row)) << shown.Key.toStdString();
        EXPECT_EQ(sku.Quantity, int32_t(70 + row)) << shown.Key.toStdString();
        EXPECT_DOUBLE_EQ(sku.Price, double(60 + row)) << shown.Key.toStdString();
        EXPECT_EQ(shown.Cells[table.OuterIdColumn()], sku.Outcode);
        EXPECT_EQ(shown.Cells[table.QuantityColumn()], QString::number(sku.Quantity));
        EXPECT_EQ(shown.Cells[table.PriceColumn()], QString::number(sku.Price, 'f', 2));
    }
    // The values' columns stay as they were.
    for (const SSkuTableRow& row : table.Rows())
        EXPECT_EQ(row.Cells.mid(0, 2), expected.at(row.Key).mid(0, 2)) << row.Key.toStdString();
}

// Cells belong to columns by position. A row of five cells kept under four columns would show its
// price as the quantity, so loading columns drops the rows, and edits are refused until the next
// Rebuild.
TEST_F(SkuTableTest, RowsGoWithTheColumnsTheyWereBuiltFor) {
    SGoodsSkuRecord record = SixRows();
    CSkuTableModel table(record);
    table.LoadColumns(700);
    table.Rebuild(QStringLiteral("59"));
    ASSERT_EQ(table.Rows().size(), 6u);
    // The category now prices every SKU at the goods price: the price column goes, and the rows with it.
    record.CategoryFeatures.clear();
    // The feature is changed on the record directly. The table takes notice of it at the next
    // LoadColumns.
    record.CategoryFeatures[QStringLiteral("sku_price")] = QStringLiteral("1");
    table.LoadColumns(700);
    EXPECT_TRUE(table.Rows().empty());
    EXPECT_FALSE(table.SetCell(0, ESkuColumnKind::Quantity, QStringLiteral("3")));
    EXPECT_FALSE(table.SetCell(0, ESkuColumnKind::Price, QStringLiteral("3")));
    table.Rebuild(QStringLiteral("59"));
    ASSERT_EQ(table.Rows().size(), 6u);
    EXPECT_EQ(table.Rows().front().Cells, (QStringList{"红色", "S", "0", ""}));
    // A column kind the table does not have is refused even though the row exists.
    EXPECT_FALSE(table.SetCell(0, ESkuColumnKind::Price, QStringLiteral("3")));
    EXPECT_TRUE(table.SetCell(0, ESkuColumnKind::Quantity, QStringLiteral("3")));
    // Without the price column the quantity is the third cell, and the edit has to follow it
    // there.
    EXPECT_EQ(table.Rows().front().Cells, (QStringList{"红色", "S", "3", ""}));
}

TEST(SkuTableText, RepeatedPropertiesOfASaleTextAreMerged) {
    // Properties keep the order of their first appearance, and a value named twice is listed once:
    // 2,3 and 3,4 become 2,3,4. Parts lacking a property or a value, such as x or :4, are dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"1627207:28341;1627207:28320;20890:3059001", "1627207:28341,28320;20890:3059001"},
        {"1:2,3;1:3,4", "1:2,3,4"},
        {"1:2;;x;:4", "1:2"},
        {"", ""},
    };
    for (const auto& [text, merged] : cases)
        EXPECT_EQ(MergeSaleValueText(QString::fromLatin1(text)), QString::fromLatin1(merged)) << text;
}

}  // namespace
