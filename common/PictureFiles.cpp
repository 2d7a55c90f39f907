/*
 * Keeps pictures under names made from their content and deletes one only after the goods store
 * has counted no use of it. Staging hashes the chosen file, then either accepts the file already
 * stored under that MD5 or copies a new one into place, and marks only the new one as Created.
 * Cleaning up after a failed save goes through the same use check as an ordinary deletion. Format
 * detection has one signature test, shared by files and bytes in memory.
 */
#include "common/PictureFiles.h"

#include "common/AppPathes.h"
#include "common/FileUtils.h"
#include "common/ServiceHooks.h"
#include "common/XException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace {

enum class EUseCount { Pictures, VideoPreviews };

bool DeleteIfUnused(const QString& pictureName, EUseCount which) {
    if (pictureName.isEmpty() || !IsUsablePictureName(pictureName))
        return false;
    IMemberHooks* user = GetLoggedInMemberHooks();
    IGoodsStoreLookups* store = user ? user->GetUserDB() : nullptr;
    // Without a store the uses cannot be counted, so the file stays.
    if (!store)
        return false;
    const int32_t uses =
        which == EUseCount::Pictures ? store->GetPicUseCount(pictureName) : store->GetVideoUseCount(pictureName);
    if (uses != 0)
        return false;
    QFile::remove(GetGoodsPictureFile(user->GetNick(), pictureName));
    return true;
}

}  // namespace

QString GetGoodsPictureFile(const QString& nick, const QString& pictureName) {
    return CAppPathes::instance().GetUserImagesFolder(nick) + pictureName + QStringLiteral(".zvi");
}

bool StagePictureFile(const QString& nick, const QString& path, SStagedPictureFile& staged) {
    // Cleared first, so a record used before shows an empty Md5 and Created false after a failure.
    staged = SStagedPictureFile();
    if (!QFileInfo(path).isFile())
        return false;
    QString md5;
    try {
        md5 = GetFileMD5(path);
    } catch (const CXException&) {
        return false;
    }
    const QString target = GetGoodsPictureFile(nick, md5);
    // Created stays false here, so the cleanup of a failed save passes over a file that this call
    // did not make.
    if (QFileInfo(target).isFile()) {
        staged.Md5 = md5;
        return true;
    }
    if (QFileInfo::exists(target))
        return false;
    // The copy sits in the target's own folder, so the rename stays within one directory, and the
    // name ends in ".part", which keeps an unfinished copy out of the "*.zvi" search of
    // CollectPictureFiles.
    const QString temporary = target + QStringLiteral(".") + NewUuidText() + QStringLiteral(".part");
    if (!QFile::copy(path, temporary)) {
        QFile::remove(temporary);
        return false;
    }
    // QFile::rename does not replace an existing file, so it also fails when the target has
    // appeared since the check above.
    if (!QFile::rename(temporary, target)) {
        // Another copy of the same content got there first: the file under that name is as good.
        QFile::remove(temporary);
        if (!QFileInfo(target).isFile())
            return false;
        staged.Md5 = md5;
        return true;
    }
    staged.Md5 = md5;
    staged.Created = true;
    return true;
}

void RemoveStagedPictureFiles(const std::vector<SStagedPictureFile>& staged) {
    for (const SStagedPictureFile& file : staged) {
        if (!file.Created)
            continue;
        // The try is inside the loop, so a store failure on one file does not keep the remaining
        // ones from being looked at.
        try {
            DeletePictureFileIfUnused(file.Md5);
        } catch (const CXException&) {
            // Left behind, the file holds a picture under its own MD5 and harms nothing.
        }
    }
}

bool IsUsablePictureName(const QString& pictureName) {
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    if (pictureName.isEmpty() || pictureName.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : pictureName) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool DeletePictureFileIfUnused(const QString& pictureName) { return DeleteIfUnused(pictureName, EUseCount::Pictures); }

bool DeleteBackupPictureFileIfUnused(const QString& pictureName) {
    return DeleteIfUnused(pictureName, EUseCount::VideoPreviews);
}

void CollectPictureFiles(const QString& folder, QStringList& names) {
    try {
        const QDir dir(folder);
        const QStringList found =
            dir.entryList({QStringLiteral("*.zvi")},
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // Appended only after the search has returned, so a failure before this leaves the
        // caller's list as it was.
        names += found;
    } catch (...) {
        // The list keeps what it held; a search that fails finds nothing.
    }
}

EPictureFormat PictureFormatOfFile(const QString& path) {
    // Plain calls, not a QFile: an upload asks this of every picture it sends, and needs eight bytes.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return EPictureFormat::Unreadable;
    // Eight bytes cover the longest signature tested, that of PNG; a longer one would need a
    // larger buffer here.
    char head[8];
    ssize_t got = 0;
    // A signal can interrupt the read before any byte arrives; that is tried again and not taken
    // for an unreadable file.
    do {
        got = ::read(file, head, sizeof head);
    } while (got < 0 && errno == EINTR);
    ::close(file);
    // A folder opens, but reading it fails.
    if (got < 0)
        return EPictureFormat::Unreadable;
    // fromRawData does not copy, which is fine because head outlives the call and only an enum
    // value comes back. An empty file gives got = 0 and so None.
    return PictureFormatOfBytes(QByteArray::fromRawData(head, qsizetype(got)));
}

EPictureFormat PictureFormatOfBytes(const QByteArray& head) {
    if (head.startsWith("\xFF\xD8\xFF"))
        return EPictureFormat::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return EPictureFormat::Png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return EPictureFormat::Gif;
    if (head.startsWith("BM"))
        return EPictureFormat::Bmp;
    return EPictureFormat::None;
}

bool IsMarketplacePictureFormat(EPictureFormat format) {
    return format == EPictureFormat::Jpeg || format == EPictureFormat::Png || format == EPictureFormat::Gif;
}
