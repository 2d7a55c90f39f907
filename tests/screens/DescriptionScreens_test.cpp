// The goods editor's description tabs and picture dialogs as the seller sees them, rendered into
// build/screens/: the description tab with a Chinese description and pictures, its context menu, the
// insert-picture dialog in both modes, the source and the preview, and the picture and video pages with
// and without a picture.

#include "app/core/DescInsertText.h"
#include "app/core/UserCenter.h"
#include "app/widgets/DescWebViews.h"
#include "app/widgets/InsertImageDlg.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "goodseditor/widgets/EditGoodsDescPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "goodseditor/widgets/GoodsMediaPages.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/goodseditor_widgets/EditorWindowFixture.h"
#include "tests/screens/EditorScreensFixture.h"
#include "tests/screens/ScreensSupport.h"

#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QThread>

#include <memory>

namespace {

// Waits for the embedded browser to have drawn what it loaded.
void SettleBrowser(int milliseconds = 1500) {
    // The full time is always spent, even if the page is drawn sooner. Events have to be handled
    // during the wait, because the browser view reports and paints through the event loop.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void SaveWindow(QWidget& window, const QString& name) {
    // The window is shown before the wait so that the browser view is visible while it draws. On a
    // window that is already open, show() changes nothing and only the wait matters.
    window.show();
    SettleBrowser();
    const QPixmap picture = window.grab();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

// A product picture of its own: a coloured card with a Chinese label.
QString WriteDemoPicture(const QString& folder, const QString& name, const QColor& colour) {
    // The name serves both as the label painted on the card and as the file name, so a picture in
    // a rendered window can be traced to its file.
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(26);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, name);
    // Painting is closed before the image is saved, so the file holds the finished label.
    painter.end();
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    image.save(path, "PNG");
    return path;
}

class DescriptionScreens : public EditorScreens {
protected:
    void SetUp() override {
        EditorScreens::SetUp();
        // If the base fixture failed, folder stays empty, and TearDown relies on that to know
        // there is nothing to remove.
        if (HasFatalFailure())
            return;
        // The folder name has a space and Chinese characters in it, so the picture addresses in
        // the description have to cope with both.
        folder = QDir::cleanPath(test::NewTempFolder() + QStringLiteral("/宝贝 图片"));
        QDir().mkpath(folder);
        dress = WriteDemoPicture(folder, QStringLiteral("碎花连衣裙"), QColor(214, 92, 120));
        detail = WriteDemoPicture(folder, QStringLiteral("细节展示"), QColor(70, 130, 180));
    }
    void AdjustSeller(SUserInfo& info) override { info.PicCount = 5; }
    void TearDown() override {
        EditorScreens::TearDown();
        // Only a folder this test made: an empty path would name the current folder.
        if (!folder.isEmpty())
            test::RemoveFolder(folder);
    }
    QString Description() const {
        // Both addresses go into one arg call, which replaces %1 and %2 in a single pass. With two
        // chained calls, a percent sequence inside the first address, such as an encoded space,
        // could be taken for a placeholder by the second.
        return QStringLiteral(
                   "<p><font size=\"5\" color=\"#c0392b\"><b>夏季新款 雪纺碎花连衣裙</b></font></p>"
                   "<p>轻薄透气，收腰显瘦，适合通勤和度假。</p><ul><li>面料：雪纺</li><li>尺码：S M L XL</li></ul>"
                   "<p><img src=\"%1\" alt=\"碎花连衣裙\" align=\"absMiddle\"> <img src=\"%2\" alt=\"细节展示\"></p>")
            .arg(LocalPictureAddress(dress), LocalPictureAddress(detail));
    }
    // The goods must be in the stock group before the editor opens, because the editor's source
    // refers to it by position 0.
    int64_t StoreGoods() {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("夏季新款 雪纺碎花连衣裙 收腰显瘦 中长款");
        goods.CategoryId = test::kEditorCategory;
        goods.Price = 159;
        goods.Quantity = 36;
        goods.Description = Description();
        return user->GetStockGroup()->InsertGoods(goods);
    }

    QString folder;
    QString dress;
    QString detail;
};

TEST_F(DescriptionScreens, TheDescriptionSourceAndPreviewTabs) {
    StoreGoods();
    SGoodsEditorSource source;
    IGoodsGroup* stock = user->GetStockGroup();
    // The lambda keeps its own copy of the pointer, so it stays usable after the source has been
    // moved into the editor.
    source.group = [stock] { return stock; };
    source.positions = [] { return std::vector<int32_t>{0}; };
    CEditGoodsDlg editor(std::move(source));
    editor.show();
    QTabWidget* tabs = editor.GetTabs();
    // The tab constants below are used as indexes, so a changed number of tabs stops the test
    // before it can render the wrong one.
    ASSERT_EQ(tabs->count(), 5);
    tabs->setCurrentIndex(CEditGoodsDlg::kDescriptionTab);
    // qobject_cast gives null when the current tab is another kind of page, and the ASSERT then
    // ends the test before the page is used.
    auto* page = qobject_cast<CEditGoodsDescPage*>(tabs->currentWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->View(), nullptr);
    page->SetTemplatePath(QStringLiteral("desc/50010850.html"));
    SaveWindow(editor, QStringLiteral("goods_editor_description"));
    // the context menu with a selection in the text
    page->View()->RunScript(
        QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.querySelector('p')); "
                       "getSelection().removeAllRanges(); getSelection().addRange(r); true"));
    // The menu is built after the script has selected the first paragraph, so it can reflect that
    // selection. The unique_ptr is declared after the editor and so deletes the menu first.
    std::unique_ptr<QMenu> menu(page->BuildContextMenu());
    Render(*menu, QStringLiteral("goods_editor_description_menu"));
    // The editor stays open across the tabs. Each SaveWindow call waits again, which gives the
    // newly selected tab its own time to draw.
    tabs->setCurrentIndex(CEditGoodsDlg::kSourceTab);
    SaveWindow(editor, QStringLiteral("goods_editor_source"));
    tabs->setCurrentIndex(CEditGoodsDlg::kPreviewTab);
    SaveWindow(editor, QStringLiteral("goods_editor_preview"));
}

TEST_F(DescriptionScreens, TheInsertPictureDialogInBothModes) {
    SImageInitialValues initial;
    initial.src = QStringLiteral("https://img01.zvfs.zanvel.example/imgextra/i1/1001/dress.jpg");
    initial.alt = QStringLiteral("碎花连衣裙");
    initial.align = QStringLiteral("absMiddle");
    initial.border = QStringLiteral("1");
    initial.hspace = QStringLiteral("5");
    initial.vspace = QStringLiteral("9");
    // Web mode starts from the given values by pointer, so initial has to exist while the dialog
    // is constructed.
    CInsertImageDlg web(EInsertImageMode::Web, &initial);
    Render(web, QStringLiteral("insert_picture_web"));
    // Local mode gets no starting values. Its content comes from the two files handed over in the
    // next call, which SetUp wrote to disk.
    CInsertImageDlg local(EInsertImageMode::Local, nullptr);
    local.TakeFiles({dress, detail});
    Render(local, QStringLiteral("insert_picture_local"));
}

TEST_F(DescriptionScreens, ThePictureAndVideoPagesWithAndWithoutOne) {
    CGoodsPicturesPage pictures;
    pictures.resize(420, 300);
    // An empty set of units gives the page without a picture. The same page then takes the local
    // file, so the two pictures differ by that step alone.
    pictures.SetUnits({}, QStringLiteral("GOODS1"));
    SaveWindow(pictures, QStringLiteral("goods_pictures_empty"));
    pictures.TakeLocalFile(dress);
    SaveWindow(pictures, QStringLiteral("goods_pictures_one"));

    CGoodsVideoPage video;
    video.resize(420, 300);
    video.SetUnits({}, QStringLiteral("GOODS1"));
    SaveWindow(video, QStringLiteral("goods_video_empty"));
    std::map<int32_t, SVideoUnit> units;
    SVideoUnit unit;
    unit.VideoURL = QStringLiteral("https://video.zanvel.example/9001.htm");
    unit.VideoPreviewName = QStringLiteral("preview");
    unit.VideoStatus = 2;
    // The units are keyed by number, and the single video goes in at 0.
    units[0] = unit;
    // The preview file is put where GetGoodsPictureFile places this name for the member, and this
    // happens before SetUnits so that the page can find it. QFile::copy does not overwrite, so a
    // file already there would be kept.
    QFile::copy(detail, GetGoodsPictureFile(user->GetNick(), unit.VideoPreviewName));
    video.SetUnits(units, QStringLiteral("GOODS1"));
    SaveWindow(video, QStringLiteral("goods_video_one"));
}

}  // namespace
