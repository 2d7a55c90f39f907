#pragma once
// The goods editor's windows over a real member: the real user centre over the test process's data root,
// the member logged in with its data open, goods stored in its stock group (each with a main picture, so
// that only what a test changes is reported), the recording UI services answering the message boxes, and
// the stored rows read back as records to compare around a Save.

#include "app/core/ShopCategories.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/widgets/ControlIds.h"
#include "database/UserDB.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app/UserCenterFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace test {

// Categories of the demo goods: a top category and two below it, the second with the features that open
// the video tab, points and the recharge types.
constexpr int64_t kEditorTopCategory = 16;
constexpr int64_t kEditorCategory = 50010850;
constexpr int64_t kEditorFeatureCategory = 50011999;

// The reference data the editor reads (categories, shop categories, postage templates), stored in the
// member's goods store and loaded.
inline void SeedEditorReferenceData(ILoginedUser& member) {
    CUserDB& store = *member.GetUserDB();
    store.UpdateOrInsertCategory({kEditorTopCategory, QStringLiteral("女装/女士精品"), 0, 1, QString()});
    store.UpdateOrInsertCategory({kEditorCategory, QStringLiteral("T恤"), kEditorTopCategory, 2, QString()});
    const CategoryRecord featured{kEditorFeatureCategory, QStringLiteral("连衣裙"), kEditorTopCategory, 3,
                                  QStringLiteral("h_videoshow:1;orbmall_point_lmt:10;orbmallEnable:1;auto_fill:1")};
    store.UpdateOrInsertCategory(featured);
    store.UpdateFeatures(featured);
    store.InsertShopCategory({12, QStringLiteral("夏季新品"), 1, 0});
    store.InsertShopCategory({345, QStringLiteral("热卖推荐"), 2, 0});
    store.InsertPostPage({7, QStringLiteral("江浙沪包邮"), QString()});
    store.InsertPostPage({8, QStringLiteral("偏远地区另计"), QString()});
    member.ReloadCategories();
    if (IShopCategories* shop = member.GetShopCategories())
        shop->Load();
}

class EditorWindowTest : public UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        user = Open();
        ASSERT_NE(user, nullptr);
        stock = user->GetStockGroup();
        ASSERT_NE(stock, nullptr);
    }
    void TearDown() override {
        stock = nullptr;
        user = nullptr;
        UserCenterTest::TearDown();
    }

    // A goods that passes every check of Save, changed by `change`; stored last in the stock group with a
    // stored main picture. Returns its ClientId.
    QString StoreGoods(int seed, const std::function<void(SGoodsRecord&)>& change = {}) {
        SGoodsRecord goods = FullGoodsRecord(seed);
        goods.ClientId = QStringLiteral("E0E0E0E0E0E0E0E0E0E0E0E0E0E0E0%1").arg(seed, 2, 10, QChar(u'0'));
        goods.StuffStatus = 1;
        goods.ShippingOption = 1;
        goods.PostPageId = 0;
        goods.ApproveStatus = 0;
        goods.Description = QStringLiteral("<p>纯棉短袖 T恤，面料舒适，做工精细</p>");
        if (change)
            change(goods);
        stock->InsertGoods(goods);
        SPicUnit picture;
        picture.GoodsId = goods.ClientId;
        picture.PicClientId = QStringLiteral("P0P0P0P0P0P0P0P0P0P0P0P0P0P0P0%1").arg(seed, 2, 10, QChar(u'0'));
        picture.PicIndex = 0;
        picture.Name = QStringLiteral("0123456789abcdef0123456789abcd%1").arg(seed, 2, 10, QChar(u'0'));
        picture.ImgStatus = 2;
        user->GetUserDB()->UpdateOrInsertPicUnit(picture);
        return goods.ClientId;
    }

    SGoodsRecord Stored(const QString& clientId) {
        SGoodsRecord record;
        int64_t rowId = 0;
        EXPECT_TRUE(user->GetUserDB()->GetGoodsByClientId(clientId, record, rowId));
        return record;
    }

    // An editor over the stock group's goods at the positions.
    std::unique_ptr<CEditGoodsDlg> Editor(std::vector<int32_t> positions) {
        SGoodsEditorSource source;
        source.group = [this] { return stock; };
        source.positions = [positions] { return positions; };
        source.saved = [this](int32_t position) { savedPositions.push_back(position); };
        return std::make_unique<CEditGoodsDlg>(std::move(source));
    }

    template <typename Widget>
    static Widget* Control(QWidget* page, int id) {
        for (Widget* widget : page->findChildren<Widget*>()) {
            if (GetControlId(widget) == id)
                return widget;
        }
        return nullptr;
    }

    ILoginedUser* user = nullptr;
    IGoodsGroup* stock = nullptr;
    std::vector<int32_t> savedPositions;
    CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

}  // namespace test
