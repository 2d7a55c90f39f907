// The goods editor against the stand-in marketplace: a goods downloaded from the shop, edited and saved
// in the editor, is published as an update of the same item, never as a new one, and keeps on the
// marketplace what the seller did not change.

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/widgets/ControlIds.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_live/DataServiceFixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <nlohmann/json.hpp>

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

// The item as the stand-in holds it, every field as stored.
nlohmann::json HeldItem(int64_t numIid) {
    const nlohmann::json listing = live::Sandbox().ControlGet("/__control/items?nick=demoseller");
    for (const nlohmann::json& item : listing.value("items", nlohmann::json::array()))
        if (item.value("num_iid", int64_t(0)) == numIid)
            return item;
    ADD_FAILURE() << "item " << numIid << " is not held";
    return nlohmann::json::object();
}

// What the editor shows nowhere or not as it is, put on an item of the shop: a property the member's
// reference data lacks, a province without a city, a description naming its pictures by relative and
// protocol-relative addresses. Downloaded, saved in the editor with only the price changed and published,
// the item holds each of them as it was. The description is sent byte for byte as the download gave it:
// the marketplace hands out a quoted picture address of its own as an absolute one, so what it holds
// afterwards is compared with what it handed out, not with what it held before.
TEST_F(EditGoodsPublishTest, ValuesTheEditorDoesNotShowComeBackAsTheyWereAfterAPriceChange) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_EQ(code, QStringLiteral("1000"));
    ASSERT_FALSE(listed.empty());
    const int64_t numIid = listed.front().num_iid;
    const nlohmann::json original = HeldItem(numIid);
    ASSERT_TRUE(original.contains("cid"));
    LoadCategoryForMallSeller(original["cid"].get<int64_t>());
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> put;
    };
    const Case cases[] = {
        {"a property pair the reference data lacks",
         [](nlohmann::json& item) {
             const std::string props = item.value("props", std::string());
             item["props"] = "7777777:8888888" + (props.empty() ? std::string() : ";" + props);
         }},
        {"a province abroad without a city",
         [](nlohmann::json& item) {
             item["location"] = {{"state", "海外"}, {"city", ""}};
         }},
        {"a province without a city",
         [](nlohmann::json& item) {
             item["location"] = {{"state", "浙江"}, {"city", ""}};
         }},
        {"a description with relative picture addresses",
         [](nlohmann::json& item) {
             item["desc"] =
                 "<p>\t纯棉  </p>\r\n<img src=\"i2/1001/g3.png\"><img src=i1/2/a.jpg>"
                 "<table background=\"i1/3/b.gif\"><tr><td style=\"background:url(//img.example/c.png)\">"
                 "5 &lt 6</td></tr></table><img src='//127.0.0.1/imgextra/i1/1001/g5.png'>";
         }},
    };
    for (const Case& c : cases) {
        nlohmann::json put = original;
        c.put(put);
        live::Sandbox().ControlPost("/__control/item", {{"nick", "demoseller"}, {"num_iid", numIid}, {"put", put}});
        const nlohmann::json before = HeldItem(numIid);
        live::SDownloaded downloaded = Download(listed.front().iid, numIid);
        ASSERT_EQ(downloaded.code, QStringLiteral("1000")) << downloaded.message.toStdString();
        IGoodsGroup* stock = user->GetStockGroup();
        const int64_t rowId = stock->InsertGoods(downloaded.goods);
        for (SPicUnit& picture : downloaded.pictures) {
            picture.GoodsId = downloaded.goods.ClientId;
            Store().UpdateOrInsertPicUnit(picture);
        }
        for (SSkuUnit& sku : downloaded.skus) {
            sku.GoodsId = downloaded.goods.ClientId;
            Store().UpdateOrInsertSkuUnit(sku);
        }

        SGoodsEditorSource source;
        source.group = [stock] { return stock; };
        source.positions = [stock] { return std::vector<int32_t>{stock->GetGoodsCount() - 1}; };
        CEditGoodsDlg editor(source);
        ASSERT_EQ(editor.GetRecords().size(), 1u) << c.name;
        ASSERT_EQ(editor.GetRecords().front().ClientId, downloaded.goods.ClientId) << c.name;
        PageControl<QLineEdit>(editor, 1029)->setText(QStringLiteral("88.80"));
        ui.messageBoxAnswers.clear();  // every question takes its first button: save as it is
        ASSERT_TRUE(editor.Save()) << c.name;
        SGoodsRecord saved = StoredGoods(rowId);
        EXPECT_EQ(saved.Description, downloaded.goods.Description) << c.name;
        live::Sandbox().ClearRequests();
        QString message;
        WebKiss().UploadGoods(rowId, saved, code, message);
        ASSERT_EQ(code, QStringLiteral("1000")) << c.name << ": " << message.toStdString();

        const nlohmann::json after = HeldItem(numIid);
        EXPECT_EQ(after.value("price", std::string()), "88.80") << c.name;
        for (const char* field : {"props", "location", "property_alias", "input_pids", "input_str"})
            EXPECT_EQ(after.value(field, nlohmann::json()), before.value(field, nlohmann::json()))
                << c.name << ": " << field;
        const std::vector<nlohmann::json> updates = live::MethodRequests("zanvel.item.vip.update");
        ASSERT_EQ(updates.size(), 1u) << c.name;
        EXPECT_EQ(updates[0]["params"].value("desc", std::string()), downloaded.goods.Description.toStdString())
            << c.name;
        EXPECT_EQ(after.value("desc", std::string()), downloaded.goods.Description.toStdString()) << c.name;
    }
    // The addresses the marketplace hands out as they are held reached the editor as they were.
    const nlohmann::json last = HeldItem(numIid);
    for (const char* relative : {"src=i1/2/a.jpg", "background=\"i1/3/b.gif\"", "url(//img.example/c.png)"})
        EXPECT_NE(last.value("desc", std::string()).find(relative), std::string::npos) << relative;
}

}  // namespace
