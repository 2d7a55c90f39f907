/*
 * Checks the colourable label in two ways: StaticTextFlags is compared as plain values for a table
 * of alignments, and the widget itself is grabbed into an image whose pixels are examined. The
 * pixel tests set colours and size before grabbing, then look either for the span of dark rows or
 * for the exact background colour, so no stored reference picture is needed.
 */
#include "app/widgets/StaticColorable.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// The rows in which the picture has pixels of the text colour (dark on a light background).
std::pair<int, int> DarkRows(const QImage& picture) {
    // Both stay -1 when no pixel is dark, so callers assert a non-negative first row before doing
    // arithmetic with the result.
    int first = -1;
    int last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Black text has a grey value of 0 and a white background 255; with the limit at 100,
            // faint smoothed glyph edges do not widen the span.
            if (qGray(picture.pixel(x, y)) < 100) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST(StaticColorable, TextFlagsFollowTheAlignmentAndTheCentreImageMode) {
    struct Case {
        Qt::Alignment alignment;
        bool centreImage;
        int flags;
    };
    // With the centre image on, the vertical part of the alignment gives way: right plus bottom
    // becomes right plus vertically centred on a single line. An empty alignment falls back to
    // left.
    const std::vector<Case> cases{
        {Qt::AlignLeft, false, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap},
        {Qt::AlignHCenter, false, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap},
        {Qt::AlignRight, false, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap},
        {Qt::AlignLeft, true, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},
        {Qt::AlignRight | Qt::AlignBottom, true, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine},
        {Qt::Alignment(), false, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaticTextFlags(c.alignment, c.centreImage), c.flags) << int(c.alignment) << c.centreImage;
}

TEST(StaticColorable, CentreImageDrawsOneLineVerticallyCentredElseWrapsFromTheTop) {
    // The repeated title is far wider than the 120 pixels set below, so wrapping has to produce
    // several lines.
    CStaticColorable label(QStringLiteral("宝贝标题 宝贝标题 宝贝标题 宝贝标题 宝贝标题"));
    label.SetBkColor(Qt::white);
    label.SetTextColor(Qt::black, false);
    label.resize(120, 120);

    label.SetCentreImage(true);
    const auto [firstCentred, lastCentred] = DarkRows(label.grab().toImage());
    ASSERT_GE(firstCentred, 0);
    // One line around the middle.
    EXPECT_LT(lastCentred - firstCentred, 30);
    // The label is 120 pixels high, so its middle is 60; the tolerance of 6 allows for glyphs that
    // do not fill their line evenly.
    EXPECT_NEAR((firstCentred + lastCentred) / 2, 60, 6);

    label.SetCentreImage(false);
    const auto [firstWrapped, lastWrapped] = DarkRows(label.grab().toImage());
    ASSERT_GE(firstWrapped, 0);
    EXPECT_LT(firstWrapped, 10);
    // Several lines from the top.
    EXPECT_GT(lastWrapped - firstWrapped, 30);
}

TEST(StaticColorable, ColoursAndOffsetsAreItsOwn) {
    CStaticColorable label(QStringLiteral("运费"));
    label.SetBkColor(QColor(255, 255, 200));
    label.SetTextColor(QColor(0, 0, 200), true);
    EXPECT_EQ(label.GetTextColor(), QColor(0, 0, 200));
    EXPECT_EQ(label.GetBkColor(), QColor(255, 255, 200));
    label.resize(80, 40);
    const QImage plain = label.grab().toImage();
    // The bottom right pixel of the 80 by 40 label lies away from the short text at the top left
    // and shows the bare background.
    EXPECT_EQ(plain.pixelColor(79, 39), QColor(255, 255, 200));

    // Moved right by the offset, the text leaves the first columns empty.
    label.SetTextOffset(30, 0);
    const QImage moved = label.grab().toImage();
    // Columns 0 to 28 are checked, just short of the offset of 30, so a smoothed glyph edge does
    // not fail the test.
    for (int y = 0; y < moved.height(); ++y)
        for (int x = 0; x < 29; ++x)
            ASSERT_EQ(moved.pixelColor(x, y), QColor(255, 255, 200)) << x << "," << y;
}

}  // namespace
