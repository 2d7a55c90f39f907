/*
 * Copies a goods store page by page through SQLite's online backup, and adds the member's pictures
 * when the seller makes a backup. BackupUserData calls CopyDatabaseToFile, which opens a new
 * database under a temporary name and lets CopyDatabase fill it, so the target path changes only
 * by a final rename. The database goes first: no picture is copied when it fails. The installed
 * probe is the one state shared between threads, and its lock is held just long enough to read or
 * exchange it.
 */
#include "maintenance/UserDataBackup.h"

#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "dbcommon/Sqlite3Failure.h"
#include "maintenance/DBInOutRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

using sqlite3xx::SQLite3Database;

namespace {

// Pages per backup step: small enough that a lock held elsewhere is waited for between steps, large
// enough that a store of some megabytes takes a few dozen steps.
constexpr int kPagesPerStep = 64;
// A lock another connection holds is waited for 50 ms at a time, five seconds in all.
constexpr int kBusyRetries = 100;
constexpr auto kBusyWait = std::chrono::milliseconds(50);

std::mutex& ProbeLock() {
    static std::mutex lock;
    return lock;
}

DatabaseCopyProbe& InstalledProbe() {
    static DatabaseCopyProbe probe;
    return probe;
}

// Takes a copy of the probe under the lock and calls the copy after the lock is released, so a
// slow probe holds nobody up and a probe that installs another does not deadlock. With no probe
// installed each batch is allowed.
bool ProbeAllows(EDatabaseCopy copy, int32_t batch) {
    DatabaseCopyProbe probe;
    {
        std::lock_guard<std::mutex> guard(ProbeLock());
        probe = InstalledProbe();
    }
    return !probe || probe(copy, batch);
}

sqlite3* Handle(const SQLite3Database& connection) { return connection.get() ? connection->Connection() : nullptr; }

// In the seller's words for a damaged store or a full disk, as every failure of the access layer is.
QString SqliteReason(int code, sqlite3* connection) {
    // The connection is passed on only while its last error is still the code being reported;
    // otherwise its message text would describe some other call.
    return sqlite3xx::FailureMessage(connection && sqlite3_errcode(connection) == code ? connection : nullptr, code);
}

// Also removes the rollback journal SQLite may have left beside the database, which would
// otherwise stay in the seller's folder.
void RemoveQuietly(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

}  // namespace

void InstallDatabaseCopyProbe(DatabaseCopyProbe probe) {
    std::lock_guard<std::mutex> guard(ProbeLock());
    InstalledProbe() = std::move(probe);
}

bool CopyDatabase(const SQLite3Database& source, const SQLite3Database& destination, EDatabaseCopy copy,
                  QString& error) {
    sqlite3* from = Handle(source);
    sqlite3* to = Handle(destination);
    if (!from || !to) {
        error = QStringLiteral("connection not open");
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        // A failed sqlite3_backup_init leaves its error on the destination connection, so the text
        // is read from there and not from the source.
        error = QString::fromUtf8(sqlite3_errmsg(to));
        return false;
    }
    int result = SQLITE_OK;
    int busyTries = 0;
    // The batch number counts attempts, not pages copied: if batch 1 finds the store locked, the
    // same pages are tried again as batch 2, and the probe is asked again.
    for (int32_t batch = 0;; ++batch) {
        if (!ProbeAllows(copy, batch)) {
            result = SQLITE_IOERR;
            break;
        }
        result = sqlite3_backup_step(backup, kPagesPerStep);
        if (result == SQLITE_OK)
            continue;
        // The tries add up over the whole copy and are not reset by a step that succeeds. Busy
        // results 1 to 100 each wait 50 ms, and number 101 ends the loop with the lock's code as
        // the result.
        if ((result == SQLITE_BUSY || result == SQLITE_LOCKED) && ++busyTries <= kBusyRetries) {
            std::this_thread::sleep_for(kBusyWait);
            continue;
        }
        break;
    }
    // Finishing an unfinished copy rolls the destination's transaction back.
    const int finished = sqlite3_backup_finish(backup);
    if (result == SQLITE_DONE && finished == SQLITE_OK)
        return true;
    // When the steps reached SQLITE_DONE, it was the finish that failed, so its code is the one to
    // report; otherwise the code that ended the loop is.
    error = SqliteReason(result == SQLITE_DONE ? finished : result, to);
    return false;
}

bool CopyDatabaseToFile(const SQLite3Database& source, const QString& path, EDatabaseCopy copy, QString& error) {
    // Beside the target, so that putting it in place is a rename within one file system.
    const QString partPath = PathFolder(path) + u'/' + NewUuidText() + QStringLiteral(".part");
    bool copied = false;
    try {
        SQLite3Database target(partPath);
        copied = CopyDatabase(source, target, copy, error);
        // Closed before the rename below, and inside the try, so that an exception from closing
        // also counts as a failed copy.
        target.Close();
    } catch (const CXException& exception) {
        error = StoreFailureReason(exception);
        copied = false;
    }
    if (!copied) {
        RemoveQuietly(partPath);
        return false;
    }
    std::error_code failure;
    // A file already at the path is replaced by the rename, so an older backup keeps its content
    // until the new copy is complete and closed.
    std::filesystem::rename(partPath.toStdString(), path.toStdString(), failure);
    if (failure) {
        error = QString::fromStdString(failure.message());
        RemoveQuietly(partPath);
        return false;
    }
    return true;
}

bool BackupUserData(const SQLite3Database& store, const QString& backupPath, const QString& pictureFolder,
                    SUserDataImportInfo& progress, QString& error) {
    if (backupPath.isEmpty())
        return false;
    const auto catalogue = GetMainLanguage();
    progress.SetStatusText(catalogue->Strings.BackupingDB);
    if (!CopyDatabaseToFile(store, backupPath, EDatabaseCopy::BackupFile, error))
        return false;

    QString folder = pictureFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QStringList names;
    CollectPictureFiles(folder, names);
    // The steps count pictures only; the database copy before them moves the status text but not
    // the numbers.
    progress.TotalSteps = int32_t(names.size());
    progress.DoneSteps = 0;

    const QString target = BackupPicturesFolder(backupPath);
    if (!QFileInfo(target).isDir() && !QDir().mkdir(target)) {
        error = QStringLiteral("cannot make the folder %1").arg(target);
        return false;
    }
    progress.SetStatusText(catalogue->Strings.BackupingPicture);
    int32_t failed = 0;
    for (const QString& name : names) {
        if (progress.Cancel)
            return false;
        // Counted before the check for an existing copy, so pictures that are skipped or fail also
        // move the progress and it can reach the total.
        ++progress.DoneSteps;
        // No separator is added here, so the pictures folder's path has to end with one, as the
        // source folder's is made to above.
        const QString copyPath = target + name;
        if (QFileInfo::exists(copyPath))
            continue;  // kept as it is
        // One picture that fails does not stop the rest; the failures are added up and turn the
        // result into false after the loop.
        if (!QFile::copy(folder + name, copyPath))
            ++failed;
    }
    if (failed > 0) {
        error = QStringLiteral("%1 of %2 pictures could not be copied").arg(failed).arg(names.size());
        return false;
    }
    return true;
}
