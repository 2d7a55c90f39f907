#pragma once
// The database page scrambler: a byte transform whose key depends only on the byte's position in the
// file, so one routine scrambles on write and unscrambles on read, and a page means the same wherever
// it is buffered. Files scrambled with one table open only with the same table: the main program and
// the repair tool both use this one.

#include <array>
#include <cstdint>

// The fixed 256-byte table of the scrambler.
const std::array<uint8_t, 256>& DbPageScramblerTable();

// For byte i, x = offset + i (32 bits) with bytes b0 (least significant) to b3; the key byte is
// ((T[b2] - T[b3] + T[b1]) mod 256) XOR T[b0], and destination[i] = source[i] XOR key. Source and
// destination may be the same buffer. The first two values are not used.
void ScrambleDbPage(int32_t, int32_t, const uint8_t* source, uint8_t* destination, int32_t length, uint32_t offset);
