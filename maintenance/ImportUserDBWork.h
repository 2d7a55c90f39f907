#pragma once
// The work of one member data run, done on the worker of the progress dialog: the seller's backup, and
// the merge and the replace import of another goods database.
//
// An import never leaves the member's store part done. The goods are copied into a working copy of the
// store beside it; only when that copy is complete, and the run was not cancelled, does the working copy
// replace the store's content, in one transaction of the store (UserDataBackup.h). A failed or
// cancelled import, or one cut off by the end of the process, leaves the store as it was; the picture
// files the import brings are in the member's picture folder before the rows that name them reach the
// store. A replace first leaves a safety copy of the store in the member folder and goes on only when
// that copy was made.
//
// The picture and video names of the other database are checked before the import starts: a file that
// names a picture by something other than a bare file name is refused as not a goods database.
//
// The worker calls it; the member's store must stay open, and the UI thread must not write to it, until
// it returns.

#include "database/UserDB.h"
#include "database/UserDBRecords.h"

#include <QString>

#include <cstdint>
#include <functional>

// Copies the goods of the goods database at `oldFilePath` into `store` (a store opened on the working
// copy): mode 0 into the group `groupId`, mode 1 after deleting the store's goods. True when the copy ran
// to its end or was cancelled; false with the reason in the progress record's result text. It may copy
// picture files into the member's picture folder; it must not touch the member's store itself.
using OldGoodsImporter = std::function<bool(CUserDB& store, const QString& oldFilePath, const QString& groupId,
                                            const QString& memberName, SUserDataImportInfo& progress, int32_t mode)>;

// Installs the importer the imports call (not owned); an empty one removes it. Without one every import
// fails with ImportDataExcept.
void InstallOldGoodsImporter(OldGoodsImporter importer);

struct SUserDataJob {
    int32_t mode = 0;          // EUserDataMode
    QString chosenPath;        // the file to import, or the backup file to write
    QString pictureFolder;     // the member's picture folder
    QString memberName;        // the logged-in member
    QString groupId;           // the group an import fills
    CUserDB* store = nullptr;  // the member's open store
};

// Whether every picture and video name of the goods database at `path` could name a file of a picture
// folder (empty names pass: they name no file). A file without such tables passes; the import itself
// then says what is wrong with it. A file whose tables cannot be read (a damaged page) raises CXException.
bool AreImportPictureNamesUsable(const QString& path);

// Runs the job's copying and sets the status and result texts of `progress` as the dialog shows them.
// True when it succeeded; false when it failed or was cancelled (the cancel flag tells which). A store
// failure the work cannot go on from raises CXException, with the store as it was.
bool RunUserDataWork(const SUserDataJob& job, SUserDataImportInfo& progress);
