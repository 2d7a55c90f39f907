#pragma once
// A file layer for SQLite that plays a disk that fills up: while it is full, every write SQLite makes
// (to a store, its journal, any file of the process) fails as the operating system's write fails on a
// full disk, with SQLite's SQLITE_FULL, and a file that is not there yet cannot be made (its open fails as
// the system's does, ENOSPC, which SQLite answers with SQLITE_CANTOPEN); reads, syncs and everything else
// go through. The tests fill it at
// a moment of their choosing and empty it again to look at what the files hold.
//
// InstallLayer comes before the first connection of the process, as the new default layer: the page codec
// layer (dbcommon/PageCodec.h) takes the default layer it finds when it starts, and this one must lie below
// it. Any thread.

#include <cstdint>

namespace fulldisk {

inline constexpr char kLayerName[] = "quillmate-fulldisk";

// Registers the layer once per process in front of SQLite's default layer, as the new default, with
// SQLite's process-wide settings applied first (dbcommon/SqliteSettings.h).
void InstallLayer();
// Whether the layer lies under every connection opened from now on.
bool LayerInstalled();

// Fills the disk (every write fails from now on) or empties it.
void SetFull(bool full);
// The writes that failed since the disk last filled.
int64_t RefusedWrites();

// Fills the disk for as long as it lives (tests end with the disk empty whatever failed).
class CFullDisk {
public:
    CFullDisk() { SetFull(true); }
    ~CFullDisk() { SetFull(false); }
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;
};

}  // namespace fulldisk
