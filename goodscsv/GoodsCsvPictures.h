#pragma once
// The picture files that travel with a goods CSV file: the folder beside the file, and the copying of
// goods pictures and video previews between it and the member's Images folder. Any thread.
//
// Picture names come from the file on import, so each is checked (IsUsablePictureName) before any path
// is formed from it: a name with a separator or ".." is refused and never reaches the file system.

#include "database/GoodsRecords.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace goodscsv {

// The folder beside a CSV file: its path without the extension, with a trailing separator.
QString CsvSideFolder(const QString& csvPath);

// Export: copies each named picture file (name + ".zvi") from the member's Images folder into the side
// folder, which is made when missing; a file already there is kept, a missing one is passed over. Empty
// when every file is there; else the text of the first copy that failed (naming the files and the reason).
QString ExportPictureFiles(const QString& nick, const QString& csvPath, const QStringList& names);

// Import: brings the unit's picture into the member's Images folder from the side folder, else from the
// "images" folder next to the CSV file (found whatever its letter case), keeping a file already there.
// Returns false, and the caller empties the unit's name, when the name is refused, no file was found or the
// file could not be copied; a refused name, and the text of a copy that failed, is added to `refused`.
bool ImportPictureFile(const QString& nick, const QString& csvPath, const QString& name, QStringList& refused);

// Whether a local file is a picture: a picture's extension and the first bytes of a picture format.
bool IsLocalPictureFile(const QString& path);

}  // namespace goodscsv
