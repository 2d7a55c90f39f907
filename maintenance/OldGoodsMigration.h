#pragma once
// Copies the goods of a goods database written by an earlier version of the program (with their groups,
// pictures, videos and SKUs) into the member's current goods store. Three uses:
//  - kImportIntoGroup: the seller imports an old file into a chosen goods group;
//  - kRestore: the same, but the member's goods, pictures, videos and SKUs are deleted first, and a file
//    of the same member also brings back its goods groups and marketplace ids;
//  - kLayoutMigration: the store found its own file in an old layout at login, moved it aside and built a
//    new one; everything of the moved file is copied back (MigrateOldUserDb).
// The old file is only read and stays where it is.
//
// The copy is one whole: it runs in one transaction of the calling thread's connection on the store, and
// the pictures are copied into the member's Images folder before that transaction commits. A failure or a
// cancel rolls the transaction back and removes the picture files this run added, so the store and the
// Images folder are as they were before the run; goods stored is then 0.
//
// Runs on a worker thread (the layout migration's own, or the user-data import's) while the UI thread
// waits in a modal dialog and leaves the store alone. The progress record is written here and read by
// the dialog, which may set its Cancel flag.

#include "database/UserDB.h"

#include <QString>

#include <cstdint>
#include <functional>

inline constexpr int32_t kImportIntoGroup = 0;
inline constexpr int32_t kRestore = 1;
inline constexpr int32_t kLayoutMigration = 2;

// Receives the share of the copy done, 0 to 99, after every batch of ten goods (the layout migration's
// progress dialog). Called on the copying thread.
using MigrationPercentSink = std::function<void(int percent)>;

// Copies the old file's goods into `store`; see the head of this file. Returns true when the copy ran to
// its end and was committed, and also when the seller cancelled it (nothing is then kept; the caller
// reads the Cancel flag); false otherwise, with the reason in the progress record's result text:
// UnlawfulDb for a path not ending in ".db", a file that is no database or of an unknown version;
// NoRecordInDB for a file without goods; ImportDataExcept for a failure while copying.
//
// `targetGroupId` receives the goods when the old groups are not taken over. `memberName` is the member
// the copy is for: the pictures go to the picture folder of the store's member, or of `memberName` for a
// store with no member of its own (the working copy of an import), and it is compared with the old file's
// member to decide whether shop categories and postage templates still apply. The old pictures are read from the folder
// "images" beside the old file, whatever its letter case; in kLayoutMigration, from the member's own picture folder,
// where the moved-aside store's pictures are.
bool MigrateFromOldDB(CUserDB& store, const QString& oldFilePath, const QString& targetGroupId,
                      const QString& memberName, SUserDataImportInfo& progress, int32_t mode,
                      const MigrationPercentSink& percent = {});

// The layout migration's worker body: copies the file the store moved aside (CUserDB::GetOldFilePath)
// in kLayoutMigration mode. A failure is written to the database failure log; then 100 is reported and
// the store's migration done event is set, whatever happened, so the login goes on. Returns what the
// seller is to be told of a copy that did not happen (the copy's result text or the failure's text): the
// shop then starts without the goods of the moved file, which stays where it is. Empty when the goods
// were copied, the copy was cancelled, or the moved file held none.
QString MigrateOldUserDb(CUserDB& store, const MigrationPercentSink& percent = {});

// Thread entry of the layout migration (a WorkerFunction): runs MigrateOldUserDb on the CUserDB it is
// given, without a percent sink; nothing for null. Returns 0.
uint32_t MigrationThread(void* store);
