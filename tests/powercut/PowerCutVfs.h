#pragma once
// A file layer for SQLite that plays the disk of a machine whose power goes: the power-cut tests put it
// under the program's own layers and cut the power at a chosen point of a run, as SQLite's own crash tests
// do with theirs.
//
// Every write goes through to the real file at once (the program reads back what it wrote, as from the
// operating system's cache), while the layer keeps, for every store file and journal, its durable image:
// the content as of the file's last sync, in a shadow file of its own. A file that existed when it was
// first seen counts as durable as it was; one made since is durable only from its first sync (the system's
// layer syncs the folder then for a journal); a delete is durable only when SQLite asked for the folder to
// be synced. The layer never syncs the real disk: it is the disk here, and the test machine keeps its power.
//
// The points counted are the syncs (and deletes with a folder sync) or, for a connection that never syncs
// (synchronous OFF), the writes, truncations and deletes. At the chosen point the power goes before the
// point happens: the process ends at once (_exit, nothing after the cut runs: no request leaves, no
// connection closes), leaving the real files as the operating system's cache held them and the durable
// images beside them. ApplyCut then, in the process that looks at the result, turns the real files into
// what the disk holds after the cut: the durable images alone ("lost"), or with a seeded choice of the
// 512-byte sectors written since the last sync ("torn": the disk wrote some of them back in any order).
//
// InstallLayer comes before the first connection of the process: the page codec layer
// (dbcommon/PageCodec.h) takes the default layer it finds when it starts, and this one must lie below
// it so that it sees the bytes that reach the disk. Any thread; the layer serialises its work.

#include <QString>

#include <cstdint>

namespace powercut {

inline constexpr char kLayerName[] = "quillmate-powercut";
// The exit code of a process whose power went.
inline constexpr int kCutExitCode = 86;

enum class ECountedPoint { Sync, Write };

struct SCutPlan {
    ECountedPoint points = ECountedPoint::Sync;
    // The point before which the power goes, counted from 1 since Arm; 0 counts without a cut.
    int64_t cutAt = 0;
    // Where the durable images and their list are kept: a folder of their own.
    QString shadowFolder;
    // At the cut the process ends (the tests' children); otherwise every call of the layer fails from
    // then on, as on a machine without power, until Disarm (the layer's own tests in one process).
    bool endProcess = true;
};

// Registers the layer once per process in front of SQLite's default layer, with SQLite's process-wide
// settings applied first (dbcommon/SqliteSettings.h); as the new default when asked.
void InstallLayer(bool asDefault);

// Starts keeping durable images of the store files (those seen so far as they are now) and counting.
void Arm(const SCutPlan& plan);
// The points counted since Arm.
int64_t PointsSoFar();
// Moves the cut to the `n`-th point from now (1: the next one), as a run that watches for a moment of its
// own (a row written, a request about to go) cuts right there.
void CutAtPointFromNow(int64_t n);
// Cuts the power now, as at a point: for the cut after the last point of a run.
void CutNow();
// Whether the power went in a process that keeps running (endProcess false).
bool PowerIsOff();
// Stops counting and keeping images; the power is on again.
void Disarm();

enum class EImage { Lost, Torn };

struct SCutResult {
    int files = 0;
    int64_t sectorsWritten = 0;  // sectors whose content differed from the durable image
    int64_t sectorsKept = 0;     // of those, the ones the disk holds after the cut
};

// Turns the files of a cut into what the disk holds after it. `seed` chooses the torn sectors (and whether
// a size change or an unsynced file reached the disk): the same seed gives the same image. Runs in a
// process that holds none of the files open.
SCutResult ApplyCut(const QString& shadowFolder, EImage image, uint64_t seed);

}  // namespace powercut
