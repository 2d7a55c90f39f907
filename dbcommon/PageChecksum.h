#pragma once
// The checksum every page of the program's stores carries in its last 8 bytes (the bytes SQLite keeps
// free at the end of each page when the file's header reserves them): a page whose bytes changed on
// the disk, by a flipped bit, a sector written over or a page written to another place, no longer
// matches it, where SQLite's own format would read the changed values as the seller's.
//
// Three forms of the same strength: each word of the page goes through a step that is a bijection of the
// running value and of the word, so a change to any one word always changes the checksum. The chained
// form, which the first stores were sealed with, runs the page through one chain of multiplications; the
// striped form runs eight such chains side by side and folds them at the end; the lanes' form keeps eight
// lanes of running sums mixed by shifts, which the processor adds several at a time in vector registers,
// at the speed it reads memory, and folds them the same way. Every page a file made now carries the
// lanes' form; a file sealed before keeps its form until its store rewrites it (page 1 tells which, see
// dbcommon/PageCodec.h).
//
// Pure functions on a page as SQLite holds it in memory (after the page transform, dbcommon/PageCodec.h),
// any thread. The file layer seals every page it writes and checks every page it reads; Mendora checks
// the pages it reads itself.

#include <cstdint>
#include <optional>

// The bytes at the end of a page the checksum takes; a store carries checksums when its header
// reserves exactly this many.
constexpr int kPageChecksumBytes = 8;

enum class EPageSealForm : uint8_t {
    Chained,  // the first form: one chain over the whole page
    Striped,  // the second: eight chains folded into one
    Lanes,    // the form every page is sealed with now: eight lanes of sums, in vector registers
};

// The form a file made now, or rewritten by its store, is sealed with.
constexpr EPageSealForm kPageSealFormNow = EPageSealForm::Lanes;

// Whether `size` is a page size SQLite can use (a power of two from 512 to 65536).
bool IsDatabasePageSize(int64_t size);

// Writes the checksum of the page's first `size - 8` bytes, with its page number (from 1), into its
// last 8 bytes.
void SealPage(uint8_t* page, int size, uint32_t pageNumber, EPageSealForm form = kPageSealFormNow);

// Whether the page's last 8 bytes hold its checksum in that form. A page whose last 8 bytes are zeros
// (a page of zeros, or one a writer that knows no checksums left so) never holds it.
bool PageSealHoldsAs(const uint8_t* page, int size, uint32_t pageNumber, EPageSealForm form);

// The form whose checksum the page holds; none when none holds.
std::optional<EPageSealForm> PageSealForm(const uint8_t* page, int size, uint32_t pageNumber);

// Whether the page holds its checksum in any form: for a reader of a file whose form it does not
// know, such as the repair.
inline bool PageSealHolds(const uint8_t* page, int size, uint32_t pageNumber) {
    return PageSealForm(page, size, pageNumber).has_value();
}
