#include "FullDiskVfs.h"

#include "dbcommon/PassThroughLayer.h"

#include <sqlite3.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace fulldisk {

namespace {

std::atomic<bool> g_full{false};
std::atomic<int64_t> g_refused{0};
std::atomic<bool> g_installed{false};

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (g_full.load()) {
        ++g_refused;
        return SQLITE_FULL;  // what SQLite's own layer answers to ENOSPC
    }
    return LowerFile(file)->pMethods->xWrite(LowerFile(file), buffer, amount, offset);
}

// The system's code of the last open this thread made that the full disk refused; 0 after one it let be.
thread_local int t_openErrno = 0;

// A file that is not there yet cannot be made on a full disk: the system fails its open with ENOSPC, which
// SQLite answers with SQLITE_CANTOPEN and keeps as the connection's system code.
int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    t_openErrno = 0;
    if (g_full.load() && name && (flags & SQLITE_OPEN_CREATE) != 0 && ::access(name, F_OK) != 0) {
        ++g_refused;
        file->pMethods = nullptr;
        t_openErrno = ENOSPC;
        errno = ENOSPC;
        return SQLITE_CANTOPEN;
    }
    return CPassThroughLayer::Of(vfs).OpenLowerFile(name, file, flags, outFlags);
}

int LastError(sqlite3_vfs* vfs, int size, char* message) {
    if (t_openErrno != 0)
        return t_openErrno;
    sqlite3_vfs* lower = CPassThroughLayer::Of(vfs).Lower();
    return lower->xGetLastError ? lower->xGetLastError(lower, size, message) : 0;
}

void Register() {
    // Kept to the end of the process, as SQLite holds on to it. Version 2: shared memory goes through, no
    // page is read through a memory map (every read goes through the layers above).
    static CPassThroughLayer layer(kLayerName, sizeof(SLayerFile), 2);
    layer.methods.xWrite = Write;
    layer.vfs.xOpen = Open;
    layer.vfs.xGetLastError = LastError;
    g_installed = layer.Register(true);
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
