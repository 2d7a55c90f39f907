// The picture and video pages and the description's template and local pictures against the stand-in:
// picture-space pictures kept under their MD5 (status 4), local files within the member's size (status 0),
// video results with and without allowance, the preview's active area, the category template inserted
// before the description (a failed one shown), and a local picture with blanks and Chinese in its path
// inserted in the design view and uploaded by the description's picture upload.

#include "goodseditor/widgets/GoodsMediaPages.h"
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/PictureFileAccess.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/DescWebViews.h"
#include "app/widgets/InsertImageDlg.h"
#include "app/widgets/ListCtrlExt.h"
#include "app/widgets/PictureEx.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "goodseditor/widgets/EditGoodsDescPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "goodseditor/widgets/EditGoodsStoragePage.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_live/DataServiceFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray PngOfSize(qint64 size) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // bytes after the end of the picture do not change what it shows
    return bytes + QByteArray(size - bytes.size(), '\0');
}

class MediaPagesLive : public live::DataServiceTest {
protected:
    // The base set-up runs first, because the user whose info is read, changed and written back
    // here comes from it. The limits are tiny so that files of a few kilobytes can cross them:
    // five slots, 2 KB for the main picture and 1 KB for the pictures of the other slots.
    void SetUp() override {
        live::DataServiceTest::SetUp();
        SUserInfo info = user->GetUserInfo();
        info.PicCount = 5;
        info.PicSize = 2;     // KB
        info.SkuPicSize = 1;  // KB
        user->SetUserInfo(info);
    }
    QString Base() const { return QString::fromStdString(live::Sandbox().BaseUrl()); }
    QString SpacePicture() const { return Base() + QStringLiteral("/go/rgn/zvq/ads-banner.png"); }
    // Hidden files are listed too, so a leftover of a refused download would show up whatever its
    // name. Subfolders are not listed.
    QStringList FilesOfPictureFolder() const {
        return QDir(MemberPictureFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    // ui stands before scopedUi because members are built in this order and destroyed in reverse:
    // the scope holds a pointer to ui and has to end first.
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

// A picture goes into the selected slot, so the slot is chosen before each group of takes. Slot 1
// is followed through a first take, a repeat and a clear, while slots 2 and 3 show that a refused
// address or a clear creates no unit.
TEST_F(MediaPagesLive, SpacePicturesAreKeptUnderTheirMd5AndMarkedFour) {
    CGoodsPicturesPage page;
    page.SetUnits({}, QStringLiteral("GOODS1"));
    EXPECT_EQ(page.Slots()->count(), 5);
    // Labels count from 1 and slot indexes from 0, so index 4 reads 第 5 张. The star is on the
    // first slot's label and not on the last one's.
    EXPECT_EQ(page.Slots()->itemText(0), QStringLiteral("第 1 张*"));
    EXPECT_EQ(page.Slots()->itemText(4), QStringLiteral("第 5 张"));
    page.SelectSlot(1);
    page.TakeSpacePicture(SpacePicture());
    // ASSERT stops the test here when the unit is missing, since at(1) below would throw.
    ASSERT_EQ(page.Units().count(1), 1u);
    // This is a copy, because the later takes and the clear work on the page's own units and the
    // name is compared with them afterwards.
    const SPicUnit unit = page.Units().at(1);
    EXPECT_EQ(unit.ImgStatus, 4);
    // An MD5 written in hexadecimal has 32 characters. The name carries no extension; the file in
    // the folder has .zvi added, as the listing below shows.
    EXPECT_EQ(unit.Name.size(), 32);
    EXPECT_EQ(unit.Url, SpacePicture());
    EXPECT_EQ(unit.PicIndex, 1);
    EXPECT_EQ(unit.GoodsId, QStringLiteral("GOODS1"));
    EXPECT_TRUE(QFile::exists(GetGoodsPictureFile(live::kSeller, unit.Name)));
    EXPECT_FALSE(page.Picture()->Surface().isNull());
    // the same picture again is the same file; HTML, a picture too large and a missing one change nothing
    page.TakeSpacePicture(SpacePicture());
    EXPECT_EQ(page.Units().at(1).Name, unit.Name);
    page.SelectSlot(2);
    // Slot 2 is still empty, so a unit found there afterwards could only come from one of these
    // four addresses. The file address is refused just like the downloads that give no usable
    // picture.
    for (const QString& address :
         {Base() + QStringLiteral("/pagepics/html.png"), Base() + QStringLiteral("/pagepics/big.png"),
          Base() + QStringLiteral("/pagepics/none.png"), QStringLiteral("file:///etc/passwd")})
        page.TakeSpacePicture(address);
    EXPECT_EQ(page.Units().count(2), 0u);
    // One file is left after five further takes: the repeat led to the same name, and the four
    // refused addresses left nothing behind.
    EXPECT_EQ(FilesOfPictureFolder(), QStringList{unit.Name + QStringLiteral(".zvi")});
    // clearing keeps the unit, marked 3; an empty slot stays empty
    page.SelectSlot(1);
    page.ClearSlot();
    EXPECT_EQ(page.Units().at(1).ImgStatus, 3);
    EXPECT_TRUE(page.Picture()->Surface().isNull());
    page.SelectSlot(3);
    page.ClearSlot();
    EXPECT_EQ(page.Units().count(3), 0u);
}

// The two files show the same picture and differ by one byte, 2048 against 2049, so only the size
// can decide. The larger one is tried first, while slot 0 is still empty, to show that a refusal
// leaves no unit.
TEST_F(MediaPagesLive, LocalFilesAreTakenUpToTheSlotsSize) {
    const QString folder = QDir::cleanPath(test::NewTempFolder() + QStringLiteral("/本地 图片"));
    QDir().mkpath(folder);
    const QString exact = folder + QStringLiteral("/正好.png");
    const QString over = folder + QStringLiteral("/多一个字节.png");
    test::WriteBytes(exact, PngOfSize(2 * 1024));
    test::WriteBytes(over, PngOfSize(2 * 1024 + 1));
    CGoodsPicturesPage page;
    page.SetUnits({}, QStringLiteral("GOODS1"));
    page.TakeLocalFile(over);
    EXPECT_EQ(page.Units().count(0), 0u);
    // The recorder keeps its boxes through the whole test, so the first refusal is box 0 and the
    // second one below is box 1. The count is asserted before the index is read.
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("宝贝的主图片大小不能超过 2 KB"));
    page.TakeLocalFile(exact);
    ASSERT_EQ(page.Units().count(0), 1u);
    EXPECT_EQ(page.Units().at(0).ImgStatus, 0);
    // A local file keeps its full path as the unit's name, unlike a picture-space picture, which
    // is named by its digest.
    EXPECT_EQ(page.Units().at(0).Name, exact);
    // the other slots are checked against the SKU picture size
    page.SelectSlot(2);
    // The same 2048 bytes that slot 0 accepted are over the 1024 bytes allowed here.
    page.TakeLocalFile(exact);
    EXPECT_EQ(page.Units().count(2), 0u);
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].text, QStringLiteral("上传至图片空间的图片大小不能超过 1 KB"));
    test::RemoveFolder(folder);
}

// The steps build on each other: the allowance only matters while slot 0 holds no video, so the
// same result text is refused at the start and accepted once video 9001 is there.
TEST_F(MediaPagesLive, VideoResultsTakeTheVideoUnlessTheAllowanceIsSpentOnAFirstOne) {
    CGoodsVideoPage page;
    page.resize(260, 300);
    page.SetUnits({}, QStringLiteral("GOODS1"));
    // vn=0 is the spent allowance. Both values are filled in by one arg call, so a percent sign
    // inside the first could not be mistaken for the second placeholder.
    const QString used = QStringLiteral("url=%1/video/9002.htm&id=9002&thumb=%2&vn=0").arg(Base(), SpacePicture());
    page.TakeVideoResult(used);
    EXPECT_TRUE(page.Units().empty());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.VideoUsedNumOver);
    // The first text has all the fields but an address that is no web page, the second has no
    // fields at all. Neither may add a unit.
    for (const QString& malformed :
         {QStringLiteral("url=javascript:alert(1)&id=1&thumb=&vn=3"), QStringLiteral("nothing")})
        page.TakeVideoResult(malformed);
    EXPECT_TRUE(page.Units().empty());

    // without a preview the page's middle only opens the video
    page.TakeVideoResult(QStringLiteral("url=%1/video/9001.htm&id=9001&thumb=%1/pagepics/none.png&vn=3").arg(Base()));
    ASSERT_EQ(page.Units().count(0), 1u);
    EXPECT_EQ(page.Units().at(0).VideoStatus, 0);
    EXPECT_EQ(page.Units().at(0).VideoId, 9001);
    // The thumb address gives no picture, yet the video is taken all the same, only without a
    // preview name.
    EXPECT_TRUE(page.Units().at(0).VideoPreviewName.isEmpty());
    EXPECT_FALSE(page.PreviewShown());
    const QRect area = page.Picture()->rect();
    // A point two pixels from the left edge lies outside the active area while there is no
    // preview. With a preview, further down, even the corner at (2, 2) counts.
    EXPECT_FALSE(page.ClickPreview(QPoint(2, area.height() / 2)));
    EXPECT_TRUE(page.ClickPreview(area.center()));
    // Two clicks gave one opened address, so the click at the edge opened nothing.
    ASSERT_EQ(ui.openedUrls.size(), 1);
    EXPECT_EQ(ui.openedUrls[0].toString(), Base() + QStringLiteral("/video/9001.htm"));

    // replacing a video is allowed with a spent allowance; its preview is kept under its MD5
    page.TakeVideoResult(used);
    EXPECT_EQ(page.Units().at(0).VideoId, 9002);
    EXPECT_EQ(page.Units().at(0).VideoPreviewName.size(), 32);
    EXPECT_TRUE(page.PreviewShown());
    EXPECT_TRUE(page.ClickPreview(QPoint(2, 2)));
    page.ClearVideo();
    // As with pictures, clearing keeps the unit and marks it 3, while the link is emptied.
    EXPECT_EQ(page.Units().at(0).VideoStatus, 3);
    EXPECT_TRUE(page.Link().isEmpty());
}

// Follows one goods all the way: downloaded from the shop, inserted into the stock group, opened
// in the editor by its position, given a picture and saved twice. The picture, taken with status
// 4, must be stored with status 2, and the second save must not add another row for it.
TEST_F(MediaPagesLive, TheEditorSavesAPictureSpacePictureAndItsDescriptionWithTheGoods) {
    QString code;
    const std::vector<ZopItemIdRecord> listed = ListShop(code);
    ASSERT_FALSE(listed.empty());
    live::SDownloaded downloaded = Download(listed.front().iid, listed.front().num_iid);
    ASSERT_EQ(downloaded.code, QStringLiteral("1000")) << downloaded.message.toStdString();
    IGoodsGroup* stock = user->GetStockGroup();
    // The row id is kept for reading the stored goods back later; the editor itself finds the
    // goods by position 0.
    const int64_t rowId = stock->InsertGoods(downloaded.goods);
    SGoodsEditorSource source;
    source.group = [stock] { return stock; };
    source.positions = [] { return std::vector<int32_t>{0}; };
    CEditGoodsDlg editor(source);
    auto* pictures = editor.findChild<CGoodsPicturesPage*>();
    ASSERT_NE(pictures, nullptr);
    pictures->SelectSlot(0);
    pictures->TakeSpacePicture(SpacePicture());
    // The name is copied before Save, so that the stored row can be compared with what the
    // download gave.
    const QString md5 = pictures->Units().at(0).Name;
    // The answers have to be in place before Save starts, since its questions are answered by the
    // recorder and not by a person.
    ui.messageBoxAnswers = {EMsgAnswer::Yes, EMsgAnswer::Yes};
    ASSERT_TRUE(editor.Save());
    std::vector<SPicUnit> rows;
    Store().GetPicUnitProperty(downloaded.goods.ClientId, rows);
    // The iterator points into rows and must not be used after rows is cleared and read again
    // below.
    const auto stored =
        std::find_if(rows.begin(), rows.end(), [](const SPicUnit& row) { return row.PicIndex == 0 && row.Type == 0; });
    ASSERT_NE(stored, rows.end());
    EXPECT_EQ(stored->Name, md5);
    EXPECT_EQ(stored->ImgStatus, 2);
    EXPECT_EQ(StoredGoods(rowId).Description, downloaded.goods.Description);
    // the page goes on from what is stored: a second Save takes nothing again
    EXPECT_EQ(pictures->Units().at(0).ImgStatus, 2);
    EXPECT_EQ(pictures->Units().at(0).Name, md5);
    ASSERT_TRUE(editor.Save());
    // Emptied first, so that the count of 1 cannot include rows from the first reading.
    rows.clear();
    Store().GetPicUnitProperty(downloaded.goods.ClientId, rows);
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const SPicUnit& row) { return row.PicIndex == 0 && row.Type == 0; }),
        1);
}

// Holds a description page in a shown window, with one goods loaded and the page entered. The
// window is the Qt parent of text and page and deletes them, so the two raw pointers must not be
// deleted. As a member of the derived class the window is destroyed before the base's ui, so the
// recorder outlives the widgets.
class DescriptionLive : public MediaPagesLive {
protected:
    // The text object is made before the page that takes it, and the goods is loaded before the
    // page is entered. The closing ASSERT keeps a test body from running without a view, because a
    // fatal failure in SetUp skips it.
    void SetUp() override {
        MediaPagesLive::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(900, 650);
        auto* layout = new QVBoxLayout(window.get());
        text = new CDescriptionText(window.get());
        page = new CEditGoodsDescPage(*text, window.get());
        layout->addWidget(page);
        window->show();
        SEditorGoods goods;
        goods.Records.emplace_back();
        goods.Records.back().Description = QStringLiteral("<p>原来的描述</p>");
        page->LoadGoods(goods);
        page->PageEntered();
        ASSERT_NE(page->View(), nullptr);
    }
    std::unique_ptr<QWidget> window;
    CDescriptionText* text = nullptr;
    CEditGoodsDescPage* page = nullptr;
};

TEST_F(DescriptionLive, TheTemplateGoesBeforeTheDescriptionAndAFailedOneIsShownAndChangesNothing) {
    struct Case {
        const char* path;
        const char* shown;
    };
    const Case failures[] = {
        {"desc/none.html", "模板没有下载：服务器上没有这个模板"},
        {"desc/picture.html", "模板没有下载：模板不是文字"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.path);
        // Cleared in each round, so that the single box expected below belongs to this case alone.
        ui.messageBoxes.clear();
        page->SetTemplatePath(QString::fromUtf8(c.path));
        page->InsertTemplate();
        EXPECT_EQ(page->BodyHtml(), QStringLiteral("<p>原来的描述</p>"));
        ASSERT_EQ(ui.messageBoxes.size(), 1);
        EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8(c.shown));
    }
    ui.messageBoxes.clear();
    // The template that succeeds comes last, because it changes the body that the failing cases
    // are compared with.
    page->SetTemplatePath(QStringLiteral("desc/gbk.html"));
    page->InsertTemplate();
    EXPECT_EQ(page->BodyHtml(), QStringLiteral("<p>宝贝描述模板</p><p>原来的描述</p>"));
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(DescriptionLive, ALocalPictureWithBlanksAndChineseIsInsertedAndUploaded) {
    const QString folder = QDir::cleanPath(test::NewTempFolder() + QStringLiteral("/我的 图片"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/红色 连衣裙.png");
    test::WriteBytes(file, PngOfSize(4096));
    // Queued before the dialog opens, because the click on its browse button asks for a file and
    // gets this path as the answer.
    ui.fileDialogAnswers.push_back({file});
    // InsertLocalPicture shows a modal dialog and does not return until it is closed, so the timer
    // is set beforehand and fires in the dialog's own event loop. The callback picks the file,
    // fills in the alternative text and accepts. If another widget or none is active, it does
    // nothing.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CInsertImageDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->BrowseButton()->click();
        dialog->AltEdit()->setText(QStringLiteral("红色 连衣裙"));
        dialog->accept();
    });
    page->InsertLocalPicture();
    // Not const, because the uploader rewrites this text in place: the file address goes out and
    // one under /imgextra/ comes in, which the checks after the run look for.
    QString description = page->BodyHtml();
    ASSERT_TRUE(description.contains(QStringLiteral("file:///"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("alt=\"红色 连衣裙\""))) << description.toStdString();

    CDescPictureUploader uploader;
    uploader.SetOptions(0, 1, 0);
    const SDescPictureRun run = uploader.UploadDescriptionPictures(QStringLiteral("连衣裙"), description);
    EXPECT_EQ(run.uploaded, 1) << run.refused.join(u',').toStdString();
    EXPECT_TRUE(run.refused.isEmpty());
    EXPECT_FALSE(description.contains(QStringLiteral("file:///"))) << description.toStdString();
    EXPECT_TRUE(description.contains(Base() + QStringLiteral("/imgextra/"))) << description.toStdString();
    ClearSessionPictureFiles();
    test::RemoveFolder(folder);
}

// The page works on the record it is given, so the record is declared first and must outlive the
// page. Refused addresses are tried before the good one, while the record, the folder and the
// count can still be checked for being empty.
TEST_F(MediaPagesLive, ASaleValueTakesAPictureSpacePictureOnlyWhenItsDownloadGaveAPicture) {
    constexpr int32_t kColourProperty = 1627207;
    SGoodsSkuRecord record;
    record.ClientId = QStringLiteral("GOODS1");
    CategoryPropertyValueRecord red;
    red.PropertyId = kColourProperty;
    red.ValueId = 11;
    red.ValueName = QStringLiteral("红色");
    record.SaleValues.emplace(kColourProperty, red);
    SSalePropertyItem colour;
    colour.PropertyId = kColourProperty;
    colour.AliasName = QStringLiteral("颜色");
    colour.AllowPic = true;
    CEditGoodsStorageInfoPage page(record, colour, 2, nullptr);
    page.SelectRow(0);
    for (const QString& address :
         {Base() + QStringLiteral("/pagepics/html.png"), Base() + QStringLiteral("/pagepics/big.png"),
          Base() + QStringLiteral("/pagepics/none.png"), QStringLiteral("file:///etc/passwd")})
        EXPECT_FALSE(page.TakeSpacePicture(address)) << address.toStdString();
    EXPECT_TRUE(record.ValuePictures.empty());
    EXPECT_TRUE(FilesOfPictureFolder().isEmpty());
    EXPECT_EQ(page.PictureCount(), 0);

    ASSERT_TRUE(page.TakeSpacePicture(SpacePicture()));
    // The map key is the pair of property id and value id, here 1627207 and 11, and Properties
    // holds the same pair as the text 1627207:11.
    const SPicUnit& taken = record.ValuePictures.at({kColourProperty, 11});
    EXPECT_EQ(taken.ImgStatus, 4);
    EXPECT_EQ(taken.Url, SpacePicture());
    EXPECT_EQ(taken.Properties, QStringLiteral("1627207:11"));
    EXPECT_EQ(FilesOfPictureFolder(), QStringList{taken.Name + QStringLiteral(".zvi")});
    EXPECT_EQ(page.PictureCount(), 1);
    EXPECT_EQ(page.ValueList()->item(0, page.PictureColumn())->text(), QStringLiteral("有"));
    // The test never ticks the value itself, so it is the taking of the picture that selects it.
    EXPECT_TRUE(record.IsPropertyValueSelected(kColourProperty, 11));
    EXPECT_FALSE(page.Picture()->Surface().isNull());
}

}  // namespace
