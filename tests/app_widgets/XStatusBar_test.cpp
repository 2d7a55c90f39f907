/*
 * Checks the status bar's rule that at most one pane is coloured at a time, first through its
 * getters and then in the painted pixels. Texts belong to their panes and survive when the colour
 * moves on. Indices that name no pane must change nothing and read back as empty.
 */
#include "app/widgets/XStatusBar.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Whether the pane's picture has a pixel whose red clearly stands out from its green and blue.
bool HasReddishPixel(QWidget* pane) {
    const QImage picture = pane->grab().toImage();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor color = picture.pixelColor(x, y);
            // Text in (220, 0, 0) gives 220 - 0 = 220 and passes, while black, grey and white have
            // equal channels and give 0.
            if (color.red() - std::max(color.green(), color.blue()) > 80)
                return true;
        }
    }
    return false;
}

TEST(XStatusBar, OnlyTheLastColouredPaneKeepsItsColourTheOthersAreBlack) {
    CXStatusBar bar;
    for (int pane = 0; pane < 3; ++pane)
        EXPECT_EQ(bar.AddPane(120), pane);
    // -1 stands for no coloured pane.
    EXPECT_EQ(bar.GetColoredPane(), -1);
    EXPECT_EQ(bar.GetPaneTextColor(0), QColor(Qt::black));

    bar.SetColoredPaneText(0, QStringLiteral("店铺有 3 条新留言"), QColor(220, 0, 0));
    EXPECT_EQ(bar.GetPaneTextColor(0), QColor(220, 0, 0));
    // Colouring pane 2 takes the colour from pane 0, which falls back to black without being
    // touched itself.
    bar.SetColoredPaneText(2, QStringLiteral("上传失败 2 件"), QColor(220, 0, 0));
    EXPECT_EQ(bar.GetColoredPane(), 2);
    EXPECT_EQ(bar.GetPaneTextColor(0), QColor(Qt::black));
    EXPECT_EQ(bar.GetPaneTextColor(1), QColor(Qt::black));
    EXPECT_EQ(bar.GetPaneTextColor(2), QColor(220, 0, 0));
    // Both texts stay; only the colour moved.
    EXPECT_EQ(bar.GetPaneText(0), QStringLiteral("店铺有 3 条新留言"));
    EXPECT_EQ(bar.GetPaneText(2), QStringLiteral("上传失败 2 件"));

    bar.resize(480, 24);
    bar.show();
    // Lets the pending layout and paint events run, so the panes have their final sizes before
    // they are grabbed.
    QApplication::processEvents();
    EXPECT_FALSE(HasReddishPixel(bar.GetPane(0)));
    EXPECT_TRUE(HasReddishPixel(bar.GetPane(2)));
}

TEST(XStatusBar, PaneIndicesWithoutAPaneAreIgnored) {
    CXStatusBar bar;
    bar.AddPane(80);
    // Index 5 lies past the single pane and -3 below the first, so both ends of the range are
    // tried.
    bar.SetPaneText(5, QStringLiteral("x"));
    bar.SetColoredPaneText(-3, QStringLiteral("y"), Qt::red);
    EXPECT_EQ(bar.GetPaneText(5), QString());
    EXPECT_EQ(bar.GetPane(5), nullptr);
    EXPECT_EQ(bar.GetPaneTextColor(0), QColor(Qt::black));
}

}  // namespace
