#include "tests/printing/FailingReadsLayer.h"

#include "dbcommon/PassThroughLayer.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace failingreads {

namespace {

// The reads still to fail: a count, kEveryRead, or 0.
std::atomic<int> g_toFail{0};
std::atomic<int> g_failed{0};
std::atomic<bool> g_installed{false};

struct SFile {
    SLayerFile layered;
    bool store;  // a main database file, whose reads may fail
};

// Takes one failure from the count; true when this read fails.
bool TakeFailure() {
    int left = g_toFail.load();
    while (left != 0) {
        if (left == kEveryRead)
            return true;
        if (g_toFail.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    reinterpret_cast<SFile*>(file)->store = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    return CPassThroughLayer::Of(vfs).OpenLowerFile(name, file, flags, outFlags);
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (reinterpret_cast<SFile*>(file)->store && TakeFailure()) {
        ++g_failed;
        return SQLITE_IOERR_READ;  // what SQLite's own layer answers to EIO
    }
    return LowerFile(file)->pMethods->xRead(LowerFile(file), buffer, amount, offset);
}

void Register() {
    // Kept to the end of the process, as SQLite holds on to it. Version 1: no shared memory and no mapped
    // reads, which would reach the file around the failing reads, as the page codec layer offers neither.
    static CPassThroughLayer layer(kLayerName, sizeof(SFile), 1);
    layer.vfs.xOpen = Open;
    layer.methods.xRead = Read;
    g_installed = layer.Register(true);
}

}  // namespace

bool InstallLayer() {
    static std::once_flag once;
    std::call_once(once, Register);
    return g_installed.load();
}

void FailReads(int count) {
    g_failed = 0;
    g_toFail = count;
}

int FailedReads() { return g_failed.load(); }

}  // namespace failingreads
