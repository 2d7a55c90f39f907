// The goods editor against the stand-in marketplace: a goods downloaded from the shop, edited and saved
// in the editor, is published as an update of the same item, never as a new one.

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/widgets/ControlIds.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_live/DataServiceFixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class EditGoodsPublishTest : public live::DataServiceTest {
protected:
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

template <typename Widget>
Widget* PageControl(CEditGoodsDlg& editor, int id) {
    for (Widget* widget : editor.GetBasicPage()->findChildren<Widget*>()) {
        if (GetControlId(widget) == id)
            return widget;
    }
    return nullptr;
}

TEST_F(EditGoodsPublishTest, ADownloadedGoodsEditedAndSavedUpdatesTheSameItem) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_EQ(code, QStringLiteral("1000"));
    ASSERT_FALSE(listed.empty());
    live::SDownloaded downloaded = Download(listed.front().iid, listed.front().num_iid);
    ASSERT_EQ(downloaded.code, QStringLiteral("1000")) << downloaded.message.toStdString();
    IGoodsGroup* stock = user->GetStockGroup();
    ASSERT_NE(stock, nullptr);
    const int64_t rowId = stock->InsertGoods(downloaded.goods);
    for (SPicUnit& picture : downloaded.pictures) {
        picture.GoodsId = downloaded.goods.ClientId;
        Store().UpdateOrInsertPicUnit(picture);
    }
    for (SSkuUnit& sku : downloaded.skus) {
        sku.GoodsId = downloaded.goods.ClientId;
        Store().UpdateOrInsertSkuUnit(sku);
    }
    const SGoodsRecord before = StoredGoods(rowId);
    ASSERT_GT(before.NumberId, 0);

    SGoodsEditorSource source;
    source.group = [stock] { return stock; };
    source.positions = [] { return std::vector<int32_t>{0}; };
    CEditGoodsDlg editor(source);
    const QString title = before.Title.left(20) + QStringLiteral(" 编辑器改");
    PageControl<QComboBox>(editor, 1010)->setEditText(title);
    PageControl<QLineEdit>(editor, 1281)->setText(QStringLiteral("ED-77"));
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    ASSERT_TRUE(editor.Save());

    SGoodsRecord saved = StoredGoods(rowId);
    EXPECT_EQ(saved.Title, title);
    EXPECT_EQ(saved.ServerId, before.ServerId);
    EXPECT_EQ(saved.NumberId, before.NumberId);
    EXPECT_EQ(saved.UploadStatus, 200);

    live::Sandbox().ClearRequests();
    QString message;
    WebKiss().UploadGoods(rowId, saved, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_TRUE(live::MethodRequests("zanvel.item.vip.add").empty());
    EXPECT_EQ(live::MethodRequests("zanvel.item.vip.update").size(), 1u);
    const ZopItem market = MarketItem(before.NumberId);
    EXPECT_EQ(market.title, title);
    EXPECT_EQ(StoredGoods(rowId).NumberId, before.NumberId);
}

}  // namespace
