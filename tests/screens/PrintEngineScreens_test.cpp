// Trade printing as the seller sees it: a waybill over its form in the picture preview, drawn by the
// print engine; the two pages of a long delivery note as printed (PDF pages turned into pictures); and
// the delivery-note content settings.

#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/widgets/PreviewPicDlg.h"
#include "common/AppPathes.h"
#include "printing/PrintEngine.h"
#include "printing/TemplateFiles.h"
#include "printing/widgets/ExpressagePrintDlgEx.h"
#include "printing/widgets/InvoicePrintDlgExSettings.h"
#include "printing/widgets/PrintPreviewDlg.h"
#include "printing/widgets/PrintPreviewEngine.h"
#include "support/TestRoot.h"
#include "tests/printing/PrintFixture.h"
#include "tests/screens/ScreensSupport.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A member logged in with a sender and a trade store, for the length of a test.
class PrintEngineScreens : public Screens {
protected:
    // The order matters: the user center is installed and the password saved before Login uses the
    // same pair, and the sender is filled in after the user's data has been opened.
    void SetUp() override {
        Screens::SetUp();
        CAppPathes::instance().MakeSureAppFolders();
        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
        center->SaveUserPassword(QStringLiteral("赞维小店"), QStringLiteral("Zv-pass-7731"), false);
        int32_t error = -1;
        user = center->Login(QStringLiteral("赞维小店"), QStringLiteral("Zv-pass-7731"), true, error);
        // If this fails, GoogleTest skips the test body but still runs TearDown, which is why the
        // pointer is checked there.
        ASSERT_NE(user, nullptr);
        user->OpenUserData();
        // A reference, so the assignments change the member's configuration in place.
        auto& sender = user->GetUserConfig().SenderInfo;
        sender.SenderName = QStringLiteral("王掌柜");
        sender.CoperationName = QStringLiteral("赞维小店");
        sender.Province = QStringLiteral("浙江省");
        sender.City = QStringLiteral("杭州市");
        sender.County = QStringLiteral("西湖区");
        sender.DetailAddress = QStringLiteral("文三路 88 号 赞维大厦 12 楼");
        sender.Zip = QStringLiteral("310012");
        sender.StartAddress = QStringLiteral("杭州");
        sender.Cell = QStringLiteral("13800001234");
        sender.Code = QStringLiteral("0571");
        sender.Number = QStringLiteral("88886666");
        // Drops an engine left from earlier use, so that the next GetInstance happens with this
        // member logged in.
        CPrintEngine::FreeInstance();
    }
    // Undoes SetUp from the inside out: the print engine goes first, then the user's data is
    // closed while the center still exists, and the center is uninstalled before it is destroyed.
    void TearDown() override {
        CPrintEngine::FreeInstance();
        if (user)
            user->CloseUserData();
        InstallUserCenter(nullptr);
        center.reset();
    }

    // Stores a trade and returns its row id, the form in which the print engine and the dialogs
    // take trades. The id is taken from the end of the list, so this relies on the newest trade
    // being listed last.
    int64_t StoreTrade(const CTradeInfo& trade) {
        CTradeDB* store = user->GetTradeDB();
        // Not fatal, because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_EQ(store->InsertTrades(trade), 1);
        std::vector<int64_t> rowIds;
        store->GetAllTradeRowIds(rowIds);
        return rowIds.back();
    }

    std::unique_ptr<CUserCenter> center;
    // Obtained from the center and not deleted here; null until Login succeeds.
    ILoginedUser* user = nullptr;
};

// Builds a trade with the given number of orders. The buyer, receiver and payment are fixed, so
// the payment of 268.5 does not follow from the order prices.
CTradeInfo ScreensTrade(const QString& tid, int orders) {
    CTradeInfo trade = test::MakeTrade(tid, 0);
    trade.buyer_nick = QStringLiteral("小李爱购物");
    trade.receiver_name = QStringLiteral("李女士");
    trade.receiver_state = QStringLiteral("上海市");
    trade.receiver_city = QStringLiteral("上海市");
    trade.receiver_distrinct = QStringLiteral("浦东新区");
    trade.receiver_address = QStringLiteral("世纪大道 1000 号 3 号楼 1502 室");
    trade.receiver_zip = QStringLiteral("200120");
    trade.receiver_mobile = QStringLiteral("13912346021");
    trade.receiver_phone = QStringLiteral("021-55501000");
    trade.seller_memo = QStringLiteral("易碎品，外箱加泡沫");
    trade.buyer_message = QStringLiteral("请周末送达，工作日家里没人");
    trade.post_fee = 10;
    const char* titles[] = {"夏季纯棉短袖T恤 男士圆领", "加厚保温杯 316不锈钢 500ml", "儿童防滑棉袜 五双装",
                            "真丝印花围巾 春秋款"};
    // Titles repeat after four orders but the suffix keeps them apart: i = 4 takes the first title
    // again as 款5. Quantities cycle through 1, 2, 3, and odd indexes carry SKU properties. For i =
    // 1 that gives quantity 2, price 40.9 and a colour and size.
    for (int i = 0; i < orders; ++i) {
        COrderInfo order = test::MakeOrder(tid, tid + QStringLiteral("-%1").arg(i + 1), 7000 + i);
        order.title = QString::fromUtf8(titles[i % 4]) + QStringLiteral(" 款%1").arg(i + 1);
        order.sku_properties = i % 2 ? QStringLiteral("颜色:深蓝;尺码:XL") : QString();
        order.item_short_name = QStringLiteral("简称%1").arg(i + 1);
        order.num = 1 + i % 3;
        order.price = 39.9 + i;
        // The third order counts as refunded, so trades of three or more orders contain one and
        // the two-order trade has none.
        if (i == 2)
            order.refund_status = refund_status::kSuccess;
        trade.orders.push_back(order);
    }
    // Counts the refunded order too.
    trade.child_orders_count = orders;
    trade.title = QStringLiteral("赞维小店旗舰店");
    trade.payment = 268.5;
    return trade;
}

// The form of an invented courier, 230 by 127 mm at 96 pixels per inch.
void WriteWaybillForm(const QString& path) {
    // 230 / 25.4 * 96 is about 869 and 127 / 25.4 * 96 is 480.
    QImage form(869, 480, QImage::Format_RGB32);
    form.fill(QColor(255, 250, 235));
    QPainter painter(&form);
    QLinearGradient header(0, 0, 869, 0);
    header.setColorAt(0, QColor(220, 60, 40));
    header.setColorAt(1, QColor(240, 140, 60));
    painter.fillRect(0, 0, 869, 48, header);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 18, QFont::Bold));
    painter.drawText(QRect(20, 0, 500, 48), Qt::AlignVCenter, QStringLiteral("赞维速递 · 快递详情单"));
    painter.setPen(QColor(180, 120, 100));
    painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    const struct {
        QRect box;
        const char* caption;
    } boxes[] = {{QRect(20, 60, 400, 190), "寄件人"},
                 {QRect(440, 60, 410, 190), "收件人"},
                 {QRect(20, 262, 400, 150), "内件品名"},
                 {QRect(440, 262, 410, 150), "备注"}};
    for (const auto& b : boxes) {
        painter.drawRect(b.box);
        painter.drawText(b.box.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(b.caption));
    }
    // Imitates a bar code. Integer division makes the widths cycle: x = 40 gives 6 % 3 + 1 = 1, x
    // = 46 gives 2, x = 52 gives 3, and x = 58 starts again at 1.
    for (int x = 40; x < 400; x += 6)
        painter.fillRect(x, 425, (x / 6) % 3 + 1, 44, Qt::black);
    // The painter must let go of the image before it is saved.
    painter.end();
    ASSERT_TRUE(form.save(path, "JPG"));
}

TEST_F(PrintEngineScreens, WaybillOverItsFormInThePicturePreview) {
    // The picture and the template settings share the name "EMS", which ties them together.
    WriteWaybillForm(TemplatePicturePath(QStringLiteral("EMS")));
    test::WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
        // The rectangles are left, top, right and bottom in the units of the 230 by 127 form. Read
        // as a width, the 224 of label 11 would run past the right edge, since it starts at 170.
        const struct {
            int label;
            const char* rect;
        } placed[] = {{0, "8,19,60,27"},     {1, "60,19,110,27"},   {3, "8,27,110,35"},    {4, "8,35,110,50"},
                      {5, "8,50,60,58"},     {7, "8,58,110,66"},    {9, "120,17,170,28"},  {11, "170,19,224,27"},
                      {13, "120,27,224,45"}, {14, "120,45,170,53"}, {22, "120,53,224,61"}, {23, "8,73,110,107"},
                      {24, "120,73,224,90"}, {25, "120,90,224,107"}};
        // Hides all labels first, so that just those placed below are shown; after the second loop
        // this would hide them again.
        for (int i = 0; i < kTemplateLabelCount; ++i)
            config.Label(i).Show = 0;
        for (const auto& p : placed) {
            TemplateLabel& label = config.Label(p.label);
            label.Rect = QString::fromLatin1(p.rect);
            label.Show = p.label == 23 ? 30 : 1;
            label.FontName = QStringLiteral("宋体");
            label.FontHeight = p.label == 9 ? 14 : 10;
            label.FontBold = p.label == 9 ? 700 : 400;
            label.FontColorRGB = p.label >= 23 ? QStringLiteral("0,0,160") : QStringLiteral("0,0,0");
        }
    });
    // Must come before the preview, whose engine is given a print kind but no trades.
    CPrintEngine::GetInstance().SetPageTrades({StoreTrade(ScreensTrade(QStringLiteral("S1"), 3))});

    CPrintPreviewEngine engine(kPrintWaybills);
    QWidget dialog;
    dialog.resize(869 + 20, 480 + 60);
    // Declared after the engine and the parent window, so it is destroyed before both; the parent
    // then no longer holds it as a child to delete.
    CPreviewPicDlg preview(&engine, &dialog);
    preview.SetDrawMode(CPreviewPicDlg::TemplateMode);
    // The dialog is 540 high, so this leaves 40 pixels above the preview and 20 below.
    preview.setGeometry(0, 40, 869 + 20, 480);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(preview.GetPicture().HasPicture());
    // Hidden labels have an entry as well, although just 14 were placed.
    EXPECT_EQ(engine.GetLabelRects().size(), kTemplateLabelCount);
    // The paper size is in tenths of a millimetre: 230 by 127 mm gives 2300 by 1270.
    EXPECT_EQ(engine.GetPaperSize(), QSize(2300, 1270));
    EXPECT_TRUE(dialog.grab().save(ScreensFolder() + QStringLiteral("picture-preview.png")));
}

// The waybill preview window maximised on a large screen: the form centred below the buttons, its picture
// the form's own width under the labels (no scroll bar beside it).
TEST_F(PrintEngineScreens, TheWaybillPreviewWindowLargerThanItsForm) {
    WriteWaybillForm(TemplatePicturePath(QStringLiteral("EMS")));
    test::WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
        for (int i = 0; i < kTemplateLabelCount; ++i)
            config.Label(i).Show = 0;
        const struct {
            int label;
            const char* rect;
        } placed[] = {{0, "8,19,60,27"},     {2, "60,19,110,27"},   {9, "120,17,170,28"},
                      {11, "170,19,224,27"}, {13, "120,27,224,45"}, {23, "8,73,110,107"}};
        for (const auto& p : placed) {
            TemplateLabel& label = config.Label(p.label);
            label.Rect = QString::fromLatin1(p.rect);
            label.Show = p.label == 23 ? 30 : 1;
            label.FontName = p.label == 2 || p.label == 11 ? QStringLiteral("Arial") : QStringLiteral("宋体");
            label.FontHeight = 11;
            label.FontBold = 700;
        }
    });
    // The outer list holds pages and the inner one the trades on a page: here one page with one
    // trade.
    const PrintGroups groups{{StoreTrade(ScreensTrade(QStringLiteral("S3"), 3))}};
    CPrintPreviewDlg dialog(groups, kPrintWaybills, 1, nullptr);
    dialog.resize(1400, 860);
    dialog.show();
    QApplication::processEvents();
    // Meaningful only once the dialog is shown, since isVisible() is false for a child of a hidden
    // window.
    EXPECT_FALSE(dialog.Preview()->GetScrollBar()->isVisible());
    EXPECT_TRUE(dialog.grab().save(ScreensFolder() + QStringLiteral("printing_waybill_preview_large.png")));
}

// The waybill print dialog with a telephone number longer than its cell of the sender box.
TEST_F(PrintEngineScreens, TheWaybillPrintDialogWithALongTelephoneNumber) {
    auto& sender = user->GetUserConfig().SenderInfo;
    sender.Code = QStringLiteral("0571");
    // 21 characters, against 8 in the number from SetUp; set before the dialog is built.
    sender.Number = QStringLiteral("8888666612345678-8001");
    sender.Cell = QStringLiteral("13800001234");
    CExpressagePrintDlgEx dialog({StoreTrade(ScreensTrade(QStringLiteral("S4"), 2))}, nullptr);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(ScreensFolder() + QStringLiteral("printing_waybill_dialog_long_phone.png")));
}

// A merged page of two trades on a shipped template, its mobile labels in a size too wide for their boxes
// in the face installed here, printed into a PDF file and turned into a picture as the seller would see it.
TEST_F(PrintEngineScreens, AMergedWaybillOnAShippedTemplateInAWideFace) {
    const QString shipped = QStringLiteral(QUILLMATE_SYSTEM_TEMPLATES_DIR "/");
    const QStringList names = ListTemplateNames(shipped);
    // Fatal, because front() needs a non-empty list. Whichever template is listed first is used.
    ASSERT_FALSE(names.isEmpty());
    CTemplateConfiguration form;
    ASSERT_TRUE(LoadSettingsFile(TemplateSettingsPathIn(shipped, names.front()), form));
    form.Label(LabelFromMobile).FontHeight = 15;
    form.Label(LabelToMobile).FontHeight = 15;
    // The changed settings are written under the member's "EMS" name, and the picture is copied to
    // match, so the shipped template itself stays as it was.
    ASSERT_TRUE(WriteSettingsFile(TemplateSettingsPath(QStringLiteral("EMS")), QString(), form));
    ASSERT_TRUE(
        CopyFileReplacing(TemplatePicturePathIn(shipped, names.front()), TemplatePicturePath(QStringLiteral("EMS"))));
    const QString pdf = test::NewTempFolder() + QStringLiteral("/merged.pdf");
    test::CPdfDocument document(pdf, QPageSize(QSizeF(230, 127), QPageSize::Millimeter));
    SPrintJobOptions options;
    options.PauseMs = 0;
    // Both trades sit in one inner list and so share a page, hence the single page expected below.
    // Braced lists are evaluated left to right, so S5 is stored before S6.
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(
        document,
        {{StoreTrade(ScreensTrade(QStringLiteral("S5"), 5)), StoreTrade(ScreensTrade(QStringLiteral("S6"), 4))}},
        options);
    ASSERT_EQ(result.PagesStarted, 1);
    const QString prefix = ScreensFolder() + QStringLiteral("printing_merged_waybill");
    // pdftoppm appends the page number to the prefix, giving "-1.png". At 110 dots per inch the
    // 230 mm width becomes about 996 pixels.
    test::RunPoppler(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), pdf, prefix});
    EXPECT_FALSE(QImage(prefix + QStringLiteral("-1.png")).isNull());
}

TEST_F(PrintEngineScreens, TheTwoPagesOfALongDeliveryNote) {
    test::EditPrintSettings([](CPrintConfiguration& settings) {
        settings.Invoice.OrderNumSelect = 1;
        settings.Invoice.SendDateSelect = 1;
        settings.Invoice.ToNameSelect = 1;
        settings.Invoice.FromShopNameSelect = 1;
    });
    const QString pdf = test::NewTempFolder() + QStringLiteral("/note.pdf");
    test::CPdfDocument document(pdf, QPageSize(QPageSize::A4));
    SPrintJobOptions options;
    options.Kind = kPrintInvoices;
    options.PauseMs = 0;
    const SPrintJobResult result = CPrintEngine::GetInstance().PrintPages(
        document, {{StoreTrade(ScreensTrade(QStringLiteral("S2"), 52))}}, options);
    // The one trade counts as one started page even though its 52 orders spill onto a second PDF
    // page, which the next check confirms.
    ASSERT_EQ(result.PagesStarted, 1);
    ASSERT_EQ(test::PdfPages(pdf).size(), 2u);
    const QString prefix = ScreensFolder() + QStringLiteral("delivery-note-page");
    test::RunPoppler(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), pdf, prefix});
    EXPECT_FALSE(QImage(prefix + QStringLiteral("-1.png")).isNull());
    // The page number has no leading zero because the document has fewer than ten pages.
    EXPECT_FALSE(QImage(prefix + QStringLiteral("-2.png")).isNull());
}

TEST_F(PrintEngineScreens, DeliveryNoteContentSettings) {
    CInvoicePrintDlgExSettings dialog;
    dialog.show();
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(ScreensFolder() + QStringLiteral("invoice-content-settings.png")));
    dialog.hide();
}

}  // namespace
