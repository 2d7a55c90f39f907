#pragma once
// How the repair opens database files: the form of a file (plain or scrambled) told from the file's own
// first page, the header fields SQLite needs before it opens a file mended on the repair's private copy,
// and the open itself with the repair's settings. Called by the repair worker; the page transform it
// installs is process-wide, so one repair runs at a time (see RepairJob.h).

#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"

#include <QFile>
#include <QString>

#include <cstdint>

enum class EDbFileForm {
    Unknown,    // neither form: not a database file, or one whose first page is gone
    Plain,      // pages as SQLite writes them
    Scrambled,  // pages through the page scrambler (dbcommon/DbPageScrambler.h)
};

// The form of the file at `path`, from its first 100 bytes read both ways: the magic text decides, and
// when the magic is damaged the header's fixed payload fractions (bytes 21 to 23) do. A plain page 1 of a
// store whose pages carry checksums is overruled by a page after it that holds its seal scrambled, which
// no page of a plain store does. Unknown for a file
// shorter than a header, a folder or an unreadable file.
EDbFileForm DetectDbFileForm(const QString& path);

// The bytes at `offset` as SQLite sees them under the form (fewer at the file's end), and their write.
QByteArray ReadFileBytes(QFile& file, qint64 offset, int count, EDbFileForm form);

// Whether the file's pages of `pageSize` carry checksums (dbcommon/PageChecksum.h): one of its first
// pages after page 1 holds its own. What a lost or damaged header would otherwise leave unknown: the
// checksum's reserve changes where a page's cells may lie and how much of a row stays on its page.
bool PagesCarryChecksums(QFile& file, int32_t pageSize, EDbFileForm form);
bool WriteFileBytes(QFile& file, qint64 offset, QByteArray bytes, EDbFileForm form);

// The page count the header names where SQLite would trust it (its change counter matches the one it was
// written with); 0 when it names none so.
uint32_t RecordedPageCount(const QString& path, EDbFileForm form);

// The page transform of a form: the scrambler or none.
DbPageTransform PageTransformOf(EDbFileForm form);

// Writes page 1 of a scrambled store back in the store's form where it lies plain and sealed (a SQLite
// that played an earlier version's journal, whose images were plain, left it so; see DetectDbFileForm).
// Only for a private copy. False when it cannot be written.
bool RestoreFirstPageForm(const QString& path, EDbFileForm form);

// What page 1 of a store says of its own checksum, before the repair mends its header.
enum class EFirstPageSeal {
    NotSealed,  // the store carries no checksums (its header reserves none): made before they were
    Holds,      // its checksum holds
    Zeros,      // its checksum bytes are zeros: a writer that knows no checksums wrote it
    Broken,     // its checksum fails: bytes of it changed since this program wrote it (another program's copy)
};
EFirstPageSeal FirstPageSeal(const QString& path, EDbFileForm form);

// Mends in place, through the form's transform, what keeps SQLite from opening a file whose pages are
// otherwise readable: the magic text, a page size that is not a power of two from 512 to 65536 (guessed
// from the b-tree page that follows page 1), read and write versions, and a page count past the file's
// end (a part page at the end is cut off and the count made the file's). Only for a private
// copy: it writes the file. False when no page size fits or the file cannot be written.
bool MendDbHeader(const QString& path, EDbFileForm form);

// The page size the header of the file at `path` names (read through the form's transform); 0 when it
// names none that SQLite accepts.
int32_t HeaderPageSize(const QString& path, EDbFileForm form);

// Whether the journal beside a database file is a hot journal that belongs to it, so that rolling it back
// gives the file as it was before a writer stopped: its page size is the file's, the pages it held before
// fit in the file, each page image is of a page the file had, and its image of page 1 is the file's own
// header one change counter step back (or unchanged). A journal of another file (another member's, put
// beside this one) fails these, and must not be rolled into it.
enum class EJournalFit {
    None,     // no journal, or one SQLite would not play back (its header cleared)
    Fits,     // a hot journal of this file
    Foreign,  // a hot journal that is not this file's
};
// `torn` (when given) is set when the journal ends before the records its header promises.
EJournalFit HotJournalFit(const QString& path, EDbFileForm form, const QString& journal, bool* torn = nullptr);

enum class ERepairOpen {
    Target,   // the new file the repair writes
    Damaged,  // the private copy the repair reads: its schema is read as rows, so a bad row does not
              // keep the file from opening
};

// Installs the form's page transform, opens the file (created when missing) and sets the repair's
// settings: no synchronous writes (the repaired file is synced once, whole, before it replaces the old
// one), a large page cache, and cell checks that turn a damaged cell into an error instead of a wrong
// value. Raises CXException as SQLite3Database::Open does.
sqlite3xx::SQLite3Database OpenRepairDatabase(const QString& path, EDbFileForm form,
                                              ERepairOpen use = ERepairOpen::Target);
