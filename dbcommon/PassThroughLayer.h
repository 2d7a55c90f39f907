#pragma once
// The base of every SQLite file layer of the program and its tests (the page codec, dbcommon/PageCodec.h;
// the tests' disks that lose their power or fill up): a layer put in front of another one that forwards
// every call of SQLite's file layer, and of each file it opens, to the layer below, so that a layer
// replaces only the calls it changes. Each file of the layer holds the lower layer's file right behind
// its own, in the one allocation SQLite makes for it.
//
// A layer's file is a standard-layout struct whose first member is an SLayerFile (the file of a layer
// that keeps nothing of its own is the SLayerFile alone). The layer makes one CPassThroughLayer, which it
// keeps to the end of the process (SQLite holds pointers into it: a function's static is the usual
// home), replaces the pointers of `vfs` and `methods` it changes, and registers it once, before the first
// connection that must go through it. A replaced xOpen opens the file below with OpenLowerFile.
//
// Registering runs once per process on any thread; the forwarding calls run on whichever thread SQLite
// calls from and keep no state of their own.

#include <sqlite3.h>

#include <cstddef>

// The head of a layer's file.
struct SLayerFile {
    sqlite3_file base;    // what SQLite sees: its pMethods are the layer's methods
    sqlite3_file* lower;  // the lower layer's file, behind the layer's own struct
};

// The lower layer's file of a file the layer opened.
inline sqlite3_file* LowerFile(sqlite3_file* file) { return reinterpret_cast<SLayerFile*>(file)->lower; }

class CPassThroughLayer {
public:
    // `fileBytes`: the size of the layer's file struct. `methodsVersion`: the sqlite3_io_methods version
    // the layer's files offer, at most the lower files' own: 1 has no shared memory (so no WAL) and no
    // memory-mapped reads, which would reach the file around a layer that changes the bytes read; 2 adds
    // the shared memory; 3 the mapped reads. Every call starts out forwarding.
    CPassThroughLayer(const char* name, size_t fileBytes, int methodsVersion);

    // The layer's calls and its files' methods: the layer replaces those it changes before Register.
    sqlite3_vfs vfs;
    sqlite3_io_methods methods;

    // Applies SQLite's process-wide settings (dbcommon/SqliteSettings.h), starts SQLite and puts the
    // layer in front of the default layer, as the new default when asked. False when SQLite has no
    // default layer or refused the layer.
    bool Register(bool asDefault);

    // The layer below (set by Register).
    sqlite3_vfs* Lower() const { return m_lower; }

    // The layer whose `vfs` SQLite calls.
    static CPassThroughLayer& Of(sqlite3_vfs* vfs) { return *static_cast<CPassThroughLayer*>(vfs->pAppData); }

    // Opens the lower layer's file behind `file`, whose SLayerFile it fills. The layer's methods are set
    // exactly when the lower file must be closed: SQLite closes a file whose methods are set, even after
    // its open failed.
    int OpenLowerFile(sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags);

private:
    sqlite3_vfs* m_lower = nullptr;
    // Where the lower file starts in a layer's file: behind the layer's struct, aligned for any type.
    size_t m_lowerOffset = 0;
};
