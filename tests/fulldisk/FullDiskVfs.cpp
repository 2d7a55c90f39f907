#include "FullDiskVfs.h"

#include "dbcommon/SqliteSettings.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace fulldisk {

namespace {

std::atomic<bool> g_full{false};
std::atomic<int64_t> g_refused{0};
std::atomic<bool> g_installed{false};
sqlite3_vfs g_layer{};

// The layer's file: the lower layer's file follows it in the same allocation.
struct SLayerFile {
    sqlite3_file base;
    sqlite3_file* lower;
};

sqlite3_vfs* Lower() { return static_cast<sqlite3_vfs*>(g_layer.pAppData); }
sqlite3_file* LowerOf(sqlite3_file* file) { return reinterpret_cast<SLayerFile*>(file)->lower; }

int Close(sqlite3_file* file) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods ? lower->pMethods->xClose(lower) : SQLITE_OK;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xRead(lower, buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (g_full.load()) {
        ++g_refused;
        return SQLITE_FULL;  // what SQLite's own layer answers to ENOSPC
    }
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xWrite(lower, buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xTruncate(lower, size);
}
int Sync(sqlite3_file* file, int flags) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xSync(lower, flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xFileSize(lower, size);
}
int Lock(sqlite3_file* file, int level) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xLock(lower, level);
}
int Unlock(sqlite3_file* file, int level) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xUnlock(lower, level);
}
int CheckReservedLock(sqlite3_file* file, int* result) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xCheckReservedLock(lower, result);
}
int FileControl(sqlite3_file* file, int op, void* argument) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xFileControl(lower, op, argument);
}
int SectorSize(sqlite3_file* file) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xSectorSize(lower);
}
int DeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xDeviceCharacteristics(lower);
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xShmMap(lower, region, size, extend, mapped);
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xShmLock(lower, offset, count, flags);
}
void ShmBarrier(sqlite3_file* file) {
    sqlite3_file* lower = LowerOf(file);
    lower->pMethods->xShmBarrier(lower);
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    sqlite3_file* lower = LowerOf(file);
    return lower->pMethods->xShmUnmap(lower, deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
    // No memory-mapped pages: every page is read through Read.
    *pointer = nullptr;
    (void)file;
    (void)offset;
    (void)amount;
    return SQLITE_OK;
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    (void)file;
    (void)offset;
    (void)pointer;
    return SQLITE_OK;
}

const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* layered = reinterpret_cast<SLayerFile*>(file);
    layered->lower = reinterpret_cast<sqlite3_file*>(layered + 1);
    layered->base.pMethods = nullptr;
    const int result = Lower()->xOpen(Lower(), name, layered->lower, flags, outFlags);
    // A failed open may still need its lower file closed: the layer's methods are set either way once the
    // lower layer set its own.
    if (layered->lower->pMethods)
        layered->base.pMethods = &kMethods;
    return result;
}
int Delete(sqlite3_vfs*, const char* name, int syncFolder) { return Lower()->xDelete(Lower(), name, syncFolder); }
int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
    return Lower()->xAccess(Lower(), name, flags, result);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return Lower()->xFullPathname(Lower(), name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return Lower()->xDlOpen(Lower(), name); }
void DlError(sqlite3_vfs*, int size, char* message) { Lower()->xDlError(Lower(), size, message); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return Lower()->xDlSym(Lower(), handle, symbol); }
void DlClose(sqlite3_vfs*, void* handle) { Lower()->xDlClose(Lower(), handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return Lower()->xRandomness(Lower(), size, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return Lower()->xSleep(Lower(), microseconds); }
int CurrentTime(sqlite3_vfs*, double* now) { return Lower()->xCurrentTime(Lower(), now); }
int GetLastError(sqlite3_vfs*, int size, char* out) { return Lower()->xGetLastError(Lower(), size, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) { return Lower()->xCurrentTimeInt64(Lower(), now); }

void Register() {
    ApplySqliteProcessSettings();
    sqlite3_initialize();
    sqlite3_vfs* lower = sqlite3_vfs_find(nullptr);
    if (!lower || lower->iVersion < 2)
        return;
    g_layer.iVersion = 2;
    g_layer.szOsFile = int(sizeof(SLayerFile)) + lower->szOsFile;
    g_layer.mxPathname = lower->mxPathname;
    g_layer.zName = kLayerName;
    g_layer.pAppData = lower;
    g_layer.xOpen = Open;
    g_layer.xDelete = Delete;
    g_layer.xAccess = Access;
    g_layer.xFullPathname = FullPathname;
    g_layer.xDlOpen = DlOpen;
    g_layer.xDlError = DlError;
    g_layer.xDlSym = DlSym;
    g_layer.xDlClose = DlClose;
    g_layer.xRandomness = Randomness;
    g_layer.xSleep = Sleep;
    g_layer.xCurrentTime = CurrentTime;
    g_layer.xGetLastError = GetLastError;
    g_layer.xCurrentTimeInt64 = CurrentTimeInt64;
    g_installed = sqlite3_vfs_register(&g_layer, 1) == SQLITE_OK;
}

}  // namespace

void InstallLayer() {
    static std::once_flag once;
    std::call_once(once, Register);
}

bool LayerInstalled() { return g_installed.load(); }

void SetFull(bool full) {
    if (full)
        g_refused = 0;
    g_full = full;
}

int64_t RefusedWrites() { return g_refused.load(); }

}  // namespace fulldisk
