/*
 * Checks how CDlgLayout moves and resizes the controls of a dialog page when the page changes
 * size. The layout is attached to a dialog, records the rectangles of its controls, and is told
 * the page's original size; each later size message scales the recorded rectangles by new size
 * over original size. A CDlgLayoutItem can add limits, fixed edges, margins, an aspect ratio or a
 * centre line to one control. The tests also cover the settings that hold scaling back, scrolled
 * pages, and the mode that centres the controls as a group.
 */
#include "common/widgets/DlgLayout.h"

#include "support/QtPrinters.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A dialog page of 300 x 200 with one plain control, registered and laid out by a CDlgLayout.
struct Page {
    QDialog dialog;
    // Needs dialog to be built first, as its parent, so the order of these members matters.
    QWidget* control = new QWidget(&dialog);
    CDlgLayout layout;

    explicit Page(QRect controlRect = QRect(10, 20, 100, 50), int mode = 0) {
        dialog.resize(300, 200);
        control->setGeometry(controlRect);
        // Mode and attachment are set here, but no control is registered yet: a test adds its
        // controls, then calls Start, and only then resizes.
        layout.SetMode(mode);
        layout.Attach(&dialog);
    }
    // Gives the size that scaling divides by. Without this call the original size is 0 x 0 and
    // size messages move nothing.
    void Start() { layout.SetOriginalSize(300, 200); }
    // The dialog is not shown, so the size message is passed to the layout by hand after the
    // resize.
    void ResizeTo(int width, int height) {
        dialog.resize(width, height);
        layout.OnSize(SizeRestored, width, height);
    }
};

struct AnchorCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    QRect control;
    // Pairs of a value's index and the value itself; an empty list leaves pure scaling.
    std::vector<std::pair<int, int>> values;
    QSize page;
    QRect expected;
};

class Anchoring : public testing::TestWithParam<AnchorCase> {};

TEST_P(Anchoring, PlacesTheControl) {
    const AnchorCase& c = GetParam();
    Page page(c.control);
    CDlgLayoutItem item;
    for (const auto& [n, value] : c.values)
        ASSERT_TRUE(item.SetValue(n, value));
    // The item carries no rectangle, so the control's current geometry is recorded as the base for
    // scaling.
    ASSERT_TRUE(page.layout.AddControl(page.control, item));
    page.Start();
    page.ResizeTo(c.page.width(), c.page.height());
    EXPECT_EQ(page.control->geometry(), c.expected);
}

using V = CDlgLayoutItem;

// Worked from the 300 x 200 page: at 400 wide, left 10 becomes 13.3 and is cut to 13.
// rightMarginWithReference puts the right edge at 150 * 2 - 10 = 290, so from left 20 the width is
// 270. A minimum width also holds the right edge: at 100 wide it stands at 80, and a width of 100
// puts left at -20. An aspect ratio of 1500 means 1.5 and only ever shrinks: 300 x 100 becomes 150
// x 100, and 120 x 100 becomes 120 x 80.
INSTANTIATE_TEST_SUITE_P(
    Values, Anchoring,
    testing::Values(
        AnchorCase{"stretchedInProportion", {10, 20, 100, 50}, {}, {600, 400}, {20, 40, 200, 100}},
        AnchorCase{"shrunkInProportion", {10, 20, 100, 50}, {}, {150, 100}, {5, 10, 50, 25}},
        AnchorCase{"truncatedTowardZero", {10, 20, 100, 50}, {}, {400, 300}, {13, 30, 133, 75}},
        AnchorCase{
            "minWidthHolds", {10, 20, 100, 50}, {{V::MinWidth, 36}, {V::MaxWidth, 360}}, {60, 200}, {2, 20, 36, 50}},
        AnchorCase{"maxWidthHolds",
                   {10, 20, 100, 50},
                   {{V::MinWidth, 36}, {V::MaxWidth, 360}},
                   {3000, 200},
                   {100, 20, 360, 50}},
        AnchorCase{"minAndMaxHeight",
                   {10, 20, 100, 50},
                   {{V::MinHeight, 14}, {V::MaxHeight, 70}},
                   {300, 400},
                   {10, 40, 100, 70}},
        AnchorCase{"minLeft", {10, 20, 100, 50}, {{V::MinLeft, 30}}, {300, 200}, {30, 20, 100, 50}},
        AnchorCase{"maxLeft", {10, 20, 100, 50}, {{V::MaxLeft, 15}}, {600, 200}, {15, 20, 200, 50}},
        AnchorCase{"fixedLeft", {10, 20, 100, 50}, {{V::FixedLeft, 15}}, {600, 200}, {15, 20, 200, 50}},
        AnchorCase{"fixedLeftWithScaledReference",
                   {10, 20, 100, 50},
                   {{V::FixedLeft, 15}, {V::FixedLeftReference, 100}},
                   {600, 200},
                   {215, 20, 200, 50}},
        AnchorCase{"fixedTop", {10, 20, 100, 50}, {{V::FixedTop, 5}}, {300, 400}, {10, 5, 100, 100}},
        AnchorCase{"rightMargin", {10, 20, 100, 50}, {{V::RightMargin, 20}}, {600, 200}, {20, 20, 560, 50}},
        // Past the maximum width the right edge stays at the margin and the left edge moves right.
        AnchorCase{"rightMarginWithMaxWidth",
                   {10, 20, 100, 50},
                   {{V::RightMargin, 20}, {V::MaxWidth, 200}},
                   {600, 200},
                   {380, 20, 200, 50}},
        AnchorCase{"rightMarginWithMinWidth",
                   {10, 20, 100, 50},
                   {{V::RightMargin, 20}, {V::MinWidth, 100}},
                   {100, 200},
                   {-20, 20, 100, 50}},
        AnchorCase{
            "rightMarginNeverNegative", {200, 20, 100, 50}, {{V::RightMargin, 250}}, {300, 200}, {200, 20, 0, 50}},
        AnchorCase{"rightMarginWithReference",
                   {10, 20, 100, 50},
                   {{V::RightMargin, 10}, {V::RightReference, 150}},
                   {600, 200},
                   {20, 20, 270, 50}},
        AnchorCase{"bottomMargin", {10, 20, 100, 50}, {{V::BottomMargin, 30}}, {300, 400}, {10, 40, 100, 330}},
        AnchorCase{"aspectNarrowsWideBox", {0, 0, 150, 50}, {{V::AspectRatio, 1500}}, {600, 400}, {0, 0, 150, 100}},
        AnchorCase{"aspectLowersTallBox", {0, 0, 60, 50}, {{V::AspectRatio, 1500}}, {600, 400}, {0, 0, 120, 80}},
        AnchorCase{
            "horizontalCentreLine", {10, 20, 100, 50}, {{V::HorizontalCentre, 150}}, {600, 200}, {200, 20, 200, 50}},
        AnchorCase{
            "verticalCentreLine", {10, 20, 100, 50}, {{V::VerticalCentre, 100}}, {300, 400}, {10, 150, 100, 100}}),
    [](const testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });

TEST(DlgLayoutItem, ResetsAndRefusesValuesOutsideTheRange) {
    CDlgLayoutItem item;
    EXPECT_EQ(item.precision, 3);
    EXPECT_TRUE(item.given.none());
    // Valid indexes run from 0 to 18. A refused call leaves the item as it was, which the check on
    // given confirms.
    EXPECT_FALSE(item.SetValue(-1, 5));
    EXPECT_FALSE(item.SetValue(19, 5));
    EXPECT_TRUE(item.given.none());
    EXPECT_TRUE(item.SetValue(18, 7));
    EXPECT_TRUE(item.IsGiven(18));
    EXPECT_EQ(item.Value(18), 7);
    item.Reset();
    // A value that was not given reads as 0, so IsGiven is needed to tell it from a given 0.
    EXPECT_FALSE(item.IsGiven(18));
    EXPECT_EQ(item.Value(18), 0);
}

TEST(DlgLayout, AspectRatioFollowsThePrecision) {
    Page page(QRect(0, 0, 150, 50));
    CDlgLayoutItem item;
    // Precision is the number of decimal digits in the ratio: 15 with one digit is 1.5, as 1500 is
    // with the default three. The box of 300 x 100 is narrowed to 100 * 1.5 = 150.
    item.precision = 1;
    item.SetValue(V::AspectRatio, 15);  // 1.5
    page.layout.AddControl(page.control, item);
    page.Start();
    page.ResizeTo(600, 400);
    EXPECT_EQ(page.control->size(), QSize(150, 100));
}

TEST(DlgLayout, UpToTheStretchSizeControlsKeepTheirSize) {
    Page page;
    page.layout.AddControl(page.control);
    page.Start();
    // Up to and including this size the controls are left at their recorded rectangles, each
    // direction judged separately.
    page.layout.SetLayoutSize(600, 400);

    page.ResizeTo(600, 400);
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 100, 50));
    page.ResizeTo(500, 300);
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 100, 50));
    // One pixel more stretches by the page's scale (601 / 300 and 401 / 200).
    page.ResizeTo(601, 401);
    EXPECT_EQ(page.control->geometry(), QRect(20, 40, 200, 100));
    // Each direction on its own.
    page.ResizeTo(601, 300);
    EXPECT_EQ(page.control->geometry(), QRect(20, 20, 200, 50));
}

TEST(DlgLayout, ControlsWithANaturalHeightKeepIt) {
    QDialog dialog;
    dialog.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* date = new QDateEdit(&dialog);
    auto* combo = new QComboBox(&dialog);
    auto* group = new QGroupBox(QStringLiteral("Group"), &dialog);
    auto* list = new QListWidget(&dialog);
    const std::vector<QWidget*> controls{button, edit, date, combo, group, list};
    // All start 20 high and 80 wide; doubling the page gives 160 in width, while the height shows
    // which kinds follow it.
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setGeometry(10, 10 + int(i) * 30, 80, 20);

    CDlgLayout layout;
    layout.Attach(&dialog);
    ASSERT_TRUE(layout.AddAllChildren());
    layout.SetOriginalSize(300, 200);
    dialog.resize(600, 400);
    layout.OnSize(SizeRestored, 600, 400);

    // The casts give all entries one type, which the braced list needs in a range-based for.
    for (QWidget* kept : {static_cast<QWidget*>(button), static_cast<QWidget*>(edit), static_cast<QWidget*>(date),
                          static_cast<QWidget*>(combo)}) {
        EXPECT_EQ(kept->height(), 20) << kept->metaObject()->className();
        EXPECT_EQ(kept->width(), 160) << kept->metaObject()->className();
    }
    EXPECT_EQ(group->height(), 40);
    EXPECT_EQ(list->height(), 40);
}

TEST(DlgLayout, SmallChangesWaitForTheThreshold) {
    Page page;
    page.layout.AddControl(page.control);
    page.layout.SetResizeThreshold(5);
    page.Start();
    page.ResizeTo(300, 200);  // the first size message lays out (from 0 x 0)
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 100, 50));

    page.ResizeTo(303, 200);
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 100, 50));
    // The distance counts from the last size laid out, 300, and not from 303, so small steps add
    // up until they pass the threshold. Width is then 100 * 306 / 300 = 102, and left 10.2 is cut
    // to 10.
    page.ResizeTo(306, 200);  // 6 pixels since the last layout
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 102, 50));

    // An unchanged size lays out again.
    page.control->move(0, 0);
    page.layout.OnSize(SizeRestored, 306, 200);
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 102, 50));

    // Without a threshold every change lays out.
    page.layout.SetResizeThreshold(0);
    // Only 3 pixels from 306, which the threshold of 5 would have held back; width becomes 100 *
    // 309 / 300 = 103.
    page.ResizeTo(309, 200);
    EXPECT_EQ(page.control->width(), 103);
}

TEST(DlgLayout, MinimisedOrEmptySizesChangeNothing) {
    Page page;
    page.layout.AddControl(page.control);
    page.Start();
    // The dialog already has its new size, so the result depends only on the messages: a minimised
    // state, or a zero in either direction, is ignored, and the maximised state then lays out as
    // usual.
    page.dialog.resize(600, 400);
    page.layout.OnSize(SizeMinimized, 600, 400);
    page.layout.OnSize(SizeRestored, 0, 400);
    page.layout.OnSize(SizeRestored, 600, 0);
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 100, 50));
    page.layout.OnSize(SizeMaximized, 600, 400);
    EXPECT_EQ(page.control->geometry(), QRect(20, 40, 200, 100));
}

TEST(DlgLayout, NothingMovesBeforeTheOriginalSizeOrAfterDetaching) {
    Page page;
    page.layout.AddControl(page.control);
    EXPECT_EQ(page.layout.GetOriginalSize(), QSize(0, 0));
    page.ResizeTo(600, 400);
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 100, 50));

    page.Start();
    page.layout.Detach();
    page.ResizeTo(600, 400);
    // Relayout skips the size message and its conditions, so it is checked as well: after Detach
    // neither path moves a control, and registering is refused.
    page.layout.Relayout(600, 400);
    EXPECT_EQ(page.control->geometry(), QRect(10, 20, 100, 50));
    EXPECT_FALSE(page.layout.AddControl(page.control));
    EXPECT_FALSE(page.layout.AddAllChildren());
}

TEST(DlgLayout, AddingAllChildrenKeepsCustomValues) {
    Page page;
    auto* other = new QWidget(&page.dialog);
    other->setGeometry(150, 20, 100, 50);
    CDlgLayoutItem item;
    item.SetValue(V::MaxWidth, 120);
    ASSERT_TRUE(page.layout.AddControl(page.control, item));
    // The control is already recorded with its limit; adding all children must fill in only the
    // missing one. Scaled width 200 is therefore held at 120, while the other control gets the
    // full 200.
    ASSERT_TRUE(page.layout.AddAllChildren());
    ASSERT_NE(page.layout.FindItem(other), nullptr);
    page.Start();
    page.ResizeTo(600, 400);
    EXPECT_EQ(page.control->geometry(), QRect(20, 40, 120, 100));
    EXPECT_EQ(other->geometry(), QRect(300, 40, 200, 100));
}

TEST(DlgLayout, AGivenRectangleIsUsedAsItStands) {
    Page page;
    auto* button = new QPushButton(&page.dialog);
    button->setGeometry(0, 0, 10, 10);
    CDlgLayoutItem item;
    // These edges replace the button's own 10 x 10 geometry: 50,60 to 150,90 is a box of 100 x 30,
    // with right and bottom just outside it. Doubled, it lands at 100,120 with 200 x 60.
    item.left = 50;
    item.top = 60;
    item.right = 150;
    item.bottom = 90;
    ASSERT_TRUE(page.layout.AddControl(button, item));
    const CDlgLayoutItem* recorded = page.layout.FindItem(button);
    ASSERT_NE(recorded, nullptr);
    EXPECT_TRUE(recorded->heightFollows);  // even for a button
    page.Start();
    page.ResizeTo(600, 400);
    EXPECT_EQ(button->geometry(), QRect(100, 120, 200, 60));
}

TEST(DlgLayout, GroupLinesAreNeverMoved) {
    Page page;
    // A label with this text is refused by AddControl and passed over by AddAllChildren, which
    // still succeeds and records the other control.
    auto* line = new QLabel(QStringLiteral("CGroupLine"), &page.dialog);
    line->setGeometry(5, 150, 290, 2);
    EXPECT_FALSE(page.layout.AddControl(line));
    ASSERT_TRUE(page.layout.AddAllChildren());
    EXPECT_EQ(page.layout.FindItem(line), nullptr);
    page.Start();
    page.ResizeTo(600, 400);
    EXPECT_EQ(line->geometry(), QRect(5, 150, 290, 2));
    EXPECT_EQ(page.control->geometry(), QRect(20, 40, 200, 100));
}

TEST(DlgLayout, PositionsFollowThePageScrollPosition) {
    Page page;
    ASSERT_TRUE(page.layout.AddAllChildren());  // recorded at scroll position 0
    QScrollBar* vertical = CreateWindowScrollBar(&page.dialog, Qt::Vertical);
    vertical->setRange(0, 500);
    vertical->show();
    EXPECT_FALSE(page.layout.AddControl(nullptr));
    // Run again now that the bar exists, to show that the bar is left out although it is a child
    // of the page.
    page.layout.AddAllChildren();
    EXPECT_EQ(page.layout.FindItem(vertical), nullptr);  // the page's own bar is no control
    page.layout.SetOriginalSize(300, 200);
    page.layout.SetLayoutSize(300, 200);

    // The control was recorded at scroll position 0, so its top moves to 20 - 30 = -10.
    vertical->setValue(30);
    // The usable size counts the bar's space: 300 x 200, so nothing is stretched.
    page.layout.OnSize(SizeRestored, 300, 200);
    EXPECT_EQ(page.control->geometry(), QRect(10, -10, 100, 50));

    // Stretched, the scrolled position is scaled too.
    vertical->setValue(10);
    page.ResizeTo(600, 400);
    EXPECT_EQ(page.control->geometry(), QRect(20, 20, 200, 100));
}

TEST(DlgLayout, CentredModeCentresTheGroup) {
    Page page(QRect(10, 10, 50, 20), CDlgLayout::kCentredMode);
    auto* second = new QWidget(&page.dialog);
    second->setGeometry(100, 50, 40, 30);  // the group's box: 10,10 to 140,80 (130 x 70)
    ASSERT_TRUE(page.layout.AddAllChildren());
    page.Start();

    // The group moves as one block and keeps its sizes. The free space is halved: (330 - 130) / 2
    // = 100 and (170 - 70) / 2 = 50. The second control keeps its offset of 90,40 from the first.
    page.ResizeTo(330, 170);
    EXPECT_EQ(page.control->geometry(), QRect(100, 50, 50, 20));
    EXPECT_EQ(second->geometry(), QRect(190, 90, 40, 30));

    // A page smaller than the group puts it at the top-left corner.
    page.ResizeTo(100, 50);
    EXPECT_EQ(page.control->geometry(), QRect(0, 0, 50, 20));
    EXPECT_EQ(second->geometry(), QRect(90, 40, 40, 30));

    // Where stretching is off, that direction keeps the recorded position.
    page.layout.SetLayoutSize(400, 0);
    page.ResizeTo(330, 170);
    EXPECT_EQ(page.control->geometry(), QRect(10, 50, 50, 20));
}

}  // namespace
