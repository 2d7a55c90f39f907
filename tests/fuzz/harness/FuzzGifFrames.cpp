// The GIF walker of the picture control. The input is the file.
// - Every frame is a GIF of its own: the file's header and colour table, its block, the trailer.
// - Split again, a frame is exactly one frame with the same place, delay and disposal, and its bytes.
// - The same data followed by more bytes keeps at least the frames it had (the walk reads nothing past
//   the blocks it takes).

#include "FuzzCheck.h"
#include "FuzzHarness.h"

#include "app/core/GifFrames.h"

int FuzzGifFrames(const uint8_t* data, size_t size) {
    // An exact copy, so that a read past the end is one past the allocation.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    SGifFile file;
    const bool split = SplitGifFrames(bytes, file);
    FUZZ_CHECK(split == !file.frames.empty(), "the answer and the frames disagree");
    if (!split)
        return 0;
    const QByteArray head = bytes.left(13 + file.colourTableSize);
    for (const SGifFrame& frame : file.frames) {
        FUZZ_CHECK(frame.gif.startsWith(head) && frame.gif.endsWith(char(0x3B)), "a frame is no GIF of its own");
        SGifFile again;
        FUZZ_CHECK(SplitGifFrames(frame.gif, again) && again.frames.size() == 1, "a frame does not split as one");
        if (again.frames.size() == 1) {
            const SGifFrame& one = again.frames[0];
            FUZZ_CHECK(one.gif == frame.gif && one.left == frame.left && one.top == frame.top &&
                           one.width == frame.width && one.height == frame.height && one.delay == frame.delay &&
                           one.disposal == frame.disposal,
                       "a frame split again differs");
        }
    }
    SGifFile longer;
    SplitGifFrames(bytes + QByteArray("\x2C\x00", 2), longer);
    FUZZ_CHECK(longer.frames.size() >= file.frames.size(), "more data lost frames");
    return 0;
}
