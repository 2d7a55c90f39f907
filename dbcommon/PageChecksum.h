#pragma once
// The checksum every page of the program's stores carries in its last 8 bytes (the bytes SQLite keeps
// free at the end of each page when the file's header reserves them): a page whose bytes changed on
// the disk, by a flipped bit, a sector written over or a page written to another place, no longer
// matches it, where SQLite's own format would read the changed values as the seller's.
//
// Pure functions on a page as SQLite holds it in memory (after the page transform, dbcommon/PageCodec.h),
// any thread. The file layer seals every page it writes and checks every page it reads; Mendora checks
// the pages it reads itself.

#include <cstdint>

// The bytes at the end of a page the checksum takes; a store carries checksums when its header
// reserves exactly this many.
constexpr int kPageChecksumBytes = 8;

// Whether `size` is a page size SQLite can use (a power of two from 512 to 65536).
bool IsDatabasePageSize(int64_t size);

// Writes the checksum of the page's first `size - 8` bytes, with its page number (from 1), into its
// last 8 bytes.
void SealPage(uint8_t* page, int size, uint32_t pageNumber);

// Whether the page's last 8 bytes hold the checksum of the rest and of its page number. A page of
// zeros never holds it.
bool PageSealHolds(const uint8_t* page, int size, uint32_t pageNumber);
