#pragma once
// The goods views over a real member: the real user centre over the test process's data root, the member
// registered, logged in and with its data open, and the settings the views read installed as the test
// sets them: the goods list's columns (one per display slot, named after the goods column it shows),
// their captions, the names of the built-in groups and the recording UI services. ListCtrl.ini is a real
// file in the configurations folder, read again at every test's start.

#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/core/groups/GoodsGroupNames.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "shell/ListCtrlConfig.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app/UserCenterFixture.h"

#include <QFile>

#include <utility>
#include <vector>

namespace test {

// The goods list's columns: name and display slot.
inline const std::vector<std::pair<QString, int>>& GoodsListSlotColumns() {
    static const std::vector<std::pair<QString, int>> columns = {
        {QStringLiteral("AuctionType"), 0},
        {QStringLiteral("AutoRepost"), 1},
        {QStringLiteral("CategoryId"), 2},
        {QStringLiteral("City"), 3},
        {QStringLiteral("Duration"), 4},
        {QStringLiteral("EMSPostFee"), 5},
        {QStringLiteral("FastPostFee"), 6},
        {QStringLiteral("HaveGuarantee"), 7},
        {QStringLiteral("HaveInvoice"), 8},
        {QStringLiteral("HaveFastDeliver"), 9},
        {QStringLiteral("Increment"), 10},
        {QStringLiteral("InShopWindow"), 11},
        {QStringLiteral("OrdinaryPostFee"), 12},
        {QStringLiteral("Price"), 13},
        {QStringLiteral("Prov"), 14},
        {QStringLiteral("Quantity"), 15},
        {QStringLiteral("ShippingOption"), 16},
        {QStringLiteral("ShopCategoryIds"), 17},
        {QStringLiteral("ApproveStatus"), 18},
        {QStringLiteral("StuffStatus"), 19},
        {QStringLiteral("Title"), 20},
        {QStringLiteral("UploadFailedMsg"), 21},
        {QStringLiteral("UploadStatus"), 22},
        {QStringLiteral("Action_Point"), 23},
        {QStringLiteral("SellerCode"), 24},
    };
    return columns;
}

// GUI.ini with the given column catalogue (a small cache when asked).
inline void InstallGoodsListGui(const TextIntMap& columnSlots, int32_t cacheSize = 256) {
    auto* gui = new CGuiConfig(*CAutoLoadConfigIni<CGuiConfig>::instance().Get());
    gui->GoodsListColumns = columnSlots;
    gui->GoodsList.ListCacheSize = cacheSize;
    CAutoLoadConfigIni<CGuiConfig>::instance().Reset(gui);
}

inline TextIntMap AllGoodsListSlots() {
    TextIntMap columnSlots;
    for (const auto& [name, slot] : GoodsListSlotColumns())
        columnSlots[name] = slot;
    return columnSlots;
}

// The catalogue with a caption per column ("列" + name) and the built-in groups' names by Id.
inline void InstallGoodsViewsCatalogue() {
    CMainLanguage* catalogue = CreateMainLanguage();
    for (const auto& [name, slot] : GoodsListSlotColumns())
        catalogue->GoodsListColumns[name] = QStringLiteral("列") + name;
    catalogue->GoodsListColumns[QStringLiteral("Title")] = QStringLiteral("宝贝名称");
    catalogue->GoodsListColumns[QStringLiteral("Price")] = QStringLiteral("价格");
    for (const auto& [id, name] : GetBuiltInGoodsGroupNames())
        catalogue->GoodsGroupTree[id] = name;
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
}

// Writes ListCtrl.ini (UTF-8 text; empty: no file) and reads it into the process's holder.
inline void UseListCtrlIni(const char* text) {
    const QString path = GetListCtrlIniPath();
    QFile::remove(path);
    if (text && *text) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ListCtrlConfigHolder().LoadFromFile(path);
}

class GoodsViewsTest : public UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        InstallGoodsListGui(AllGoodsListSlots());
        InstallGoodsViewsCatalogue();
        UseListCtrlIni(nullptr);
        user = Open();
        ASSERT_NE(user, nullptr);
    }
    void TearDown() override {
        user = nullptr;
        UserCenterTest::TearDown();
    }

    // Stores goods in the group (listed last, in order).
    std::vector<int64_t> AddGoods(IGoodsGroup* group, const QStringList& titles) {
        std::vector<int64_t> rowIds;
        for (const QString& title : titles) {
            SGoodsRecord goods;
            goods.Title = title;
            goods.Price = 10.0 + double(rowIds.size());
            goods.Quantity = int32_t(rowIds.size()) + 1;
            rowIds.push_back(group->InsertGoods(goods));
        }
        return rowIds;
    }

    ILoginedUser* user = nullptr;
    CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

}  // namespace test
