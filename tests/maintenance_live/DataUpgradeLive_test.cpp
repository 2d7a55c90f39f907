// The data upgrade against the stand-in marketplace: the whole shop (every page of both lists) and row by
// row, with the shares of progress the dialog shows.

#include "tests/app_live/DataServiceFixture.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/ServiceHooks.h"
#include "maintenance/DataUpgrade.h"
#include "support/ScopedHooks.h"

#include <algorithm>
#include <optional>

namespace live {

class DataUpgradeLiveTest : public DataServiceTest {
protected:
    // The fixture has logged the member in; the shell's session check is not part of these tests.
    void SetUp() override {
        DataServiceTest::SetUp();
        installedValidator.emplace([] { return true; });
    }
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        installedValidator.reset();
        DataServiceTest::TearDown();
    }
    // A goods of the group that knows its item only by the marketplace's text id, as old rows do.
    int64_t AddOldGoods(IGoodsGroup* group, const QString& iid) {
        SGoodsRecord goods;
        goods.Title = iid;
        goods.ServerId = iid;
        return group->AddGoods(goods);
    }
    int64_t NumberIdOf(int64_t rowId) { return StoredGoods(rowId).NumberId; }
};

TEST_F(DataUpgradeLiveTest, TheWholeStoreWalksEveryPageOfBothListsAndFillsTheNumericIds) {
    QString code;
    const std::vector<ZopItemIdRecord> shop = ListShop(code);
    ASSERT_GT(shop.size(), 1000u) << code.toStdString();
    // Rows of items spread over the shop, the last ones on the last pages of the lists.
    std::vector<int64_t> rows;
    for (size_t i = 0; i < shop.size(); i += 97)
        rows.push_back(AddOldGoods(user->GetOnlineSellingGroup(), shop[i].iid));
    rows.push_back(AddOldGoods(user->GetOnlineSellingGroup(), shop.back().iid));
    Sandbox().ClearRequests();

    CDataUpgrade upgrade(rows);
    std::vector<int> percents;
    EXPECT_EQ(upgrade.Run(kDataMovingWholeStore, [&](int percent) { percents.push_back(percent); }), 1)
        << upgrade.GetErrorText().toStdString();
    EXPECT_EQ(percents, (std::vector<int>{50, 100}));
    // Every page of each list was asked for: 200 items a page.
    const size_t pages =
        MethodRequests("zanvel.items.onsale.get").size() + MethodRequests("zanvel.items.inventory.get").size();
    EXPECT_GE(pages * 200, shop.size());
    for (int64_t row : rows)
        EXPECT_NE(NumberIdOf(row), 0) << row;
    EXPECT_EQ(DataMovingEndCode(1, upgrade.GetFailedRows().size(), upgrade.GetGoneCount()), kDataMovingDone);
}

TEST_F(DataUpgradeLiveTest, RowByRowTheUnknownItemGoesToTheDustbin) {
    QString code;
    const std::vector<ZopItemIdRecord> shop = ListShop(code);
    ASSERT_GE(shop.size(), 2u) << code.toStdString();
    const int64_t known = AddOldGoods(user->GetOnlineSellingGroup(), shop[0].iid);
    const int64_t unknown = AddOldGoods(user->GetOnlineSellingGroup(), QStringLiteral("0000nosuchitem0000"));

    CDataUpgrade upgrade({known, unknown});
    std::vector<int> percents;
    EXPECT_EQ(upgrade.Run(kDataMovingRows, [&](int percent) { percents.push_back(percent); }), 1)
        << upgrade.GetErrorText().toStdString();
    EXPECT_EQ(percents, (std::vector<int>{50, 100}));
    EXPECT_EQ(NumberIdOf(known), shop[0].num_iid);
    ASSERT_EQ(upgrade.GetFailedRows().size(), 1u);
    EXPECT_EQ(upgrade.GetFailedRows().begin()->first, unknown);
    const SGoodsRecord moved = StoredGoods(unknown);
    EXPECT_EQ(moved.GoodsGroupId, user->GetDustbinGroup()->GetId());
    EXPECT_EQ(moved.ServerId, QString());
    EXPECT_EQ(DataMovingEndCode(1, upgrade.GetFailedRows().size(), upgrade.GetGoneCount()), kDataMovingSomeFailed);
}

}  // namespace live
