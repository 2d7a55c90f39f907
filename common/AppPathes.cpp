/*
 * Derives the folder layout below one data root as texts and makes the folders on disk. The root
 * is what SetDataRoot stored or, when that is empty, the program's own folder. The shared layout
 * copies it on the first instance() call, so SetDataRoot must run before that. Member paths all
 * start in GetUserFolder, which refuses unusable nicks, and folder making ends in
 * MakeSureDirectory, which raises DISKERR_MAKESURE_DIR when a level cannot be made.
 */
#include "common/AppPathes.h"

#include "common/CatalogueError.h"
#include "common/ChildPath.h"
#include "common/ConfigHolder.h"
#include "common/SystemErrorText.h"
#include "common/TemplateFileNames.h"
#include "platform/ModulePath.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

namespace {

// The place reported for folder failures, as the error report has always shown it.
const char16_t kRaisingFile[] = u"..\\common\\AppPathes";
constexpr int32_t kRaisingLine = 72;

// A static inside the function exists from the first use on, so SetDataRoot works even while other
// static objects are still being built.
QString& ChosenDataRoot() {
    static QString root;
    return root;
}

QString WithTrailingSeparator(QString folder) {
    // An empty folder stays empty, because adding "/" would turn "no folder" into the root of the
    // file system.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

[[noreturn]] void RaiseMakeSureDir(const QString& path, int error) {
    RaiseCatalogueError(QString::fromUtf16(kRaisingFile), kRaisingLine, QStringLiteral("DISKERR_MAKESURE_DIR"),
                        SystemErrorText(error), &CErrorMsgs::Disk, &CErrorMsgs::SDisk::MakeSureDirectory,
                        {path, error});
}

bool IsFolder(const QByteArray& path) {
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat info {};
    return stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes one folder; 0 when it exists afterwards, else the system's error number.
int MakeOneFolder(const QByteArray& path) {
    if (mkdir(path.constData(), 0777) == 0)
        return 0;
    // Kept before IsFolder runs, whose stat call may overwrite errno.
    const int error = errno;
    return IsFolder(path) ? 0 : error;  // made meanwhile by someone else: no failure
}

}  // namespace

// ---- CModulePath ----

CModulePath::CModulePath(const QString& fullPath) : FullPath(fullPath) {
    // "/opt/app/tool.bin" gives the folder "/opt/app/", the name "tool" and the extension ".bin".
    // Without a slash the index is -1, so the folder is empty and the whole text is the name.
    const qsizetype slash = fullPath.lastIndexOf(u'/');
    Folder = fullPath.left(slash + 1);
    const QString name = fullPath.mid(slash + 1);
    // Searched in the name alone, so a dot in a folder name does not count. The last dot decides:
    // "a.tar.gz" splits into "a.tar" and ".gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    FileName = dot < 0 ? name : name.left(dot);
    Extension = dot < 0 ? QString() : name.mid(dot);
}

const CModulePath& CModulePath::instance() {
    static const CModulePath path(platform::ExecutablePath());
    return path;
}

QString GetModuleFolder() {
    const QString path = platform::ExecutablePath();
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// ---- CAppPathes ----

void CAppPathes::SetDataRoot(const QString& root) { ChosenDataRoot() = WithTrailingSeparator(root); }

const CAppPathes& CAppPathes::instance() {
    static const CAppPathes pathes(ChosenDataRoot().isEmpty() ? CModulePath::instance().Folder : ChosenDataRoot());
    return pathes;
}

// Members are initialised in the order the class declares them, not in the order of this list.
// RootFolder must stay declared first, and SystemFolder, TemporaryFolder and ImagesFolder before
// the file paths built from them.
CAppPathes::CAppPathes(const QString& rootFolder)
    : RootFolder(WithTrailingSeparator(rootFolder)),
      ConfigurationsFolder(RootFolder + QStringLiteral("Configurations/")),
      SystemFolder(RootFolder + QStringLiteral("System/")),
      UsersFolder(RootFolder + QStringLiteral("Users/")),
      LanguagesFolder(RootFolder + QStringLiteral("Languages/")),
      LogFolder(RootFolder + QStringLiteral("Log/")),
      TemporaryFolder(RootFolder + QStringLiteral("Temporary/")),
      DumpFolder(RootFolder + QStringLiteral("Dump/")),
      ImagesFolder(RootFolder + QStringLiteral("Images/")),
      CommonDbFile(SystemFolder + QStringLiteral("Common.db")),
      CheckCodeFile(TemporaryFolder + QStringLiteral("CheckCode.jpg")),
      NoVideoPictureFile(ImagesFolder + QStringLiteral("novideopic.png")),
      TemplateConfigFolder(RootFolder + QStringLiteral("TemplateConfig/")),
      SystemTemplatesFolder(RootFolder + GetTemplateFileNames().SystemFolderName) {}

bool IsUsableFolderName(const QString& nick) {
    if (nick.isEmpty() || nick == u"." || nick == u"..")
        return false;
    for (const QChar c : nick) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString CAppPathes::GetUserFolder(const QString& nick) const {
    // No system call has failed here, so EINVAL is supplied as the error number for the report.
    if (!IsUsableFolderName(nick))
        RaiseMakeSureDir(UsersFolder + nick, EINVAL);
    return UsersFolder + nick + u'/';
}

QString CAppPathes::GetUserImagesFolder(const QString& nick) const {
    return FindChildFolder(GetUserFolder(nick), QStringLiteral("Images"));
}

QString CAppPathes::GetUserImagesBackupFolder(const QString& nick) const {
    return GetUserImagesFolder(nick) + QStringLiteral("backup/");
}

QString CAppPathes::GetUserAdsFolder(const QString& nick) const { return GetUserFolder(nick) + QStringLiteral("ADS/"); }

QString CAppPathes::GetTemplateConfigPath(const QString& fileName) const { return TemplateConfigFolder + fileName; }

void CAppPathes::MakeSureAppFolders() const {
    for (const QString* folder :
         {&ConfigurationsFolder, &SystemFolder, &UsersFolder, &LanguagesFolder, &LogFolder, &TemporaryFolder,
          &DumpFolder, &ImagesFolder, &TemplateConfigFolder, &SystemTemplatesFolder})
        MakeSureDirectory(*folder);
}

void CAppPathes::MakeSureUserFolders(const QString& nick) const {
    MakeSureDirectory(GetUserFolder(nick));
    // An existing "images" folder is found and kept here instead of a second one being made, and
    // the backup folder then goes below the same one.
    MakeSureDirectory(GetUserImagesFolder(nick));
    MakeSureDirectory(GetUserImagesBackupFolder(nick));
    MakeSureDirectory(GetUserAdsFolder(nick));
}

void CAppPathes::MakeSureDir(const QString& path) { MakeSureDirectory(path); }

void CAppPathes::MakeSureDirectory(const QString& path) {
    // Paths may come written with either separator.
    QString normalised = path;
    // Only the working copy changes; an error still reports the path as the caller wrote it.
    normalised.replace(u'\\', u'/');
    const QByteArray whole = QFile::encodeName(normalised);
    if (whole.isEmpty())
        RaiseMakeSureDir(path, ENOENT);
    // The usual case needs one or two system calls. A failure here is not reported yet, since a
    // missing parent also causes it; the walk below meets any lasting error again at its own
    // level.
    if (IsFolder(whole) || MakeOneFolder(whole) == 0)
        return;
    // Walk the levels from the top, making each missing one.
    for (qsizetype end = normalised.indexOf(u'/', 1);; end = normalised.indexOf(u'/', end + 1)) {
        // For "/a/b/" the prefixes are "/a", "/a/b" and at last the whole text. The search starts
        // at index 1 to pass over a leading slash, and a prefix that ends in "/" names no new
        // level, which also covers doubled separators.
        const QString prefix = end < 0 ? normalised : normalised.left(end);
        const bool emptyLevel = prefix.isEmpty() || prefix.endsWith(u'/');
        if (!emptyLevel) {
            const QByteArray level = QFile::encodeName(prefix);
            if (!IsFolder(level)) {
                if (const int error = MakeOneFolder(level))
                    RaiseMakeSureDir(path, error);
            }
        }
        if (end < 0)
            break;
    }
}

// Calling this builds the shared layout, so it also fixes the data root.
QString SettingsFolderPath() { return CAppPathes::instance().ConfigurationsFolder; }
