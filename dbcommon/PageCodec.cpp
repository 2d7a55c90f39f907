#include "dbcommon/PageCodec.h"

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
#include <vector>

namespace {

std::atomic<DbPageTransform> g_transform{nullptr};

// Files opened on this thread while a CUncheckedPageReads lives read their pages without checks.
thread_local int t_uncheckedOpens = 0;

// The file of this layer: our methods in front, the default layer's own file right behind.
struct CodecFile {
    SLayerFile layered;
    bool mainDatabase;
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
};
static_assert(offsetof(CodecFile, layered) == 0, "SQLite's file heads the layer's");

CodecFile* Codec(sqlite3_file* file) { return reinterpret_cast<CodecFile*>(file); }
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
    delete Codec(file)->unsealed;
    Codec(file)->unsealed = nullptr;
    return Real(file)->pMethods->xClose(Real(file));
}

// A whole page read from a file whose pages carry checksums must match its checksum: a page changed on
// the disk fails the read (SQLITE_IOERR_DATA) instead of giving its changed values as stored.
int CheckedPage(CodecFile* codec, const uint8_t* bytes, int amount, sqlite3_int64 offset) {
    if (!IsSealedPage(codec, amount, offset) || !codec->verify)
        return SQLITE_OK;
    return PageSealHoldsAs(bytes, amount, PageNumberAt(amount, offset), codec->sealForm) ? SQLITE_OK
                                                                                         : SQLITE_IOERR_DATA;
}

int CodecRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = Real(file);
    const int result = real->pMethods->xRead(real, buffer, amount, offset);
    const DbPageTransform transform = TransformFor(file);
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (!transform)
        return result == SQLITE_OK && Codec(file)->mainDatabase ? CheckedPage(Codec(file), bytes, amount, offset)
                                                                : result;
    if (result == SQLITE_OK) {
        transform(0, 0, bytes, bytes, amount, uint32_t(offset));
        return CheckedPage(Codec(file), bytes, amount, offset);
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
int WriteSealedPage(const CodecFile* codec, uint8_t* page, int amount, sqlite3_int64 offset,
                    DbPageTransform transform) {
    SealPage(page, amount, PageNumberAt(amount, offset), codec->sealForm);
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

int CodecWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = Real(file);
    CodecFile* codec = Codec(file);
    const DbPageTransform transform = TransformFor(file);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (codec->mainDatabase) {
        if (offset == 0 && amount >= 100) {
            const int learnt = LearnFromFirstPage(codec, bytes, transform);
            if (learnt != SQLITE_OK)
                return learnt;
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

// ---- the file layer: opening wraps, everything else goes to the default layer ----

int CodecOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    CodecFile* codec = Codec(file);
    codec->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    codec->seals = CodecFile::ESeals::Plain;
    codec->sealForm = kPageSealFormNow;
    codec->verify = t_uncheckedOpens == 0;
    codec->pageSize = 0;
    codec->unsealed = nullptr;
    const int result = CPassThroughLayer::Of(vfs).OpenLowerFile(name, file, flags, outFlags);
    if (result != SQLITE_OK || !codec->mainDatabase)
        return result;
    // An empty file is what its first page will say; any other is what its header says, and a file
    // without one (damaged, or not a database) is never written into its pages' last bytes.
    sqlite3_int64 size = -1;
    if (Real(codec)->pMethods->xFileSize(Real(codec), &size) == SQLITE_OK && size == 0) {
        codec->seals = CodecFile::ESeals::Unknown;
        return result;
    }
    uint8_t header[100];
    if (Real(codec)->pMethods->xRead(Real(codec), header, sizeof header, 0) == SQLITE_OK) {
        if (const DbPageTransform transform = g_transform.load(std::memory_order_acquire))
            transform(0, 0, header, header, sizeof header, 0);
        bool sealed = false;
        if (ReadHeader(header, sealed, codec->pageSize))
            codec->seals = sealed ? CodecFile::ESeals::Sealed : CodecFile::ESeals::Plain;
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
