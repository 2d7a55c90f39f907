/*
 * Resizes a property page and checks that its first non-empty size becomes the design size and
 * stays so. Below that size a vertical bar appears and the wheel moves the contents; back at it
 * the bar goes and the control returns to its place. Wheel events are sent straight to the page,
 * and their accepted flag tells whether the page used them.
 */
#include "common/widgets/PropertyPageScrollable.h"

#include "common/widgets/WindowScrollBars.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A page made for 400 x 300 with one control near its bottom.
struct SScrollablePage {
    CPropertyPageScrollable page;
    QWidget* control = new QWidget(&page);
    SScrollablePage() {
        control->setGeometry(10, 250, 100, 20);
        page.RegisterChildControls();
        // A fixed setting keeps the test independent of the machine's own wheel setting.
        page.GetScroller().SetWheelScrollLinesReader([] { return 3; });
    }
    bool VerticalBarShown() const {
        const QScrollBar* bar = GetWindowScrollBar(&page, Qt::Vertical);
        // isHidden() reports the bar's own state, whether or not the page itself is on screen.
        return bar && bar->isEnabled() && !bar->isHidden();
    }
    bool Wheel(int delta) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&page, &wheel);
        return wheel.isAccepted();
    }
};

TEST(PropertyPageScrollable, TheFirstNonEmptySizeIsTheDesignSizeAndASmallerPageScrollsOverIt) {
    SScrollablePage s;
    // A window minimised to nothing, as a page's first size, does not fix the design size.
    s.page.resize(0, 0);
    s.page.show();
    QApplication::processEvents();
    EXPECT_EQ(s.page.GetDesignSize(), QSize(0, 0)) << s.page.width() << "x" << s.page.height();
    s.page.resize(400, 300);
    EXPECT_EQ(s.page.GetDesignSize(), QSize(400, 300));
    EXPECT_FALSE(s.VerticalBarShown());
    // The wheel does nothing without a vertical range.
    EXPECT_FALSE(s.Wheel(-120));
    EXPECT_EQ(s.control->pos(), QPoint(10, 250));

    s.page.resize(400, 150);
    EXPECT_EQ(s.page.GetDesignSize(), QSize(400, 300));
    EXPECT_TRUE(s.VerticalBarShown());
    // The 150 hidden pixels leave room for a whole line step, so the position is not cut short.
    EXPECT_TRUE(s.Wheel(-120));
    EXPECT_EQ(s.page.GetScroller().PosY(), CPageScroller::kLineStep);
    EXPECT_EQ(s.control->pos(), QPoint(10, 250 - CPageScroller::kLineStep));

    // Nothing is left to scroll at the design size, so the position falls back to zero without a
    // scroll call.
    s.page.resize(400, 300);
    EXPECT_FALSE(s.VerticalBarShown());
    EXPECT_EQ(s.control->pos(), QPoint(10, 250));
}

}  // namespace
