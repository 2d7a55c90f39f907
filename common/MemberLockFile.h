#pragma once
// The member's lock file as both programs see it: the main program holds it from a login to the next
// one or its end (shell/MemberLock.h), and the repair program refuses to touch a member's database while
// another process holds it. Any thread; nothing here is kept.

#include <QString>

// The lock file's name in a member's folder: the UI catalogue's UUIDStringForMutexName + ".lock" (the
// built-in name when the catalogue's could name another place).
QString MemberLockFileName();

// The lock file of the member folder `folder` (with or without a trailing "/").
QString MemberLockFileIn(const QString& folder);

// Whether a running process holds the lock file at `lockPath`: the lock is tried and let go at once. A
// missing file, a lock whose holder has gone (found stale by its process id) or a folder where no lock
// can be tried count as not held.
bool IsLockFileHeld(const QString& lockPath);
