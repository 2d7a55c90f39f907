#pragma once
// The per-member lock that keeps one member from being logged in twice on one computer: a lock file in
// the member's folder, named by the UI catalogue's UUIDStringForMutexName, held from a successful login
// until the next one or the end of the process.
//
// The lock is a QLockFile without an age limit: a holder that is still running keeps it however long it
// runs, and a lock left behind by a holder that crashed (its process is gone) is found stale and taken
// over. Only the UI thread uses it. The check whether a lock is held lives in common/MemberLockFile.h,
// which the repair program uses too.

#include <QString>

#include <memory>

class QLockFile;

enum class EMemberLockResult {
    Taken,          // this process holds the member's lock now
    HeldElsewhere,  // another running instance holds it
    Failed,         // the lock file cannot be made (the folder is not writable)
};

class CMemberLock {
public:
    CMemberLock();
    ~CMemberLock();
    CMemberLock(const CMemberLock&) = delete;
    CMemberLock& operator=(const CMemberLock&) = delete;

    // The lock file of a member: <member folder>/<UUIDStringForMutexName>.lock.
    static QString LockFilePath(const QString& nick);

    // Whether another running instance holds the member's lock; the lock is tried and let go at once. A
    // lock this object holds for the same member does not count.
    bool IsHeldElsewhere(const QString& nick) const;

    // Lets go of the lock held so far and takes the member's lock; it is kept until the next Take or
    // Release, or the end of the process.
    EMemberLockResult Take(const QString& nick);
    void Release();

    // The member whose lock is held; empty when none is.
    QString HeldNick() const { return m_nick; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_nick;
};
