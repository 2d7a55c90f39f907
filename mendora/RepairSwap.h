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

enum class ESwapResult {
    Swapped,
    Failed,  // the source file is unchanged at its path
};

// The swap as above. When the backup cannot be made, `askRetry` (the text of the failure) is asked
// whether to try again; no is a failure. After a failure the repaired file is removed.
ESwapResult SwapRepairedDatabase(const SRepairPaths& paths, const std::function<bool(const QString&)>& askRetry);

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
