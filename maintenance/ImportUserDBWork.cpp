#include "maintenance/ImportUserDBWork.h"

#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "maintenance/DBInOutRules.h"
#include "maintenance/UserDataBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <mutex>
#include <unordered_set>

using sqlite3xx::SQLite3Database;

namespace {

// Working copies of earlier runs that were ended before they could remove theirs (one import runs at a time
// for a member, so any there now is left over). Only names this work makes are touched.
void RemoveLeftoverWorkingCopies(const QString& folder) {
    static const QRegularExpression kWorkingCopy(QStringLiteral("^[0-9A-F]{32}Import\\.db(-journal)?$"));
    const QStringList names = QDir(folder).entryList({QStringLiteral("*Import.db*")}, QDir::Files);
    for (const QString& name : names) {
        if (kWorkingCopy.match(name).hasMatch())
            QFile::remove(folder + u'/' + name);
    }
}

std::mutex& ImporterLock() {
    static std::mutex lock;
    return lock;
}

OldGoodsImporter& InstalledImporter() {
    static OldGoodsImporter importer;
    return importer;
}

OldGoodsImporter CurrentImporter() {
    std::lock_guard<std::mutex> guard(ImporterLock());
    return InstalledImporter();
}

bool AllUsable(const std::unordered_set<QString>& names) {
    for (const QString& name : names) {
        if (!name.isEmpty() && !IsUsablePictureName(name))
            return false;
    }
    return true;
}

// Runs the importer on a working copy of the store and puts the copy in place when it succeeded.
bool ImportThroughWorkingCopy(const SUserDataJob& job, SUserDataImportInfo& progress) {
    const auto catalogue = GetMainLanguage();
    const OldGoodsImporter importer = CurrentImporter();
    if (!importer) {
        progress.SetResultText(catalogue->Strings.ImportDataExcept);
        return false;
    }
    bool usable = false;
    try {
        usable = AreImportPictureNamesUsable(job.chosenPath);
    } catch (const CXException&) {
        // The chosen file cannot be read (damaged, or no database): refused as the importer refuses a file it
        // cannot open, before anything is copied.
        usable = false;
    }
    if (!usable) {
        progress.SetResultText(catalogue->Strings.UnlawfulDb);
        return false;
    }

    const SQLite3Database live = job.store->GetThreadConnection();
    const QString storePath = job.store->GetDatabasePath();
    QString error;
    if (job.mode == kUserDataReplace &&
        !CopyDatabaseToFile(live, NewSafetyCopyPath(storePath), EDatabaseCopy::SafetyCopy, error)) {
        progress.SetResultText(WithStoreFaultText(catalogue->Messages.InsteadDBFailed, error));
        return false;
    }

    RemoveLeftoverWorkingCopies(PathFolder(storePath));
    const QString workPath = PathFolder(storePath) + u'/' + NewUuidText() + QStringLiteral("Import.db");
    const auto removeWorkingCopy = qScopeGuard([&workPath] {
        QFile::remove(workPath);
        QFile::remove(workPath + QStringLiteral("-journal"));
    });
    if (!CopyDatabaseToFile(live, workPath, EDatabaseCopy::WorkingCopy, error)) {
        progress.SetResultText(WithStoreFaultText(catalogue->Strings.ImportDataExcept, error));
        return false;
    }

    CUserDB work{QString()};
    SQLite3Database copy = work.GetThreadConnection();
    copy.Open(workPath);
    if (!importer(work, job.chosenPath, job.groupId, job.memberName, progress, job.mode))
        return false;
    if (progress.Cancel) {
        // Nothing of a cancelled import is kept, so nothing of it was stored.
        progress.GoodsStored = 0;
        return false;
    }
    if (!CopyDatabase(copy, live, EDatabaseCopy::StoreReplace, error)) {
        progress.GoodsStored = 0;
        progress.SetResultText(WithStoreFaultText(catalogue->Strings.ImportDataExcept, error));
        return false;
    }
    return true;
}

}  // namespace

void InstallOldGoodsImporter(OldGoodsImporter importer) {
    std::lock_guard<std::mutex> guard(ImporterLock());
    InstalledImporter() = std::move(importer);
}

bool AreImportPictureNamesUsable(const QString& path) {
    if (!QFileInfo(path).isFile())
        return true;  // nothing to read; opening would make an empty file there
    CUserDB old{QString()};
    SQLite3Database connection = old.GetThreadConnection();
    try {
        connection.Open(path);
    } catch (const CXException&) {
        return true;  // not a database: the import says so
    }
    // A layout without the table names no file; any other failed read is no list of names and raises.
    const auto readNames = [&old](int32_t (CUserDB::*read)(std::unordered_set<QString>&)) {
        std::unordered_set<QString> names;
        try {
            (old.*read)(names);
        } catch (const CXException& failure) {
            if (!IsMissingSchemaFailure(failure))
                throw;
            names.clear();
        }
        return names;
    };
    return AllUsable(readNames(&CUserDB::GetAllPicNames)) && AllUsable(readNames(&CUserDB::GetAllVideoPreviewNames));
}

bool RunUserDataWork(const SUserDataJob& job, SUserDataImportInfo& progress) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    switch (job.mode) {
    case kUserDataMerge: {
        const bool success = ImportThroughWorkingCopy(job, progress) && !progress.Cancel;
        progress.SetStatusText(progress.Cancel ? strings.CanceledImportDB : strings.ImportDBFinish);
        return success;
    }
    case kUserDataReplace:
        // The status text stays as the import left it.
        return ImportThroughWorkingCopy(job, progress) && !progress.Cancel;
    case kUserDataBackup: {
        QString error;
        const bool success =
            BackupUserData(job.store->GetThreadConnection(), job.chosenPath, job.pictureFolder, progress, error) &&
            !progress.Cancel;
        if (progress.Cancel) {
            progress.SetStatusText(strings.CanceledSavingDB);
        } else if (success) {
            progress.SetStatusText(strings.SuccessSavingDB);
        } else {
            // A failed copy is never shown as saved; a damaged store or a full disk is named in its own words.
            progress.SetStatusText(catalogue->Messages.BackupDBFailed);
            progress.SetResultText(WithStoreFaultText(catalogue->Messages.BackupDBFailed, error));
        }
        return success;
    }
    default:
        return false;
    }
}
