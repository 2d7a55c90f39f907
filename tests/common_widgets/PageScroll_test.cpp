/*
 * Drives a page scroller through sizes, bar actions and wheel turns, and checks the scroll
 * position against where a child control ends up. The control sits at its original place minus the
 * position, so y = 100 at position 60 becomes 40. ScrolledPage builds the page, attaches the
 * scroller and sets the size of the contents; the tests then call the scroller's handlers or move
 * its bars. The last test runs a page layout on the same page to show that the two agree.
 */
#include "common/widgets/PageScroll.h"

#include "common/widgets/DlgLayout.h"
#include "support/QtPrinters.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A page whose contents were made for `display` and that now shows `page` pixels, with one control at
// (10, 100) and an attached scroller.
struct ScrolledPage {
    QWidget page;
    QWidget* control = new QWidget(&page);
    // Declared after the page, so it is destroyed first, while the page still exists.
    CPageScroller scroller;
    int wheelLines = 3;

    ScrolledPage(QSize pageSize, QSize display) {
        page.resize(pageSize);
        control->setGeometry(10, 100, 50, 20);
        // The reader looks at wheelLines when it is called, so a test can change the setting after
        // construction.
        scroller.SetWheelScrollLinesReader([this] { return wheelLines; });
        scroller.Attach(&page);
        scroller.SetDisplaySize(display.width(), display.height());
    }
    QScrollBar* Bar(Qt::Orientation orientation) const { return GetWindowScrollBar(&page, orientation); }
    // The page gets its new size before the scroller is told of it.
    void ResizeTo(int width, int height) {
        page.resize(width, height);
        scroller.OnSize(SizeRestored, width, height);
    }
};

TEST(PageScroller, ABarIsShownOnlyWhileThePageIsSmallerThanItsContents) {
    // Contents as wide as the page need no horizontal bar: 400 over 400 leaves nothing to scroll,
    // while 1000 over 400 does vertically.
    ScrolledPage s({400, 400}, {400, 1000});
    QScrollBar* horizontal = s.Bar(Qt::Horizontal);
    QScrollBar* vertical = s.Bar(Qt::Vertical);
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(horizontal->isHidden());
    EXPECT_FALSE(horizontal->isEnabled());
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(s.scroller.PageWidth(), 0);
    EXPECT_FALSE(vertical->isHidden());
    EXPECT_TRUE(vertical->isEnabled());
    EXPECT_EQ(s.scroller.PageHeight(), 400);
    // Bars sit on the page's edges and their space still counts as usable.
    EXPECT_EQ(vertical->geometry().right(), 399);
    EXPECT_EQ(GetUsableClientSize(&s.page), QSize(400, 400));
    // The client size, unlike the usable size, leaves out the strip taken by the vertical bar.
    EXPECT_EQ(GetClientSize(&s.page), QSize(400 - ScrollBarExtent(&s.page), 400));

    s.ResizeTo(300, 400);
    EXPECT_FALSE(horizontal->isHidden());
    EXPECT_TRUE(horizontal->isEnabled());
    EXPECT_EQ(s.scroller.PageWidth(), 300);
    // Grown past its contents, the page shows no bar and its whole client area is the controls'.
    s.ResizeTo(500, 1200);
    EXPECT_TRUE(horizontal->isHidden());
    EXPECT_TRUE(vertical->isHidden());
    EXPECT_EQ(GetClientSize(&s.page), QSize(500, 1200));
}

TEST(PageScroller, LineStepsStopAtTheEndAndTheNextUpdateLimitsThePosition) {
    ScrolledPage s({400, 400}, {400, 1000});
    s.scroller.OnVScroll(ScrollLineDown, 0, nullptr);
    EXPECT_EQ(s.scroller.PosY(), 60);
    EXPECT_EQ(s.Bar(Qt::Vertical)->value(), 60);
    EXPECT_EQ(s.control->pos(), QPoint(10, 40));

    // The thumb dragged to 590, then one line down stops at display - page.
    s.Bar(Qt::Vertical)->setSliderPosition(590);
    EXPECT_EQ(s.scroller.PosY(), 590);
    EXPECT_EQ(s.control->pos(), QPoint(10, -490));
    // 590 + 60 = 650 is past the end, so the step stops at 1000 - 400 = 600.
    s.scroller.OnVScroll(ScrollLineDown, 0, nullptr);
    EXPECT_EQ(s.scroller.PosY(), 600);
    EXPECT_EQ(s.control->pos(), QPoint(10, -500));

    // An update of the size allows one pixel less than a line step does: 1000 - 400 - 1 = 599. The
    // control follows to 100 - 599 = -499.
    s.scroller.OnSize(SizeRestored, 400, 400);
    EXPECT_EQ(s.scroller.PosY(), 599);
    EXPECT_EQ(s.control->pos(), QPoint(10, -499));

    // A page step is the page's height: 599 - 400 = 199, and the next one would go below zero and
    // stops at 0.
    s.scroller.OnVScroll(ScrollPageUp, 0, nullptr);
    EXPECT_EQ(s.scroller.PosY(), 199);
    s.scroller.OnVScroll(ScrollPageUp, 0, nullptr);
    EXPECT_EQ(s.scroller.PosY(), 0);
    EXPECT_EQ(s.control->pos(), QPoint(10, 100));
    s.scroller.OnVScroll(ScrollLineUp, 0, nullptr);
    EXPECT_EQ(s.scroller.PosY(), 0);
}

TEST(PageScroller, TheBarsOwnActionsScrollAndOthersAreIgnored) {
    ScrolledPage s({400, 400}, {400, 1000});
    QScrollBar* vertical = s.Bar(Qt::Vertical);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(s.scroller.PosY(), 60);
    // One page of 400 on top of the 60 from the line step gives 460.
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(s.scroller.PosY(), 460);
    EXPECT_EQ(vertical->value(), 460);
    // Jumping to an end is not one of the page's steps: the bar stays with the page.
    vertical->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(s.scroller.PosY(), 460);
    EXPECT_EQ(vertical->value(), 460);
    EXPECT_EQ(s.control->pos(), QPoint(10, -360));
}

TEST(PageScroller, ShrinkingThePageRescalesThePosition) {
    ScrolledPage s({400, 500}, {400, 1000});
    s.Bar(Qt::Vertical)->setSliderPosition(100);
    ASSERT_EQ(s.scroller.PosY(), 100);
    // The position keeps its proportion to the page height: 100 * 250 / 500 = 50.
    s.ResizeTo(400, 250);
    EXPECT_EQ(s.scroller.PosY(), 50);
    EXPECT_EQ(s.control->pos(), QPoint(10, 50));
}

struct WheelCase {
    const char* name;
    int lines;
    int delta;
    int expectedPos;  // from position 300 in a 400-pixel page of a 1000-pixel display
};

class Wheel : public testing::TestWithParam<WheelCase> {};

TEST_P(Wheel, ScrollsVertically) {
    const WheelCase& c = GetParam();
    ScrolledPage s({400, 400}, {400, 1000});
    s.Bar(Qt::Vertical)->setSliderPosition(300);
    s.wheelLines = c.lines;
    EXPECT_TRUE(s.scroller.OnMouseWheel(0, c.delta, QPoint()));
    EXPECT_EQ(s.scroller.PosY(), c.expectedPos);
    EXPECT_EQ(s.scroller.PosX(), 0);
}

// A notch is a delta of 120, and a negative delta scrolls down. Three lines move 60 pixels and six
// move 120, but one line, or a delta of -40, still moves 60, so a turn is never less than one line
// step. A setting of -1 moves a page per notch: 300 + 400 is limited to 600, and 300 - 400 to 0.
INSTANTIATE_TEST_SUITE_P(Settings, Wheel,
                         testing::Values(WheelCase{"oneNotchDown", 3, -120, 360}, WheelCase{"oneNotchUp", 3, 120, 240},
                                         WheelCase{"twoNotches", 3, -240, 420},
                                         WheelCase{"oneLineSetting", 1, -120, 360},
                                         WheelCase{"smallDelta", 3, -40, 360}, WheelCase{"sixLines", 6, -120, 420},
                                         WheelCase{"pagePerNotchDown", -1, -120, 600},
                                         WheelCase{"pagePerNotchUp", -1, 120, 0}),
                         [](const testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

TEST(PageScroller, AWheelTurnWithoutAVerticalRangeIsNotHandled) {
    // Only the width exceeds the page here; the wheel must not fall back to scrolling sideways.
    ScrolledPage s({400, 400}, {1000, 400});
    EXPECT_FALSE(s.scroller.OnMouseWheel(0, -120, QPoint()));
    EXPECT_EQ(s.control->pos(), QPoint(10, 100));

    // Without a page the scroller still remembers its display size, but has nothing to scroll.
    CPageScroller detached;
    detached.SetDisplaySize(100, 1000);
    EXPECT_EQ(detached.DisplayHeight(), 1000);
    EXPECT_FALSE(detached.OnMouseWheel(0, -120, QPoint()));
}

TEST(PageScroller, DetachedScrollerLeavesThePageAlone) {
    ScrolledPage s({400, 400}, {400, 1000});
    s.scroller.Detach();
    s.scroller.OnVScroll(ScrollLineDown, 0, nullptr);
    // The bar outlives the detaching, yet its actions must no longer move the page.
    s.Bar(Qt::Vertical)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(s.scroller.PosY(), 0);
    EXPECT_EQ(s.control->pos(), QPoint(10, 100));
}

// The page layout and the scroller read the same scroll position.
TEST(PageScroller, WorksWithThePageLayout) {
    ScrolledPage s({400, 400}, {400, 400});
    CDlgLayout layout;
    layout.Attach(&s.page);
    layout.SetResizeThreshold(5);
    ASSERT_TRUE(layout.AddAllChildren());
    layout.SetOriginalSize(400, 400);
    layout.SetLayoutSize(400, 400);

    s.ResizeTo(400, 200);
    layout.OnSize(SizeRestored, 400, 200);
    s.scroller.OnVScroll(ScrollLineDown, 0, nullptr);
    EXPECT_EQ(s.control->pos(), QPoint(10, 40));
    s.ResizeTo(400, 190);  // the position stays, the layout puts the control where the scroller had it
    layout.OnSize(SizeRestored, 400, 190);
    // The scroller rescales first, 60 * 190 / 200 = 57, and the layout then has to place the
    // control at 100 - 57 = 43 instead of its unscrolled 100.
    EXPECT_EQ(s.scroller.PosY(), 57);
    EXPECT_EQ(s.control->geometry(), QRect(10, 43, 50, 20));
}

}  // namespace
