/*
 * Turns template names into file paths and lists, copies, restores, deletes and renames the
 * settings file and picture behind a name. A name is checked before it becomes a path, and a
 * refused name gives an empty path, which the operations treat as failure. Copies go through
 * CopyFileReplacing, which writes the destination only after the source was read completely. Where
 * two files belong together, the order of steps keeps the pair usable if one step fails.
 */
#include "printing/TemplateFiles.h"

#include "common/AppPathes.h"
#include "common/TemplateFileNames.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// An empty folder stays empty, so the path is relative; adding a slash would point it at the root.
QString WithSlash(const QString& folder) { return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/'; }

bool RenameReplacing(const QString& from, const QString& to) {
    if (from == to)
        return true;
    // QFile::rename does not replace an existing file, so the target is removed first. The
    // canonical paths are compared because on a file system that ignores case "Post" and "post"
    // are one file, and removing the target would delete the source.
    if (QFileInfo::exists(to) && QFileInfo(from).canonicalFilePath() != QFileInfo(to).canonicalFilePath())
        QFile::remove(to);
    return QFile::rename(from, to);
}

// Moves <old> to <new> through a temporary name, so that names equal but for letter case move also
// where the file system ignores case.
bool MoveThroughTemporary(const QString& from, const QString& to) {
    const QString temporary = to + QStringLiteral(".renaming");
    // A leftover of an earlier move would make the rename below fail.
    QFile::remove(temporary);
    if (!QFile::rename(from, temporary))
        return false;
    if (RenameReplacing(temporary, to))
        return true;
    // The second step failed, so the file is put back under its old name.
    QFile::rename(temporary, from);
    return false;
}

}  // namespace

// Keeps the resulting file directly inside the template folder: separators and control characters
// are refused, and ".." is refused anywhere, so "a..b" is not usable either.
bool IsUsableTemplateName(const QString& name) {
    if (name.isEmpty() || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString TemplateSettingsPathIn(const QString& folder, const QString& name) {
    return IsUsableTemplateName(name) ? WithSlash(folder) + name + GetTemplateFileNames().SettingsExtension : QString();
}

QString TemplatePicturePathIn(const QString& folder, const QString& name) {
    return IsUsableTemplateName(name) ? WithSlash(folder) + name + GetTemplateFileNames().PictureExtension : QString();
}

QString TemplateSettingsPath(const QString& name) {
    return TemplateSettingsPathIn(CAppPathes::instance().TemplateConfigFolder, name);
}

QString TemplatePicturePath(const QString& name) {
    return TemplatePicturePathIn(CAppPathes::instance().TemplateConfigFolder, name);
}

QStringList ListTemplateNames(const QString& folder) {
    const QString extension = GetTemplateFileNames().SettingsExtension;
    QStringList names;
    // Hidden files are included, so a template whose name starts with a dot is listed too.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        // A file named by the extension alone would give an empty name. The comparison heeds
        // letter case.
        if (!file.endsWith(extension) || file.size() == extension.size())
            continue;
        const QString name = file.chopped(extension.size());
        if (IsUsableTemplateName(name))
            names.append(name);
    }
    // Sorts by character code and not by language, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

bool IsSystemTemplateName(const QString& name) {
    return name.trimmed().startsWith(GetTemplateFileNames().SystemTemplatePrefix);
}

bool CopyFileReplacing(const QString& source, const QString& destination) {
    if (source.isEmpty() || destination.isEmpty())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // A source that breaks off while being read must not replace a good destination with part of
    // its content.
    if (in.error() != QFileDevice::NoError)
        return false;
    return platform::AtomicWriteFile(destination, bytes);
}

// Only fills gaps: a settings file or picture already at the destination is kept, each judged on
// its own, so a missing picture is added beside existing settings.
void CopySystemTemplates(const QString& destination, const QString& source) {
    for (const QString& name : ListTemplateNames(source)) {
        if (!IsSystemTemplateName(name))
            continue;
        const QString settings = TemplateSettingsPathIn(destination, name);
        if (!QFileInfo::exists(settings))
            CopyFileReplacing(TemplateSettingsPathIn(source, name), settings);
        const QString picture = TemplatePicturePathIn(destination, name);
        const QString shipped = TemplatePicturePathIn(source, name);
        if (QFileInfo::exists(shipped) && !QFileInfo::exists(picture))
            CopyFileReplacing(shipped, picture);
    }
}

bool RestoreSystemTemplate(const QString& name, const QString& templateFolder, const QString& systemFolder) {
    if (!IsSystemTemplateName(name) || !IsUsableTemplateName(name))
        return false;
    // Unlike CopySystemTemplates, this replaces the settings already in the template folder.
    CopyFileReplacing(TemplateSettingsPathIn(systemFolder, name), TemplateSettingsPathIn(templateFolder, name));
    const QString shipped = TemplatePicturePathIn(systemFolder, name);
    if (QFileInfo::exists(shipped))
        CopyFileReplacing(shipped, TemplatePicturePathIn(templateFolder, name));
    return true;
}

bool DeleteTemplateFiles(const QString& name) {
    const QString settings = TemplateSettingsPath(name);
    if (settings.isEmpty())
        return false;
    // The settings go first: if they cannot be removed, the picture is left and the template stays
    // complete. Settings that are already gone do not count as a failure.
    if (QFileInfo::exists(settings) && !QFile::remove(settings))
        return false;
    const QString picture = TemplatePicturePath(name);
    if (QFileInfo::exists(picture))
        QFile::remove(picture);
    return true;
}

bool RenameTemplateFiles(const QString& oldName, const QString& newName, const QString& picturePath) {
    const QString oldSettings = TemplateSettingsPath(oldName);
    const QString newSettings = TemplateSettingsPath(newName);
    if (oldSettings.isEmpty() || newSettings.isEmpty())
        return false;
    const QString oldPicture = TemplatePicturePath(oldName);
    const QString newPicture = TemplatePicturePath(newName);
    // True when no new picture was chosen or the chosen one is the template's present picture, so
    // that there is nothing to bring in from elsewhere.
    const bool ownPicture =
        picturePath.isEmpty() || QFileInfo(picturePath).absoluteFilePath() == QFileInfo(oldPicture).absoluteFilePath();
    // With the name unchanged, only the picture can differ.
    if (oldName == newName)
        return ownPicture || CopyFileReplacing(picturePath, newPicture);

    // Names such as "Post" and "post" may be the same file, and copying to the new name and then
    // deleting the old one would destroy it. The files are moved instead.
    if (oldName.compare(newName, Qt::CaseInsensitive) == 0) {
        if (!MoveThroughTemporary(oldSettings, newSettings))
            return false;
        if (QFileInfo::exists(oldPicture) && !MoveThroughTemporary(oldPicture, newPicture)) {
            // Moves the settings back, so that they do not part from a picture that kept its old
            // name.
            MoveThroughTemporary(newSettings, oldSettings);
            return false;
        }
        return ownPicture || CopyFileReplacing(picturePath, newPicture);
    }

    // Everything under the new name first; only then is the old pair removed.
    const bool hadNewPicture = QFileInfo::exists(newPicture);
    const QString pictureSource = ownPicture ? oldPicture : picturePath;
    // A template may have no picture of its own; a newly chosen one must be there.
    const bool copyPicture = !ownPicture || QFileInfo::exists(pictureSource);
    if (copyPicture && !CopyFileReplacing(pictureSource, newPicture))
        return false;
    if (!CopyFileReplacing(oldSettings, newSettings)) {
        // Takes back the picture copied above, but only if none stood there before; one that was
        // already there is not deleted.
        if (copyPicture && !hadNewPicture)
            QFile::remove(newPicture);
        return false;
    }
    // Reached only when the settings, and the picture if there is one to copy, exist under the new
    // name.
    DeleteTemplateFiles(oldName);
    return true;
}
