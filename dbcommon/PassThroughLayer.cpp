/*
 * Fills SQLite's two method tables with free functions that pass their arguments to the layer
 * underneath and return what it answers. A call on the layer finds its object through pAppData and
 * goes to the layer Register stored; a call on an open file goes to the lower file whose address
 * OpenLowerFile stored in the file's head. The order is therefore construct, replace table
 * entries, Register, open: a call forwarded before Register would find no lower layer.
 */
#include "dbcommon/PassThroughLayer.h"

#include "dbcommon/SqliteSettings.h"

#include <algorithm>

namespace {

// ---- the files' methods, each handed to the lower layer's file ----

int ForwardClose(sqlite3_file* file) { return LowerFile(file)->pMethods->xClose(LowerFile(file)); }
// The lower file is both where the method is looked up and its first argument, because the lower
// method expects its own struct there, not the layer's. Result codes pass unchanged, so a read
// past the end still reaches SQLite as SQLITE_IOERR_SHORT_READ.
int ForwardRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return LowerFile(file)->pMethods->xRead(LowerFile(file), buffer, amount, offset);
}
int ForwardWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return LowerFile(file)->pMethods->xWrite(LowerFile(file), buffer, amount, offset);
}
int ForwardTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return LowerFile(file)->pMethods->xTruncate(LowerFile(file), size);
}
int ForwardSync(sqlite3_file* file, int flags) { return LowerFile(file)->pMethods->xSync(LowerFile(file), flags); }
int ForwardFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return LowerFile(file)->pMethods->xFileSize(LowerFile(file), size);
}
int ForwardLock(sqlite3_file* file, int level) { return LowerFile(file)->pMethods->xLock(LowerFile(file), level); }
int ForwardUnlock(sqlite3_file* file, int level) { return LowerFile(file)->pMethods->xUnlock(LowerFile(file), level); }
int ForwardCheckReservedLock(sqlite3_file* file, int* reserved) {
    return LowerFile(file)->pMethods->xCheckReservedLock(LowerFile(file), reserved);
}
// The op code is not looked at here, so a layer with controls of its own must answer them in its
// replacement before forwarding the rest.
int ForwardFileControl(sqlite3_file* file, int op, void* argument) {
    return LowerFile(file)->pMethods->xFileControl(LowerFile(file), op, argument);
}
int ForwardSectorSize(sqlite3_file* file) { return LowerFile(file)->pMethods->xSectorSize(LowerFile(file)); }
int ForwardDeviceCharacteristics(sqlite3_file* file) {
    return LowerFile(file)->pMethods->xDeviceCharacteristics(LowerFile(file));
}
// The four shared memory calls and the two mapped read calls are put into the table only for a
// methodsVersion of 2 or 3, and they need a lower file whose own table reaches that version.
int ForwardShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
    return LowerFile(file)->pMethods->xShmMap(LowerFile(file), region, size, extend, mapped);
}
int ForwardShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return LowerFile(file)->pMethods->xShmLock(LowerFile(file), offset, count, flags);
}
void ForwardShmBarrier(sqlite3_file* file) { LowerFile(file)->pMethods->xShmBarrier(LowerFile(file)); }
int ForwardShmUnmap(sqlite3_file* file, int deleteFlag) {
    return LowerFile(file)->pMethods->xShmUnmap(LowerFile(file), deleteFlag);
}
int ForwardFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
    return LowerFile(file)->pMethods->xFetch(LowerFile(file), offset, amount, pointer);
}
int ForwardUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    return LowerFile(file)->pMethods->xUnfetch(LowerFile(file), offset, pointer);
}

// ---- the layer's calls, each handed to the layer below ----

sqlite3_vfs* Below(sqlite3_vfs* vfs) { return CPassThroughLayer::Of(vfs).Lower(); }

// Opening cannot simply forward like the calls below: the layer's file head has to be filled, and
// the lower layer must get the address behind it.
int ForwardOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    return CPassThroughLayer::Of(vfs).OpenLowerFile(name, file, flags, outFlags);
}
int ForwardDelete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
    return Below(vfs)->xDelete(Below(vfs), name, syncFolder);
}
int ForwardAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    return Below(vfs)->xAccess(Below(vfs), name, flags, result);
}
int ForwardFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Below(vfs)->xFullPathname(Below(vfs), name, size, out);
}
void* ForwardDlOpen(sqlite3_vfs* vfs, const char* name) { return Below(vfs)->xDlOpen(Below(vfs), name); }
void ForwardDlError(sqlite3_vfs* vfs, int size, char* message) { Below(vfs)->xDlError(Below(vfs), size, message); }
void (*ForwardDlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    return Below(vfs)->xDlSym(Below(vfs), library, symbol);
}
void ForwardDlClose(sqlite3_vfs* vfs, void* library) { Below(vfs)->xDlClose(Below(vfs), library); }
int ForwardRandomness(sqlite3_vfs* vfs, int size, char* out) { return Below(vfs)->xRandomness(Below(vfs), size, out); }
int ForwardSleep(sqlite3_vfs* vfs, int microseconds) { return Below(vfs)->xSleep(Below(vfs), microseconds); }
int ForwardCurrentTime(sqlite3_vfs* vfs, double* now) { return Below(vfs)->xCurrentTime(Below(vfs), now); }
// The layer's own entry is always set, so SQLite cannot see that the lower layer has none; the
// test is made here, and 0 stands for no error code.
int ForwardGetLastError(sqlite3_vfs* vfs, int size, char* message) {
    return Below(vfs)->xGetLastError ? Below(vfs)->xGetLastError(Below(vfs), size, message) : 0;
}
int ForwardCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    return Below(vfs)->xCurrentTimeInt64(Below(vfs), now);
}
int ForwardSetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    return Below(vfs)->xSetSystemCall(Below(vfs), name, call);
}
sqlite3_syscall_ptr ForwardGetSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Below(vfs)->xGetSystemCall(Below(vfs), name);
}
const char* ForwardNextSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Below(vfs)->xNextSystemCall(Below(vfs), name);
}

// Rounds up to a multiple of the strictest alignment. With an alignment of 16, 24 bytes give (24 +
// 15) / 16 * 16 = 32, and 32 stays 32.
constexpr size_t AlignedForAnyType(size_t bytes) {
    return (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

}  // namespace

// The tables start zeroed, so an entry not set below stays null. The object's address goes into
// pAppData and `name` is kept as a pointer, so neither may move or go away while SQLite knows the
// layer.
CPassThroughLayer::CPassThroughLayer(const char* name, size_t fileBytes, int methodsVersion)
    : vfs{}, methods{}, m_lowerOffset(AlignedForAnyType(fileBytes)) {
    vfs.zName = name;
    vfs.pAppData = this;
    vfs.xOpen = ForwardOpen;
    vfs.xDelete = ForwardDelete;
    vfs.xAccess = ForwardAccess;
    vfs.xFullPathname = ForwardFullPathname;
    vfs.xDlOpen = ForwardDlOpen;
    vfs.xDlError = ForwardDlError;
    vfs.xDlSym = ForwardDlSym;
    vfs.xDlClose = ForwardDlClose;
    vfs.xRandomness = ForwardRandomness;
    vfs.xSleep = ForwardSleep;
    vfs.xCurrentTime = ForwardCurrentTime;
    vfs.xGetLastError = ForwardGetLastError;
    vfs.xCurrentTimeInt64 = ForwardCurrentTimeInt64;
    vfs.xSetSystemCall = ForwardSetSystemCall;
    vfs.xGetSystemCall = ForwardGetSystemCall;
    vfs.xNextSystemCall = ForwardNextSystemCall;

    // The version tells SQLite how far it may read into the table, so it must agree with the
    // entries filled below: 0 becomes 1, and 5 becomes 3.
    methods.iVersion = std::clamp(methodsVersion, 1, 3);
    methods.xClose = ForwardClose;
    methods.xRead = ForwardRead;
    methods.xWrite = ForwardWrite;
    methods.xTruncate = ForwardTruncate;
    methods.xSync = ForwardSync;
    methods.xFileSize = ForwardFileSize;
    methods.xLock = ForwardLock;
    methods.xUnlock = ForwardUnlock;
    methods.xCheckReservedLock = ForwardCheckReservedLock;
    methods.xFileControl = ForwardFileControl;
    methods.xSectorSize = ForwardSectorSize;
    methods.xDeviceCharacteristics = ForwardDeviceCharacteristics;
    if (methods.iVersion >= 2) {
        methods.xShmMap = ForwardShmMap;
        methods.xShmLock = ForwardShmLock;
        methods.xShmBarrier = ForwardShmBarrier;
        methods.xShmUnmap = ForwardShmUnmap;
    }
    if (methods.iVersion >= 3) {
        methods.xFetch = ForwardFetch;
        methods.xUnfetch = ForwardUnfetch;
    }
}

bool CPassThroughLayer::Register(bool asDefault) {
    // SQLite takes its process-wide settings only before it starts, and registering starts it.
    ApplySqliteProcessSettings();
    sqlite3_initialize();
    // Must come before the registration: once this layer is the default, the same lookup would
    // return the layer itself and each forwarded call would call itself without end. With another
    // layer already the default, this one goes on top of it.
    m_lower = sqlite3_vfs_find(nullptr);
    if (!m_lower)
        return false;
    // The layer offers what the layer below offers, and its calls forward each (those of a version the
    // layer below lacks are never called: SQLite reads the version first).
    vfs.iVersion = std::min(m_lower->iVersion, 3);
    // SQLite allocates this many bytes for each file. With an offset of 32 and a lower file of 80
    // bytes it is 112, the lower struct filling bytes 32 to 111.
    vfs.szOsFile = int(m_lowerOffset) + m_lower->szOsFile;
    // SQLite sizes its path buffers by this, and the lower layer is the one that writes into them.
    vfs.mxPathname = m_lower->mxPathname;
    return sqlite3_vfs_register(&vfs, asDefault ? 1 : 0) == SQLITE_OK;
}

int CPassThroughLayer::OpenLowerFile(sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* layered = reinterpret_cast<SLayerFile*>(file);
    // Cleared before anything can fail, since SQLite takes null methods to mean there is nothing
    // to close.
    layered->base.pMethods = nullptr;
    // Points into the same allocation, so the lower file needs no freeing of its own.
    layered->lower = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + m_lowerOffset);
    const int result = m_lower->xOpen(m_lower, name, layered->lower, flags, outFlags);
    // The lower methods decide, not `result`: a lower open that failed with its methods set still
    // needs its xClose, which SQLite reaches only through this layer's table.
    if (layered->lower->pMethods)
        layered->base.pMethods = &methods;
    return result;
}
