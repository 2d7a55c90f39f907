#pragma once
// The page transform of the database files: one process-wide byte transform applied to the bytes of
// every main database file at their file offsets, on each read and each write, from the moment it is
// installed. Each store installs the scrambler (or none) right before it opens its file.
//
// It lives in a small file layer put in front of SQLite's default one and made the default itself,
// so every connection opened by this program goes through it:
//  - main database files are transformed, and so are the page images of their rollback journals where
//    the file's pages carry checksums (dbcommon/JournalImage.h): each image is scrambled as its page is in
//    the file, so any SQLite that plays the journal back writes back what the file held, and its record's
//    check is kept true. A journal image is told by its seal, plain (an earlier version's) or scrambled;
//    one whose seal holds in neither form fails the read with SQLITE_IOERR_DATA, so a changed image is
//    never played back as a sound page (a repair's unchecked playback writes it back unsealed).
//    Temporary files and statement journals keep the pages as SQLite holds them in memory;
//  - a page of a scrambled file that holds its seal only as it lies (a SQLite without this layer played
//    an earlier version's plain journal back into it) is read as it lies;
//  - the transform is read afresh at every read and write, so installing another one also changes
//    what connections already open read and write next;
//  - a write of any length reaches the file whole: the default layer takes at most 17 bits' worth of
//    bytes a call, so longer ones (a statement journal moving from memory to its file) go in pieces;
//  - the layer offers no shared memory and no memory mapping, so no WAL index and no mapped read
//    reaches the file around the transform (WAL mode cannot be switched on);
//  - a file whose header reserves a page checksum's bytes (dbcommon/PageChecksum.h) has every page it
//    writes sealed, and every page it reads checked: a page changed on the disk fails its read with
//    SQLITE_IOERR_DATA. Every file made through a connection of this program is made so (see
//    PrepareNewFileSeals), and a file VACUUM INTO writes from a connection that asks for the reserve;
//    a file made before keeps its format until its store rewrites it. Page 1's header decides: the
//    pages of a new file written before its page 1 are sealed when page 1 is, so the order in which
//    SQLite writes its pages does not matter;
//  - the seal is written into the page SQLite hands the layer, so SQLite's page cache, the page images
//    it journals and the file agree: a hot journal played back by any SQLite, with or without this
//    layer, leaves pages that hold their seals;
//  - the page size of a sealed file cannot change (a pragma that would change it is refused).

#include <cstdint>

struct sqlite3;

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

// The layer's own file controls (sqlite3_file_control on "main"), each with an int argument.
enum : int {
    kFileControlFileIsNew = 0x51A10001,    // out: whether the file is empty
    kFileControlPagesSealed = 0x51A10002,  // out: whether the file's pages carry checksums
    kFileControlVerifySeals = 0x51A10003,  // in: 0 to read pages without checking them, 1 to check
    kFileControlOlderSeals = 0x51A10004,   // out: whether the file's pages carry an older checksum form
};

// Called right after a connection opens its file: when the file is empty, makes the database SQLite
// creates in it reserve the checksum's bytes, so that the layer seals its pages. True when it did.
bool PrepareNewFileSeals(sqlite3* db);

// Whether the main file of the connection carries page checksums.
bool PagesCarryChecksums(sqlite3* db);

// Whether they carry a checksum form older than the one written now, which a store rewrites once into
// the form written now (dbcommon/PageChecksum.h); a file in any form is read and written in its own.
bool PagesCarryOlderChecksums(sqlite3* db);

// Turns the check of every page read on or off for the connection's main file (on when opened). Only a
// repair that reads a damaged file on purpose, and tells its changed pages itself, turns it off.
void SetChecksumVerification(sqlite3* db, bool verify);

// While alive, the files connections open on the calling thread read their pages without checking them,
// from the very first read (SetChecksumVerification acts only once the connection is open, after SQLite
// read page 1). For a repair's damaged file alone.
class CUncheckedPageReads {
public:
    CUncheckedPageReads();
    ~CUncheckedPageReads();
    CUncheckedPageReads(const CUncheckedPageReads&) = delete;
    CUncheckedPageReads& operator=(const CUncheckedPageReads&) = delete;
};
