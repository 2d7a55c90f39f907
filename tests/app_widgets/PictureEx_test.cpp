// The picture control on hand-made GIF files and real pictures: frames decoded at load and shown in turn
// by the UI thread's timer with the file's delays and disposals, single pictures without a timer, broken
// and oversized data refused, the empty-state text without a picture.

#include "app/widgets/PictureEx.h"

#include "support/GifFixtures.h"
#include "support/TestRoot.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using test::MakeGif;

// Reads the composed surface, not a painted widget, so the frame tests need neither a window nor a
// paint event.
QColor PixelAt(const CPictureEx& control, int x, int y) { return control.Surface().pixelColor(x, y); }

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

TEST(PictureEx, AnimatesTwoFramesWithTheirDelaysForever) {
    CPictureEx control;
    // The entries give delay in hundredths of a second, disposal, left, top and whether the pixel
    // is blue. A delay of 0 must come out as 100 ms, and 50 as 500 ms.
    ASSERT_TRUE(control.LoadFromMemory(MakeGif(2, 1, {{0, 1, 0, 0, false}, {50, 1, 1, 0, true}})));
    EXPECT_EQ(control.FrameCount(), 2);
    EXPECT_EQ(control.GetSize(), QSize(2, 1));
    ASSERT_TRUE(control.Draw());
    EXPECT_TRUE(control.IsAnimating());
    EXPECT_EQ(control.CurrentFrame(), 0);
    EXPECT_EQ(control.CurrentWaitMs(), 100);
    EXPECT_EQ(PixelAt(control, 0, 0), kRed);
    // Called by hand instead of waiting for the timer. No event loop runs in this test, so the
    // timer cannot add a step between the checks.
    control.AdvanceFrame();
    EXPECT_EQ(control.CurrentFrame(), 1);
    EXPECT_EQ(control.CurrentWaitMs(), 500);
    EXPECT_EQ(PixelAt(control, 1, 0), kBlue);
    // After the last frame the count wraps to 0, with that frame's own wait again.
    control.AdvanceFrame();
    EXPECT_EQ(control.CurrentFrame(), 0);
    EXPECT_EQ(control.CurrentWaitMs(), 100);
}

TEST(PictureEx, DisposalTwoClearsToTheBackgroundAndThreeRestoresWhatWasUnder) {
    CPictureEx control;
    // frame 0 paints (0,0) red and is then cleared (2); frame 1 paints (1,0) blue, then restored (3);
    // frame 2 paints (0,0) blue
    ASSERT_TRUE(
        control.LoadFromMemory(MakeGif(2, 1, {{10, 2, 0, 0, false}, {10, 3, 1, 0, true}, {10, 1, 0, 0, true}})));
    ASSERT_TRUE(control.Draw());
    // Taken while frame 0 is shown, before anything was painted at (1,0). This is the colour that
    // disposal 3 of frame 1 has to bring back.
    const QColor before = PixelAt(control, 1, 0);
    EXPECT_EQ(PixelAt(control, 0, 0), kRed);
    control.AdvanceFrame();
    // A frame's disposal takes effect when the next one is drawn: (0,0) was still red before this
    // step and is background after it.
    EXPECT_EQ(PixelAt(control, 0, 0), control.BackgroundColour());
    EXPECT_EQ(PixelAt(control, 1, 0), kBlue);
    control.AdvanceFrame();
    EXPECT_EQ(PixelAt(control, 1, 0), before);
    EXPECT_EQ(PixelAt(control, 0, 0), kBlue);
}

TEST(PictureEx, OnePictureShowsWithoutATimer) {
    CPictureEx control;
    ASSERT_TRUE(control.LoadFromMemory(MakeGif(1, 1, {{}})));
    ASSERT_TRUE(control.Draw());
    EXPECT_FALSE(control.IsAnimating());
    EXPECT_EQ(PixelAt(control, 0, 0), kRed);

    QImage png(40, 10, QImage::Format_RGB32);
    png.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    // Loaded over the GIF without UnLoad: the new picture has to replace the old one, size
    // included.
    ASSERT_TRUE(control.LoadFromMemory(bytes));
    EXPECT_EQ(control.GetSize(), QSize(40, 10));
    ASSERT_TRUE(control.Draw());
    EXPECT_FALSE(control.IsAnimating());
    EXPECT_EQ(PixelAt(control, 20, 5), QColor(Qt::green));
}

TEST(PictureEx, BrokenOrHugeDataIsRefusedAndLeavesTheControlEmpty) {
    const QByteArray gif = MakeGif(2, 1, {{0, 1, 0, 0, false}, {50, 1, 1, 0, true}});
    QByteArray huge("GIF89a");
    // 60000 by 60000 is 3.6 billion pixels, over 14 GB at four bytes each, claimed by a few dozen
    // bytes of data. The size must be refused before memory is asked for.
    huge += test::GifWord(60000) + test::GifWord(60000) + QByteArray(3, '\0');
    // The length is passed because the literal holds zero bytes; without it QByteArray would stop
    // at the first one.
    huge += QByteArray("\x2C\x00\x00\x00\x00\x60\xEA\x60\xEA\x00\x02\x02\x44\x01\x00\x3B", 16);
    const QByteArray cases[] = {
        QByteArray(), QByteArray("not a picture"),
        gif.left(14), QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B", 14),
        huge,
    };
    // A fresh control for each case, so that a picture left from an earlier one cannot hide or
    // cause a failure. The message shows the first 20 bytes as 40 hex digits.
    for (const QByteArray& data : cases) {
        CPictureEx control;
        EXPECT_FALSE(control.LoadFromMemory(data)) << data.toHex().left(40).toStdString();
        EXPECT_FALSE(control.Draw());
        EXPECT_EQ(control.GetSize(), QSize());
        EXPECT_FALSE(control.IsAnimating());
    }
    CPictureEx control;
    EXPECT_FALSE(control.Load(test::ProcessDataRoot() + QStringLiteral("/no-such-picture.png")));
}

TEST(PictureEx, UnloadTwiceIsHarmlessAndDrawBeforeLoadFails) {
    CPictureEx control;
    EXPECT_FALSE(control.Draw());
    control.UnLoad();
    control.UnLoad();
    ASSERT_TRUE(control.LoadFromMemory(MakeGif(2, 1, {{0, 1, 0, 0, false}, {50, 1, 1, 0, true}})));
    ASSERT_TRUE(control.Draw());
    // Unloading while the animation runs has to stop it and drop the frames and the surface
    // together, or a later tick would find no frame to show.
    control.UnLoad();
    EXPECT_FALSE(control.IsAnimating());
    EXPECT_EQ(control.FrameCount(), 0);
    EXPECT_TRUE(control.Surface().isNull());
}

TEST(PictureEx, PaintsThePictureFittedAndTheTextWithoutOne) {
    CPictureEx control;
    control.resize(200, 200);
    control.SetText(QStringLiteral("暂无图片"));
    QImage empty(200, 200, QImage::Format_ARGB32);
    empty.fill(Qt::white);
    control.render(&empty);
    bool textDrawn = false;
    // Looks for one non-white pixel in the 80 by 20 block round the centre (100,100), so the test
    // depends on the text's place but not on the font's glyph shapes.
    for (int y = 90; y < 110 && !textDrawn; ++y)
        for (int x = 60; x < 140 && !textDrawn; ++x)
            textDrawn = empty.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(textDrawn);

    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    ASSERT_TRUE(control.LoadFromMemory(bytes));
    ASSERT_TRUE(control.Draw());
    QImage painted(200, 200, QImage::Format_ARGB32);
    painted.fill(Qt::white);
    control.render(&painted);
    // 200 x 50, centred vertically
    EXPECT_EQ(painted.pixelColor(100, 100), QColor(Qt::green));
    // The scale is 200 / 400 = 0.5, so the picture fills rows 75 to 124. Rows 70 and 130 lie
    // outside it, and 76 and 123 just inside its edges.
    EXPECT_NE(painted.pixelColor(100, 70), QColor(Qt::green));
    EXPECT_NE(painted.pixelColor(100, 130), QColor(Qt::green));
    EXPECT_EQ(painted.pixelColor(100, 76), QColor(Qt::green));
    EXPECT_EQ(painted.pixelColor(100, 123), QColor(Qt::green));
}

}  // namespace
