#pragma once
// The member's goods picture files (Users/<nick>/Images/<name>.zvi): their paths, the removal of files
// that no goods record names any more, the listing of a picture folder, and what a file holds by its
// first bytes. Any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The path of a goods picture file: the member's picture folder, the picture name and ".zvi". Only
// composes the text; nothing on disk is touched.
QString GetGoodsPictureFile(const QString& nick, const QString& pictureName);

// Whether a picture name can stand for one file of the picture folder: not empty, no path separator,
// no "..", no control character. Names come from stores and imports, so they are checked before a path
// that a file is deleted by is built from them.
bool IsUsablePictureName(const QString& pictureName);

// For a logged-in member: when no picture row of the goods store carries the name, deletes the picture
// file and returns true (whether the file was there or the deletion worked is not looked at). False,
// with the file left alone, for an empty or unusable name, a name still in use, or when nobody is logged
// in. Store failures, and a nick that cannot name a member folder, raise CXException before any file
// is touched.
bool DeletePictureFileIfUnused(const QString& pictureName);

// A chosen file taken into the member's picture folder under the MD5 of its content (StagePictureFile).
struct SStagedPictureFile {
    QString Md5;
    bool Created = false;  // this call put the file there: a save that then fails removes it again
};
// Copies the file at `path` into the picture folder of `nick` as <md5>.zvi, unless a file of that name is
// there already (it holds the same content). The copy is made under a temporary name and renamed, so a
// half-copied file never carries a picture's name. False, leaving nothing behind, when the file cannot be
// read or copied (or a folder takes the name).
bool StagePictureFile(const QString& nick, const QString& path, SStagedPictureFile& staged);
// Removes the files a failed save staged itself (Created), unless a picture row still names one. Store
// failures while looking are swallowed: a file left behind holds a picture under its own MD5 and harms
// nothing.
void RemoveStagedPictureFiles(const std::vector<SStagedPictureFile>& staged);

// The same for the preview picture of a video: the file is deleted when no video row names it as its
// preview; picture rows are not consulted.
bool DeleteBackupPictureFileIfUnused(const QString& pictureName);

// Appends to `names` the bare names of the folder's entries matching "*.zvi", in the order the file
// system gives them; the list is not cleared and folders are not told apart from files. The folder may
// end in a separator or not. Failures end the search quietly.
void CollectPictureFiles(const QString& folder, QStringList& names);

// What a file holds, told by its first bytes alone (its name and extension do not count): JPEG (FF D8 FF),
// PNG (its eight-byte signature), GIF ("GIF87a" or "GIF89a"), BMP ("BM"); None for any other content, an
// empty file included; Unreadable when the file cannot be opened for reading (missing, a folder, no
// permission).
enum class EPictureFormat { None, Unreadable, Jpeg, Png, Gif, Bmp };
EPictureFormat PictureFormatOfFile(const QString& path);
// The same for bytes in memory (an empty body is None).
EPictureFormat PictureFormatOfBytes(const QByteArray& bytes);
// Whether the marketplace takes the format as a picture: JPEG, PNG and GIF only.
bool IsMarketplacePictureFormat(EPictureFormat format);
