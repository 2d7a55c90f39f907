/*
 * Cuts a GIF into single-picture GIFs by walking its blocks from the end of the global colour
 * table. CGifReader does the bounds checks and finds where a block ends, while SplitGifFrames
 * decides which blocks belong together and reads their position, delay and disposal. The position
 * moves forward only to an end that BlockEnd has confirmed. Broken data therefore stops the walk,
 * and the result then depends on whether a frame was already found.
 */
#include "app/core/GifFrames.h"

#include <cstdint>

namespace {

constexpr int kHeaderSize = 13;  // signature, version and the logical screen descriptor

class CGifReader {
public:
    explicit CGifReader(const QByteArray& data) : m_data(data) {}

    int Size() const { return int(m_data.size()); }
    // Gives -1 past the end, which equals no block kind or label. Only the upper bound is tested,
    // so a position must not be negative.
    int Byte(int at) const { return at < Size() ? uint8_t(m_data[at]) : -1; }
    // Low byte first: 0x2C 0x01 reads as 0x012C, 300.
    int Word(int at) const { return at + 1 < Size() ? (Byte(at) | (Byte(at + 1) << 8)) : -1; }

    // The end of the data sub-blocks that start at `at` (after their zero terminator); -1 when they run
    // past the data.
    int SkipSubBlocks(int at) const {
        // Each step passes the length byte and its data, so the loop always advances; a length
        // that leads past the end leaves it and gives -1.
        while (at < Size()) {
            const int length = Byte(at);
            if (length == 0)
                return at + 1;
            at += 1 + length;
        }
        return -1;
    }

    // The end of the block at `at`, or -1 when it is none or runs past the data.
    int BlockEnd(int at) const {
        const int kind = Byte(at);
        if (kind == 0x2C) {
            // The image descriptor takes ten bytes: the 0x2C, four words for position and size,
            // and the packed byte read below.
            if (at + 10 > Size())
                return -1;
            const int packed = Byte(at + 9);
            int end = at + 10;
            // A local colour table follows when the top bit is set: low bits of 7 mean 256 colours
            // of 3 bytes, 768 in all.
            if (packed & 0x80)
                end += 3 * (1 << ((packed & 7) + 1));
            end += 1;  // the LZW minimum code size
            if (end > Size())
                return -1;
            return SkipSubBlocks(end);
        }
        if (kind != 0x21)
            return -1;
        // The fixed offsets step over the label and the extension's fixed-size first block;
        // variable sub-blocks follow, except for the graphic control extension (0xF9), which is 8
        // bytes in total.
        switch (Byte(at + 1)) {
        case 0xFF:
            return at + 14 <= Size() ? SkipSubBlocks(at + 14) : -1;
        case 0xFE:
            return at + 2 <= Size() ? SkipSubBlocks(at + 2) : -1;
        case 0xF9:
            return at + 8 <= Size() ? at + 8 : -1;
        case 0x01:
            return at + 15 <= Size() ? SkipSubBlocks(at + 15) : -1;
        default:
            return -1;
        }
    }

    bool IsExtension(int at, int label) const { return Byte(at) == 0x21 && Byte(at + 1) == label; }

private:
    // A reference, so the bytes must outlive the reader.
    const QByteArray& m_data;
};

}  // namespace

bool IsGifSignature(const QByteArray& data) { return data.startsWith("GIF87a") || data.startsWith("GIF89a"); }

// A delay of 5 gives 50 ms, while 4, 0 and the -1 of a frame without a control extension give 100.
int GifFrameWaitMs(int delay) { return delay > 4 ? delay * 10 : 100; }

bool SplitGifFrames(const QByteArray& data, SGifFile& file) {
    // Cleared first, so a refused file leaves no frames of an earlier one.
    file = SGifFile();
    if (!IsGifSignature(data) || data.size() < kHeaderSize)
        return false;
    const CGifReader reader(data);
    const int packed = reader.Byte(10);
    file.colourTableSize = (packed & 0x80) ? 3 * (1 << ((packed & 7) + 1)) : 0;
    file.width = reader.Word(6);
    file.height = reader.Word(8);
    const int headEnd = kHeaderSize + file.colourTableSize;
    if (headEnd > reader.Size())
        return false;
    const QByteArray head = data.left(headEnd);

    int at = headEnd;
    for (;;) {
        // Application and comment extensions lie between the graphic blocks.
        while (reader.IsExtension(at, 0xFF) || reader.IsExtension(at, 0xFE)) {
            at = reader.BlockEnd(at);
            // Must be tested before the position is used again, because Byte doesn't guard against
            // -1.
            if (at < 0)
                return !file.frames.empty();
        }
        SGifFrame frame;
        const int start = at;
        if (reader.IsExtension(at, 0xF9)) {
            const int end = reader.BlockEnd(at);
            if (end < 0)
                break;
            // Disposal is bits 2 to 4 of the packed byte: 0x09 gives 2.
            frame.disposal = (reader.Byte(at + 3) >> 2) & 7;
            frame.delay = reader.Word(at + 4);
            at = end;
            // Up to and including the image it governs; a plain-text block ends it there too.
            bool ended = false;
            // Other extensions met before the image are stepped over and stay in the frame's
            // bytes.
            while (!ended) {
                const int kind = reader.Byte(at);
                const bool image = kind == 0x2C;
                const bool text = reader.IsExtension(at, 0x01);
                if (kind == 0x3B || kind < 0)
                    break;
                const int blockEnd = reader.BlockEnd(at);
                if (blockEnd < 0)
                    return !file.frames.empty();
                // Read only after BlockEnd has accepted the block, so the four words lie within
                // the data.
                if (image) {
                    frame.left = reader.Word(at + 1);
                    frame.top = reader.Word(at + 3);
                    frame.width = reader.Word(at + 5);
                    frame.height = reader.Word(at + 7);
                }
                at = blockEnd;
                ended = image || text;
            }
            // A control extension with the trailer or the end of data behind it governs nothing
            // and makes no frame.
            if (!ended)
                break;
        } else if (reader.Byte(at) == 0x2C || reader.IsExtension(at, 0x01)) {
            const int end = reader.BlockEnd(at);
            if (end < 0)
                break;
            if (reader.Byte(at) == 0x2C) {
                frame.left = reader.Word(at + 1);
                frame.top = reader.Word(at + 3);
                frame.width = reader.Word(at + 5);
                frame.height = reader.Word(at + 7);
            }
            at = end;
        } else {
            break;  // the trailer, or a byte that starts no block
        }
        // The bytes run from the control extension, if there is one, so the frame's own GIF keeps
        // its delay and disposal; 0x3B is the trailer.
        frame.gif = head + data.mid(start, at - start) + char(0x3B);
        file.frames.push_back(std::move(frame));
    }
    return !file.frames.empty();
}
