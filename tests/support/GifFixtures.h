#pragma once
// Hand-made GIF files for the GIF walker and the picture control: a logical screen with a two-colour
// global table and frames of one pixel each, with or without a graphic control extension.

#include <QByteArray>

#include <vector>

namespace test {

struct SGifFixtureFrame {
    int delay = -1;  // -1: no graphic control extension
    int disposal = 0;
    int left = 0;
    int top = 0;
    bool colourOne = false;  // the pixel's colour index
};

inline QByteArray GifWord(int value) {
    return QByteArray(1, char(value & 0xFF)) + QByteArray(1, char((value >> 8) & 0xFF));
}

// A GIF of `width` x `height` with the frames (and, when given, a comment and an application extension
// before the first).
inline QByteArray MakeGif(int width, int height, const std::vector<SGifFixtureFrame>& frames, bool extras = false) {
    QByteArray gif("GIF89a");
    gif += GifWord(width) + GifWord(height);
    gif += char(0x80);  // a global table of two colours
    gif += char(0) + QByteArray(1, char(0));
    gif += QByteArray("\xFF\x00\x00\x00\x00\xFF", 6);  // red, blue
    if (extras) {
        gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        gif += QByteArray("\x21\xFE\x05hello\x00", 9);
    }
    for (const SGifFixtureFrame& frame : frames) {
        if (frame.delay >= 0) {
            gif += QByteArray("\x21\xF9\x04", 3);
            gif += char((frame.disposal & 7) << 2);
            gif += GifWord(frame.delay);
            gif += char(0) + QByteArray(1, char(0));
        }
        gif += char(0x2C) + GifWord(frame.left) + GifWord(frame.top) + GifWord(1) + GifWord(1) + char(0);
        // LZW, minimum code size 2: clear, the pixel, end
        gif += frame.colourOne ? QByteArray("\x02\x02\x4C\x01\x00", 5) : QByteArray("\x02\x02\x44\x01\x00", 5);
    }
    gif += char(0x3B);
    return gif;
}

}  // namespace test
