// The print engine's waybill layout at 96 pixels per inch: label rectangles shrunk by 6 pixels, colours,
// fonts and Show values from the template, the loader's labels for a missing template, a reload that
// replaces every label, and the preview reading the template again only when it changed; the print date
// of a new engine.

#include "printing/PrintEngine.h"

#include "printing/LayoutUnits.h"
#include "support/QtPrinters.h"
#include "tests/printing/PrintFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <functional>

using namespace test;

namespace {

// The engine is one shared instance that keeps its labels, trades and print date between calls.
// Freeing it before and after each test makes every test start with a new engine and leaves none
// behind. A reference from GetInstance must not be used after FreeInstance.
class PrintEngineLayout : public testing::Test {
protected:
    void SetUp() override {
        // The application's folders have to exist before a test writes a template.
        CAppPathes::instance().MakeSureAppFolders();
        CPrintEngine::FreeInstance();
    }
    void TearDown() override { CPrintEngine::FreeInstance(); }
};

TEST_F(PrintEngineLayout, LabelsAreShrunkAndStyledAsTheTemplateSays) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
        config.Label(0).Rect = QStringLiteral("0.00,0.00,29.90,7.94");
        config.Label(0).FontColorRGB = QStringLiteral("10,20,30");
        config.Label(0).FontName = QStringLiteral("宋体");
        config.Label(0).FontHeight = 12;
        config.Label(0).FontBold = 700;
        config.Label(0).FontItalic = true;
        config.Label(1).Rect = QString();
        config.Label(1).FontColorRGB = QStringLiteral("200");
        config.Label(2).Rect = QStringLiteral("10,10,60,30");
        config.Label(2).Show = 0;
        config.Label(23).Rect = QStringLiteral("10,40,100,80");
        config.Label(23).Show = 0x1A;
    });
    CPrintEngine& engine = CPrintEngine::GetInstance();
    engine.LoadExpressLayout();
    // This refers to the engine's own list, not to a copy, so a later load changes what it shows.
    // The checks after the second load ask the engine again.
    const std::vector<SWaybillLabel>& labels = engine.GetLabels();
    ASSERT_EQ(labels.size(), size_t(kTemplateLabelCount));
    // At 96 the text gives the edges 0, 0, 113 and 30; moving each inwards by 6 leaves 6, 6, 107
    // and 24. The same step turns an empty text into a rectangle with negative width and height,
    // and the engine keeps it so.
    EXPECT_EQ(labels[0].Rect, RectFromEdges(6, 6, 107, 24));
    EXPECT_EQ(labels[0].Colour, QColor(10, 20, 30));
    EXPECT_EQ(labels[0].Font.pixelSize(), 16);  // 12 points at 96 pixels per inch
    EXPECT_EQ(labels[0].Font.weight(), QFont::Bold);
    EXPECT_TRUE(labels[0].Font.italic());
    EXPECT_EQ(labels[1].Rect, RectFromEdges(6, 6, -6, -6));  // an empty rectangle text
    EXPECT_EQ(labels[1].Colour, QColor(0, 0, 200));          // one number is the blue part
    EXPECT_EQ(labels[2].Show, 0);
    EXPECT_EQ(labels[23].Show, 0x1A);
    EXPECT_EQ(engine.GetLabelRects().size(), kTemplateLabelCount);

    // A second load replaces every label.
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
        config.Label(0).FontColorRGB = QStringLiteral("1,2,3");
    });
    engine.LoadExpressLayout();
    ASSERT_EQ(engine.GetLabels().size(), size_t(kTemplateLabelCount));
    EXPECT_EQ(engine.GetLabels()[0].Colour, QColor(1, 2, 3));
    // The second template names no rectangle for label 0. The one from the first load must not
    // survive, so the label is back at the shrunken empty rectangle.
    EXPECT_EQ(engine.GetLabels()[0].Rect, RectFromEdges(6, 6, -6, -6));
}

TEST_F(PrintEngineLayout, AMissingOrUnusableTemplateGivesTheLoadersLabels) {
    TemplateLabelList defaults(kTemplateLabelCount);
    // The expected labels come from the same builder the loader falls back on. They are built
    // once, for the missing name, and have to fit all three names below.
    CTemplateConfiguration::BuildDefaultLayout(QStringLiteral("不存在的模板"), defaults);
    for (const char* name : {"不存在的模板", "../../Print", ""}) {
        EditPrintSettings([&](CPrintConfiguration& settings) {
            settings.Expressage.CurrentExpressageName = QString::fromUtf8(name);
        });
        CPrintEngine& engine = CPrintEngine::GetInstance();
        // One engine serves all three names, so each load also has to replace the labels of the
        // one before.
        engine.LoadExpressLayout();
        ASSERT_EQ(engine.GetLabels().size(), size_t(kTemplateLabelCount)) << name;
        for (int i = 0; i < kTemplateLabelCount; ++i) {
            EXPECT_EQ(engine.GetLabels()[size_t(i)].Rect,
                      ParseLabelRect(defaults[size_t(i)].Rect, 96, 96).adjusted(6, 6, -6, -6))
                << name << " label " << i;
            EXPECT_EQ(engine.GetLabels()[size_t(i)].Show, defaults[size_t(i)].Show) << name << " label " << i;
            // The builder's FontHeight counts as pixels once its sign is dropped. That differs
            // from the 12 written to a template in the test above, which is in points and comes
            // out as 16 pixels.
            EXPECT_EQ(engine.GetLabels()[size_t(i)].Font.pixelSize(), std::abs(defaults[size_t(i)].FontHeight))
                << name << " label " << i;
        }
    }
}

TEST(PrintEngineOffset, WaybillOffsetsAreCutToWholePixels) {
    // The fraction is dropped towards zero, unlike label edges, which are rounded: 1.5 mm at 96 is
    // 5.67 pixels and gives 5, while a label edge there gives 6. -2.5 mm is -9.45 and gives -9,
    // not -10. A value just short of a whole pixel still counts as that pixel: 25.3995 mm is
    // 95.998 and gives 96, so a bare cast of the product wouldn't do.
    const struct {
        double mm;
        int dpi;
        int pixels;
    } cases[] = {{2.5, 96, 9}, {-2.5, 96, -9}, {0, 96, 0}, {1.5, 96, 5}, {2.5, 120, 11}, {25.3995, 96, 96}};
    for (const auto& c : cases)
        EXPECT_EQ(WaybillOffsetPixels(c.mm, c.dpi), c.pixels) << c.mm << " mm at " << c.dpi;
}

TEST_F(PrintEngineLayout, TheBuyersMemberNameShowsWhenTheDialogsCheckAndToIDSelectAreBothSet) {
    CTradeInfo trade;
    trade.buyer_nick = QStringLiteral("买家小李");
    CPrintEngine& engine = CPrintEngine::GetInstance();
    // The trade is set once, before the loop. Only the settings change between the cases, so each
    // layout has to read them anew.
    engine.SetPageTradeRecords({trade});
    const struct {
        int32_t check;
        int32_t toId;
        bool shown;
    } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {0, 0, false}};
    for (const auto& c : cases) {
        EditPrintSettings([&](CPrintConfiguration& settings) {
            settings.Invoice.isDisplayBuyerNickName_ = c.check;
            settings.Invoice.ToIDSelect = c.toId;
        });
        bool found = false;
        // The name is looked for at the end of an item's text, so it may share the item with other
        // text before it.
        for (const SPrintItem& item : engine.LayOutInvoicePage(true))
            found = found || item.Text.endsWith(QStringLiteral("会员名：买家小李"));
        EXPECT_EQ(found, c.shown) << c.check << "/" << c.toId;
    }
}

TEST_F(PrintEngineLayout, ThePreviewDrawsTheTemplateAsItNowStandsAndReadsItOnlyWhenItChanged) {
    const auto write = [](const char* rect) {
        WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"), [rect](CTemplateConfiguration& config) {
            config.Label(0).Rect = QString::fromLatin1(rect);
        });
    };
    CPrintEngine& engine = CPrintEngine::GetInstance();
    // The template's form of 230 by 127 mm at 96 pixels per inch: 869.3 and 480 pixels.
    QImage image(869, 480, QImage::Format_ARGB32_Premultiplied);
    // Paints once and returns a copy of label 0's rectangle. The painter ends with the call, which
    // frees the image for the next step's painter.
    const auto drawn = [&engine, &image] {
        // The system's notices of a changed file come through the event loop before the window paints.
        QCoreApplication::processEvents();
        QPainter painter(&image);
        engine.DrawExpressPreview(painter);
        return engine.GetLabels().at(0).Rect;
    };
    struct SStep {
        const char* what;
        std::function<void()> change;
        QRect label;
    };
    // The steps build on each other and must run in this order. No step calls LoadExpressLayout,
    // so the drawing itself has to load the labels. After the edit, 10 mm is 38 pixels and the
    // shrink makes it 44; 39.90 mm is 151 and becomes 145.
    const SStep steps[] = {
        {"first paint", [&] { write("0.00,0.00,29.90,7.94"); }, RectFromEdges(6, 6, 107, 24)},
        // The same file: what the engine holds stands (a label set aside here would come back on a read).
        {"unchanged", [&] { const_cast<SWaybillLabel&>(engine.GetLabels()[0]).Rect = QRect(1, 2, 3, 4); },
         QRect(1, 2, 3, 4)},
        {"edited", [&] { write("10.00,10.00,39.90,17.94"); }, RectFromEdges(44, 44, 145, 62)},
        {"screen resolution", [] { InstallScreenDpi([] {
                                       // The template isn't written in this step, so the new
                                       // resolution alone has to make the engine work the labels
                                       // out again. At 192, 10 mm is 76 pixels and becomes 82: the
                                       // shrink stays 6 pixels and doesn't grow with the
                                       // resolution.
                                       return SScreenDpi{192, 192};
                                   }); },
         RectFromEdges(82, 82, 296, 130)},
    };
    for (const SStep& step : steps) {
        step.change();
        EXPECT_EQ(drawn(), step.label) << step.what;
    }
    // The installed resolution outlives the test; the empty source brings back 96, which the other
    // tests count on.
    InstallScreenDpi({});
}

TEST_F(PrintEngineLayout, ANewEngineTakesANewPrintDate) {
    CPrintEngine::GetInstance().SetPrintDate(12345);
    EXPECT_EQ(CPrintEngine::GetInstance().GetPrintDate(), 12345);
    CPrintEngine::FreeInstance();
    // GetInstance is called again because the old engine is gone. A date carried over would be
    // equal to 12345, and one left at zero would be smaller.
    EXPECT_GT(CPrintEngine::GetInstance().GetPrintDate(), 12345);
}

}  // namespace
