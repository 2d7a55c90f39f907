#pragma once
// Writing a whole file so that a reader, or the program's next start after a crash or power cut, finds
// either the old content or the new one, never a mix or a cut file: the settings files and the HTML
// pages the program shows are saved through it. Any thread may call it; two threads writing the
// same path at once each leave a whole file, the last rename wins.

#include <QByteArray>
#include <QString>

namespace platform {

// Replaces the file at `path` with `bytes` as a whole: the bytes go to a temporary file in the same
// folder, are flushed to disk and then renamed over the old file, and the folder is synced, so that the
// new file is on the disk when the call returns. On any failure before the rename the temporary file is
// removed and the old file stays exactly as it was; a failed folder sync after it answers false too. A new file gets
// mode 0644, a replaced one keeps its mode. A file that is there but may not be written (none of its write bits set,
// whoever runs the program, root included; or no write permission for this process) is not replaced: false, errno
// EACCES.
bool AtomicWriteFile(const QString& path, const QByteArray& bytes);

}  // namespace platform
