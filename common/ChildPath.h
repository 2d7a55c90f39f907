#pragma once
// Finding a file or folder inside a folder by a name that came from outside: folders named by old
// layouts, backups and CSV files ("images") were written on systems that do not tell letter case apart,
// so the name may stand for "Images" or "IMAGES" on disk. On a file system that tells case apart the
// exact name is taken first, then the first entry, by name order, that matches it ignoring letter case.
// Any thread; reads the folder only.

#include <QString>

// The path of the folder's child `name`: the folder followed by "/" (unless it ends in a separator) and
// the name of the entry on disk. When no entry matches, the path of the name as given, which does not
// exist. `name` must be a bare name (no separator); the folder may be given with or without its
// trailing separator.
QString FindChildPath(const QString& folder, const QString& name);

// The same for a folder, with a trailing "/".
QString FindChildFolder(const QString& folder, const QString& name);
