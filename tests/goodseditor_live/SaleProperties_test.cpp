// The sale values a downloaded standard product ticks on the editor's sale-properties tab, against the
// stand-in: the headphone category 500103 (market 4, every SKU at the goods price) and its product
// 880301 with its colours and package.

#include "tests/app_live/DataServiceFixture.h"

#include "app/core/Categories.h"
#include "app/core/GoodsSkuRecord.h"
#include "app/core/ProductDownload.h"
#include "app/core/PropertyModel.h"
#include "app/core/UserCategoriesMgr.h"
#include "goodseditor/SkuTable.h"

#include <QtEndian>

namespace live {

namespace {

constexpr int64_t kHeadphoneCategory = 500103;
constexpr int32_t kColours = 1627207;
constexpr int32_t kPackage = 20890;

class SalePropertiesTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here; otherwise the category would be loaded on a fixture that never came up.
        if (HasFatalFailure())
            return;
        LoadCategoryForMallSeller(kHeadphoneCategory);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the user categories go before the base fixture tears down its
        // own part.
        DestroyUserCategoriesMgr();
        DataServiceTest::TearDown();
    }
};

TEST_F(SalePropertiesTest, AMallSellersProductTicksItsSaleValuesAndTheRowsFollow) {
    CPropertyModel properties(*user->GetCategories(), Store());
    properties.SetSeller(true, 20000);
    QByteArray keys;
    // Packs each pair as 8 bytes, the property id and then the value id, both little-endian on any
    // host, so the two pairs make 16 bytes. The length is passed to append because the bytes hold
    // zeros: 20000 is stored as 20 4E 00 00, and an append of a C string would stop at the third
    // byte.
    for (const auto& [pid, vid] : {std::pair{20000, 3050001}, std::pair{21541, 3055001}}) {
        char record[8];
        qToLittleEndian<int32_t>(pid, record);
        qToLittleEndian<int32_t>(vid, record + 4);
        keys.append(record, 8);
    }
    properties.SetCategoryWithPairs(kHeadphoneCategory, keys);
    const SProductDownloadResult result = DownloadStandardProduct(MakeProductDownloadRequest(properties, true, 0),
                                                                  WebKiss(), *user->GetCategories(), Store());
    ASSERT_TRUE(result.Applied) << result.Message.toStdString();
    ASSERT_TRUE(result.TickSaleProperties);

    // A goods of the category with a colour chosen before: the product's values replace it.
    SGoodsRecord goods;
    goods.ClientId = QStringLiteral("5A1E5A1E5A1E5A1E5A1E5A1E5A1E5A1E");
    goods.CategoryId = kHeadphoneCategory;
    SGoodsSkuRecord record;
    record.LoadFromGoods(kHeadphoneCategory, {goods});
    // Were 28332 kept beside the product's two colours, the table would have three rows instead of
    // two, so the tick check and the row keys below both notice it.
    record.SetPropertyValueChecked(kColours, 28332, true);
    CSkuTableModel table(record);
    table.LoadColumns(640);
    EXPECT_FALSE(table.HasPriceColumn()) << "the category prices every SKU at the goods price";
    table.ApplySaleText(result.Product.sale_props, QStringLiteral("199.00"));

    EXPECT_TRUE(record.IsPropertyValueSelected(kColours, 28341));
    EXPECT_TRUE(record.IsPropertyValueSelected(kColours, 28320));
    EXPECT_FALSE(record.IsPropertyValueSelected(kColours, 28332));
    EXPECT_TRUE(record.IsPropertyValueSelected(kPackage, 3059001));
    QStringList keysShown;
    for (const SSkuTableRow& row : table.Rows())
        keysShown << row.Key;
    keysShown.sort();
    // Two colours with one package give two rows. The keys are sorted first, so the order of the
    // rows is not tested.
    EXPECT_EQ(keysShown, (QStringList{"1627207:28320;20890:3059001", "1627207:28341;20890:3059001"}));
    ASSERT_FALSE(table.Rows().empty());
    EXPECT_EQ(table.Rows().front().Cells.size(), 4) << "colour, package, quantity, seller code";
}

}  // namespace

}  // namespace live
