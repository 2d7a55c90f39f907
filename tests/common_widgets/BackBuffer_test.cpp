/*
 * Checks that the buffer's picture takes the window's size in Prepare, is kept while that size
 * stays the same, and is copied unscaled to a target by Draw.
 */
#include "common/widgets/BackBuffer.h"

#include "support/QtPrinters.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(BackBuffer, KeepsItsPictureWhileTheWindowIsUnchanged) {
    QWidget window;
    window.resize(120, 80);
    CBackBuffer buffer;
    EXPECT_EQ(buffer.Device(), nullptr);

    buffer.Prepare(&window);
    ASSERT_NE(buffer.Device(), nullptr);
    EXPECT_EQ(buffer.Image().size(), QSize(120, 80));
    // constBits does not detach a shared QImage, so equal pointers show that the second Prepare
    // kept the same pixel memory.
    const uchar* bits = buffer.Image().constBits();
    buffer.Prepare(&window);
    EXPECT_EQ(buffer.Image().constBits(), bits);

    window.resize(200, 50);
    buffer.Prepare(&window);
    EXPECT_EQ(buffer.Image().size(), QSize(200, 50));
}

TEST(BackBuffer, DrawCopiesTheWholePictureToTheTarget) {
    QWidget window;
    window.resize(40, 30);
    CBackBuffer buffer;
    buffer.Prepare(&window);
    {
        // The scope ends the painter, so the drawing is finished before Draw reads the picture.
        QPainter painter(buffer.Device());
        painter.fillRect(QRect(0, 0, 40, 30), Qt::red);
        // The blue pixel is the last one of the 40 x 30 picture. It must arrive at 39,29, while
        // 40,30 on the larger target stays white: nothing is cut off or stretched.
        painter.fillRect(QRect(39, 29, 1, 1), Qt::blue);
    }
    QImage screen(60, 60, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter target(&screen);
        buffer.Draw(target);
    }
    EXPECT_EQ(screen.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(screen.pixelColor(39, 29), QColor(Qt::blue));
    EXPECT_EQ(screen.pixelColor(40, 30), QColor(Qt::white));
}

}  // namespace
