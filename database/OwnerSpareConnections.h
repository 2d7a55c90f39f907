#pragma once
// The two connections of a member store that serves the thread that made it and one other thread at a
// time: the main connection for the owner thread, and a spare connection lent to one other thread and
// reopened for the next thread that asks for it. Neither has a busy handler; connections meet only
// through SQLite's file locks.
//
// The spare connection is handed on only when its current thread no longer uses it: while that thread
// runs a statement on it or holds a transaction open on it, a second thread waits for it instead of
// closing it underneath (which would break the running statement and silently undo the transaction).
// A thread that ends gives it up, so a thread that died inside a transaction blocks nobody: the
// reopening then undoes what that transaction had written.
//
// The store's fixed statement texts are prepared once per connection (Prepare): a picture move looks up
// and writes a few rows for every picture, and compiling a statement costs about as much as running it.
// A connection's kept statements are dropped before it is closed or reopened.

#include "database/StatementCache.h"
#include "dbcommon/Sqlite3Database.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class COwnerSpareConnections {
public:
    // One use of the calling thread's connection; the spare connection stays with its thread while
    // the use lasts.
    class CUse {
    public:
        CUse(CUse&& other) noexcept;
        CUse(const CUse&) = delete;
        CUse& operator=(const CUse&) = delete;
        CUse& operator=(CUse&&) = delete;
        ~CUse();

        sqlite3xx::SQLite3Database& Database() const { return *m_database; }

    private:
        friend class COwnerSpareConnections;
        CUse(COwnerSpareConnections* owner, sqlite3xx::SQLite3Database* database, bool spare)
            : m_owner(owner), m_database(database), m_spare(spare) {}

        COwnerSpareConnections* m_owner;
        sqlite3xx::SQLite3Database* m_database;
        bool m_spare;
    };

    COwnerSpareConnections() = default;
    COwnerSpareConnections(const COwnerSpareConnections&) = delete;
    COwnerSpareConnections& operator=(const COwnerSpareConnections&) = delete;

    // Opens the main connection on the file (no busy handler); the calling thread becomes the owner and
    // no thread holds the spare connection. `settings` (PRAGMA statements) run on every connection right
    // after it opens: the main one, the spare one and each reopening.
    void OpenMain(const QString& path, const QString& settings = QString());
    // Closes the main connection and opens it again on the same file.
    void ReopenMain();
    // Closes both connections (a failure to close is not reported: the connection closes when its last
    // statement goes).
    void CloseAll();

    // The calling thread's connection: the main one for the owner thread, the spare one for any other,
    // reopened first when it served another thread last (after that thread's use has ended).
    CUse Use();

    // The statement of that fixed text on the use's connection, kept for the next call (CStatementCache).
    CKeptStatement Prepare(const CUse& use, const QString& sql);

    // "BEGIN TRANSACTION ", "COMMIT TRANSACTION ", "ROLLBACK TRANSACTION " on the calling thread's
    // connection.
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();

    const QString& Path() const { return m_path; }
    uint32_t OwnerThreadId() const { return m_ownerThread; }
    // The thread the spare connection was last opened for; 0 when none.
    uint32_t SpareThreadId();
    // How often the spare connection was opened for a new thread.
    int32_t SpareOpenings();
    // How many threads wait for the spare connection.
    int32_t SpareWaiters();
    sqlite3xx::SQLite3Database& Main() { return m_main; }

private:
    // Opens the connection on the file and runs the settings on it.
    void OpenWithSettings(sqlite3xx::SQLite3Database& connection);
    bool SpareHeldByOtherThread(uint32_t thread) const;
    void EndUse(bool spare);

    sqlite3xx::SQLite3Database m_main;
    sqlite3xx::SQLite3Database m_spare;
    QString m_path;
    QString m_settings;
    uint32_t m_ownerThread = 0;
    uint32_t m_spareThread = 0;

    std::mutex m_spareLock;
    std::condition_variable m_spareFree;
    std::shared_ptr<const std::atomic<bool>> m_spareThreadAlive;
    int32_t m_spareUses = 0;            // uses of the spare connection in progress
    bool m_spareInTransaction = false;  // a transaction stays open on it between uses
    int32_t m_spareOpenings = 0;
    int32_t m_spareWaiters = 0;
    CStatementCache m_statements;  // emptied of a connection's statements before it is closed
};
