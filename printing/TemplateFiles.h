#pragma once
// The files of waybill templates: naming them, listing, copying in the shipped system templates,
// restoring, renaming and deleting them. A template <name> is <folder>/<name>.ini with an optional form
// picture <folder>/<name>.jpg; the template folder and the system template folder are those of
// CAppPathes. UI thread only.
//
// Template names come from files the seller can edit ("Print.ini") and from dialogs: no operation here
// builds a path from a name that IsUsableTemplateName refuses, so no name reaches outside its folder.

#include <QString>
#include <QStringList>

// Whether a name can name a template's files: not empty, no "/" or "\", no "..", no control character.
bool IsUsableTemplateName(const QString& name);

// <template folder>/<name>.ini and .jpg; empty for a name IsUsableTemplateName refuses.
QString TemplateSettingsPath(const QString& name);
QString TemplatePicturePath(const QString& name);
// The same in another folder (the system template folder).
QString TemplateSettingsPathIn(const QString& folder, const QString& name);
QString TemplatePicturePathIn(const QString& folder, const QString& name);

// The template names of a folder: every "<name>.ini" with the ".ini" ending taken off (a name may hold
// dots), sorted by name so that lists are the same from run to run; names IsUsableTemplateName refuses
// are left out.
QStringList ListTemplateNames(const QString& folder);

// Whether the name, trimmed of white space at both ends, starts with the system prefix "系统-".
bool IsSystemTemplateName(const QString& name);

// Copies every system template of `source` that `destination` lacks, settings and picture each only
// when that file is not there yet: a template the seller changed is never replaced.
void CopySystemTemplates(const QString& destination, const QString& source);

// Overwrites the system template `name` in the template folder with its shipped copy, picture too.
// False, copying nothing, for a name that is not a system template's.
bool RestoreSystemTemplate(const QString& name, const QString& templateFolder, const QString& systemFolder);

// Removes the template's settings file and its picture when there is one. False when the settings
// file is there and could not be removed (the picture is then kept).
bool DeleteTemplateFiles(const QString& name);

// Copies a file over another as a whole (the destination is replaced atomically); false when the source
// cannot be read or the destination not written, which is then left as it was.
bool CopyFileReplacing(const QString& source, const QString& destination);

// Renames a template: the picture (from `picturePath`, the template's own or a newly chosen one) and the
// settings are written completely under the new name before the old pair is removed. Names equal but for
// letter case rename the files too, through a temporary name. False, keeping the old pair, when either
// new file could not be written.
bool RenameTemplateFiles(const QString& oldName, const QString& newName, const QString& picturePath);
