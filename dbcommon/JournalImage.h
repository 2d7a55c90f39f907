#pragma once
// The page images of a rollback journal as this program stores them. A scrambled store's images lie in
// the journal scrambled as the file holds their pages (each at its page's place in the file), so that any
// SQLite that plays the journal back writes back what the file held, and no plain copy of a scrambled
// store's pages lies on the disk; SQLite's own check of each record (a sum of every 200th byte of the
// image, started from the journal's nonce) is kept true for the bytes stored. A journal an earlier
// version wrote holds its images plain: the seal of each image tells its form.
//
// Pure functions on bytes, any thread: the page codec's journal reads and writes (dbcommon/PageCodec.h)
// and Mendora, which judges a hot journal before it plays it back.

#include "dbcommon/PageCodec.h"

#include <cstdint>

// The form in which a journal's image of a page of a sealed store holds its seal.
enum class EJournalImageForm {
    Plain,      // as SQLite holds the page: an earlier version's journal, or a store without the transform
    Scrambled,  // through the page transform at the page's place in the file
    Damaged,    // in neither: bytes of it changed since it was written
};

// The file offset of page `page` (from 1) in a file of `pageSize`: where the transform of its image starts.
inline uint32_t PageFileOffset(uint32_t page, int pageSize) {
    return uint32_t(uint64_t(page - 1) * uint64_t(pageSize));
}

// Turns the image read from a journal into the page as SQLite holds it, and says which form it had: a
// Scrambled image is unscrambled in place, a Plain one left. A Damaged image is left in the form this
// version writes (unscrambled when `transform` is given), which holds no seal either way.
EJournalImageForm TakeJournalImage(uint8_t* image, int pageSize, uint32_t page, DbPageTransform transform);

// SQLite's check of a journal record, less its nonce: the sum of the image's bytes at every 200th place
// counted back from its size less 200. Changing an image changes its record's check by the difference of
// the two sums.
uint32_t JournalImageSampleSum(const uint8_t* image, int pageSize);
