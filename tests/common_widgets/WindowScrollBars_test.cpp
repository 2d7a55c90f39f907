/*
 * Checks scroll bars that are child widgets of a page: their creation, their placing, and the
 * sizes and positions read back from them. A bar is created hidden and takes room from the client
 * area only once shown; PlaceWindowScrollBars then sets its geometry.
 */
#include "common/widgets/WindowScrollBars.h"

#include "support/QtPrinters.h"

#include <QDialog>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

TEST(WindowScrollBars, ClientAndUsableSizes) {
    QWidget page;
    page.resize(300, 200);
    const int extent = ScrollBarExtent(&page);
    ASSERT_GT(extent, 0);
    EXPECT_EQ(GetClientSize(&page), QSize(300, 200));
    EXPECT_EQ(GetWindowScrollPos(&page, Qt::Vertical), 0);

    QScrollBar* vertical = CreateWindowScrollBar(&page, Qt::Vertical);
    EXPECT_EQ(CreateWindowScrollBar(&page, Qt::Vertical), vertical);  // one per direction
    EXPECT_TRUE(vertical->isHidden());
    EXPECT_EQ(GetClientSize(&page), QSize(300, 200));

    vertical->show();
    CreateWindowScrollBar(&page, Qt::Horizontal)->show();
    PlaceWindowScrollBars(&page);
    // With an extent of 16 the vertical bar would be at x 284 and 184 high, leaving the corner
    // below it free for neither bar to cover the other.
    EXPECT_EQ(vertical->geometry(), QRect(300 - extent, 0, extent, 200 - extent));
    EXPECT_EQ(GetClientSize(&page), QSize(300 - extent, 200 - extent));
    // The usable size counts the room under the visible bars as well.
    EXPECT_EQ(GetUsableClientSize(&page), QSize(300, 200));

    vertical->setRange(0, 100);
    vertical->setValue(40);
    EXPECT_EQ(GetWindowScrollPos(&page, Qt::Vertical), 40);
    EXPECT_EQ(GetWindowScrollPos(&page, Qt::Horizontal), 0);
}

TEST(WindowScrollBars, ScrollingMovesOnlyTheContents) {
    QWidget page;
    page.resize(300, 200);
    auto* control = new QWidget(&page);
    control->move(10, 20);
    auto* ownedWindow = new QDialog(&page);
    ownedWindow->move(50, 50);
    QScrollBar* bar = CreateWindowScrollBar(&page, Qt::Vertical);
    bar->show();
    PlaceWindowScrollBars(&page);
    const QRect barGeometry = bar->geometry();

    // The offsets are added: 10 - 5 = 5 and 20 - 30 = -10. The bar and the dialog are children of
    // the page too, so the move must pass them over.
    ScrollWindowContents(&page, -5, -30);
    EXPECT_EQ(control->pos(), QPoint(5, -10));
    EXPECT_EQ(bar->geometry(), barGeometry);
    EXPECT_EQ(ownedWindow->pos(), QPoint(50, 50));
    EXPECT_TRUE(IsWindowScrollBar(bar));
    EXPECT_FALSE(IsWindowScrollBar(control));
}

TEST(WindowScrollBars, SizeTypeFollowsTheWindow) {
    QWidget window;
    auto* page = new QWidget(&window);
    // The page itself is never maximized or minimized; the answer comes from its top-level window.
    EXPECT_EQ(SizeTypeOf(page), SizeRestored);
    window.showMaximized();
    EXPECT_EQ(SizeTypeOf(page), SizeMaximized);
    window.showMinimized();
    EXPECT_EQ(SizeTypeOf(page), SizeMinimized);
}

}  // namespace
