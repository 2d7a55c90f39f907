#pragma once
// What the old goods migration knows of goods databases written by earlier versions of the program: how
// their version is found, which versions are copied and in which layout family, and where the pictures of
// an old file lie. Pure functions over an open connection and texts; any thread.

#include "dbcommon/Sqlite3Database.h"

#include <QString>

#include <unordered_set>

// The three layouts old goods files come in.
enum class EOldLayoutFamily { V1, V2, V4 };

// The version of an old file: the largest `version` row of its KeyValues table (0 without one); 1.1 for
// a file with a Goods table but no KeyValues table; 0 for any other file. Statement failures raise.
double ReadOldGoodsDbVersion(const sqlite3xx::SQLite3Database& oldDb);

// Whether the version is one of the 19 that are copied (2.0, 1.0, 1.1, 4.0 to 4.12, 5.0 to 5.2; 4.10 is
// the same number as 4.1).
bool IsKnownOldGoodsDbVersion(double version);

// The family of a known version: 1.0 and 1.1, 2.0, and every other one.
EOldLayoutFamily OldLayoutFamilyOf(double version);

// Whether a path names a goods database the migration may open: a "." after the first character and the
// text after the last "." exactly "db" (letter case counts).
bool HasGoodsDbExtension(const QString& path);

// Whether a picture or video-preview name taken from an old file may become part of a path: not empty,
// no separator of any system, no "..", no drive or device colon and no control character. Names come from
// a file the seller picked, so anything that could reach outside the pictures folder is refused.
bool IsSafeOldPictureName(const QString& name);

// The folder of the old file's pictures: "images" beside the file, whatever its letter case (the file may
// come from a system that does not tell case apart), with a trailing "/".
QString OldPicturesFolder(const QString& oldFilePath);
// The old picture file of a name (see IsSafeOldPictureName) in that folder: the name followed by ".zvi";
// empty when the name is refused or no such file exists.
QString ExistingOldPicture(const QString& picturesFolder, const QString& name);

// Adds to `names` every picture and video-preview name the goods file names, whatever its layout: what a
// migration or an import of it would look for in its pictures folder (a file of the current layout
// included). Tables and columns the file lacks are passed over; statement failures raise.
void ReadOldPictureNames(const sqlite3xx::SQLite3Database& oldDb, std::unordered_set<QString>& names);
