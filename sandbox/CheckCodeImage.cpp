/*
 * Draws a code in two passes: the digits are scaled up into a mask of one flag per pixel, then the
 * mask is turned into colours behind a BMP header written field by field. Nothing random or stored
 * takes part, so the same code gives the same bytes.
 */
#include "sandbox/CheckCodeImage.h"

#include <cstdint>
#include <vector>

namespace zvsandbox {

namespace {

// 5 x 7 glyphs of the ten digits, one row per byte, the high five bits of each row used.
constexpr uint8_t kDigits[10][7] = {
    {0x70, 0x88, 0x98, 0xA8, 0xC8, 0x88, 0x70}, {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70},
    {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8}, {0xF8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70},
    {0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10}, {0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70},
    {0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70}, {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40},
    {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70}, {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60},
};

constexpr int kScale = 3;
constexpr int kMargin = 6;
constexpr int kGlyphWidth = 5 * kScale;
constexpr int kGap = 2 * kScale;
constexpr int kHeight = 7 * kScale + 2 * kMargin;

// Appends the low bytes of value, lowest first, whatever the machine's own byte order.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string RenderCheckCodeBmp(std::string_view code) {
    const int count = static_cast<int>(code.size());
    // Gaps lie only between glyphs, so an empty code leaves just the margins. Four characters take
    // 12 + 60 + 18 = 90 pixels.
    const int width = 2 * kMargin + count * kGlyphWidth + (count > 0 ? (count - 1) * kGap : 0);
    // Top-down mask of ink, then written bottom-up as BMP wants it.
    std::vector<bool> ink(static_cast<size_t>(width * kHeight), false);
    for (int n = 0; n < count; ++n) {
        const char c = code[static_cast<size_t>(n)];
        // The skipped character still counts in the width and in n, so later digits keep their
        // places.
        if (c < '0' || c > '9')
            continue;
        const int left = kMargin + n * (kGlyphWidth + kGap);
        // Alternate glyphs sit a little higher or lower, as check codes do.
        const int top = kMargin + (n % 2 == 0 ? -1 : 1);
        // Each set bit becomes a 3 x 3 block. The one-pixel shift stays within the margin of 6:
        // ink lies between rows 5 and 27 of the 33.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (kDigits[c - '0'][row] & (0x80 >> col))
                    for (int dy = 0; dy < kScale; ++dy)
                        for (int dx = 0; dx < kScale; ++dx)
                            ink[static_cast<size_t>((top + row * kScale + dy) * width + left + col * kScale + dx)] =
                                true;
    }

    // BMP rows are padded to a multiple of four bytes: 90 pixels make 270 bytes, rounded up to
    // 272.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes * kHeight);
    std::string bmp = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, so it is also the offset of the
    // pixels given below.
    PutLe(bmp, 54 + pixelBytes, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 54, 4);
    PutLe(bmp, 40, 4);
    PutLe(bmp, static_cast<uint32_t>(width), 4);
    PutLe(bmp, static_cast<uint32_t>(kHeight), 4);
    PutLe(bmp, 1, 2);
    PutLe(bmp, 24, 2);
    PutLe(bmp, 0, 4);
    PutLe(bmp, pixelBytes, 4);
    PutLe(bmp, 2835, 4);
    PutLe(bmp, 2835, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 0, 4);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const bool dark = ink[static_cast<size_t>(y * width + x)];
            const bool speckle = ((x * 7 + y * 13) % 23) == 0;  // light noise over the background
            // Ink wins over noise, and the bytes go out blue, green, red, the order of 24-bit BMP.
            const uint8_t b = dark ? 0x80 : speckle ? 0xC0 : 0xF0;
            const uint8_t g = dark ? 0x20 : speckle ? 0xC8 : 0xF4;
            const uint8_t r = dark ? 0x20 : speckle ? 0xB0 : 0xE8;
            bmp += static_cast<char>(b);
            bmp += static_cast<char>(g);
            bmp += static_cast<char>(r);
        }
        bmp.append(static_cast<size_t>(rowBytes - width * 3), '\0');
    }
    return bmp;
}

}  // namespace zvsandbox
