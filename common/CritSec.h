#pragma once
// The owner of a lock and its scoped holder, from which the program's locks are built.
//
// The lock is re-entrant: a thread that holds it may take it again (and must leave it as often), so a
// locked operation can call another locked operation of the same object.

#include <mutex>

class CCritSec {
public:
    CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
    ~CCritSec() = default;

    // Lockable, so the standard holders and condition_variable_any work with it too.
    void lock() { m_mutex.lock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Enters the lock when made and leaves it when destroyed, also when an exception passes.
class CCritSecLock {
public:
    explicit CCritSecLock(CCritSec& lock) : m_lock(lock) { m_lock.lock(); }
    CCritSecLock(const CCritSecLock&) = delete;
    CCritSecLock& operator=(const CCritSecLock&) = delete;
    ~CCritSecLock() { m_lock.unlock(); }

private:
    CCritSec& m_lock;
};
