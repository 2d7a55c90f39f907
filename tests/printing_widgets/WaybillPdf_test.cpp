// Waybills printed through the printer side into PDF files and read back word by word: every label's
// words inside its rectangle moved by the waybill offset, none below it; and bad input (broken rectangles
// and colours, a 200-point font, very long texts, many order lines, markup characters) printed within
// the paper without a crash.

#include "app/core/UserConfig.h"
#include "printing/LayoutUnits.h"
#include "printing/PrintItems.h"
#include "printing/TemplateFiles.h"
#include "printing/widgets/PrintJob.h"
#include "printing/widgets/PrintPreviewDlg.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/printing/PrintFixture.h"

#include <QPrinter>

using namespace test;

namespace {

class CWaybillPdfPrinter : public QPrinter {
public:
    explicit CWaybillPdfPrinter(const QString& path) : QPrinter(QPrinter::HighResolution) {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(path);
    }
};

class WaybillPdf : public PrintStoreTest {
protected:
    void SetUp() override {
        PrintStoreTest::SetUp();
        path = PdfPath("waybills.pdf");
        InstallPrinterFactory(
            [this](const QString&) -> std::unique_ptr<QPrinter> { return std::make_unique<CWaybillPdfPrinter>(path); });
        auto& sender = user->GetUserConfig().SenderInfo;
        sender.SenderName = QStringLiteral("SenderWang");
        sender.Cell = QStringLiteral("13800000000");
        sender.Province = QStringLiteral("Zhejiang");
        sender.City = QStringLiteral("Hangzhou");
        sender.DetailAddress = QStringLiteral("Wensan-Road-88");
    }
    void TearDown() override {
        InstallPrinterFactory({});
        PrintStoreTest::TearDown();
    }

    CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    QString path;
};

// The label rectangles of the test template: a grid of 26 boxes of 50 by 20 mm on a 230 by 127 mm form.
QString GridRect(int index) {
    const double left = 5 + (index % 4) * 55;
    const double top = 3 + (index / 4) * 17.5;
    return QStringLiteral("%1,%2,%3,%4").arg(left).arg(top).arg(left + 50).arg(top + 17);
}

CTradeInfo WaybillTrade(const QString& tid) {
    CTradeInfo trade = MakeTrade(tid, 2);
    trade.receiver_name = QStringLiteral("ReceiverLi");
    trade.receiver_phone = QStringLiteral("021-5550100");
    trade.receiver_mobile = QStringLiteral("13900000000");
    trade.receiver_company = QStringLiteral("ZanvelShop");
    trade.receiver_state = QStringLiteral("Shanghai");
    trade.receiver_city = QStringLiteral("Pudong");
    trade.receiver_address = QStringLiteral("Century-Avenue-1000");
    trade.receiver_zip = QStringLiteral("200120");
    trade.seller_memo = QStringLiteral("fragile");
    trade.buyer_message = QStringLiteral("weekend please");
    return trade;
}

TEST_F(WaybillPdf, EveryLabelsWordsStandInItsRectangleMovedByTheOffset) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
        for (int i = 0; i < kTemplateLabelCount; ++i) {
            config.Label(i).Rect = GridRect(i);
            config.Label(i).Show = i == 23 ? 30 : 1;
            config.Label(i).FontName = QStringLiteral("Arial");
            config.Label(i).FontHeight = 9;
            config.Label(i).FontBold = 400;
        }
    });
    EditPrintSettings([](CPrintConfiguration& settings) {
        settings.Expressage.PrintLeftOffset = 2.5;
        settings.Expressage.PrintTopOffset = 2.5;
    });
    const PrintGroups groups{{StoreTrade(WaybillTrade(QStringLiteral("W1")))},
                             {StoreTrade(WaybillTrade(QStringLiteral("W2")))},
                             {StoreTrade(WaybillTrade(QStringLiteral("W3")))}};
    ASSERT_EQ(PrintExpressagePages(nullptr, groups), 1);
    ASSERT_EQ(PdfPages(path).size(), 3u);

    // 2.5 mm at 96 pixels per inch: 9 pixels (9.45 cut), which print 9 × 25.4 / 96 mm further.
    const double offsetMm = int(2.5 / kLayoutMillimetresPerInch * 96) * 25.4 / 96;
    EXPECT_NEAR(offsetMm, 2.38, 0.01);
    const std::vector<SPdfWord> words = PdfWords(path);
    ASSERT_FALSE(words.empty());
    constexpr double kSlack = 0.3;
    for (const SPdfWord& word : words) {
        bool inside = false;
        for (int i = 0; i < kTemplateLabelCount && !inside; ++i) {
            const QRect px = ParseLabelRect(GridRect(i), 96, 96).adjusted(6, 6, -6, -6);
            const double left = px.left() * 25.4 / 96 + offsetMm;
            const double top = px.top() * 25.4 / 96 + offsetMm;
            const double right = (px.left() + px.width()) * 25.4 / 96 + offsetMm;
            const double bottom = (px.top() + px.height()) * 25.4 / 96 + offsetMm;
            inside = word.Left >= left - kSlack && word.Right <= right + kSlack && word.Top >= top - kSlack &&
                     word.Bottom <= bottom + kSlack;
        }
        EXPECT_TRUE(inside) << word.Text.toStdString() << " at " << word.Left << "," << word.Top << " - " << word.Right
                            << "," << word.Bottom << " on page " << word.Page;
    }
    // Long words wrap inside their boxes: the words are found by their beginnings.
    for (const char* expected :
         {"SenderWang", "ZhejiangHang", "ReceiverLi", "ShanghaiPudong", "fragile", "weekend", "买家"}) {
        const bool found = std::any_of(words.begin(), words.end(), [&](const SPdfWord& w) {
            return w.Text.startsWith(QString::fromUtf8(expected));
        });
        EXPECT_TRUE(found) << expected;
    }
}

// The shipped templates' labels in a face wider than they were made for (a size at which the number no
// longer fits its box in whatever face "Arial" finds here), on a merged page of two trades with many goods
// lines: both mobile numbers print whole, and the goods label prints every line and its total.
TEST_F(WaybillPdf, ShippedTemplatesPrintWholeNumbersAndTheGoodsTotalInAWiderFace) {
    const QString shipped = QStringLiteral(QUILLMATE_SYSTEM_TEMPLATES_DIR "/");
    const QStringList names = ListTemplateNames(shipped);
    ASSERT_GE(names.size(), 2);
    const QString mobile = QStringLiteral("13912345678");
    CTradeInfo first = WaybillTrade(QStringLiteral("M1"));
    first.receiver_mobile = mobile;
    first.orders.clear();
    CTradeInfo second = WaybillTrade(QStringLiteral("M2"));
    second.orders.clear();
    for (int i = 1; i <= 10; ++i) {
        first.orders.push_back(MakeOrder(QStringLiteral("M1"), QStringLiteral("M1-%1").arg(i)));
        second.orders.push_back(MakeOrder(QStringLiteral("M2"), QStringLiteral("M2-%1").arg(i)));
    }
    first.child_orders_count = second.child_orders_count = 10;
    const PrintGroups groups{{StoreTrade(first), StoreTrade(second)}};

    for (const QString& name : names) {
        CTemplateConfiguration shippedConfig;
        ASSERT_TRUE(LoadSettingsFile(TemplateSettingsPathIn(shipped, name), shippedConfig));
        WriteWaybillTemplate(QStringLiteral("EMS"), shippedConfig.Info.RealSize, [&](CTemplateConfiguration& config) {
            config = shippedConfig;
            for (const int index : {int(LabelFromMobile), int(LabelToMobile)}) {
                TemplateLabel& label = config.Label(index);
                const int boxWidth = ParseLabelRect(label.Rect, 96, 96).width();
                int points = label.FontHeight;
                while (points < 40 &&
                       SingleLineWidth(MakePrintFont(label.FontName, -PointsToDeviceHeight(points, 96), label.FontBold),
                                       mobile) <= boxWidth)
                    ++points;
                label.FontHeight = points;
            }
        });
        CPrintEngine::FreeInstance();
        ASSERT_EQ(PrintExpressagePages(nullptr, groups), 1) << name.toStdString();
        const QString all = PdfDrawnText(path);
        // The sender's mobile and the receiver's.
        for (const QString& number : {QStringLiteral("13800000000"), mobile})
            EXPECT_TRUE(all.contains(number))
                << name.toStdString() << ": " << number.toStdString() << " in " << all.toStdString();
        EXPECT_TRUE(all.contains(QString::fromUtf8("总计:40件"))) << name.toStdString() << ": " << all.toStdString();
        // Twenty goods lines as lines would not fit the goods box even at the smallest size; run on across
        // its width they all print, and nothing is marked as left out.
        for (const char* tid : {"M1", "M2"})
            for (int i = 1; i <= 10; ++i)
                EXPECT_TRUE(all.contains(QStringLiteral("SKU-%1-%2").arg(QLatin1String(tid)).arg(i)))
                    << name.toStdString() << ": " << tid << "-" << i << " in " << all.toStdString();
        EXPECT_FALSE(all.contains(QChar(0x2026))) << name.toStdString() << ": " << all.toStdString();
    }
}

// A hand-edited size far beyond any paper prints on the largest form the properties allow, and the seller
// is told the rule; the preview's page is no larger either.
// A hand-edited size outside the range the template's properties keep to prints, and previews, on the
// nearest size in it, and the seller is told; a size within it prints as it is, without a word.
TEST_F(WaybillPdf, AFormSizeOutsideTheRangeIsClampedAtBothEndsWithAMessage) {
    struct SCase {
        const char* realSize;
        double widthMm, heightMm;
        bool told;
    };
    const SCase cases[] = {
        {"26000,26000", 300, 300, true}, {"1,1", 50, 50, true},      {"1.1,230", 50, 230, true},
        {"49.9,300.1", 50, 300, true},   {"50,300", 50, 300, false}, {"230,127", 230, 127, false},
    };
    int made = 0;
    for (const SCase& c : cases) {
        WriteWaybillTemplate(QStringLiteral("EMS"), QString::fromLatin1(c.realSize),
                             [](CTemplateConfiguration& config) { config.Label(LabelToName).Rect = GridRect(0); });
        ui.messageBoxes.clear();
        QFile::remove(path);
        const PrintGroups groups{{StoreTrade(WaybillTrade(QStringLiteral("H%1").arg(++made)))}};
        ASSERT_EQ(PrintExpressagePages(nullptr, groups), 1) << c.realSize;
        const std::vector<SPdfPage> pages = PdfPages(path);
        ASSERT_EQ(pages.size(), 1u) << c.realSize;
        EXPECT_NEAR(pages[0].WidthMm, c.widthMm, 1) << c.realSize;
        EXPECT_NEAR(pages[0].HeightMm, c.heightMm, 1) << c.realSize;
        if (c.told) {
            ASSERT_EQ(ui.messageBoxes.size(), 1) << c.realSize;
            EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8("请检查宽度和高度，范围都要求在50 - 300毫米之间!"));
        } else {
            EXPECT_TRUE(ui.messageBoxes.isEmpty()) << c.realSize;
        }
        EXPECT_TRUE(PdfDrawnText(path).contains(QStringLiteral("ReceiverLi"))) << c.realSize;
        const QSizeF preview = PreviewPageSize(kPrintWaybills, 96, 96);
        EXPECT_NEAR(preview.width(), c.widthMm / 25.3995 * 96, 1) << c.realSize;
        EXPECT_NEAR(preview.height(), c.heightMm / 25.3995 * 96, 1) << c.realSize;
    }
}

TEST_F(WaybillPdf, BadTemplatesAndHugeTextsPrintWithinThePaper) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
        const char* rects[] = {"", "abc", "10,10", "-50,-50,20,20", "200,100,400,300", "30,30,10,10", "0,0,230,127"};
        const char* colours[] = {"", "x,y,z", "300,-1,999", "7", "1,2,3,4,5"};
        for (int i = 0; i < kTemplateLabelCount; ++i) {
            config.Label(i).Rect = i < 7 ? QString::fromUtf8(rects[i]) : GridRect(i);
            config.Label(i).FontColorRGB = QString::fromUtf8(colours[i % 5]);
            config.Label(i).Show = i == 23 ? 31 : 1;
        }
        config.Label(9).FontHeight = 200;
        config.Label(9).Rect = QStringLiteral("0,0,230,127");
    });
    CTradeInfo trade = WaybillTrade(QStringLiteral("B1"));
    trade.receiver_name = QStringLiteral("<b>&amp;") + QString(500, u'名');
    trade.seller_memo = QString(500, u'备');
    trade.orders.clear();
    for (int i = 0; i < 200; ++i)
        trade.orders.push_back(MakeOrder(QStringLiteral("B1"), QStringLiteral("B1-%1").arg(i)));
    trade.orders[0].title = QString(500, u'题') + QStringLiteral(" <&>");
    trade.child_orders_count = 200;
    const PrintGroups groups{{StoreTrade(trade)}};
    ASSERT_EQ(PrintExpressagePages(nullptr, groups), 1);
    ASSERT_EQ(PdfPages(path).size(), 1u);
    for (const SPdfWord& word : PdfWords(path)) {
        EXPECT_GE(word.Top, -0.5) << word.Text.toStdString();
        EXPECT_LE(word.Bottom, 127.5) << word.Text.toStdString();
        EXPECT_GE(word.Left, -0.5) << word.Text.toStdString();
        EXPECT_LE(word.Right, 230.5) << word.Text.toStdString();
    }
    // The markup prints as the characters it is made of, read in the order they were drawn: how a face
    // splits the name into words, and what other labels lie under the page-wide one, do not matter.
    EXPECT_TRUE(PdfDrawnText(path).contains(QStringLiteral("<b>&amp;名名"))) << PdfDrawnText(path).toStdString();

    EditPrintSettings([](CPrintConfiguration& settings) {
        settings.Invoice.titleFontSize_ = 200;
        settings.Invoice.strDocTitle_ = QString(500, u'标');
        settings.Invoice.OrderNumSelect = 1;
        settings.Invoice.SendDateSelect = 1;
        settings.Invoice.FromShopNameSelect = 1;
    });
    CPrintEngine::FreeInstance();
    ASSERT_EQ(PrintInvoicePages(nullptr, groups, 1), 1);
    const std::vector<SPdfPage> pages = PdfPages(path);
    ASSERT_GE(pages.size(), 5u);
    for (const SPdfWord& word : PdfWords(path)) {
        EXPECT_GE(word.Top, -0.5) << word.Text.toStdString();
        EXPECT_LE(word.Bottom, 297.5) << word.Text.toStdString() << " on page " << word.Page;
        EXPECT_LE(word.Right, 210.5) << word.Text.toStdString() << " on page " << word.Page;
    }
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

}  // namespace
