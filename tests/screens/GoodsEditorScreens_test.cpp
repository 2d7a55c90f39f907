// The goods editor as the seller sees it, rendered into build/screens/: a demo goods (the page's top and
// scrolled down), two goods that differ, the report Save shows, the editor embedded in a detail pane with
// the question it asks before typed changes go, and the sale-properties tab with demo colours and sizes or
// without sale properties.

#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "goodseditor/widgets/EditGoodsStoragePage.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/goodseditor_widgets/EditorWindowFixture.h"
#include "tests/screens/EditorScreensFixture.h"
#include "tests/screens/ScreensSupport.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPainter>
#include <QTabWidget>
#include <QtEndian>

#include <memory>

namespace {

// Saves the window at the size it was given.
void SaveEditorPicture(QWidget& window, const QString& name) {
    // Events run before the grab so that pending layout and painting are done. The window stays
    // shown afterwards, so a test can go on working with it and save a second picture, as the
    // scrolling test does.
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

// A test first stores its goods in the member's stock group, then opens an editor on their
// positions there and saves a picture of it.
class GoodsEditorScreens : public EditorScreens {
protected:
    void SetUp() override {
        EditorScreens::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, and user may still
        // be null then, so the line below must not run.
        if (HasFatalFailure())
            return;
        user->GetUserConfig().HistoryOp.GoodsTitles = {QStringLiteral("韩版宽松 纯棉短袖T恤 女 夏季新款")};
    }
    // The base SetUp calls this between reading the user info and writing it back, so the values
    // reach the user before the reference data is stored and before a test opens an editor.
    void AdjustSeller(SUserInfo& info) override {
        info.UserType = 1;
        info.FastDeliver_ = true;
        info.SkuPicCount = 5;
        info.SkuPicSize = 500;
    }

    // Returns the goods' ClientId.
    QString StoreDemoGoods(const QString& title, double price, int32_t quantity, const QByteArray& properties = {},
                           const QString& aliases = {}) {
        // Title, price, quantity, properties and aliases come from the caller and the other values
        // set here are fixed, so two goods stored by one test differ in what the test passes.
        SGoodsRecord goods;
        goods.SetPropertiesBytes(properties);
        goods.Properties_alias = aliases;
        goods.Title = title;
        goods.CategoryId = test::kEditorFeatureCategory;
        goods.AuctionType = QStringLiteral("b");
        goods.Price = price;
        goods.Quantity = quantity;
        goods.Duration = 7;
        goods.StuffStatus = 0;
        goods.Prov = QStringLiteral("浙江");
        goods.City = QStringLiteral("杭州");
        goods.ShippingOption = 1;
        goods.OrdinaryPostFee = 8;
        goods.FastPostFee = 12;
        goods.EMSPostFee = 25;
        goods.ShopCategoryIds = QStringLiteral(",12,");
        goods.SellerCode = QStringLiteral("DRS-2024-017");
        goods.Action_Point = 5;
        goods.HaveInvoice = 1;
        goods.HaveGuarantee = 1;
        goods.InShopWindow = 1;
        goods.ApproveStatus = -1010;
        goods.StartDate = QStringLiteral("2031-06-18 20:00:00");
        goods.UploadFailedMsg = QStringLiteral("宝贝图片太大，请压缩后再上传");
        goods.Description = QStringLiteral("<p>雪纺碎花连衣裙，轻薄透气</p>");
        user->GetStockGroup()->InsertGoods(goods);
        return goods.ClientId;
    }

    // Positions count from 0 in the stock group, so {0, 1} opens the first two goods. Both lambdas
    // capture by value: the source outlives this call, and a reference to the parameter or the
    // local pointer would dangle.
    std::unique_ptr<CEditGoodsDlg> Editor(std::vector<int32_t> positions) {
        SGoodsEditorSource source;
        IGoodsGroup* stock = user->GetStockGroup();
        source.group = [stock] { return stock; };
        source.positions = [positions] { return positions; };
        return std::make_unique<CEditGoodsDlg>(std::move(source));
    }
};

TEST_F(GoodsEditorScreens, ADemoGoodsAtTheTopAndScrolledDown) {
    StoreDemoGoods(QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦 中长款"), 159, 36);
    auto editor = Editor({0});
    SaveEditorPicture(*editor, QStringLiteral("goods_editor_top"));
    CEditGoodsBasicPage* page = editor->GetBasicPage();
    // Were the page at its full design height, there would be nothing to scroll and the second
    // picture would repeat the first.
    ASSERT_LT(page->height(), CEditGoodsBasicPage::kDesignHeight)
        << "the page should scroll at the editor's first size";
    // What two clicks below the thumb do.
    page->GetScroller().OnVScroll(ScrollPageDown, 0, nullptr);
    page->GetScroller().OnVScroll(ScrollPageDown, 0, nullptr);
    SaveEditorPicture(*editor, QStringLiteral("goods_editor_scrolled"));
}

TEST_F(GoodsEditorScreens, TwoGoodsThatDiffer) {
    StoreDemoGoods(QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦 中长款"), 159, 36);
    // The prices differ by 0.004 and are both 159.00 when rounded to two decimals, while the
    // titles and the quantities, 36 and 12, differ plainly.
    StoreDemoGoods(QStringLiteral("法式复古 方领泡泡袖连衣裙"), 159.004, 12);
    auto editor = Editor({0, 1});
    SaveEditorPicture(*editor, QStringLiteral("goods_editor_two_differing"));
}

TEST_F(GoodsEditorScreens, TheReportSaveShows) {
    StoreDemoGoods(QString(), 0, 0);
    auto editor = Editor({0});
    // The answer is queued before Save because the box comes up during that call. The recording
    // services answer it and keep its data, from which a real message box is then built for the
    // picture.
    ui.messageBoxAnswers = {EMsgAnswer::No};
    editor->Save();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    std::unique_ptr<QMessageBox> box = CreateMessageBox(ui.messageBoxes[0]);
    Render(*box, QStringLiteral("goods_editor_save_report"));
}

TEST_F(GoodsEditorScreens, TheEditorEmbeddedInTheDetailPane) {
    StoreDemoGoods(QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦 中长款"), 159, 36);
    QWidget pane;
    pane.resize(900, 420);
    // After release() no smart pointer here owns the editor; it is left to the pane it is embedded
    // in.
    auto* editor = Editor({0}).release();
    editor->EmbedIn(&pane);
    SaveEditorPicture(pane, QStringLiteral("goods_editor_embedded"));
}

TEST_F(GoodsEditorScreens, TheDetailPanesQuestionBeforeTypedChangesGo) {
    StoreDemoGoods(QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦 中长款"), 159, 36);
    QWidget pane;
    pane.resize(900, 420);
    auto* editor = Editor({0}).release();
    editor->EmbedIn(&pane);
    QComboBox* title = nullptr;
    // The search goes through nested children too and picks the title box by its control id. The
    // ASSERT after the loop stops the test before a null pointer is used.
    for (QComboBox* combo : editor->GetBasicPage()->findChildren<QComboBox*>()) {
        if (GetControlId(combo) == 1010)
            title = combo;
    }
    ASSERT_NE(title, nullptr);
    // The new text lacks the last word of the stored title, so the editor holds a change to ask
    // about. Answering No makes MayDropChanges return false, which keeps the change.
    title->setEditText(QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦"));
    ui.messageBoxAnswers = {EMsgAnswer::No};
    EXPECT_FALSE(editor->MayDropChanges());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    std::unique_ptr<QMessageBox> box = CreateMessageBox(ui.messageBoxes[0]);
    Render(*box, QStringLiteral("goods_editor_pane_drop_question"));
}

// The dress category's sale properties: colours (pictures allowed, custom names) and sizes, and the
// material among its other properties; the demo goods offers two colours in three sizes, one colour with
// its picture.
void SeedDemoSaleProperties(CUserDB& store) {
    const auto property = [&](int32_t id, const QString& name, int32_t sale, int32_t order) {
        CategoryPropertyRecord record;
        record.CategoryId = test::kEditorFeatureCategory;
        record.PropertyId = id;
        record.AliasName = name;
        record.SellProperty = sale;
        record.Required = 1;
        // Of the three properties only the colours get these two flags; the demo goods later
        // renames colour 14 and gives it a picture.
        record.CustomerRename = id == 1627207 ? 1 : 0;
        record.AllowPic = id == 1627207 ? 1 : 0;
        record.SortOrder = order;
        store.UpdateOrInsertCategoryProperty(record);
    };
    const auto value = [&](int32_t propertyId, int32_t id, const QString& name) {
        CategoryPropertyValueRecord record;
        record.CategoryId = test::kEditorFeatureCategory;
        record.PropertyId = propertyId;
        record.ValueId = id;
        record.ValueName = name;
        // The id doubles as the sort order, so values sort in the order they are listed below.
        record.SortOrder = id;
        store.UpdateOrInsertCategoryPropertyValue(record);
    };
    property(20000, QStringLiteral("面料"), 0, 1);
    property(1627207, QStringLiteral("颜色分类"), 1, 2);
    property(20509, QStringLiteral("尺码"), 1, 3);
    value(20000, 1, QStringLiteral("雪纺"));
    value(20000, 2, QStringLiteral("棉"));
    // Ids start at 11 in list order, so the last colour, at index 3, gets 14, the id that the
    // alias and the picture refer to.
    const char* const colours[] = {"白色", "黑色", "藏青色", "碎花红"};
    for (int i = 0; i < 4; ++i)
        value(1627207, 11 + i, QString::fromUtf8(colours[i]));
    // These get 21 to 24; the demo goods uses 21 to 23 and leaves XL unselected.
    const char* const sizes[] = {"S", "M", "L", "XL"};
    for (int i = 0; i < 4; ++i)
        value(20509, 21 + i, QString::fromLatin1(sizes[i]));
}

TEST_F(GoodsEditorScreens, TheSalePropertiesTabWithDemoColoursAndSizes) {
    // The records are written straight to the store, so the categories are reloaded afterwards,
    // before the editor opens.
    SeedDemoSaleProperties(*user->GetUserDB());
    user->ReloadCategories();
    // Two colours in three sizes, and the fabric.
    QByteArray blob;
    for (const auto& [pid, vid] : std::vector<std::pair<int32_t, int32_t>>{
             {20000, 1}, {1627207, 11}, {1627207, 14}, {20509, 21}, {20509, 22}, {20509, 23}}) {
        // Each pair takes 8 bytes, the property id and then the value id, both little-endian on
        // any host. {20000, 1} becomes 20 4E 00 00 01 00 00 00 in hex, and the six pairs make 48
        // bytes.
        char entry[8];
        qToLittleEndian<int32_t>(pid, entry);
        qToLittleEndian<int32_t>(vid, entry + 4);
        // The length is passed because the entry contains zero bytes, at which an append of a C
        // string would stop.
        blob.append(entry, 8);
    }
    const QString id = StoreDemoGoods(QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦 中长款"), 159, 36, blob,
                                      QStringLiteral("1627207:14:碎花红(限量)"));
    // The floral colour's picture: a red and white pattern in the member's picture folder.
    QImage floral(160, 160, QImage::Format_RGB32);
    floral.fill(Qt::white);
    QPainter painter(&floral);
    painter.setBrush(QColor(200, 40, 60));
    painter.setPen(Qt::NoPen);
    // Rows start at y = 10, 50, 90 and 130. The integer division y / 40 gives 0 to 3, so the
    // second and fourth rows shift by 20 and start at x = 30, which staggers the dots.
    for (int y = 10; y < 160; y += 40)
        for (int x = 10 + (y / 40 % 2) * 20; x < 160; x += 40)
            painter.drawEllipse(x, y, 18, 18);
    painter.end();
    const QString pictureName = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    ASSERT_TRUE(floral.save(GetGoodsPictureFile(user->GetNick(), pictureName), "PNG"));
    // The record ties the saved file to one colour of the goods: GoodsId is the id StoreDemoGoods
    // returned, Name must equal the name the file was saved under, and Properties holds the same
    // pair, 1627207:14, as the blob and the alias.
    SPicUnit picture;
    picture.GoodsId = id;
    picture.PicClientId = QStringLiteral("5C5C5C5C5C5C5C5C5C5C5C5C5C5C5C14");
    picture.Type = 1;
    picture.Properties = QStringLiteral("1627207:14");
    picture.Name = pictureName;
    picture.ImgStatus = 2;
    user->GetUserDB()->UpdateOrInsertPicUnit(picture);
    auto editor = Editor({0});
    // Taken before the tab changes, so this picture shows the editor as it opens.
    SaveEditorPicture(*editor, QStringLiteral("goods_editor_properties"));
    editor->GetTabs()->setCurrentIndex(CEditGoodsDlg::kSaleTab);
    editor->GetStoragePage()->InfoPages().front()->SelectRow(3);
    SaveEditorPicture(*editor, QStringLiteral("goods_editor_sale_properties"));
}

// Nothing is seeded here and the goods is stored with empty properties. The base fixture removes
// earlier members, so the sale properties of the test above do not carry over.
TEST_F(GoodsEditorScreens, TheSalePropertiesTabWithoutSaleProperties) {
    StoreDemoGoods(QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦 中长款"), 159, 36);
    auto editor = Editor({0});
    editor->GetTabs()->setCurrentIndex(CEditGoodsDlg::kSaleTab);
    SaveEditorPicture(*editor, QStringLiteral("goods_editor_no_sale_properties"));
}

}  // namespace
