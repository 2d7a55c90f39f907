/*
 * Covers the preview in two layers. The free functions of PreviewScroll are checked first with
 * plain numbers: page size, zoom, scroll bar range and the target of a scroll or wheel step.
 * CPreviewPicDlg is then run on a fake print engine, which supplies paper, template and labels and
 * tells the dialog while drawing how many pages there are. Because of that the dialog must have
 * been shown and painted before its page count, zoom and scroll range can be checked.
 */
#include "app/widgets/PreviewPicDlg.h"
#include "app/widgets/PreviewScroll.h"

#include "support/TestRoot.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A print engine that draws plain pages and one label, and remembers how it was asked.
class CFakePreviewEngine : public IPrintPreviewEngine {
public:
    QSize GetPaperSize() const override { return paper; }
    QString GetTemplatePicturePath() const override { return templatePath; }
    // Ignores the rectangle it is given and paints the label at its own fixed coordinates, so a
    // test can probe a known pixel.
    void DrawExpressPreview(QPainter& painter, const QRect&) override {
        ++labelDraws;
        painter.fillRect(label, Qt::black);
    }
    // The zoom is a divisor, so positions and sizes are divided by it. The return value is the
    // page count, and the preview has no other source for it in this interface.
    int DrawInvoicePreview(QPainter& painter, double zoom) override {
        lastZoom = zoom;
        painter.fillRect(QRectF(10 / zoom, 10 / zoom, 100 / zoom, 20 / zoom), Qt::black);
        return pages;
    }
    QList<QRect> GetLabelRects() const override { return {label}; }

    QSize paper{2100, 2970};  // A4 in tenths of millimetres
    QString templatePath;
    QRect label{40, 40, 60, 20};
    int pages = 1;
    int labelDraws = 0;
    double lastZoom = 0;
};

TEST(PreviewScroll, PageSizesZoomAndStepsFollowThePaperAndTheView) {
    // Tenths of millimetres to pixels, rounded down: 2100 * 96 / 254 = 793.7 gives 793, and 2970
    // gives 1122 from 1122.5.
    EXPECT_EQ(PreviewPageExtent(2100, 96), 793);
    EXPECT_EQ(PreviewPageExtent(2970, 96), 1122);
    EXPECT_EQ(PreviewPageExtent(0, 96), 0);
    // Each page brings a gap of 16 with it: 3 * (1122 + 16) = 3414.
    EXPECT_EQ(PreviewContentHeight(1122, 3), 3414);
    // The parent's height less a margin of 40, but at least 1, since the result is divided by
    // later.
    EXPECT_EQ(PreviewViewHeight(540), 500);
    EXPECT_EQ(PreviewViewHeight(20), 1);  // a parent smaller than the margin divides by nothing
    // A fifth of a page with its gap, rounded down: 1138 / 5 = 227.
    EXPECT_EQ(PreviewScrollStep(1122), 227);

    // Zoom tells how many times smaller the page is shown: 1122 / 500 = 2.244 fits it into the
    // view. An empty page falls back to 1.0, so no later division by the zoom can meet a zero.
    EXPECT_DOUBLE_EQ(PreviewFitZoom(true, 1122, 500), 1122.0 / 500);
    EXPECT_DOUBLE_EQ(PreviewFitZoom(false, 1122, 500), 1.0);
    EXPECT_DOUBLE_EQ(PreviewFitZoom(true, 0, 500), 1.0);
    // A page of 400 in a view of 500 would give 0.8, which would enlarge it, so the result stays
    // at 1.0.
    EXPECT_DOUBLE_EQ(PreviewResizeZoom(true, true, 400, 500), 1.0);
    EXPECT_DOUBLE_EQ(PreviewResizeZoom(true, false, 600, 500), 1.2);
    EXPECT_DOUBLE_EQ(PreviewResizeZoom(false, true, 1122, 500), 1122.0 / 500);
    EXPECT_DOUBLE_EQ(PreviewResizeZoom(false, false, 1122, 500), 1.0);
    EXPECT_EQ(PreviewScaledHeight(3414, 2.0), 1707);
}

TEST(PreviewScroll, TheScrollBarIsEnabledOnlyWhenTheContentIsHigherThanTheViewAndItsGap) {
    const SPreviewScrollBar high = PreviewScrollBarState(1500, 500);
    EXPECT_TRUE(high.enabled);
    EXPECT_EQ(high.maximum, 1000);
    // 516 is the edge: a view of 500 plus the gap of 16 still counts as fitting.
    for (int scaled : {516, 510, 300}) {
        const SPreviewScrollBar low = PreviewScrollBarState(scaled, 500);
        EXPECT_FALSE(low.enabled) << scaled;
        EXPECT_EQ(low.maximum, 0) << scaled;
    }
}

TEST(PreviewScroll, ScrollActionsMoveByLinesPagesOrToTheThumbAndStayInRange) {
    struct Case {
        EPreviewScroll action;
        int position;
        // The wanted position for the Thumb rows; the others pass 0.
        int thumb;
        int expected;
    };
    // A4 pages (1122 high), 3414 pixels of content, a client 500 high: positions 0 to 2914.
    const std::vector<Case> cases{
        {EPreviewScroll::LineDown, 0, 0, 227},  {EPreviewScroll::LineUp, 500, 0, 273},
        {EPreviewScroll::LineUp, 100, 0, 0},    {EPreviewScroll::Top, 500, 0, 273},
        {EPreviewScroll::Bottom, 500, 0, 727},  {EPreviewScroll::PageDown, 0, 0, 1138},
        {EPreviewScroll::PageUp, 1200, 0, 62},  {EPreviewScroll::PageDown, 2000, 0, 2914},
        {EPreviewScroll::Thumb, 0, 1500, 1500}, {EPreviewScroll::Thumb, 0, 9000, 2914},
    };
    // Top and Bottom move by one line here, just as LineUp and LineDown do: 500 - 227 = 273 and
    // 500 + 227 = 727. A page step is 1122 + 16 = 1138, and results beyond either end are held
    // there, as 2000 + 1138 becomes 2914.
    for (const Case& c : cases)
        EXPECT_EQ(PreviewScrollTarget(c.action, c.position, c.thumb, 1122, 3414, 500), c.expected)
            << int(c.action) << " from " << c.position;
    // Content lower than the client: nowhere to go.
    EXPECT_EQ(PreviewScrollTarget(EPreviewScroll::LineDown, 0, 0, 1122, 300, 500), 0);
}

TEST(PreviewScroll, TheWheelStepsOnlyWhenTheContentDoesNotFit) {
    EXPECT_EQ(PreviewWheelTarget(0, true, 1122, 500, 500), 0);
    // A page fitted to the view overhangs it by the gap only: no scroll bar, and no wheel either.
    EXPECT_EQ(PreviewWheelTarget(0, true, 1122, 516, 500), 0);
    // One pixel past the gap and the wheel works, but the step of 227 is cut to the range that
    // exists, 517 - 500 = 17.
    EXPECT_EQ(PreviewWheelTarget(0, true, 1122, 517, 500), 17);
    EXPECT_EQ(PreviewWheelTarget(0, true, 1122, 3414, 500), 227);
    EXPECT_EQ(PreviewWheelTarget(227, false, 1122, 3414, 500), 0);
    EXPECT_EQ(PreviewWheelTarget(100, false, 1122, 3414, 500), 0);
    EXPECT_EQ(PreviewWheelTarget(2900, true, 1122, 3414, 500), 2914);
}

// The preview in a trade-printing dialog of 800 by 540 pixels.
class PreviewPicDlgTest : public testing::Test {
protected:
    PreviewPicDlgTest() : preview(&engine, &parent) {
        parent.resize(800, 540);
        preview.setGeometry(0, 0, 780, 500);
    }

    // The order matters: the engine and the parent exist before the preview that points to them,
    // and the preview is destroyed first. It thereby leaves its parent, which would otherwise try
    // to delete a member of this fixture.
    CFakePreviewEngine engine;
    QWidget parent;
    CPreviewPicDlg preview;
};

TEST_F(PreviewPicDlgTest, APageThatFitsTheViewHasNoScrollingAndIgnoresTheWheel) {
    preview.SetDrawMode(CPreviewPicDlg::PageMode);
    // Showing and then handling the pending events brings about the resize and paint in which the
    // zoom is set and the engine is asked to draw.
    parent.show();
    QApplication::processEvents();
    // The expected size uses the dialog's own resolution, so the test does not depend on the
    // screen it runs on.
    EXPECT_EQ(preview.GetPageSize(),
              QSize(PreviewPageExtent(2100, preview.logicalDpiX()), PreviewPageExtent(2970, preview.logicalDpiY())));
    EXPECT_DOUBLE_EQ(preview.GetZoom(), preview.GetPageSize().height() / 500.0);
    EXPECT_DOUBLE_EQ(engine.lastZoom, preview.GetZoom());
    EXPECT_FALSE(preview.GetScrollBar()->isEnabled());
    EXPECT_EQ(preview.GetScrollBar()->maximum(), 0);
    preview.Wheel(true);
    EXPECT_EQ(preview.GetScrollPos(), 0);
}

TEST_F(PreviewPicDlgTest, SeveralPagesAtFullSizeScrollByTheEnginesPageCount) {
    engine.pages = 3;
    preview.SetDrawMode(CPreviewPicDlg::PageMode);
    parent.show();
    QApplication::processEvents();
    EXPECT_EQ(preview.GetPageCount(), 3);  // learned while drawing

    preview.SetZoom(false);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 1.0);
    const int pageHeight = preview.GetPageSize().height();
    const int content = PreviewContentHeight(pageHeight, 3);
    EXPECT_TRUE(preview.GetScrollBar()->isEnabled());
    // At zoom 1 the range is the whole content less the view of 500.
    EXPECT_EQ(preview.GetScrollBar()->maximum(), content - 500);

    preview.Wheel(true);
    EXPECT_EQ(preview.GetScrollPos(), PreviewScrollStep(pageHeight));
    EXPECT_EQ(preview.GetScrollBar()->value(), preview.GetScrollPos());
    preview.Scroll(int(EPreviewScroll::PageDown));
    // Positions add up: this page step starts from where the wheel step ended.
    EXPECT_EQ(preview.GetScrollPos(), PreviewScrollStep(pageHeight) + pageHeight + kPreviewPageGap);
    preview.Scroll(int(EPreviewScroll::Thumb), 100000);
    EXPECT_EQ(preview.GetScrollPos(), content - 500);
    preview.ResetScroll();
    EXPECT_EQ(preview.GetScrollPos(), 0);

    preview.SetZoom(true);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), pageHeight / 500.0);
}

TEST_F(PreviewPicDlgTest, TheTemplateIsDrawnBehindItsLabelsAndAMissingOneLeavesItWhite) {
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(200, 0, 0));
    engine.templatePath = QDir(test::ProcessDataRoot()).filePath(QStringLiteral("express.jpg"));
    // PNG data under a .jpg name: lossless, so the exact colour can be compared below, where JPEG
    // could shift it. Loading must therefore go by the content, not the extension.
    ASSERT_TRUE(picture.save(engine.templatePath, "PNG"));
    parent.show();
    QApplication::processEvents();
    ASSERT_TRUE(preview.GetPicture().HasPicture());
    QImage shown = preview.grab().toImage();
    // (10,300) lies outside the label and shows the template; (50,50) lies inside the label's 40
    // to 99 by 40 to 59.
    EXPECT_EQ(shown.pixelColor(10, 300), QColor(200, 0, 0));
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::black));
    // Not an exact count, because how often the widget is repainted depends on the platform.
    EXPECT_GT(engine.labelDraws, 0);

    // A template without an owner, or a missing picture: white behind the labels.
    preview.SetOwner(false);
    shown = preview.grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 300), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::black));

    engine.templatePath = QDir(test::ProcessDataRoot()).filePath(QStringLiteral("none.jpg"));
    // A second dialog that is never shown, so Initialize is called by hand before the picture is
    // asked for.
    CPreviewPicDlg missing(&engine, &parent);
    missing.setGeometry(0, 0, 300, 300);
    missing.Initialize();
    EXPECT_FALSE(missing.GetPicture().HasPicture());
    shown = missing.grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 200), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::black));
}

}  // namespace
