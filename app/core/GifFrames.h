#pragma once
// The frames of a GIF file, split the way the picture control animates them: each graphic block (an
// optional graphic control extension with the image or plain-text block it governs) becomes a small GIF
// of its own, made of the file's header, logical screen descriptor and global colour table, the block's
// bytes and the trailer, so that any GIF decoder reads it as one picture. The walk never reads past the
// data it was given: a block that would run past the end ends it, as does any byte that starts no block.
//
// Pure functions of bytes; any thread.

#include <QByteArray>

#include <vector>

struct SGifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delay = -1;    // hundredths of a second; -1 without a graphic control extension
    int disposal = 0;  // 0 to 7; 0 without a graphic control extension
    QByteArray gif;    // the frame as a GIF of its own
};

struct SGifFile {
    int width = 0;  // the logical screen
    int height = 0;
    int colourTableSize = 0;  // bytes of the global colour table
    std::vector<SGifFrame> frames;
};

// Whether the data begins with "GIF87a" or "GIF89a".
bool IsGifSignature(const QByteArray& data);

// Splits the data into its frames. False when it is no GIF (signature), when its header or colour table
// runs past the end, or when no graphic block is found; frames found before a broken block are kept.
bool SplitGifFrames(const QByteArray& data, SGifFile& file);

// How long a frame stays shown, in milliseconds: ten times its delay above 4 hundredths, else 100.
int GifFrameWaitMs(int delay);
