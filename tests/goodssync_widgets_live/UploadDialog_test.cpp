// The goods upload dialog offscreen over the real run against the stand-in: the picture-space phase for
// an ordinary and a mall seller and for a space that is not ordered; a run with a refused goods that
// turns the dialog into re-upload mode, the ticking of refused rows and the re-upload of the ticked ones
// only. Each state the seller sees is rendered into build/screens/ to be looked at.

#include "tests/damagedstore_live/DamagedShopFixture.h"
#include "tests/goodssync_live/SyncFixture.h"
#include "tests/goodssync_widgets_live/DamagedShopDialogFixture.h"
#include "tests/goodssync_widgets_live/ListHost.h"

#include "app/widgets/MainFrameFeatures.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "database/ReferenceRecords.h"
#include "goodssync/widgets/GoodsSyncFeature.h"
#include "goodssync/widgets/SyncResultList.h"
#include "goodssync/widgets/UploadGoodsDlg.h"
#include "support/ScreensFolder.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <string_view>

namespace live {

namespace {

void RenderUploadScreen(QWidget& window, const QString& name) {
    const QString folder = test::ScreensFolder();
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_TRUE(picture.save(folder + name + QStringLiteral(".png"))) << name.toStdString();
}

class UploadDialogTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
        UseShop(6);
    }

    std::unique_ptr<CUploadGoodsDlg> MakeDialog() {
        std::vector<int64_t> rowIds;
        user->GetToUploadGoods(rowIds);
        return std::make_unique<CUploadGoodsDlg>(*user, *webKiss, ReadUploadList(*user, rowIds), nullptr);
    }

    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
};

TEST_F(UploadDialogTest, AnOrdinarySellerSeesTheCapacityAndChoosesACategoryOnceThePhaseEnded) {
    AddGoodsToUpload(QStringLiteral("图片空间 甲"));
    auto dialog = MakeDialog();
    // Until both picture-space threads ended the dialog can be neither run nor closed.
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    EXPECT_FALSE(dialog->CloseButton()->isEnabled());
    EXPECT_EQ(dialog->SpaceLabel()->text(), GetMainLanguage()->Strings.GetSpaceInfo);
    RenderUploadScreen(*dialog, QStringLiteral("goodssync-upload-fetching"));
    dialog->reject();
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));

    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_TRUE(dialog->CloseButton()->isEnabled());
    EXPECT_TRUE(dialog->SpaceLabel()->isVisible());
    EXPECT_TRUE(dialog->SpaceLabel()->text().contains(QStringLiteral("M，当前剩余容量")));
    EXPECT_FALSE(dialog->OrderLink()->isVisible());
    EXPECT_TRUE(dialog->CategoryCombo()->isVisible());
    EXPECT_TRUE(dialog->CategoryCombo()->isEnabled());
    EXPECT_EQ(dialog->CategoryCombo()->itemText(0), GetMainLanguage()->Strings.PicMoveNotCatagory);
    EXPECT_EQ(dialog->StatusText(), GetMainLanguage()->Strings.GetCategoryInfoSucc);
    RenderUploadScreen(*dialog, QStringLiteral("goodssync-upload-space"));
}

TEST_F(UploadDialogTest, AMallSellerSeesNoCapacityLine) {
    UseMallSeller(true);
    AddGoodsToUpload(QStringLiteral("商城 宝贝"));
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->StatusText(), GetMainLanguage()->Strings.GetCategoryInfo);
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    dialog->show();
    EXPECT_FALSE(dialog->SpaceLabel()->isVisible());
    EXPECT_EQ(dialog->StatusText(), GetMainLanguage()->Strings.GetCategoryInfoSucc);
    EXPECT_TRUE(dialog->CategoryCombo()->isVisible());
}

TEST_F(UploadDialogTest, ASpaceNotOrderedOrExpiredOffersTheOrderPageAndNoCategories) {
    AddGoodsToUpload(QStringLiteral("未订购 空间"));
    for (const char* state : {"not_ordered", "expired"}) {
        SCOPED_TRACE(state);
        Sandbox().ControlPost("/__control/picture-space", {{"nick", "demoseller"}, {"state", state}});
        auto dialog = MakeDialog();
        ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
        dialog->show();
        EXPECT_EQ(dialog->SpaceLabel()->text(), GetMainLanguage()->Strings.UpLoadGoodsLockSpace);
        EXPECT_TRUE(dialog->OrderLink()->isVisible());
        EXPECT_FALSE(dialog->CategoryCombo()->isVisible());
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
        if (std::string_view(state) == "not_ordered")
            RenderUploadScreen(*dialog, QStringLiteral("goodssync-upload-not-ordered"));
    }
}

TEST_F(UploadDialogTest, ARefusedGoodsIsTickedAndUploadedAgainAlone) {
    const int64_t refused = AddGoodsToUpload(QStringLiteral("被拒 宝贝"), 0);
    const int64_t fine = AddGoodsToUpload(QStringLiteral("正常 宝贝"), 1);
    AddFault({{"kind", "refuse_item"}, {"reason", "old_goods"}, {"nick", "demoseller"}, {"count", 1}});
    auto dialog = MakeDialog();
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    dialog->OnOK();
    EXPECT_FALSE(dialog->IsRunning());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, FormatStringText(&SStringTexts::UploadSucceedMsg, {1, 1}));
    EXPECT_TRUE(dialog->InReuploadMode());
    EXPECT_EQ(dialog->OkButton()->text(), GetMainLanguage()->Strings.ForceUpload);
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    CSyncResultList& list = *dialog->ResultList();
    EXPECT_EQ(list.RowBox(0), SyncRowUnticked);
    EXPECT_EQ(list.RowBox(1), SyncRowNoBox);
    EXPECT_EQ(list.RowText(1, 2), GetMainLanguage()->Strings.Succeed);
    // The column holds every goods' outcome, successes too: its heading speaks of neither alone.
    ASSERT_NE(list.horizontalHeaderItem(2), nullptr);
    EXPECT_EQ(list.horizontalHeaderItem(2)->text(), QStringLiteral("结果"));
    EXPECT_EQ(list.HeaderCheck(), 1);
    EXPECT_EQ(list.RowText(1, 0).trimmed(), QStringLiteral("2"));

    // A click on a row without a box changes nothing; the header ticks every refused row.
    list.ClickRowBox(1);
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    list.ClickHeaderBox();
    EXPECT_EQ(list.RowBox(0), SyncRowTicked);
    EXPECT_EQ(list.HeaderCheck(), 2);
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    list.ClickRowBox(0);
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    list.ClickRowBox(0);
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    RenderUploadScreen(*dialog, QStringLiteral("goodssync-upload-reupload"));

    // Again: only the ticked goods goes.
    const size_t addsBefore = MethodRequests("zanvel.item.vip.add").size();
    const size_t updatesBefore = MethodRequests("zanvel.item.vip.update").size();
    dialog->OnOK();
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), addsBefore + 1);
    EXPECT_EQ(MethodRequests("zanvel.item.vip.update").size(), updatesBefore);
    EXPECT_FALSE(dialog->InReuploadMode());
    EXPECT_EQ(list.RowBox(0), SyncRowNoBox);
    EXPECT_EQ(list.RowText(0, 2), GetMainLanguage()->Strings.Succeed);
    EXPECT_EQ(StoredGoods(refused).UploadStatus, 100);
    EXPECT_EQ(StoredGoods(fine).UploadStatus, 100);
}

TEST_F(UploadDialogTest, GoodsBelowTheAdultCategoryEndThePhaseWithTheBlueNotice) {
    // Two levels below the adult category.
    for (const auto& [id, parent] : {std::pair<int64_t, int64_t>{2813, 0}, {281301, 2813}, {28130101, 281301}}) {
        CategoryRecord category;
        category.Id = id;
        category.ParentId = parent;
        category.Name = QStringLiteral("类目 %1").arg(id);
        Store().UpdateOrInsertCategory(category);
    }
    const int64_t rowId = AddGoodsToUpload(QStringLiteral("成人 类目"));
    SGoodsRecord goods = StoredGoods(rowId);
    goods.CategoryId = 28130101;
    Store().UpdateAGoods(goods);
    auto dialog = MakeDialog();
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    EXPECT_EQ(dialog->StatusText(), GetMainLanguage()->Strings.HaveAdultGoods);
    EXPECT_EQ(dialog->StatusColor(), QColor(0, 0, 255));

    // Elsewhere: the ordinary notice, in black.
    goods.CategoryId = 50010;
    Store().UpdateAGoods(goods);
    auto other = MakeDialog();
    ASSERT_TRUE(other->WaitForPictureSpace(10000));
    EXPECT_EQ(other->StatusText(), GetMainLanguage()->Strings.GetCategoryInfoSucc);
    EXPECT_EQ(other->StatusColor(), QColor(Qt::black));
}

TEST_F(UploadDialogTest, ALanguagePackNamesTheDialogAndItsControls) {
    AddGoodsToUpload(QStringLiteral("语言 包"));
    CMainLanguage* catalogue = CreateMainLanguage();
    catalogue->UpLoadGoodsDlg[QStringLiteral("Title")] = QStringLiteral("Upload goods");
    catalogue->UpLoadGoodsDlg[QStringLiteral("IDC_1")] = QStringLiteral("Upload");
    catalogue->UpLoadGoodsDlg[QStringLiteral("IDC_2")] = QStringLiteral("Close");
    catalogue->UpLoadGoodsDlg[QStringLiteral("IDC_1142")] = QStringLiteral("Force");
    catalogue->UpLoadGoodsDlg[QStringLiteral("IDC_1523")] = QStringLiteral("Category for local pictures:");
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
    auto dialog = MakeDialog();
    ASSERT_TRUE(dialog->WaitForPictureSpace(10000));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Upload goods"));
    EXPECT_EQ(dialog->OkButton()->text(), QStringLiteral("Upload"));
    EXPECT_EQ(dialog->CloseButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(dialog->findChild<QCheckBox*>()->text(), QStringLiteral("Force"));
    // The picture-space label keeps the text of the phase.
    EXPECT_TRUE(dialog->SpaceLabel()->text().contains(QStringLiteral("M，当前剩余容量")));
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
}

// Ticks stay on goods of other groups: the upload says how many goods it takes and how many of them the
// list does not show before anything starts, and Cancel there uploads nothing. With every ticked goods in
// the list it asks nothing; its dialog says how many goods it takes before OK, whichever way it opened.
TEST_F(UploadDialogTest, AnUploadOfTickedGoodsOutsideTheListSaysSoBeforeItStarts) {
    const std::vector<int64_t> ticked = {AddGoodsToUpload(QStringLiteral("夏装 一"), 0),
                                         AddGoodsToUpload(QStringLiteral("冬装 二"), 1),
                                         AddGoodsToUpload(QStringLiteral("冬装 三"), 2)};
    IGoodsGroup* stock = user->GetStockGroup();
    ASSERT_NE(stock, nullptr);
    IGoodsGroup* summer = stock->AddChildGroup(QStringLiteral("夏装"), QString());
    ASSERT_NE(summer, nullptr);
    stock->MoveGoodsTo({ticked[0]}, summer, true);
    ASSERT_EQ(summer->GetGoodsCount(), 1);
    SListHost host;
    SMainFrameFeatures features;
    InstallGoodsSync(features, host);
    const struct {
        const char* what;
        IGoodsGroup* shown;
        EMsgAnswer answer;
        bool asked;
        bool opened;
    } cases[] = {
        {"one of three in the list, cancelled", summer, EMsgAnswer::Cancel, true, false},
        {"one of three in the list, gone on", summer, EMsgAnswer::Ok, true, true},
        {"no list", nullptr, EMsgAnswer::Cancel, true, false},
        // The summer goods back among the others: the list shows all three.
        {"all three in the list", stock, EMsgAnswer::Cancel, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.shown == stock)
            summer->MoveGoodsTo({ticked[0]}, stock, true);
        host.shown = c.shown;
        ui.messageBoxes.clear();
        ui.messageBoxAnswers = {c.answer};
        QString countLine;
        {
            const CDialogCatcher<CUploadGoodsDlg> catcher([&countLine](CUploadGoodsDlg& dialog) {
                countLine = dialog.CountLabel()->isVisible() ? dialog.CountLabel()->text() : QString();
            });
            EXPECT_TRUE(features.uploadGoods());
            EXPECT_EQ(catcher.Opened(), c.opened ? 1u : 0u);
        }
        EXPECT_EQ(countLine, c.opened ? QStringLiteral("将上传勾选的3个宝贝。") : QString());
        if (c.asked) {
            ASSERT_GE(ui.messageBoxes.size(), 1);
            const int outside = c.shown == nullptr ? 3 : 2;
            EXPECT_EQ(
                ui.messageBoxes[0].text,
                QStringLiteral("将上传勾选的3个宝贝，其中%"
                               "1个不在当前列表中（是在别的分组里勾选的，或是以前勾选后没有取消的）。\n要继续吗？")
                    .arg(outside));
        } else {
            EXPECT_TRUE(ui.messageBoxes.isEmpty());
        }
    }
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty()) << "nothing was uploaded";
}

TEST_F(UploadDialogTest, TheFeatureOpensNoDialogWithoutGoodsToUpload) {
    SMainFrameFeatures features;
    SListHost host;
    InstallGoodsSync(features, host);
    ASSERT_TRUE(features.uploadGoods);
    EXPECT_FALSE(features.uploadGoods());
    EXPECT_FALSE(ShowUploadGoodsDlg(false, &host));
}

class DamagedUploadDialogTest : public DamagedShopDialogTest {};

// One of the goods marked for upload lies on a damaged page. The dialog opens on every marked goods and that
// one's row says from the start that the store is damaged (it has no title to show); OK sends the others,
// which are reported uploaded, and nothing for it, whose row keeps the damaged store's text; the end names
// the repair.
TEST_F(DamagedUploadDialogTest, AMarkedGoodsOnADamagedPageIsNamedAndTheOthersGoUp) {
    UseShop(40);
    MakeErrorGroupAndDustbin();
    const int64_t a = AddGoodsToUpload(QStringLiteral("损坏页外 甲"), 0);
    const int64_t b = AddGoodsToUpload(QStringLiteral("损坏页外 乙"), 1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int64_t damaged = 0;
    DamageAGoodsLeafOfTheShop(40, [&] {
        ASSERT_FALSE(onDamagedPage.empty());
        damaged = *onDamagedPage.begin();
        MarkForUpload(damaged);
    });
    ASSERT_GT(damaged, 0);
    std::vector<int64_t> rowIds;
    user->GetToUploadGoods(rowIds);
    ASSERT_EQ(rowIds.size(), 3u);

    const SUploadList marked = ReadUploadList(*user, rowIds);
    int damagedRow = -1;
    for (size_t row = 0; row < marked.Records.size(); ++row)
        if (marked.Records[row].RowId == damaged)
            damagedRow = int(row);
    ASSERT_GE(damagedRow, 0);
    CUploadGoodsDlg dialog(*user, *webKiss, marked, nullptr);
    CSyncResultList& list = *dialog.ResultList();
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.RowText(damagedRow, 1), QString());
    EXPECT_EQ(list.RowText(damagedRow, 2), DamagedText());
    for (int row = 0; row < list.rowCount(); ++row)
        if (row != damagedRow) {
            EXPECT_TRUE(list.RowText(row, 1).startsWith(QStringLiteral("损坏页外"))) << row;
            EXPECT_EQ(list.RowText(row, 2), QString()) << row;
        }
    ASSERT_TRUE(dialog.WaitForPictureSpace(10000));
    RenderUploadScreen(dialog, QStringLiteral("goodssync-upload-damaged-page"));

    Sandbox().ClearRequests();
    dialog.OnOK();
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 2u);
    EXPECT_EQ(MethodRequests("zanvel.item.vip.update").size(), 0u) << "the goods on the damaged page was sent";
    EXPECT_EQ(list.RowText(damagedRow, 2), DamagedText());
    for (int row = 0; row < list.rowCount(); ++row)
        if (row != damagedRow) {
            EXPECT_EQ(list.RowText(row, 2), GetMainLanguage()->Strings.Succeed) << row;
        }
    ASSERT_FALSE(ui.messageBoxes.isEmpty());
    EXPECT_EQ(ui.messageBoxes.back().text,
              FormatStringText(&SStringTexts::UploadSucceedMsg, {2, 1}) + QStringLiteral("\n") + DamagedText());
    ExpectPageUntouchedAndUploaded({a, b});
}

// The adult-category notice reads the marked goods' categories; with one of them on a damaged page the read
// fails, and the dialog says that it could not check, in the damaged store's words, never as goods without
// an adult category.
TEST_F(DamagedUploadDialogTest, TheAdultNoticeOverADamagedPageSaysTheCheckFailedAndWhy) {
    UseShop(40);
    MakeErrorGroupAndDustbin();
    ASSERT_GT(AddGoodsToUpload(QStringLiteral("损坏页外 甲"), 0), 0);
    DamageAGoodsLeafOfTheShop(40, [&] {
        ASSERT_FALSE(onDamagedPage.empty());
        MarkForUpload(*onDamagedPage.begin());
        for (const auto& [id, parent] : {std::pair<int64_t, int64_t>{2813, 0}, {281301, 2813}}) {
            CategoryRecord category;
            category.Id = id;
            category.ParentId = parent;
            category.Name = QStringLiteral("类目 %1").arg(id);
            Store().UpdateOrInsertCategory(category);
        }
    });
    std::vector<int64_t> rowIds;
    user->GetToUploadGoods(rowIds);
    ASSERT_EQ(rowIds.size(), 2u);
    CUploadGoodsDlg dialog(*user, *webKiss, ReadUploadList(*user, rowIds), nullptr);
    ASSERT_TRUE(dialog.WaitForPictureSpace(10000));
    EXPECT_EQ(dialog.StatusText(), FormatMessageText(&SMessageTexts::AdultGoodsCheckFailed, {DamagedText()}));
    EXPECT_EQ(dialog.StatusColor(), QColor(0xC0, 0, 0));
    RenderUploadScreen(dialog, QStringLiteral("goodssync-upload-adult-check-failed"));
}

}  // namespace

}  // namespace live
