#pragma once
// The per-member lock that keeps one member from being logged in twice on one computer: a lock file in
// the member's folder, named by the UI catalogue's UUIDStringForMutexName. A login takes it before it
// touches anything of the member (shell/ValidateUserDlg.h); the member logged in keeps it until the data
// of the next login are open and its own are closed, or the end of the process.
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

    // Takes the member's lock; it is kept until the next Take or Release, or the end of the process. The
    // lock this object holds for the same member is kept as it is (never let go and taken again, which
    // would let another instance in between); a lock held for another member is let go only once the
    // new one is taken, and is kept when it cannot be.
    EMemberLockResult Take(const QString& nick);
    void Release();

    // Hands the lock over whole; the lock the target held before is let go once it holds the new one.
    CMemberLock(CMemberLock&& other) noexcept;
    CMemberLock& operator=(CMemberLock&& other) noexcept;

    // The member whose lock is held; empty when none is.
    QString HeldNick() const { return m_nick; }
    // Whether the member's folder was made for the lock held: only then may a login that gives up remove
    // the folder again (when nothing else came into it).
    bool MadeMemberFolder() const { return m_madeFolder; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_nick;
    bool m_madeFolder = false;
};
