/*
 * Checks a splitter bar first as plain geometry and then as a widget on a page. The free functions
 * compute how far the bar may go, how a neighbour changes when it moves, and where a dragged
 * cursor is held. The widget tests register neighbours with a bar, move it with MoveTo and compare
 * the resulting rectangles. Neighbours must be registered before the move, since they decide both
 * the range and what changes along with the bar.
 */
#include "app/widgets/SplitterControl.h"

#include "common/widgets/ControlIds.h"

#include <QList>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(SplitterRange, WithoutResizedControlsTheBarMovesWithinTheWholeParent) {
    // With no entries the limits are the parent's own edges along the direction of movement, here
    // its height of 300.
    const SSplitterRange range = ComputeSplitterRange(QRect(0, 0, 400, 300), QRect(0, 100, 400, 4), true, {}, 0, 0);
    EXPECT_EQ(range.minimum, 0);
    EXPECT_EQ(range.maximum, 300);
}

TEST(SplitterRange, ResizedControlsOnBothSidesKeepTheirGapsAndAtLeastTheLeastSize) {
    struct Case {
        const char* name;
        bool horizontalBar;
        QRect bar;
        QList<SSplitterEntry> entries;
        int minBefore, minAfter;
        int minimum, maximum;
    };
    // The limits are positions of the bar's top or left edge. The list ends before y 98, which
    // leaves 2 free pixels up to the bar, so the bar stops at 10 + 2 = 12, where the list has
    // height 0. The box ends before y 290 and starts 6 below the bar's top, which gives 290 - 6 =
    // 284. Least sizes of 20 and 30 tighten this to 32 and 254.
    const std::vector<Case> cases{
        // A horizontal bar at y 100..103: a list above (10..97, gap 3), a box below (106..289, gap 6).
        {"above and below",
         true,
         QRect(0, 100, 400, 4),
         {{QRect(0, 10, 400, 88), ESplitterSide::Before, ESplitterMode::Resize},
          {QRect(0, 106, 400, 184), ESplitterSide::After, ESplitterMode::Resize}},
         0,
         0,
         10 + 2,
         290 - 6},
        {"with least sizes",
         true,
         QRect(0, 100, 400, 4),
         {{QRect(0, 10, 400, 88), ESplitterSide::Before, ESplitterMode::Resize},
          {QRect(0, 106, 400, 184), ESplitterSide::After, ESplitterMode::Resize}},
         20,
         30,
         10 + 20 + 2,
         290 - 30 - 6},
        // A vertical bar at x 200..203 between a tree (0..199) and a list (204..399).
        {"left and right",
         false,
         QRect(200, 0, 4, 300),
         {{QRect(0, 0, 200, 300), ESplitterSide::Before, ESplitterMode::Resize},
          {QRect(204, 0, 196, 300), ESplitterSide::After, ESplitterMode::Resize}},
         0,
         0,
         0,
         400 - 4},
        // Moved and ignored controls do not narrow the range.
        {"moved and ignored",
         true,
         QRect(0, 100, 400, 4),
         {{QRect(0, 10, 400, 88), ESplitterSide::Before, ESplitterMode::Move},
          {QRect(0, 106, 400, 184), ESplitterSide::After, ESplitterMode::Ignored}},
         0,
         0,
         0,
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SSplitterRange range =
            ComputeSplitterRange(QRect(0, 0, 400, 300), c.bar, c.horizontalBar, c.entries, c.minBefore, c.minAfter);
        EXPECT_EQ(range.minimum, c.minimum);
        EXPECT_EQ(range.maximum, c.maximum);
    }
}

// The bar moves by 7 in each case. A resized control before it grows from 50 to 57; one after it
// starts 7 later and shrinks to 43, so its far edge stays at 70. A moved control keeps its size,
// and an ignored one keeps its whole rectangle.
TEST(SplitterRange, MovingChangesTheControlsByTheirModeAndSide) {
    const QRect rect(10, 20, 100, 50);
    struct Case {
        ESplitterSide side;
        ESplitterMode mode;
        bool horizontalBar;
        QRect expected;
    };
    const std::vector<Case> cases{
        {ESplitterSide::Before, ESplitterMode::Resize, true, QRect(10, 20, 100, 57)},
        {ESplitterSide::After, ESplitterMode::Resize, true, QRect(10, 27, 100, 43)},
        {ESplitterSide::Before, ESplitterMode::Resize, false, QRect(10, 20, 107, 50)},
        {ESplitterSide::After, ESplitterMode::Resize, false, QRect(17, 20, 93, 50)},
        {ESplitterSide::After, ESplitterMode::Move, true, QRect(10, 27, 100, 50)},
        {ESplitterSide::Before, ESplitterMode::Move, false, QRect(17, 20, 100, 50)},
        {ESplitterSide::Before, ESplitterMode::Ignored, true, rect},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveSplitterEntry({rect, c.side, c.mode}, c.horizontalBar, 7), c.expected)
            << int(c.side) << int(c.mode) << c.horizontalBar;
}

TEST(SplitterRange, TheDraggedCursorIsKeptWhereTheBarStaysInRange) {
    // The last argument is the distance from the bar's edge to the cursor. With 2, the cursor is
    // held between 12 + 2 = 14 and 284 + 2 = 286.
    const SSplitterRange range{12, 284, 0, 0};
    EXPECT_EQ(ClampSplitterCursor(5, range, 2), 14);
    EXPECT_EQ(ClampSplitterCursor(100, range, 2), 100);
    EXPECT_EQ(ClampSplitterCursor(999, range, 2), 286);
    // A range of one point is no range: no correction.
    EXPECT_EQ(ClampSplitterCursor(999, SSplitterRange{50, 50, 0, 0}, 2), 999);
}

// A dialog page: a list above the bar, a text box below it and a button that moves with the bar.
class SplitterControlTest : public testing::Test {
protected:
    SplitterControlTest() {
        page.resize(400, 300);
        top = new QWidget(&page);
        top->setGeometry(0, 10, 400, 88);
        bottom = new QWidget(&page);
        bottom->setGeometry(0, 106, 400, 150);
        // The id lets a test register this box by number through AddControlById instead of by
        // pointer.
        SetControlId(bottom, 1240);
        button = new QWidget(&page);
        button->setGeometry(300, 260, 80, 24);
        // The page is the Qt parent of the bar and the other widgets and deletes them, so the
        // fixture keeps plain pointers.
        bar = new CSplitterControl(QRect(0, 100, 400, 4), &page);
    }

    QWidget page;
    QWidget* top;
    QWidget* bottom;
    QWidget* button;
    CSplitterControl* bar;
};

TEST_F(SplitterControlTest, ABarWiderThanHighMovesUpAndDownAHigherOneSideways) {
    EXPECT_TRUE(bar->IsHorizontalBar());
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeVerCursor);
    // This bar is a local variable with a parent. It is destroyed before the page and takes itself
    // off the page's children, so it is not deleted twice.
    CSplitterControl side(QRect(200, 0, 4, 300), &page);
    EXPECT_FALSE(side.IsHorizontalBar());
    EXPECT_EQ(side.cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(SplitterControlTest, MoveToResizesAndMovesTheRegisteredControls) {
    EXPECT_TRUE(bar->AddControl(top, ESplitterSide::Before, true));
    EXPECT_TRUE(bar->AddControlById(1240, ESplitterSide::After, true));
    EXPECT_TRUE(bar->AddControl(button, ESplitterSide::After, false));
    // An id that no control on the page has is refused, and the range checked below is that of the
    // valid entries.
    EXPECT_FALSE(bar->AddControlById(9999, ESplitterSide::After, true));
    EXPECT_EQ(bar->GetRange().minimum, 12);
    // The box ends at 106 + 150 = 256 and keeps its gap of 6. The button is registered to move,
    // not to resize, so it does not narrow the range.
    EXPECT_EQ(bar->GetRange().maximum, 256 - 6);

    // The bar goes down by 40: the list grows from 88 to 128, the box starts at 146 and shrinks
    // from 150 to 110, and the button shifts from 260 to 300.
    bar->MoveTo(140);
    EXPECT_EQ(bar->GetPosition(), 140);
    EXPECT_EQ(top->geometry(), QRect(0, 10, 400, 128));
    EXPECT_EQ(bottom->geometry(), QRect(0, 146, 400, 110));
    EXPECT_EQ(button->geometry(), QRect(300, 300, 80, 24));
    // The range does not change with the bar's own moves.
    EXPECT_EQ(bar->GetRange().minimum, 12);
    EXPECT_EQ(bar->GetRange().maximum, 250);
}

TEST_F(SplitterControlTest, MoveToOutsideTheRangeDoesNothing) {
    bar->AddControl(top, ESplitterSide::Before, true);
    bar->AddControl(bottom, ESplitterSide::After, true);
    // The range is 12 to 250, so 11 and 251 miss it by one. Such a move is dropped as a whole, not
    // cut to the nearest end.
    for (int position : {11, 251, -40, 1000}) {
        bar->MoveTo(position);
        EXPECT_EQ(bar->GetPosition(), 100) << position;
        EXPECT_EQ(top->geometry(), QRect(0, 10, 400, 88)) << position;
    }
    // The ends themselves are allowed: the controls keep no more than their gaps.
    bar->MoveTo(250);
    EXPECT_EQ(bottom->geometry().height(), 0);
    // The bar travels back from 250 to 12, which takes 238 from a list that had grown to 88 + 150
    // = 238.
    bar->MoveTo(12);
    EXPECT_EQ(top->geometry().height(), 0);
}

TEST_F(SplitterControlTest, TheMovedDistanceIsReportedOnlyWhenNotifying) {
    bar->AddControl(top, ESplitterSide::Before, true);
    std::vector<int> moved;
    QObject::connect(bar, &CSplitterControl::splitterMoved, [&moved](int distance) { moved.push_back(distance); });
    bar->MoveTo(120);
    EXPECT_TRUE(moved.empty());
    // Notifying is off until it is switched on, so the first move went unreported. The value
    // reported next is the signed distance 90 - 120 = -30, not the new position.
    bar->SetNotify(true);
    bar->MoveTo(90);
    EXPECT_EQ(moved, std::vector<int>{-30});
    bar->MoveTo(90);  // no distance, no move
    EXPECT_EQ(moved, std::vector<int>{-30});
}

TEST_F(SplitterControlTest, AnIgnoredControlStaysAndADisabledEntryDoesNotNarrowTheRange) {
    // The last argument registers the entry as disabled. The range then reaches the page's height
    // of 300, and the bar can pass over the box without changing it.
    bar->AddControl(bottom, ESplitterSide::After, true, false);
    EXPECT_EQ(bar->GetRange().maximum, 300);
    bar->MoveTo(200);
    EXPECT_EQ(bottom->geometry(), QRect(0, 106, 400, 150));
}

}  // namespace
