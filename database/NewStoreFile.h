#pragma once
// The first creation of a member's store file, whole or not at all. The store is made in a file of its own
// beside its place (its name and "-new"), built there in one transaction committed with a full sync, then
// renamed into place and the folder synced (platform/DurableRename.h): a kill or a power cut while it is
// made leaves no store there or a whole one, never an empty file that every later opening would take for a
// store and fail on.
//
// A file in place that holds no schema object at all (0 bytes, or a lone first page without any table, as a
// cut first creation of an earlier version left it) holds nothing of the seller's and is made again the
// same way. Anything else, a damaged file too, is left to the store's own opening, which reports it (and the
// seller to the repair): it is never replaced here.
//
// Called by a store's constructor on its owner thread before it opens its own connections, with the page
// transform of that store installed; the member's lock keeps other instances away from the file.

#include "dbcommon/Sqlite3Database.h"

#include <QString>

#include <functional>

// Whether the store file at `path` is to be made: there is none, or it holds no schema object. A file that
// cannot be read as a database is not new.
bool IsNewStoreFile(const QString& path);

// Makes the store at `path`: what a cut creation left beside it goes, `build` makes the whole schema (the
// tables every opening adds too) on a connection to the file of its own, in transactions it commits, and the
// file is put in place. A file there without any schema object is replaced. Raises CXException (DBERR_DATABASE_OPEN)
// when the file cannot be made or put in place; nothing is left in place then.
void CreateStoreFile(const QString& path, const std::function<void(sqlite3xx::SQLite3Database&)>& build);

// The file a store is made in before it goes in place.
QString NewStoreFilePath(const QString& path);

// Rewrites a store file made before stores carried page checksums (dbcommon/PageChecksum.h), or sealed
// in an older form of them, into a file that carries them in the form written now, once: the whole database (rows,
// schema, counters, version) is written by VACUUM INTO beside its place, synced, and renamed over the old one, the
// folder synced; a cut at any moment leaves the old file or the new one whole. A file that already carries them, or
// that SQLite cannot read whole (a damaged one: the store's opening and the repair deal with it), is left as it is.
// Called where CreateStoreFile is, when the store is not new. A rewrite the disk has no room for leaves the
// old file as it is, to be tried again at the next opening, and tells the seller once per file and run (the
// store's error notice, database/UserDB.h).
enum class EOldStoreRewrite {
    NotNeeded,   // the file carries the checksums in the form written now
    Rewritten,   // the file was rewritten and put in place
    Unreadable,  // SQLite cannot read it whole, or the rewrite failed otherwise: the file stays as it is
    NoRoom,      // the disk had no room for the rewritten copy: the file stays as it is
};
EOldStoreRewrite SealOldStoreFile(const QString& path);

// A store's file made ready before any connection of the store opens it, as every store of a member does
// it: a new one (none, or a file a cut first creation left without a schema) is made whole by `build` with
// the intent journal's table (CreateStoreFile); any other is sealed when it was made before the page
// checksums (SealOldStoreFile). True when the store was made now, so that the caller knows it needs no
// upgrade.
bool MakeOrSealStoreFile(const QString& path, const std::function<void(sqlite3xx::SQLite3Database&)>& build);
