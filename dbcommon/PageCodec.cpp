#include "dbcommon/PageCodec.h"

#include "dbcommon/SqliteSettings.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace {

std::atomic<DbPageTransform> g_transform{nullptr};

// The file of this layer: our methods in front, the default layer's own file right behind.
struct CodecFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDatabase;
};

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

// ---- the file methods ----

int CodecClose(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }

int CodecRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = Real(file);
    const int result = real->pMethods->xRead(real, buffer, amount, offset);
    const DbPageTransform transform = TransformFor(file);
    if (!transform)
        return result;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (result == SQLITE_OK) {
        transform(0, 0, bytes, bytes, amount, uint32_t(offset));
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
    const DbPageTransform transform = TransformFor(file);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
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
    return Real(file)->pMethods->xFileControl(Real(file), op, argument);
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
    const int result = Lower()->xOpen(Lower(), name, codec->real, flags, outFlags);
    // SQLite closes the file after a failed open when pMethods is set; it is set exactly when the
    // lower file needs closing.
    if (codec->real->pMethods)
        codec->base.pMethods = &kCodecMethods;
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
