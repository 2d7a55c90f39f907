#include "FullDiskVfs.h"

#include "dbcommon/PassThroughLayer.h"

#include <sqlite3.h>

#include <atomic>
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

void Register() {
    // Kept to the end of the process, as SQLite holds on to it. Version 2: shared memory goes through, no
    // page is read through a memory map (every read goes through the layers above).
    static CPassThroughLayer layer(kLayerName, sizeof(SLayerFile), 2);
    layer.methods.xWrite = Write;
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
