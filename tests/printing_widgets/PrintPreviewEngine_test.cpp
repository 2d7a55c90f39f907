// The print engine in the picture preview offscreen: the paper of waybills and delivery notes, the form
// picture of the template in use, the labels, and the pages of a long delivery note stacked in the view.

#include "printing/widgets/PrintPreviewEngine.h"

#include "printing/TemplateFiles.h"
#include "tests/printing/PrintFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

using namespace test;

namespace {

class PrintPreviewEngine : public PrintStoreTest {};

TEST_F(PrintPreviewEngine, ThePaperOfEachKind) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"));
    CPrintPreviewEngine waybills(kPrintWaybills);
    CPrintPreviewEngine notes(kPrintInvoices);
    EXPECT_EQ(waybills.GetPaperSize(), QSize(2300, 1270));
    EXPECT_EQ(notes.GetPaperSize(), QSize(2100, 2970));
    EXPECT_EQ(waybills.GetTemplatePicturePath(), TemplatePicturePath(QStringLiteral("EMS")));
    // A template without a usable size shows on the delivery-note paper; a name that cannot be a
    // template's has no picture.
    EditPrintSettings(
        [](CPrintConfiguration& settings) { settings.Expressage.CurrentExpressageName = QStringLiteral("../x"); });
    EXPECT_EQ(waybills.GetPaperSize(), QSize(2100, 2970));
    EXPECT_EQ(waybills.GetTemplatePicturePath(), QString());
}

TEST_F(PrintPreviewEngine, ALongNoteShowsItsPagesOneBelowTheOther) {
    CTradeInfo trade = MakeTrade(QStringLiteral("V1"), 60);
    CPrintEngine::GetInstance().SetPageTrades({StoreTrade(trade)});
    CPrintPreviewEngine engine(kPrintInvoices);
    QWidget dialog;
    dialog.resize(900, 700);
    CPreviewPicDlg preview(&engine, &dialog);
    preview.SetDrawMode(CPreviewPicDlg::PageMode);
    preview.setGeometry(0, 40, 900, 660);
    dialog.show();
    QApplication::processEvents();
    preview.grab();
    EXPECT_EQ(preview.GetPageCount(), 2);
    EXPECT_EQ(preview.GetPageSize(), QSize(793, 1122));

    CTradeInfo shorter = MakeTrade(QStringLiteral("V2"), 3);
    CPrintEngine::GetInstance().SetPageTrades({StoreTrade(shorter)});
    preview.grab();
    EXPECT_EQ(preview.GetPageCount(), 1);
}

TEST_F(PrintPreviewEngine, TheWaybillPreviewReloadsTheLayout) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"),
                         [](CTemplateConfiguration& config) { config.Label(9).Rect = QStringLiteral("10,10,60,20"); });
    CPrintPreviewEngine engine(kPrintWaybills);
    QImage image(869, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    engine.DrawExpressPreview(painter, image.rect());
    ASSERT_EQ(engine.GetLabelRects().size(), kTemplateLabelCount);
    const QRect before = engine.GetLabelRects()[9];
    // The system's notice of the change comes through the event loop, as it comes to the preview's window.
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"),
                         [](CTemplateConfiguration& config) { config.Label(9).Rect = QStringLiteral("20,20,70,30"); });
    QCoreApplication::processEvents();
    engine.DrawExpressPreview(painter, image.rect());
    EXPECT_EQ(engine.GetLabelRects()[9].topLeft(), before.topLeft() + QPoint(38, 38));  // 10 mm at 96 dpi

    // A rewrite of the same size that keeps the file's time, as one within a tick of the file system's clock
    // does, is read again too.
    const QString path = TemplateSettingsPath(QStringLiteral("EMS"));
    const QDateTime written = QFileInfo(path).lastModified();
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"),
                         [](CTemplateConfiguration& config) { config.Label(9).Rect = QStringLiteral("30,30,80,40"); });
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    QCoreApplication::processEvents();
    engine.DrawExpressPreview(painter, image.rect());
    EXPECT_EQ(engine.GetLabelRects()[9].topLeft(), before.topLeft() + QPoint(75, 75));  // 20 mm
}

}  // namespace
