#include "shell/MemberLock.h"

#include "common/AppPathes.h"
#include "common/MemberLockFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <utility>

namespace {

// Tries the member's lock: a locked file on success, else null with the reason in `result`; `madeFolder`
// tells whether the member's folder was made for it here.
std::unique_ptr<QLockFile> TryLock(const QString& nick, EMemberLockResult& result, bool& madeFolder) {
    madeFolder = false;
    if (!IsUsableFolderName(nick)) {
        result = EMemberLockResult::Failed;
        return nullptr;
    }
    const QString path = CMemberLock::LockFilePath(nick);
    const QString folder = QFileInfo(path).absolutePath();
    madeFolder = !QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder)) {
        result = EMemberLockResult::Failed;
        return nullptr;
    }
    auto lock = std::make_unique<QLockFile>(path);
    // No age limit: a member may stay logged in for days. A lock whose holder has gone is still found
    // stale, by its process id, and removed by tryLock.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        result = EMemberLockResult::Taken;
        return lock;
    }
    result = lock->error() == QLockFile::LockFailedError ? EMemberLockResult::HeldElsewhere : EMemberLockResult::Failed;
    return nullptr;
}

}  // namespace

CMemberLock::CMemberLock() = default;

CMemberLock::~CMemberLock() = default;

QString CMemberLock::LockFilePath(const QString& nick) {
    return CAppPathes::instance().GetUserFolder(nick) + MemberLockFileName();
}

bool CMemberLock::IsHeldElsewhere(const QString& nick) const {
    if (m_lock && m_nick == nick)
        return false;
    // The same check the repair program makes before it touches a member's database.
    return IsUsableFolderName(nick) && IsLockFileHeld(LockFilePath(nick));
}

CMemberLock::CMemberLock(CMemberLock&& other) noexcept
    : m_lock(std::move(other.m_lock)),
      m_nick(std::exchange(other.m_nick, QString())),
      m_madeFolder(std::exchange(other.m_madeFolder, false)) {}

CMemberLock& CMemberLock::operator=(CMemberLock&& other) noexcept {
    if (this != &other) {
        // The lock held before goes at the end of this block, once the new one is in place.
        const std::unique_ptr<QLockFile> before = std::exchange(m_lock, std::move(other.m_lock));
        m_nick = std::exchange(other.m_nick, QString());
        m_madeFolder = std::exchange(other.m_madeFolder, false);
    }
    return *this;
}

EMemberLockResult CMemberLock::Take(const QString& nick) {
    if (m_lock && m_nick == nick)
        return EMemberLockResult::Taken;
    EMemberLockResult result = EMemberLockResult::Failed;
    bool madeFolder = false;
    std::unique_ptr<QLockFile> taken = TryLock(nick, result, madeFolder);
    if (taken) {
        m_lock = std::move(taken);
        m_nick = nick;
        m_madeFolder = madeFolder;
    }
    return result;
}

void CMemberLock::Release() {
    m_lock.reset();
    m_nick.clear();
    m_madeFolder = false;
}
