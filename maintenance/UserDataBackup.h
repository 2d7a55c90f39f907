#pragma once
// Copies of the member's goods store and pictures: the seller's backup, the safety copy left before a
// replace, and the copies an import works on and finally puts in place.
//
// Every database copy goes through SQLite's online backup: the pages are read under the source
// connection's lock, so the copy is a consistent picture of a store that is open and in use (copying the
// file itself could catch a transaction half written), and the target receives them in one transaction
// of its own: a copy that fails, is refused or is cut off by the end of the process leaves the target
// as it was (its journal rolls an interrupted copy back at the next open). A copy into a file is made
// beside it and only then put in its place. Every copy reports whether it worked; none fails silently.
//
// Any thread; the connections given must be the calling thread's own.

#include "database/UserDBRecords.h"
#include "dbcommon/Sqlite3Database.h"

#include <QString>

#include <cstdint>
#include <functional>

// Which copy is being made.
enum class EDatabaseCopy { BackupFile, SafetyCopy, WorkingCopy, StoreReplace };

// Called before each batch of pages of a copy with the copy and the batch's number from 0; false fails
// the copy as a refusing disk would. Tests install one to fail a step or to stop the process at a known
// point; the program installs none. Null removes it.
using DatabaseCopyProbe = std::function<bool(EDatabaseCopy copy, int32_t batch)>;
void InstallDatabaseCopyProbe(DatabaseCopyProbe probe);

// Replaces the content of `destination`'s database by that of `source`'s, as one transaction of
// `destination`. Waits a few seconds for a lock another connection holds. False, with SQLite's reason in
// `error` and `destination` unchanged, when the copy could not be made.
bool CopyDatabase(const sqlite3xx::SQLite3Database& source, const sqlite3xx::SQLite3Database& destination,
                  EDatabaseCopy copy, QString& error);

// Writes a copy of `source`'s database to the file `path`: into a new file in the same folder, which then
// takes the place of `path`. False, with the reason in `error`, when it could not: a file already at
// `path` then keeps its content and no part-written file is left behind.
bool CopyDatabaseToFile(const sqlite3xx::SQLite3Database& source, const QString& path, EDatabaseCopy copy,
                        QString& error);

// The seller's backup: the store (through `store`, a connection of the calling thread on it) to
// `backupPath`, then every picture file of `pictureFolder` into BackupPicturesFolder(backupPath), which
// is made when missing; a picture already there is kept. The status text and the steps of `progress`
// follow the work; the cancel flag is looked at before each picture. True when the store and every
// picture were copied; false when the store copy failed, the pictures folder could not be made, a
// picture could not be copied (`error` names how many) or the run was cancelled.
bool BackupUserData(const sqlite3xx::SQLite3Database& store, const QString& backupPath, const QString& pictureFolder,
                    SUserDataImportInfo& progress, QString& error);
