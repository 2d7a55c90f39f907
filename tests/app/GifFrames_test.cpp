/*
 * Checks the splitting of a GIF into frames, each a complete GIF of its own, with the delay,
 * disposal and place that belong to it. MakeGif builds the input in memory, so the expected values
 * are known exactly. Splitting succeeds when at least one whole frame was found, and data that
 * breaks off later still gives the frames before the break. GifFrameWaitMs then turns a stored
 * delay into milliseconds.
 */
#include "app/core/GifFrames.h"

#include "support/GifFixtures.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

using test::MakeGif;
using test::SGifFixtureFrame;

TEST(GifFrames, SplitsTwoFramesWithTheirDelaysDisposalsAndPlaces) {
    // The first four values of a fixture frame are its delay, disposal, left and top, which the
    // checks below read back.
    const QByteArray gif = MakeGif(4, 3, {{0, 2, 1, 0, false}, {50, 3, 3, 2, true}}, true);
    SGifFile file;
    ASSERT_TRUE(SplitGifFrames(gif, file));
    EXPECT_EQ(file.width, 4);
    EXPECT_EQ(file.height, 3);
    // The size is in bytes: two colours of three bytes each.
    EXPECT_EQ(file.colourTableSize, 6);
    ASSERT_EQ(file.frames.size(), 2u);
    EXPECT_EQ(file.frames[0].delay, 0);
    EXPECT_EQ(file.frames[0].disposal, 2);
    EXPECT_EQ(file.frames[0].left, 1);
    EXPECT_EQ(file.frames[1].delay, 50);
    EXPECT_EQ(file.frames[1].disposal, 3);
    EXPECT_EQ(file.frames[1].left, 3);
    EXPECT_EQ(file.frames[1].top, 2);
    EXPECT_EQ(GifFrameWaitMs(file.frames[0].delay), 100);
    EXPECT_EQ(GifFrameWaitMs(file.frames[1].delay), 500);
    // Each frame is a GIF of its own that a decoder reads as one picture of the logical screen's size.
    for (const SGifFrame& frame : file.frames) {
        QBuffer buffer;
        buffer.setData(frame.gif);
        QImageReader reader(&buffer, "gif");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(4, 3));
        // The signature and the screen descriptor take 6 + 7 = 13 bytes and the colour table 6
        // more. A frame without them could not be read on its own.
        EXPECT_TRUE(frame.gif.startsWith(gif.left(13 + 6)));
        EXPECT_TRUE(frame.gif.endsWith(char(0x3B)));
    }
}

// Delays count hundredths of a second, so 5 gives 50 ms, less than the 100 ms that 4 gives. The
// largest 16-bit delay gives 655350, which needs a wider type.
TEST(GifFrames, WaitIsTenTimesTheDelayAboveFourHundredthsElseATenthOfASecond) {
    const struct {
        int delay;
        int wait;
    } cases[] = {{-1, 100}, {0, 100}, {4, 100}, {5, 50}, {50, 500}, {65535, 655350}};
    for (const auto& c : cases)
        EXPECT_EQ(GifFrameWaitMs(c.delay), c.wait) << c.delay;
}

TEST(GifFrames, OneImageWithoutControlExtensionIsOneFrameWithoutDelay) {
    SGifFile file;
    // A default fixture frame has no control extension. The delay of -1 tells that apart from a
    // stored delay of 0.
    ASSERT_TRUE(SplitGifFrames(MakeGif(1, 1, {{}}), file));
    ASSERT_EQ(file.frames.size(), 1u);
    EXPECT_EQ(file.frames[0].delay, -1);
    EXPECT_EQ(file.frames[0].disposal, 0);
}

TEST(GifFrames, TruncatedDataKeepsOnlyWholeFramesAndNeverReadsPastTheEnd) {
    const QByteArray gif = MakeGif(2, 2, {{10, 0, 0, 0, false}, {20, 1, 1, 1, true}, {30, 2, 0, 1, false}}, true);
    SGifFile whole;
    ASSERT_TRUE(SplitGifFrames(gif, whole));
    ASSERT_EQ(whole.frames.size(), 3u);
    // Every length short of the whole is tried, so the data breaks off at each byte once.
    for (int length = 0; length < gif.size(); ++length) {
        // A copy of exactly that length, so that a read past it is a read past the allocation.
        const QByteArray cut(gif.constData(), length);
        SGifFile file;
        const bool split = SplitGifFrames(cut, file);
        EXPECT_LE(file.frames.size(), whole.frames.size());
        EXPECT_EQ(split, !file.frames.empty());
        // A frame found in cut data must equal the whole file's frame byte for byte; a shortened
        // last frame may not be passed on.
        for (size_t i = 0; i < file.frames.size(); ++i)
            EXPECT_EQ(file.frames[i].gif, whole.frames[i].gif) << length;
    }
}

TEST(GifFrames, RefusesDataThatIsNoGif) {
    // Lengths are given because the data contains zero bytes, at which a plain C string would end.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("GIF88a\x01\x00\x01\x00\x00\x00\x00;", 14),
        QByteArray("\xFF\xD8\xFF\xE0", 4),
        QByteArray("GIF89a\x01\x00\x01\x00\x87\x00\x00", 13),   // a colour table of 768 bytes that is not there
        QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14),  // a trailer and no image
        QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00\x21\x99\x00;", 16),  // an unknown extension
    };
    for (const QByteArray& data : cases) {
        SGifFile file;
        EXPECT_FALSE(SplitGifFrames(data, file)) << data.toHex().toStdString();
        EXPECT_TRUE(file.frames.empty());
    }
}

}  // namespace
