#include "dbcommon/PageCodec.h"

#include "dbcommon/JournalImage.h"
#include "dbcommon/PageChecksum.h"
#include "dbcommon/PassThroughLayer.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<DbPageTransform> g_transform{nullptr};

// Files opened on this thread while a CUncheckedPageReads lives read their pages without checks.
thread_local int t_uncheckedOpens = 0;

// The file of this layer: our methods in front, the default layer's own file right behind.
struct CodecFile {
    SLayerFile layered;
    bool mainDatabase;
    // A rollback journal of a main database file: its page images go through the transform as their
    // pages do in the file (dbcommon/JournalImage.h).
    bool mainJournal;
    // Whether the file's pages carry checksums (dbcommon/PageChecksum.h), as page 1's header says: read
    // when the file opens, and again whenever page 1 is written. A new file is Unknown until its page 1
    // is first written: SQLite may write other pages of its first transaction before it.
    enum class ESeals : uint8_t { Unknown, Sealed, Plain } seals;
    // The checksum's form on a sealed file: what page 1 holds when the file opens (a file sealed in an
    // older form keeps it until its store rewrites it), the form written now on a new file.
    EPageSealForm sealForm;
    // Whether a page read whose checksum does not hold fails; Mendora reads damaged files on purpose.
    bool verify;
    // The page size the header names; 0 until known.
    int pageSize;
    // The writes made while the file was Unknown (offset and length): sealed where they are once page 1
    // says the file carries checksums. Owned; made on the first such write.
    std::vector<std::pair<sqlite3_int64, int>>* unsealed;
    // Page 1 of a scrambled file lies on the disk as SQLite holds it: an earlier version's journal, whose
    // images were plain, was played back by a SQLite without this layer. Read as it is until written again.
    bool firstPagePlain;
    // The pages a repair's playback takes from journal images whose seals failed: written back as they
    // are, unsealed, so that the repair finds them changed instead of sealed anew. Owned; made on need.
    std::set<uint32_t>* fromDamagedImages;

    // A journal's: the main file of the same pager (opened before the journal, closed after it); null for
    // a journal of a file this layer does not know.
    struct CodecFile* journalOf;
    // The record number (page number) last written and where, so that the image written right behind it
    // is known for one; the change the transform made to that image's check, owed to the check written
    // (or read) next at `sumAt`.
    sqlite3_int64 numberAt;
    uint32_t number;
    sqlite3_int64 sumAt;
    uint32_t sumChange;
};
static_assert(offsetof(CodecFile, layered) == 0, "SQLite's file heads the layer's");

CodecFile* Codec(sqlite3_file* file) { return reinterpret_cast<CodecFile*>(file); }

// The main files open, by the name SQLite handed their open: a pager hands its journal's open a name in
// the same block, which leads back to it (sqlite3_filename_database), so a journal finds its own pager's
// file and never another connection's.
std::mutex g_mainFilesLock;
std::unordered_map<const char*, CodecFile*>& MainFiles() {
    static std::unordered_map<const char*, CodecFile*> files;
    return files;
}
sqlite3_file* Real(const CodecFile* codec) { return codec->layered.lower; }
sqlite3_file* Real(sqlite3_file* file) { return LowerFile(file); }

// The transform for this file's bytes now, or null when they pass unchanged.
DbPageTransform TransformFor(sqlite3_file* file) {
    return Codec(file)->mainDatabase ? g_transform.load(std::memory_order_acquire) : nullptr;
}

// A write buffer per thread, kept between writes: pages are written often and are all of one size.
uint8_t* ScratchBuffer(size_t size) {
    thread_local std::unique_ptr<uint8_t[]> buffer;
    thread_local size_t capacity = 0;
    if (capacity < size) {
        buffer.reset(new uint8_t[size]);
        capacity = size;
    }
    return buffer.get();
}

// What page 1's header bytes (as SQLite holds them) say of the file: whether it reserves the checksum's
// bytes, and its page size (0 when the bytes are no header).
// False (and nothing learnt) when the bytes are no header.
bool ReadHeader(const uint8_t* header, bool& sealed, int& pageSize) {
    static const char kMagic[] = "SQLite format 3";
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return false;
    const int size = (header[16] << 8) | header[17];
    pageSize = size == 1 ? 65536 : size;
    if (!IsDatabasePageSize(pageSize))
        return false;
    sealed = header[20] == kPageChecksumBytes;
    return true;
}

// Whether a read or write of `amount` bytes at `offset` is one whole page of a file whose pages carry
// checksums.
bool IsSealedPage(const CodecFile* file, int amount, sqlite3_int64 offset) {
    return file->seals == CodecFile::ESeals::Sealed && amount == file->pageSize && offset % amount == 0;
}

uint32_t PageNumberAt(int amount, sqlite3_int64 offset) { return uint32_t(offset / amount) + 1; }

// ---- the file methods ----

int CodecClose(sqlite3_file* file) {
    CodecFile* codec = Codec(file);
    if (codec->mainDatabase) {
        const std::lock_guard<std::mutex> guard(g_mainFilesLock);
        for (auto it = MainFiles().begin(); it != MainFiles().end(); ++it)
            if (it->second == codec) {
                MainFiles().erase(it);
                break;
            }
    }
    delete codec->unsealed;
    codec->unsealed = nullptr;
    delete codec->fromDamagedImages;
    codec->fromDamagedImages = nullptr;
    return Real(file)->pMethods->xClose(Real(file));
}

// A whole page read from a file whose pages carry checksums must match its checksum: a page changed on
// the disk fails the read (SQLITE_IOERR_DATA) instead of giving its changed values as stored.
// A page of a scrambled file that holds its seal only as it lies on the disk is taken so (`transform` is
// the one its bytes went through, to be undone): an earlier version journaled its pages plain, and a
// SQLite without this layer that played such a journal back wrote them so.
int CheckedPage(CodecFile* codec, uint8_t* bytes, int amount, sqlite3_int64 offset, DbPageTransform transform) {
    if (!IsSealedPage(codec, amount, offset))
        return SQLITE_OK;
    const uint32_t page = PageNumberAt(amount, offset);
    if (PageSealHoldsAs(bytes, amount, page, codec->sealForm))
        return SQLITE_OK;
    if (transform) {
        transform(0, 0, bytes, bytes, amount, uint32_t(offset));
        if (PageSealHoldsAs(bytes, amount, page, codec->sealForm))
            return SQLITE_OK;
        transform(0, 0, bytes, bytes, amount, uint32_t(offset));
    }
    return codec->verify ? SQLITE_IOERR_DATA : SQLITE_OK;
}

// A main journal's read (done below, `result` its outcome): an image is handed to SQLite as SQLite holds
// its page, and the check of its record changed by what that took (see dbcommon/JournalImage.h). An image
// of a sealed store that holds its seal in neither form was changed since it was written: played back, it
// would be sealed anew as a sound page, so the read fails as a damaged page's does and the journal stays
// for the repair. The repair itself (its reads unchecked) plays it back, unsealed, so that it finds the
// page changed.
int JournalRead(CodecFile* journal, uint8_t* bytes, int amount, sqlite3_int64 offset, int result) {
    if (result != SQLITE_OK)
        return result;
    if (amount == 4 && offset == journal->sumAt) {
        const uint32_t sum =
            ((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3])) +
            journal->sumChange;
        for (int i = 0; i < 4; ++i)
            bytes[i] = uint8_t(sum >> (24 - 8 * i));
        journal->sumAt = -1;
        return SQLITE_OK;
    }
    CodecFile* file = journal->journalOf;
    if (!file || file->seals != CodecFile::ESeals::Sealed || amount != file->pageSize || offset < 4)
        return SQLITE_OK;
    uint8_t number[4];
    const int read = Real(journal)->pMethods->xRead(Real(journal), number, 4, offset - 4);
    if (read != SQLITE_OK)
        return read;
    const uint32_t page =
        (uint32_t(number[0]) << 24) | (uint32_t(number[1]) << 16) | (uint32_t(number[2]) << 8) | uint32_t(number[3]);
    if (page == 0)
        return SQLITE_OK;
    const uint32_t before = JournalImageSampleSum(bytes, amount);
    const EJournalImageForm form = TakeJournalImage(bytes, amount, page, g_transform.load(std::memory_order_acquire));
    if (form == EJournalImageForm::Damaged) {
        if (file->verify)
            return SQLITE_IOERR_DATA;
        if (!file->fromDamagedImages)
            file->fromDamagedImages = new std::set<uint32_t>();
        file->fromDamagedImages->insert(page);
    }
    journal->sumAt = offset + amount;
    journal->sumChange = JournalImageSampleSum(bytes, amount) - before;
    return SQLITE_OK;
}

int CodecRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = Real(file);
    CodecFile* codec = Codec(file);
    const int result = real->pMethods->xRead(real, buffer, amount, offset);
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (codec->mainJournal)
        return JournalRead(codec, bytes, amount, offset, result);
    const DbPageTransform transform = TransformFor(file);
    if (!transform)
        return result == SQLITE_OK && codec->mainDatabase ? CheckedPage(codec, bytes, amount, offset, nullptr) : result;
    if (result == SQLITE_OK) {
        if (codec->firstPagePlain && offset < codec->pageSize)
            return CheckedPage(codec, bytes, amount, offset, nullptr);
        transform(0, 0, bytes, bytes, amount, uint32_t(offset));
        return CheckedPage(codec, bytes, amount, offset, transform);
    } else if (result == SQLITE_IOERR_SHORT_READ) {
        // Bytes past the end of the file read as zeros, as from any other file; only those that lie
        // in the file were stored through the transform.
        sqlite3_int64 size = 0;
        if (real->pMethods->xFileSize(real, &size) == SQLITE_OK && size > offset) {
            const int stored = int(std::min<sqlite3_int64>(amount, size - offset));
            transform(0, 0, bytes, bytes, stored, uint32_t(offset));
        }
    }
    return result;
}

// The most the default layer is handed in one write. It writes at most 17 bits' worth of bytes a call and
// reports the rest as a full disk: a statement journal that outgrows its memory writes its blocks (of the
// process's limit, dbcommon/SqliteSettings.h) to its file in one call each, and a block of 1 MiB came out
// as 128000 bytes and a "database or disk is full" that undid the savepoint's work.
constexpr int kLargestLowerWrite = 64 * 1024;

// Seals the page SQLite holds in memory in its own buffer, as the disk will hold it, and writes it
// through the transform. The seal goes into SQLite's buffer, not into a copy: SQLite's page cache then
// holds the page as the file does, so the page images it puts into a later transaction's journal carry
// their seals too, and a hot journal any SQLite plays back leaves sealed pages. The bytes are the page's
// reserved ones, which SQLite itself never reads or writes.
int WriteSealedPage(CodecFile* codec, uint8_t* page, int amount, sqlite3_int64 offset, DbPageTransform transform) {
    const uint32_t number = PageNumberAt(amount, offset);
    if (codec->fromDamagedImages && codec->fromDamagedImages->erase(number) != 0) {
        // A repair's playback of an image whose seal failed: the page goes back as the journal held it.
        if (!transform)
            return Real(codec)->pMethods->xWrite(Real(codec), page, amount, offset);
        uint8_t* scrambled = ScratchBuffer(size_t(amount));
        transform(0, 0, page, scrambled, amount, uint32_t(offset));
        return Real(codec)->pMethods->xWrite(Real(codec), scrambled, amount, offset);
    }
    SealPage(page, amount, number, codec->sealForm);
    if (!transform)
        return Real(codec)->pMethods->xWrite(Real(codec), page, amount, offset);
    // The scrambler sits under the seal: SQLite's page stays as SQLite made it, sealed.
    uint8_t* scrambled = ScratchBuffer(size_t(amount));
    transform(0, 0, page, scrambled, amount, uint32_t(offset));
    return Real(codec)->pMethods->xWrite(Real(codec), scrambled, amount, offset);
}

// Page 1 is being written: what its header says decides a new file's pages from now on, and the pages
// written while that was unknown are sealed now when they must be (read back, sealed, written again).
// A file whose pages carry checksums keeps its page size and reserve: a VACUUM that changed either
// would write pages whose seals the layer could not follow, so its page 1 is refused.
int LearnFromFirstPage(CodecFile* codec, const uint8_t* header, DbPageTransform transform) {
    bool sealed = false;
    int pageSize = 0;
    if (!ReadHeader(header, sealed, pageSize))
        return SQLITE_OK;
    if (codec->seals == CodecFile::ESeals::Sealed && (!sealed || pageSize != codec->pageSize))
        return SQLITE_IOERR_WRITE;
    if (codec->seals != CodecFile::ESeals::Sealed)
        codec->sealForm = kPageSealFormNow;
    codec->seals = sealed ? CodecFile::ESeals::Sealed : CodecFile::ESeals::Plain;
    codec->pageSize = pageSize;
    std::unique_ptr<std::vector<std::pair<sqlite3_int64, int>>> unsealed(codec->unsealed);
    codec->unsealed = nullptr;
    if (!sealed || !unsealed)
        return SQLITE_OK;
    std::vector<uint8_t> page(size_t(pageSize), 0);
    for (const auto& [offset, amount] : *unsealed) {
        if (amount != pageSize || offset % pageSize != 0 || offset == 0)
            continue;
        int result = Real(codec)->pMethods->xRead(Real(codec), page.data(), pageSize, offset);
        // A page a rollback or a truncate cut off since is no page of the file any more; the pages
        // remembered after it still are.
        if (result == SQLITE_IOERR_SHORT_READ)
            continue;
        if (result != SQLITE_OK)
            return result;
        if (transform)
            transform(0, 0, page.data(), page.data(), pageSize, uint32_t(offset));
        result = WriteSealedPage(codec, page.data(), pageSize, offset, transform);
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

// A main journal's write: the image of a sealed store's page, written right behind its page number, goes
// through the transform at its page's place, and its record's check, written right behind it, changes by
// what that changed (see dbcommon/JournalImage.h). SQLite writes a record as these three writes, in order.
int JournalWrite(CodecFile* journal, const uint8_t* bytes, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = Real(journal);
    if (amount == 4) {
        const uint32_t value =
            (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
        if (offset == journal->sumAt) {
            journal->sumAt = -1;
            journal->numberAt = -1;
            const uint32_t sum = value + journal->sumChange;
            const uint8_t changed[4] = {uint8_t(sum >> 24), uint8_t(sum >> 16), uint8_t(sum >> 8), uint8_t(sum)};
            return real->pMethods->xWrite(real, changed, 4, offset);
        }
        journal->numberAt = offset;
        journal->number = value;
        return real->pMethods->xWrite(real, bytes, amount, offset);
    }
    const CodecFile* file = journal->journalOf;
    const DbPageTransform transform = g_transform.load(std::memory_order_acquire);
    const bool image = file && transform && file->seals == CodecFile::ESeals::Sealed && amount == file->pageSize &&
                       offset >= 4 && journal->numberAt == offset - 4 && journal->number != 0;
    journal->numberAt = -1;
    if (!image)
        return real->pMethods->xWrite(real, bytes, amount, offset);
    uint8_t* scrambled = ScratchBuffer(size_t(amount));
    transform(0, 0, bytes, scrambled, amount, PageFileOffset(journal->number, amount));
    journal->sumAt = offset + amount;
    journal->sumChange = JournalImageSampleSum(scrambled, amount) - JournalImageSampleSum(bytes, amount);
    return real->pMethods->xWrite(real, scrambled, amount, offset);
}

int CodecWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = Real(file);
    CodecFile* codec = Codec(file);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (codec->mainJournal)
        return JournalWrite(codec, bytes, amount, offset);
    const DbPageTransform transform = TransformFor(file);
    if (codec->mainDatabase) {
        if (offset == 0 && amount >= 100) {
            const int learnt = LearnFromFirstPage(codec, bytes, transform);
            if (learnt != SQLITE_OK)
                return learnt;
            codec->firstPagePlain = false;
        }
        // SQLite's page in memory takes its seal (see WriteSealedPage): the one place the layer writes
        // into a buffer it is given.
        if (IsSealedPage(codec, amount, offset))
            return WriteSealedPage(codec, const_cast<uint8_t*>(bytes), amount, offset, transform);
        if (codec->seals == CodecFile::ESeals::Unknown && IsDatabasePageSize(amount)) {
            if (!codec->unsealed)
                codec->unsealed = new std::vector<std::pair<sqlite3_int64, int>>();
            codec->unsealed->emplace_back(offset, amount);
        }
    }
    // The caller's buffer is SQLite's page in memory: it must stay as it is.
    uint8_t* scrambled =
        transform && amount > 0 ? ScratchBuffer(size_t(std::min(amount, kLargestLowerWrite))) : nullptr;
    int done = 0;
    do {
        const int piece = std::min(amount - done, kLargestLowerWrite);
        const sqlite3_int64 at = offset + done;
        const uint8_t* source = bytes + done;
        if (scrambled) {
            transform(0, 0, source, scrambled, piece, uint32_t(at));
            source = scrambled;
        }
        const int result = real->pMethods->xWrite(real, source, piece, at);
        if (result != SQLITE_OK)
            return result;
        done += piece;
    } while (done < amount);
    return SQLITE_OK;
}

// A page size set on a file whose pages carry checksums would take effect at the next VACUUM, which
// would write every page at another size with seals the layer cannot follow: refused at once, with a
// message that says why (the layer also refuses such a VACUUM's page 1, see LearnFromFirstPage).
// SQLITE_NOTFOUND for every other pragma.
int RefusedPragma(const CodecFile* codec, char** arguments) {
    const char* name = arguments[1];
    const char* value = arguments[2];
    if (!codec->mainDatabase || codec->seals != CodecFile::ESeals::Sealed || !name || !value ||
        sqlite3_stricmp(name, "page_size") != 0)
        return SQLITE_NOTFOUND;
    sqlite3_int64 size = 0;
    if (Real(codec)->pMethods->xFileSize(Real(codec), &size) != SQLITE_OK || size == 0)
        return SQLITE_NOTFOUND;
    if (std::atoll(value) == codec->pageSize)
        return SQLITE_NOTFOUND;
    arguments[0] = sqlite3_mprintf(
        "the page size of this database (%d bytes) cannot change: its pages carry checksums at their end",
        codec->pageSize);
    return SQLITE_ERROR;
}

int CodecFileControl(sqlite3_file* file, int op, void* argument) {
    CodecFile* codec = Codec(file);
    switch (op) {
    case kFileControlFileIsNew: {
        sqlite3_int64 size = -1;
        *static_cast<int*>(argument) =
            codec->mainDatabase && Real(file)->pMethods->xFileSize(Real(file), &size) == SQLITE_OK && size == 0;
        return SQLITE_OK;
    }
    case kFileControlPagesSealed:
        *static_cast<int*>(argument) = codec->seals == CodecFile::ESeals::Sealed ? 1 : 0;
        return SQLITE_OK;
    case kFileControlVerifySeals:
        codec->verify = *static_cast<int*>(argument) != 0;
        return SQLITE_OK;
    case kFileControlOlderSeals:
        *static_cast<int*>(argument) =
            codec->seals == CodecFile::ESeals::Sealed && codec->sealForm != kPageSealFormNow ? 1 : 0;
        return SQLITE_OK;
    case SQLITE_FCNTL_PRAGMA:
        if (const int refused = RefusedPragma(codec, static_cast<char**>(argument)); refused != SQLITE_NOTFOUND)
            return refused;
        return Real(file)->pMethods->xFileControl(Real(file), op, argument);
    default:
        return Real(file)->pMethods->xFileControl(Real(file), op, argument);
    }
}
// The checksum form of a sealed file: the one its page 1 holds (every commit rewrites page 1, so it holds
// the form of the file's last writer), else the one the first of its next pages that holds any holds; the
// form written now when none does (the file's pages then fail their reads as damaged either way).
EPageSealForm SealFormOnDisk(sqlite3_file* real, int pageSize) {
    constexpr uint32_t kPagesTried = 16;
    std::vector<uint8_t> page(size_t(pageSize), 0);
    const DbPageTransform transform = g_transform.load(std::memory_order_acquire);
    for (uint32_t number = 1; number <= kPagesTried; ++number) {
        const sqlite3_int64 offset = sqlite3_int64(number - 1) * pageSize;
        if (real->pMethods->xRead(real, page.data(), pageSize, offset) != SQLITE_OK)
            break;
        if (transform)
            transform(0, 0, page.data(), page.data(), pageSize, uint32_t(offset));
        if (const std::optional<EPageSealForm> form = PageSealForm(page.data(), pageSize, number))
            return *form;
    }
    return kPageSealFormNow;
}

// Whether page 1 of a scrambled file lies on the disk plain and sealed (see CodecFile::firstPagePlain);
// `header` holds its first bytes through the transform. Learns the header when it does. A plain file (a
// store opened under the wrong transform) is none: no page of it holds its seal scrambled, and it stays
// unreadable under the scrambler rather than being scrambled page by page from then on.
bool FirstPageLiesPlain(sqlite3_file* real, uint8_t* header, bool& sealed, int& pageSize) {
    const DbPageTransform transform = g_transform.load(std::memory_order_acquire);
    transform(0, 0, header, header, 100, 0);
    int size = 0;
    if (!ReadHeader(header, sealed, size) || !sealed)
        return false;
    std::vector<uint8_t> page(size_t(size), 0);
    if (real->pMethods->xRead(real, page.data(), size, 0) != SQLITE_OK || !PageSealHolds(page.data(), size, 1))
        return false;
    sqlite3_int64 fileSize = 0;
    if (real->pMethods->xFileSize(real, &fileSize) != SQLITE_OK)
        return false;
    // The first pages, then a sample spread over the file.
    constexpr sqlite3_int64 kFirstPages = 32;
    constexpr sqlite3_int64 kSpread = 64;
    const sqlite3_int64 pages = fileSize / size;
    for (sqlite3_int64 number = 2; number <= pages;
         number += number <= kFirstPages ? 1 : std::max<sqlite3_int64>(1, pages / kSpread)) {
        const sqlite3_int64 offset = (number - 1) * size;
        if (real->pMethods->xRead(real, page.data(), size, offset) != SQLITE_OK)
            return false;
        transform(0, 0, page.data(), page.data(), size, uint32_t(offset));
        if (PageSealHolds(page.data(), size, uint32_t(number))) {
            pageSize = size;
            return true;
        }
    }
    return false;
}

// ---- the file layer: opening wraps, everything else goes to the default layer ----

int CodecOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    CodecFile* codec = Codec(file);
    codec->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    codec->mainJournal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    codec->seals = CodecFile::ESeals::Plain;
    codec->sealForm = kPageSealFormNow;
    codec->verify = t_uncheckedOpens == 0;
    codec->pageSize = 0;
    codec->unsealed = nullptr;
    codec->firstPagePlain = false;
    codec->fromDamagedImages = nullptr;
    codec->journalOf = nullptr;
    codec->numberAt = -1;
    codec->number = 0;
    codec->sumAt = -1;
    codec->sumChange = 0;
    const int result = CPassThroughLayer::Of(vfs).OpenLowerFile(name, file, flags, outFlags);
    if (result != SQLITE_OK)
        return result;
    if (codec->mainJournal && name) {
        const std::lock_guard<std::mutex> guard(g_mainFilesLock);
        const auto it = MainFiles().find(sqlite3_filename_database(name));
        codec->journalOf = it == MainFiles().end() ? nullptr : it->second;
    }
    if (!codec->mainDatabase)
        return result;
    if (name) {
        const std::lock_guard<std::mutex> guard(g_mainFilesLock);
        MainFiles()[name] = codec;
    }
    // An empty file is what its first page will say; any other is what its header says, and a file
    // without one (damaged, or not a database) is never written into its pages' last bytes.
    sqlite3_int64 size = -1;
    if (Real(codec)->pMethods->xFileSize(Real(codec), &size) == SQLITE_OK && size == 0) {
        codec->seals = CodecFile::ESeals::Unknown;
        return result;
    }
    uint8_t header[100];
    if (Real(codec)->pMethods->xRead(Real(codec), header, sizeof header, 0) == SQLITE_OK) {
        const DbPageTransform transform = g_transform.load(std::memory_order_acquire);
        if (transform)
            transform(0, 0, header, header, sizeof header, 0);
        bool sealed = false;
        if (ReadHeader(header, sealed, codec->pageSize))
            codec->seals = sealed ? CodecFile::ESeals::Sealed : CodecFile::ESeals::Plain;
        else if (transform)
            codec->firstPagePlain = FirstPageLiesPlain(Real(codec), header, sealed, codec->pageSize);
        if (codec->firstPagePlain)
            codec->seals = CodecFile::ESeals::Sealed;
        if (codec->seals == CodecFile::ESeals::Sealed)
            codec->sealForm = SealFormOnDisk(Real(codec), codec->pageSize);
    }
    return result;
}

void RegisterCodecLayer() {
    // Kept to the end of the process: SQLite holds on to the layer.
    // Version 1: no shared memory (so no WAL) and no xFetch (so no memory-mapped reads past xRead).
    static CPassThroughLayer layer("quillmate-page-codec", sizeof(CodecFile), 1);
    layer.vfs.xOpen = CodecOpen;
    layer.methods.xClose = CodecClose;
    layer.methods.xRead = CodecRead;
    layer.methods.xWrite = CodecWrite;
    layer.methods.xFileControl = CodecFileControl;
    layer.Register(true);
}

}  // namespace

void EnsurePageCodecLayer() {
    static std::once_flag once;
    std::call_once(once, RegisterCodecLayer);
}

void SetPageCodec(DbPageTransform transform) {
    EnsurePageCodecLayer();
    g_transform.store(transform, std::memory_order_release);
}

DbPageTransform GetPageCodec() { return g_transform.load(std::memory_order_acquire); }

bool PrepareNewFileSeals(sqlite3* db) {
    int isNew = 0;
    if (sqlite3_file_control(db, "main", kFileControlFileIsNew, &isNew) != SQLITE_OK || isNew == 0)
        return false;
    // Only a new file takes it: the reserve of a file that exists changes only by a VACUUM, which the
    // layer could not follow page by page (the old pages a rollback writes back would be sealed into).
    int reserve = kPageChecksumBytes;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    return true;
}

bool PagesCarryOlderChecksums(sqlite3* db) {
    int older = 0;
    return sqlite3_file_control(db, "main", kFileControlOlderSeals, &older) == SQLITE_OK && older != 0;
}

bool PagesCarryChecksums(sqlite3* db) {
    int sealed = 0;
    return sqlite3_file_control(db, "main", kFileControlPagesSealed, &sealed) == SQLITE_OK && sealed != 0;
}

void SetChecksumVerification(sqlite3* db, bool verify) {
    int on = verify ? 1 : 0;
    sqlite3_file_control(db, "main", kFileControlVerifySeals, &on);
}

CUncheckedPageReads::CUncheckedPageReads() { ++t_uncheckedOpens; }
CUncheckedPageReads::~CUncheckedPageReads() { --t_uncheckedOpens; }
