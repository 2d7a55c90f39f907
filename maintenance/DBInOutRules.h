#pragma once
// The rules of the member's data import and backup that need no window: the paths they work on, the
// checks of the path dialog, and the result codes the callers act on (a replace that left rows without a
// numeric item id is followed by the data upgrade).
//
// Pure functions of their arguments and of the installed catalogue; any thread.

#include <QString>
#include <QStringList>

#include <cstdint>

// What one run does.
enum EUserDataMode : int32_t {
    kUserDataMerge = 0,    // the goods of another goods database are added to a group
    kUserDataReplace = 1,  // the member's goods are replaced by those of another goods database
    kUserDataBackup = 2,   // the store and the pictures are copied to a place the seller chose
};

// The result codes of one run, as the callers compare them.
enum EUserDataResult : int32_t {
    kUserDataNothingDone = 0,   // also: backup done
    kUserDataBackupFailed = 1,  // also: backup cancelled
    kUserDataReplacedToUpgrade = 2,
    kUserDataReplaced = 3,
    kUserDataReplaceFailed = 4,
    kUserDataMerged = 5,
    kUserDataMergeFailed = 6,
    kUserDataMergeCancelled = 7,
};

// The member's goods store: the member folder followed by "User4.db".
QString GetUserDbPath(const QString& nick);

// The folder of a path: the text up to its last separator ("/" or "\"), without it; empty when it has
// none.
QString PathFolder(const QString& path);

// Where a backup puts the pictures: the backup file's folder followed by "/images/".
QString BackupPicturesFolder(const QString& backupPath);

// A new name for the safety copy of the store before a replace: the store's folder, a new UUID text of 32
// upper-case hexadecimal digits and the store's file name. Two calls give two names.
QString NewSafetyCopyPath(const QString& storePath);

// The stores set aside beside the store: the safety copies of replaces and the files of old layouts the
// store moved aside at login (CUserDB::GetOldFilePath), both named by a 32-digit UUID text followed by the
// store's file name. Their goods can still be brought back by an import or a migration. Full paths, by
// name order.
QStringList SetAsideStorePaths(const QString& storePath);

// What the path dialog refuses, in the order it checks.
enum class EInOutRefusal {
    None,
    EmptyPath,           // nothing chosen
    MemberFolder,        // a file in the member folder or below it
    ImagesFolderExists,  // a backup beside a folder "images", any letter case (it would mix two backups' pictures)
    NoImportChoice,      // an import with neither merge nor replace chosen
    NotDbFile,           // a replace with a file whose extension is not "db"
};

struct SInOutChoice {
    QString path;          // the chosen file
    QString memberFolder;  // the member folder, with or without its trailing separator
    bool import = true;    // false: a backup
    bool checkImages = false;
    bool merge = false;
    bool replace = false;
};

// The first refusal of the choice; None when the dialog may end with OK. The member folder is compared
// ignoring letter case, as seen by a seller who types it.
EInOutRefusal CheckInOutChoice(const SInOutChoice& choice);

// The message of a refusal (section Messages of the UI catalogue); empty for None.
QString InOutRefusalMessage(EInOutRefusal refusal);
