#pragma once
// Putting a repaired database in the place of the damaged one. The path always holds the old file or
// the repaired one: the repaired file is complete and synced first, the old file gets a second name as the
// backup (its own bytes, synced, without a copy where the file system allows it), the old file's journal
// goes with it, and one atomic rename puts the repaired file at the path. The old file itself is never
// written, and no backup or journal an earlier repair left is ever replaced or deleted: each repair's
// backup takes a name of its own (see BackupPathOf). Called by the repair worker.

#include <QString>

#include <functional>

struct SRepairPaths {
    QString Source;  // the damaged file, as given
    QString Temp;    // <folder>/<name>_RecoverTemp.db: the repaired file while it is built
    QString Backup;  // <folder>/Backup_<name>.db: the first backup's name (BackupPathOf)
    QString Copy;    // <folder>/<name>_RecoverCopy.db: the private copy the repair reads
};

// The paths of a repair of `source`. <name> is the file name up to its last dot, empty when it has none.
SRepairPaths RepairPathsFor(const QString& source);

// The new backup while it is copied, where the file system cannot give the old file a second name:
// <first backup>.new, and its own partial file <first backup>.new-part; never a backup's name.
QString BackupPartOf(const SRepairPaths& paths);

// The backups of one file, numbered in the order they were made: 0 is Backup_<name>.db (the one name
// earlier versions wrote), n > 0 is Backup_<name>.<n>.db; each has its journal beside it when the old file
// had one. A repair's backup takes the number above the highest in the folder.
QString BackupPathOf(const SRepairPaths& paths, int number);
// The highest number whose backup or backup journal is in the folder; -1 when there is none.
int NewestBackupNumber(const SRepairPaths& paths);
// The newest backup's path; empty when there is none. After a swap, the backup it made.
QString NewestBackupPath(const SRepairPaths& paths);

// The journal SQLite keeps beside a database file.
QString JournalOf(const QString& databasePath);

// Copies `from` to `to` through a partial file beside `to` that is synced and renamed over `to` only
// once complete; false (nothing left behind) when any step fails.
bool CopyFileSynced(const QString& from, const QString& to);

// Copies `from` to a new file `to` that only its owner may read, telling `onCopied` the bytes copied so far
// after each megabyte; false (nothing left behind) when `to` exists or any step fails. The
// copy is not synced: what it is for is read and removed by the same process.
bool CopyFileReporting(const QString& from, const QString& to, const std::function<void(qint64 copied)>& onCopied);

// Flushes the file's bytes to the disk; false when it cannot be opened or synced.
bool SyncFile(const QString& path);

// Puts back what a swap stopped by the end of its process left apart: when the old file is still at the
// path, its journal gone with the newest backup, which is the same file, the journal comes back beside
// the old file, which is what it belongs to (the next repair must read the old file rolled back, and the
// journal must not be taken for an earlier backup's). False when that rename fails.
bool RestoreInterruptedSwap(const SRepairPaths& paths);

enum class ESwapResult {
    Swapped,
    Failed,  // the source file is unchanged at its path
};

// The swap as above. The backup is the newest one when that already is the old file under a second name
// with no journal (a swap stopped before its end made it), else a new one under the next number. When the backup
// cannot be made, `askRetry` (the text of the failure) is asked whether to try again; no is a failure.
// After a failure the repaired file is removed; a backup already made stays.
ESwapResult SwapRepairedDatabase(const SRepairPaths& paths, const std::function<bool(const QString&)>& askRetry);

// The bytes free for a file in `folder` (the most a qint64 holds when it cannot be told), through the
// probe installed below.
qint64 FreeSpaceIn(const QString& folder);
// What tests install to make the disk look fuller than it is; the program installs none. Null removes it.
using FreeSpaceProbe = std::function<qint64(const QString& folder)>;
void InstallFreeSpaceProbe(FreeSpaceProbe probe);

// The bytes a repair of `source` needs free beside it: the private copy of the file and its journal and
// the new file while rows are read, then the new file and the backup of the old one (the private copy is
// gone by then; the backup takes no space where the old file can have a second name, but a file system
// without links needs a copy). The new file is taken as large as the old one and an eighth.
qint64 RepairSpaceNeeded(const QString& source);

// Whether the disk of `folder` is too full for `bytes` more: what a failed write is reported as then.
bool IsDiskFull(const QString& folder, qint64 bytes);

// The points of the swap, each reached once the step before it is on the disk.
enum class ESwapStep {
    BackupWritten,  // the old bytes are on the disk and the backup's name is chosen, not yet given
    BackupInPlace,  // the backup holds the old bytes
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
