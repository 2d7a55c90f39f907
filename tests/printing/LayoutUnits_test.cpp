/*
 * Checks the conversions between the texts of a label layout and device pixels, in both directions
 * where a way back exists: rectangles in millimetres, colours and font sizes in points. These
 * tests pass the resolution in, so their numbers don't depend on the screen. The last test alone
 * works on the installed resolution source, which outlives the test that sets it, so it ends by
 * installing an empty one.
 */
#include "printing/LayoutUnits.h"

#include <gtest/gtest.h>

namespace {

struct SRectCase {
    const char* text;
    int dpi;
    QRect expected;  // left, top, width, height
};

}  // namespace

TEST(LayoutUnits, ParseLabelRectConvertsMillimetresAtTheResolutionRoundingHalfAwayFromZero) {
    // Each edge is converted by itself and the size is the difference: at 96, 150.02 mm gives 567
    // and 179.91 mm gives 680, so the width is 113. A right edge that is missing counts 0, which
    // is how a width can come out negative.
    const SRectCase cases[] = {
        {"0.00,0.00,29.90,7.94", 96, QRect(0, 0, 113, 30)},
        {"150.02,0.00,179.91,7.94", 96, QRect(567, 0, 113, 30)},
        {"", 96, QRect(0, 0, 0, 0)},
        {"abc", 96, QRect(0, 0, 0, 0)},
        {"10", 96, QRect(38, 0, -38, 0)},          // missing parts count 0
        {"1.5mm, 2x,3,4", 96, QRect(6, 8, 5, 7)},  // each part's leading number
        {"-2.5,0,0,0", 96, QRect(-9, 0, 9, 0)},    // -9.45 rounds away from zero
        {"0.00,0.00,29.90,7.94", 120, QRect(0, 0, 141, 38)},
    };
    for (const SRectCase& c : cases) {
        const QRect rect = ParseLabelRect(QString::fromLatin1(c.text), c.dpi, c.dpi);
        EXPECT_EQ(rect.left(), c.expected.left()) << c.text;
        EXPECT_EQ(rect.top(), c.expected.top()) << c.text;
        EXPECT_EQ(rect.width(), c.expected.width()) << c.text;
        EXPECT_EQ(rect.height(), c.expected.height()) << c.text;
    }
}

TEST(LayoutUnits, ARectangleWrittenBackReadsAsTheSamePixels) {
    for (const char* text : {"0.00,0.00,29.90,7.94", "13.76,0.53,120.12,23.28", "150.02,20.11,179.91,28.05"}) {
        const QRect pixels = ParseLabelRect(QString::fromLatin1(text), 96, 96);
        const QString written = LabelRectText(pixels, 96, 96);
        // Pixels are compared, not texts, because two decimals need not come back the same: 179.91
        // mm becomes 680 pixels, and 680 pixels are 179.92 mm.
        EXPECT_EQ(ParseLabelRect(written, 96, 96), pixels) << text;
    }
    EXPECT_EQ(LabelRectText(QRect(0, 0, 113, 30), 96, 96), QStringLiteral("0.00,0.00,29.90,7.94"));
}

TEST(LayoutUnits, ParseColorRGBReadsThePartsFromTheRight) {
    struct SCase {
        const char* text;
        int red, green, blue;
    };
    // The last part is blue, so "7,9" leaves red at 0. Numbers outside a byte wrap instead of
    // being clamped: 256 gives 0 and -1 gives 255.
    const SCase cases[] = {
        {"0,0,255", 0, 0, 255}, {"12,34,56", 12, 34, 56}, {"", 0, 0, 0},          {"200", 0, 0, 200},
        {"7,9", 0, 7, 9},       {"256,-1,x", 0, 255, 0},  {" 1, 2 , 3", 1, 2, 3},
    };
    for (const SCase& c : cases) {
        // Starting from 1 shows that missing parts are really set to 0 and not left alone.
        uint8_t red = 1, green = 1, blue = 1;
        ParseColorRGB(QString::fromLatin1(c.text), red, green, blue);
        EXPECT_EQ(int(red), c.red) << c.text;
        EXPECT_EQ(int(green), c.green) << c.text;
        EXPECT_EQ(int(blue), c.blue) << c.text;
    }
    EXPECT_EQ(ColorRGBText(ParseColorRGB(QStringLiteral("12,34,56"))), QStringLiteral("12,34,56"));
}

TEST(LayoutUnits, WholePointSizesSurviveTheTripToPixelsAndBack) {
    struct SCase {
        int points, dpi, pixels;
    };
    // 10 points at 96 are 13.33 pixels, stored as -13; back again, 9.75 rounds to 10.
    const SCase cases[] = {{9, 96, -12}, {10, 96, -13}, {11, 96, -15}, {12, 96, -16}, {10, 120, -17}, {11, 144, -22}};
    for (const SCase& c : cases) {
        EXPECT_EQ(PointsToDeviceHeight(c.points, c.dpi), c.pixels) << c.points << "@" << c.dpi;
        EXPECT_EQ(DeviceHeightToPoints(c.pixels, c.dpi), c.points) << c.points << "@" << c.dpi;
    }
}

TEST(LayoutUnits, TheScreenResolutionIsTheInstalledOneAndNeverZero) {
    EXPECT_EQ(GetScreenDpiX(), 96);
    InstallScreenDpi([] { return SScreenDpi{120, 144}; });
    EXPECT_EQ(GetScreenDpiX(), 120);
    EXPECT_EQ(GetScreenDpiY(), 144);
    // Zero and negative values each fall back to 96, so code dividing by the resolution never
    // meets them.
    InstallScreenDpi([] { return SScreenDpi{0, -3}; });
    EXPECT_EQ(GetScreenDpiX(), 96);
    EXPECT_EQ(GetScreenDpiY(), 96);
    InstallScreenDpi({});
    EXPECT_EQ(GetScreenDpiY(), 96);
}
