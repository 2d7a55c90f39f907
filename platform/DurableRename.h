#pragma once
// Putting a finished file in its place so that a power cut leaves either the file whole under its new name
// or nothing there: the file's content is synced before the rename, and the folder after it, so the
// rename itself is on the disk when the call returns. Any thread.

#include <QString>

namespace platform {

// Syncs the file at `from`, renames it to `to` (replacing a file there) and syncs the folder of `to`.
// False when any step fails; errno tells why. A failed rename leaves both names as they were.
bool DurableRename(const QString& from, const QString& to);

}  // namespace platform
