/*
 * Checks the outline steps of the zoom animation as plain geometry, then runs the real animation
 * and watches its rubber band appear and vanish by itself.
 */
#include "app/widgets/AnimateZoomRect.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRubberBand>

#include <gtest/gtest.h>

namespace {

int CountOutlines() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<QRubberBand*>(widget) != nullptr ? 1 : 0;
    return count;
}

TEST(AnimateZoomRect, TenOutlinesFromTheStartTowardsTheEndWithoutTheEndItself) {
    const std::vector<QRect> steps =
        ZoomRectSteps(QRect(QPoint(0, 0), QPoint(99, 199)), QRect(QPoint(50, 100), QPoint(59, 119)));
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_EQ(steps[0], QRect(QPoint(0, 0), QPoint(99, 199)));
    EXPECT_EQ(steps[5], QRect(QPoint(25, 50), QPoint(79, 159)));
    // Step i moves each edge i tenths of its way. At step 9 the right edge is 99 - 36 = 63 and the
    // bottom 199 - 72 = 127, just short of the end.
    EXPECT_EQ(steps[9], QRect(QPoint(45, 90), QPoint(63, 127)));
}

TEST(AnimateZoomRect, TheAnimationReturnsAtOnceAndItsOutlineGoesAwayByItself) {
    // Outlines are counted relative to this number, so one left by something else does no harm.
    const int before = CountOutlines();
    QElapsedTimer timer;
    timer.start();
    AnimateZoomRect(QRect(0, 0, 400, 300), QRect(350, 270, 40, 20), 20);
    EXPECT_LT(timer.elapsed(), 50);
    EXPECT_EQ(CountOutlines(), before + 1);
    // 50 ms before the first step, ten steps of 20 ms.
    while (CountOutlines() > before && timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Deferred deletions are delivered explicitly, since processEvents alone may leave them
        // pending outside a running event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(CountOutlines(), before);
    EXPECT_GE(timer.elapsed(), 250);
}

}  // namespace
