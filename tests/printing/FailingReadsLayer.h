#pragma once
// A file layer for SQLite that plays a disk whose reads fail: while reads are set to fail, a read of a
// store file (a main database, not its journals) fails as the operating system's read fails on a bad
// sector, with SQLite's SQLITE_IOERR_READ; writes, syncs and everything else go through, and every read
// goes through while none are set to fail. The tests make the store fail at a moment of their choosing,
// in the middle of a job, and look at what the job left once the reads work again.
//
// InstallLayer registers the layer as the new default: it lies under every connection opened after it
// (above or below the page codec layer, dbcommon/PageCodec.h, whichever registered first), and connections
// opened before keep their own layers. Any thread.

namespace failingreads {

inline constexpr char kLayerName[] = "quillmate-failing-reads";

// Registers the layer once per process in front of SQLite's default layer, as the new default; false when
// SQLite refused it.
bool InstallLayer();

// From now on the next `count` reads of store files fail; kEveryRead makes all of them fail, 0 none.
inline constexpr int kEveryRead = -1;
void FailReads(int count);
// The reads that failed since FailReads was last called.
int FailedReads();

// Reads fail as FailReads says for as long as it lives; they all go through again after it.
class CFailingReads {
public:
    explicit CFailingReads(int count) { FailReads(count); }
    ~CFailingReads() { FailReads(0); }
    CFailingReads(const CFailingReads&) = delete;
    CFailingReads& operator=(const CFailingReads&) = delete;
};

}  // namespace failingreads
