#include "dbcommon/PageCodec.h"

#include "dbcommon/PageChecksum.h"
#include "dbcommon/SqliteSettings.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

std::atomic<DbPageTransform> g_transform{nullptr};

// The file of this layer: our methods in front, the default layer's own file right behind.
struct CodecFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDatabase;
    // Whether the file's pages carry checksums (dbcommon/PageChecksum.h): its header reserves their bytes,
    // or it is a new file made to carry them. Page 1's header decides again whenever page 1 is written.
    bool sealed;
    // Whether a page read whose checksum does not hold fails; Mendora reads damaged files on purpose.
    bool verify;
    // The page size the header names; 0 until known.
    int pageSize;
};

// The paths of files a caller is about to have SQLite make with checksums (SealFileWhenMade), as the
// default layer names them in full.
std::mutex g_sealedNamesLock;
std::set<std::string> g_sealedNames;

constexpr size_t kRealFileOffset =
    (sizeof(CodecFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

sqlite3_vfs g_codecVfs{};

sqlite3_vfs* Lower() { return static_cast<sqlite3_vfs*>(g_codecVfs.pAppData); }
CodecFile* Codec(sqlite3_file* file) { return reinterpret_cast<CodecFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Codec(file)->real; }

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
void ReadHeader(const uint8_t* header, bool& sealed, int& pageSize) {
    static const char kMagic[] = "SQLite format 3";
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        sealed = false;
        pageSize = 0;
        return;
    }
    const int size = (header[16] << 8) | header[17];
    pageSize = size == 1 ? 65536 : size;
    if (!IsDatabasePageSize(pageSize))
        pageSize = 0;
    sealed = pageSize != 0 && header[20] == kPageChecksumBytes;
}

// Whether a read or write of `amount` bytes at `offset` is one whole page of the file.
bool IsWholePage(const CodecFile* file, int amount, sqlite3_int64 offset) {
    return file->sealed && IsDatabasePageSize(amount) && (file->pageSize == 0 || amount == file->pageSize) &&
           offset % amount == 0;
}

uint32_t PageNumberAt(int amount, sqlite3_int64 offset) { return uint32_t(offset / amount) + 1; }

// ---- the file methods ----

int CodecClose(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }

// A whole page read from a file whose pages carry checksums must match its checksum: a page changed on
// the disk fails the read (SQLITE_IOERR_DATA) instead of giving its changed values as stored.
int CheckedPage(CodecFile* codec, const uint8_t* bytes, int amount, sqlite3_int64 offset) {
    if (!IsWholePage(codec, amount, offset) || !codec->verify)
        return SQLITE_OK;
    return PageSealHolds(bytes, amount, PageNumberAt(amount, offset)) ? SQLITE_OK : SQLITE_IOERR_DATA;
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

int CodecWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = Real(file);
    CodecFile* codec = Codec(file);
    const DbPageTransform transform = TransformFor(file);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (codec->mainDatabase && offset == 0 && amount >= 100) {
        // Page 1 says what the file is from now on; before it is first written, a new file is what it
        // was made to be.
        bool sealed = false;
        int pageSize = 0;
        ReadHeader(bytes, sealed, pageSize);
        if (pageSize != 0) {
            codec->sealed = sealed;
            codec->pageSize = pageSize;
        }
    }
    const bool seal = codec->mainDatabase && IsWholePage(codec, amount, offset);
    if (seal) {
        // The caller's buffer is SQLite's page in memory: it must stay as it is.
        uint8_t* page = ScratchBuffer(size_t(amount));
        std::memcpy(page, bytes, size_t(amount));
        SealPage(page, amount, PageNumberAt(amount, offset));
        if (transform)
            transform(0, 0, page, page, amount, uint32_t(offset));
        return real->pMethods->xWrite(real, page, amount, offset);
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

int CodecTruncate(sqlite3_file* file, sqlite3_int64 size) { return Real(file)->pMethods->xTruncate(Real(file), size); }
int CodecSync(sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); }
int CodecFileSize(sqlite3_file* file, sqlite3_int64* size) { return Real(file)->pMethods->xFileSize(Real(file), size); }
int CodecLock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }
int CodecUnlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }
int CodecCheckReservedLock(sqlite3_file* file, int* reserved) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), reserved);
}
int CodecFileControl(sqlite3_file* file, int op, void* argument) {
    CodecFile* codec = Codec(file);
    switch (op) {
    case kFileControlSealNewFile: {
        sqlite3_int64 size = -1;
        if (codec->mainDatabase && Real(file)->pMethods->xFileSize(Real(file), &size) == SQLITE_OK && size == 0)
            codec->sealed = true;
        *static_cast<int*>(argument) = codec->sealed ? 1 : 0;
        return SQLITE_OK;
    }
    case kFileControlPagesSealed:
        *static_cast<int*>(argument) = codec->sealed ? 1 : 0;
        return SQLITE_OK;
    case kFileControlVerifySeals:
        codec->verify = *static_cast<int*>(argument) != 0;
        return SQLITE_OK;
    default:
        return Real(file)->pMethods->xFileControl(Real(file), op, argument);
    }
}
int CodecSectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int CodecDeviceCharacteristics(sqlite3_file* file) { return Real(file)->pMethods->xDeviceCharacteristics(Real(file)); }

// Version 1: no shared memory (so no WAL) and no xFetch (so no memory-mapped reads past xRead).
const sqlite3_io_methods kCodecMethods = {
    1,
    CodecClose,
    CodecRead,
    CodecWrite,
    CodecTruncate,
    CodecSync,
    CodecFileSize,
    CodecLock,
    CodecUnlock,
    CodecCheckReservedLock,
    CodecFileControl,
    CodecSectorSize,
    CodecDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// ---- the file layer: opening wraps, everything else goes to the default layer ----

int CodecOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    CodecFile* codec = Codec(file);
    codec->base.pMethods = nullptr;
    codec->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealFileOffset);
    codec->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    codec->sealed = false;
    codec->verify = true;
    codec->pageSize = 0;
    const int result = Lower()->xOpen(Lower(), name, codec->real, flags, outFlags);
    // SQLite closes the file after a failed open when pMethods is set; it is set exactly when the
    // lower file needs closing.
    if (codec->real->pMethods)
        codec->base.pMethods = &kCodecMethods;
    if (result != SQLITE_OK || !codec->mainDatabase)
        return result;
    uint8_t header[100];
    const int read = codec->real->pMethods->xRead(codec->real, header, sizeof header, 0);
    if (read == SQLITE_OK) {
        if (const DbPageTransform transform = g_transform.load(std::memory_order_acquire))
            transform(0, 0, header, header, sizeof header, 0);
        ReadHeader(header, codec->sealed, codec->pageSize);
    } else if (name != nullptr) {
        sqlite3_int64 size = -1;
        const std::lock_guard<std::mutex> hold(g_sealedNamesLock);
        if (g_sealedNames.count(name) != 0 && codec->real->pMethods->xFileSize(codec->real, &size) == SQLITE_OK &&
            size == 0)
            codec->sealed = true;
    }
    return result;
}

int CodecDelete(sqlite3_vfs*, const char* name, int syncDir) { return Lower()->xDelete(Lower(), name, syncDir); }
int CodecAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return Lower()->xAccess(Lower(), name, flags, result);
}
int CodecFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return Lower()->xFullPathname(Lower(), name, size, out);
}
void* CodecDlOpen(sqlite3_vfs*, const char* name) { return Lower()->xDlOpen(Lower(), name); }
void CodecDlError(sqlite3_vfs*, int size, char* message) { Lower()->xDlError(Lower(), size, message); }
void (*CodecDlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return Lower()->xDlSym(Lower(), library, symbol);
}
void CodecDlClose(sqlite3_vfs*, void* library) { Lower()->xDlClose(Lower(), library); }
int CodecRandomness(sqlite3_vfs*, int size, char* out) { return Lower()->xRandomness(Lower(), size, out); }
int CodecSleep(sqlite3_vfs*, int microseconds) { return Lower()->xSleep(Lower(), microseconds); }
int CodecCurrentTime(sqlite3_vfs*, double* now) { return Lower()->xCurrentTime(Lower(), now); }
int CodecGetLastError(sqlite3_vfs*, int size, char* message) {
    return Lower()->xGetLastError ? Lower()->xGetLastError(Lower(), size, message) : 0;
}
int CodecCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) { return Lower()->xCurrentTimeInt64(Lower(), now); }
int CodecSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return Lower()->xSetSystemCall(Lower(), name, call);
}
sqlite3_syscall_ptr CodecGetSystemCall(sqlite3_vfs*, const char* name) {
    return Lower()->xGetSystemCall(Lower(), name);
}
const char* CodecNextSystemCall(sqlite3_vfs*, const char* name) { return Lower()->xNextSystemCall(Lower(), name); }

void RegisterCodecLayer() {
    // SQLite starts here: its process-wide settings come first.
    ApplySqliteProcessSettings();
    sqlite3_initialize();
    sqlite3_vfs* lower = sqlite3_vfs_find(nullptr);
    if (!lower)
        return;
    g_codecVfs.iVersion = std::min(lower->iVersion, 3);
    g_codecVfs.szOsFile = int(kRealFileOffset) + lower->szOsFile;
    g_codecVfs.mxPathname = lower->mxPathname;
    g_codecVfs.zName = "quillmate-page-codec";
    g_codecVfs.pAppData = lower;
    g_codecVfs.xOpen = CodecOpen;
    g_codecVfs.xDelete = CodecDelete;
    g_codecVfs.xAccess = CodecAccess;
    g_codecVfs.xFullPathname = CodecFullPathname;
    g_codecVfs.xDlOpen = CodecDlOpen;
    g_codecVfs.xDlError = CodecDlError;
    g_codecVfs.xDlSym = CodecDlSym;
    g_codecVfs.xDlClose = CodecDlClose;
    g_codecVfs.xRandomness = CodecRandomness;
    g_codecVfs.xSleep = CodecSleep;
    g_codecVfs.xCurrentTime = CodecCurrentTime;
    g_codecVfs.xGetLastError = CodecGetLastError;
    if (g_codecVfs.iVersion >= 2)
        g_codecVfs.xCurrentTimeInt64 = CodecCurrentTimeInt64;
    if (g_codecVfs.iVersion >= 3) {
        g_codecVfs.xSetSystemCall = CodecSetSystemCall;
        g_codecVfs.xGetSystemCall = CodecGetSystemCall;
        g_codecVfs.xNextSystemCall = CodecNextSystemCall;
    }
    sqlite3_vfs_register(&g_codecVfs, 1);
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

CSealFileWhenMade::CSealFileWhenMade(const QString& path) {
    EnsurePageCodecLayer();
    sqlite3_vfs* lower = Lower();
    std::string full(size_t(lower->mxPathname) + 1, '\0');
    const QByteArray local = QFile::encodeName(path);
    if (lower->xFullPathname(lower, local.constData(), int(full.size()), full.data()) != SQLITE_OK)
        return;
    full.resize(std::strlen(full.c_str()));
    m_name = full;
    const std::lock_guard<std::mutex> hold(g_sealedNamesLock);
    g_sealedNames.insert(m_name);
}

CSealFileWhenMade::~CSealFileWhenMade() {
    if (m_name.empty())
        return;
    const std::lock_guard<std::mutex> hold(g_sealedNamesLock);
    g_sealedNames.erase(m_name);
}

bool PrepareNewFileSeals(sqlite3* db) {
    int sealed = 0;
    if (sqlite3_file_control(db, "main", kFileControlSealNewFile, &sealed) != SQLITE_OK || sealed == 0)
        return false;
    // Takes effect only where the file is new, as the layer's mark does: the two agree by construction.
    int reserve = kPageChecksumBytes;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    return true;
}

bool PagesCarryChecksums(sqlite3* db) {
    int sealed = 0;
    return sqlite3_file_control(db, "main", kFileControlPagesSealed, &sealed) == SQLITE_OK && sealed != 0;
}

void SetChecksumVerification(sqlite3* db, bool verify) {
    int on = verify ? 1 : 0;
    sqlite3_file_control(db, "main", kFileControlVerifySeals, &on);
}
