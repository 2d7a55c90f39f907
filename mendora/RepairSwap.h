#pragma once
// Putting a repaired database in the place of the damaged one. The path always holds the old file or
// the repaired one: the repaired file is complete and synced first, the old bytes are copied to the
// backup (an earlier backup is replaced only once the copy is complete), the old file's journal goes with
// them, and one atomic rename puts the repaired file at the path. The old file itself is never written.
// Called by the repair worker.

#include <QString>

#include <functional>

struct SRepairPaths {
    QString Source;  // the damaged file, as given
    QString Temp;    // <folder>/<name>_RecoverTemp.db: the repaired file while it is built
    QString Backup;  // <folder>/Backup_<name>.db: the old bytes after the swap
    QString Copy;    // <folder>/<name>_RecoverCopy.db: the private copy the repair reads
};

// The paths of a repair of `source`. <name> is the file name up to its last dot, empty when it has none.
SRepairPaths RepairPathsFor(const QString& source);

// The new backup while it is made: <backup>.new, and its own partial file <backup>.new-part.
QString BackupPartOf(const SRepairPaths& paths);

// The journal SQLite keeps beside a database file.
QString JournalOf(const QString& databasePath);

// Copies `from` to `to` through a partial file beside `to` that is synced and renamed over `to` only
// once complete; false (nothing left behind) when any step fails.
bool CopyFileSynced(const QString& from, const QString& to);

// Flushes the file's bytes to the disk; false when it cannot be opened or synced.
bool SyncFile(const QString& path);

// Puts back what a swap stopped by the end of its process left apart: when the old file is still at the
// path, its journal gone with a backup that holds the same bytes, the journal comes back beside the old
// file, which is what it belongs to (the next repair must read the old file rolled back, and the journal
// must not be taken for an earlier backup's). False when that rename fails.
bool RestoreInterruptedSwap(const SRepairPaths& paths);

enum class ESwapResult {
    Swapped,
    Failed,  // the source file is unchanged at its path
};

// The swap as above. When the backup cannot be made, `askRetry` (the text of the failure) is asked
// whether to try again; no is a failure. After a failure the repaired file is removed.
ESwapResult SwapRepairedDatabase(const SRepairPaths& paths, const std::function<bool(const QString&)>& askRetry);

// The bytes free for a file in `folder` (the most a qint64 holds when it cannot be told), through the
// probe installed below.
qint64 FreeSpaceIn(const QString& folder);
// What tests install to make the disk look fuller than it is; the program installs none. Null removes it.
using FreeSpaceProbe = std::function<qint64(const QString& folder)>;
void InstallFreeSpaceProbe(FreeSpaceProbe probe);

// The bytes a repair of `source` needs free beside it: the private copy of the file and its journal and
// the new file while rows are read, then the new file and the backup of the old one (the private copy is
// gone by then). The new file is taken as large as the old one and an eighth.
qint64 RepairSpaceNeeded(const QString& source);

// Whether the disk of `folder` is too full for `bytes` more: what a failed write is reported as then.
bool IsDiskFull(const QString& folder, qint64 bytes);

// The points of the swap, each reached once the step before it is on the disk.
enum class ESwapStep {
    BackupWritten,  // the backup's copy is complete under its partial name
    BackupInPlace,  // the backup holds the old bytes (and an earlier backup is gone)
    JournalMoved,   // the old file's journal went with the backup (only when there was one)
    Swapped,        // the repaired file is at the path
};
// Called at each point of the swap. Tests install one to stop the process there; the program installs
// none. Null removes it.
using SwapProbe = std::function<void(ESwapStep step)>;
void InstallSwapProbe(SwapProbe probe);

// Texts of the swap's retry question.
extern const char16_t kRenameFailedText[];
// The disk is too full; %1 is the megabytes needed, %2 those free.
extern const char16_t kDiskFullText[];

// The disk-full text for `needed` bytes with `free` bytes free, in megabytes rounded up.
QString DiskFullMessage(qint64 needed, qint64 free);
