// The goods preview window with a demo goods, and the editable list as the goods editor's SKU table.

#include "app/core/GoodsPreviewFile.h"
#include "app/core/GoodsPreviewPage.h"
#include "app/widgets/EditEx.h"
#include "app/widgets/ListCtrlExt.h"
#include "common/MainLanguage.h"
#include "shell/GoodsPreviewWindow.h"
#include "support/TestRoot.h"
#include "tests/screens/ScreensSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Draws two widgets from invented goods: the preview window and the editable list. For the
// preview, a goods record is filled in, written to an HTML page from the template, loaded into the
// window and grabbed once loading has finished. For the list, a small SKU table is filled and
// grabbed with a cell editor open. Both paths run the event loop for a fixed time before the grab,
// so that pending layout and painting get done.
void PreviewScreensWait(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A picture file of the member's kind: an image under the ".zvi" name.
QString PreviewScreensPicture(const QString& folder, const QString& name, QColor colour, int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    // The uneven insets give an even margin: at size 310 the frame runs from pixel 8 to pixel 301,
    // because drawRect paints one pixel beyond the rectangle's width, and 8 pixels stay free on
    // each side.
    painter.drawRect(image.rect().adjusted(8, 8, -9, -9));
    painter.end();
    const QString file = folder + name + QStringLiteral(".zvi");
    // The format is named because Qt cannot derive one from the ".zvi" suffix.
    image.save(file, "PNG");
    return file;
}

// The demo goods of the preview pictures; `withPictures` false: a goods without any picture.
SGoodsPreviewData PreviewScreensGoods(const QString& folder, bool withPictures) {
    SGoodsPreviewData data;
    SGoodsRecord& goods = data.Goods;
    // The angle brackets belong to the title's text and are not markup, unlike those in the
    // description below.
    goods.Title = QStringLiteral("夏季纯棉短袖T恤 男士圆领 <限时>");
    goods.AuctionType = QStringLiteral("b");
    goods.Price = 59;
    goods.Quantity = 120;
    goods.ShippingOption = 1;
    goods.OrdinaryPostFee = 8;
    goods.FastPostFee = 12;
    goods.EMSPostFee = 25;
    goods.Prov = QStringLiteral("浙江");
    goods.City = QStringLiteral("杭州");
    goods.HaveInvoice = 1;
    goods.Description =
        QStringLiteral("<p>柔软透气的<b>纯棉</b>面料，四季可穿。</p><script>document.title='x'</script>");
    data.CategoryPath = QStringLiteral("男装>>T恤");
    if (withPictures)
        data.PictureFiles = {PreviewScreensPicture(folder, QStringLiteral("main"), QColor(70, 120, 180), 310),
                             PreviewScreensPicture(folder, QStringLiteral("back"), QColor(200, 90, 60), 310)};
    SPreviewSaleProperty colour;
    colour.AliasName = QStringLiteral("颜色");
    colour.AllowPic = true;
    // Each value starts with its property number and value number; the SKU keys below are built
    // from these pairs.
    colour.SelectedValues = {{1, 11, QStringLiteral("深蓝"), QString()}, {1, 12, QStringLiteral("砖红"), QString()}};
    SPreviewSaleProperty size;
    size.AliasName = QStringLiteral("尺码");
    size.SelectedValues = {{2, 21, QStringLiteral("M"), QString()}, {2, 22, QStringLiteral("L"), QString()}};
    data.SaleProperties = {colour, size};
    // "1:11;2:21" picks 深蓝 in size M. The SKU quantities 30 and 90 add up to the goods' 120, and
    // the lower SKU price equals the goods' 59, so keep them in step when changing one.
    data.Skus = {{QStringLiteral("1:11;2:21"), 59, 30}, {QStringLiteral("1:12;2:22"), 61, 90}};
    return data;
}

// Writes the page from the template the program ships (with its style sheet and buttons), shows it in
// the preview window and saves the picture.
void RenderPreviewScreen(const QString& folder, const SGoodsPreviewData& data, const QString& name) {
    const QString page = folder + QStringLiteral("preview.htm");
    // A fatal assertion leaves just this helper, which must therefore return void; the calling
    // test goes on after it.
    ASSERT_EQ(WriteGoodsPreviewFile(test::DataFile(QStringLiteral("../../shell/Htemplate/detail.htm")), page, data,
                                    CMainLanguage::BuiltIn()),
              EGoodsPreviewResult::Written);
    const std::unique_ptr<IGoodsPreviewWindow> window = CreateGoodsPreviewWindow();
    ASSERT_NE(window, nullptr);
    bool loaded = false;
    // Set before ShowPage so that an early finish is not missed. A load reported as failed leaves
    // the flag false, and the loop then runs to its 30 second limit.
    window->SetLoadFinishedHandler([&](bool ok) { loaded = ok; });
    window->Window()->resize(900, 640);
    window->ShowPage(page);
    const QDeadlineTimer deadline(30000);
    while (!loaded && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(loaded);
    // A finished load does not mean a painted page, so the window gets more time before the grab.
    PreviewScreensWait(1500);
    const QPixmap picture = window->Window()->grab();
    EXPECT_GE(picture.width(), 120);
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png")));
    window->Window()->hide();
}

TEST_F(Screens, GoodsPreviewWindow) {
    // The trailing slash is needed because the helpers append file names directly to the folder.
    const QString folder = test::NewTempFolder() + QStringLiteral("/");
    RenderPreviewScreen(folder, PreviewScreensGoods(folder, true), QStringLiteral("goods-preview-window"));
}

TEST_F(Screens, GoodsPreviewWindowOfAGoodsWithoutPictures) {
    const QString folder = test::NewTempFolder() + QStringLiteral("/");
    RenderPreviewScreen(folder, PreviewScreensGoods(folder, false),
                        QStringLiteral("goods-preview-window-without-pictures"));
}

TEST_F(Screens, EditableList) {
    CListCtrlExt list;
    const QStringList headers{QStringLiteral("颜色"), QStringLiteral("尺码"), QStringLiteral("价格"),
                              QStringLiteral("数量"), QStringLiteral("商家编码")};
    list.setColumnCount(headers.size());
    list.setHorizontalHeaderLabels(headers);
    list.verticalHeader()->hide();
    // Five columns, matching the headers above and the literal bounds of the loops below; the
    // table takes ownership of the items.
    const char* rows[][5] = {{"深蓝", "M", "59.00", "30", "TX-01-M"},
                             {"深蓝", "L", "59.00", "12", "TX-01-L"},
                             {"砖红", "M", "61.00", "0", "TX-02-M"},
                             {"砖红", "L", "61.00", "90", ""}};
    list.setRowCount(4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
            list.setItem(row, column, new QTableWidgetItem(QString::fromUtf8(rows[row][column])));
    // Row -1 is not tied to a single row: the entry for column 3 also lets the editor open in row
    // 1 below.
    list.AddEditableCell(-1, 2, CEditEx::kDecimal);
    list.AddEditableCell(-1, 3, CEditEx::kInteger);
    list.AddEditableCell(-1, 4, CEditEx::kText);
    // Row 2, counted from zero, is 砖红 in size M with quantity 0.
    list.AddColoredRow(2, 0x0000C0, 0xE0F0FF);  // a row without stock
    list.resize(520, 180);
    list.show();
    list.activateWindow();
    PreviewScreensWait(300);
    // Opens the quantity editor of the second row as a click there would.
    list.OpenCellEditor(1, 3);
    QApplication::processEvents();
    // The grab follows while the editor is still open, so that it appears in the picture.
    ASSERT_NE(list.GetEdit(), nullptr);
    const QPixmap picture = list.grab();
    EXPECT_TRUE(picture.save(ScreensFolder() + QStringLiteral("editable-list.png")));
    list.hide();
}

}  // namespace
