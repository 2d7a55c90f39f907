#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Replaces the file at `path` with `bytes` as a whole: the bytes go to a temporary file in the same
// folder, are flushed to disk and then renamed over the old file. On any failure the temporary file is
// removed and the old file stays exactly as it was. A new file gets mode 0644, a replaced one keeps its
// mode.
bool AtomicWriteFile(const QString& path, const QByteArray& bytes);

}  // namespace platform
