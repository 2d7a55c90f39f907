#pragma once
// The page transform of the database files: one process-wide byte transform applied to the bytes of
// every main database file at their file offsets, on each read and each write, from the moment it is
// installed. Each store installs the scrambler (or none) right before it opens its file.
//
// It lives in a small file layer put in front of SQLite's default one and made the default itself,
// so every connection opened by this program goes through it:
//  - only main database files are transformed; rollback journals and temporary files keep the page
//    images as SQLite holds them in memory (a hot journal then rolls back correctly through the
//    transform in force, whichever it is);
//  - the transform is read afresh at every read and write, so installing another one also changes
//    what connections already open read and write next;
//  - a write of any length reaches the file whole: the default layer takes at most 17 bits' worth of
//    bytes a call, so longer ones (a statement journal moving from memory to its file) go in pieces;
//  - the layer offers no shared memory and no memory mapping, so no WAL index and no mapped read
//    reaches the file around the transform (WAL mode cannot be switched on).

#include <cstdint>

// The transform: two values it ignores, the source bytes, the destination bytes (may be the source),
// the byte count and the 32-bit file offset of the first byte. It must be its own inverse (the same
// call scrambles on write and unscrambles on read).
using DbPageTransform = void (*)(int32_t, int32_t, const uint8_t* source, uint8_t* destination, int32_t count,
                                 uint32_t offset);

// Installs `transform` for every database read and write from now on; null removes it.
void SetPageCodec(DbPageTransform transform);

// The transform in force (null when none).
DbPageTransform GetPageCodec();

// Puts the file layer in front of SQLite's default one, once per process. Opening a connection does it;
// SetPageCodec too.
void EnsurePageCodecLayer();
