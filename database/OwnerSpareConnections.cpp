/*
 * Lends the calling thread a SQLite connection to one file: the owner thread gets the main one
 * without locking, another thread gets the single spare one. OpenMain has to run first, since it
 * sets the path and owner that Use relies on. Use returns a CUse whose destructor reports back
 * through EndUse, and the use count and transaction flag kept there decide when a waiting thread
 * may take the spare over. A change of thread closes and reopens the spare under m_spareLock.
 */
#include "database/OwnerSpareConnections.h"

#include "common/XException.h"
#include "database/StoreThreads.h"
#include "dbcommon/Sqlite3Errors.h"

#include <chrono>

using sqlite3xx::SQLite3Database;

namespace {

// How often a thread waiting for the spare connection looks whether its holder has ended.
constexpr std::chrono::milliseconds kHolderCheckInterval(50);

void CloseQuietly(SQLite3Database& database) {
    try {
        database.Close();
    } catch (const CXException&) {
        // A statement still alive keeps the file open until it goes.
    }
}

// SQLite turns autocommit off from BEGIN to COMMIT or ROLLBACK, so this also notices a transaction
// SQLite rolled back by itself after an error. A closed connection counts as having none.
bool InTransaction(const SQLite3Database& database) {
    sqlite3* connection = database.get()->Connection();
    return connection && sqlite3_get_autocommit(connection) == 0;
}

}  // namespace

// ---- CUse ----

COwnerSpareConnections::CUse::CUse(CUse&& other) noexcept
    : m_owner(other.m_owner), m_database(other.m_database), m_spare(other.m_spare) {
    // The moved-from use must not report its end as well, or m_spareUses would be counted down
    // twice for one use.
    other.m_owner = nullptr;
}

COwnerSpareConnections::CUse::~CUse() {
    if (m_owner)
        m_owner->EndUse(m_spare);
}

// ---- COwnerSpareConnections ----

void COwnerSpareConnections::OpenMain(const QString& path, const QString& settings) {
    m_path = path;
    m_settings = settings;
    OpenWithSettings(m_main);
    m_ownerThread = CurrentStoreThreadId();
    std::lock_guard<std::mutex> hold(m_spareLock);
    // With no holder recorded, the next use from another thread reopens the spare on the new path
    // and settings.
    m_spareThread = 0;
}

void COwnerSpareConnections::ReopenMain() {
    m_statements.Drop(m_main);
    CloseQuietly(m_main);
    OpenWithSettings(m_main);
}

void COwnerSpareConnections::OpenWithSettings(sqlite3xx::SQLite3Database& connection) {
    connection.Open(m_path);
    // Settings such as cache_size belong to a connection, not to the file, so each opening has to
    // run them again.
    if (!m_settings.isEmpty())
        connection.Exec(m_settings);
}

void COwnerSpareConnections::CloseAll() {
    m_statements.Drop(m_main);
    CloseQuietly(m_main);
    std::lock_guard<std::mutex> hold(m_spareLock);
    m_statements.Drop(m_spare);
    CloseQuietly(m_spare);
    m_spareThread = 0;
    m_spareInTransaction = false;
}

// The caller holds m_spareLock. If thread 7 has run BEGIN and its use is over, the count is 0 but
// the transaction flag is true, so thread 9 is still held off until 7 commits, rolls back or ends.
bool COwnerSpareConnections::SpareHeldByOtherThread(uint32_t thread) const {
    if (m_spareThread == 0 || m_spareThread == thread)
        return false;
    if (m_spareUses == 0 && !m_spareInTransaction)
        return false;
    return m_spareThreadAlive && m_spareThreadAlive->load();
}

COwnerSpareConnections::CUse COwnerSpareConnections::Use() {
    // Never an unnamed file: SQLite would open a temporary database in its place.
    if (m_path.isEmpty()) {
        sqlite3xx::detail::RaiseDbError(__LINE__, u"DBERR_DATABASE_OPEN", &error_msgs_detail::SDatabase::OpenDBFile,
                                        QStringLiteral("the store was made without a member"),
                                        {sqlite3xx::detail::TextArg(m_path), SQLITE_CANTOPEN});
    }
    const uint32_t thread = CurrentStoreThreadId();
    if (thread == m_ownerThread)
        return CUse(this, &m_main, false);

    std::unique_lock<std::mutex> hold(m_spareLock);
    if (SpareHeldByOtherThread(thread)) {
        ++m_spareWaiters;
        // The wait is timed because a thread that ends inside a transaction notifies nobody; only
        // its alive flag changes.
        while (SpareHeldByOtherThread(thread))
            m_spareFree.wait_for(hold, kHolderCheckInterval);
        --m_spareWaiters;
    }
    if (m_spareThread != thread) {
        m_statements.Drop(m_spare);
        CloseQuietly(m_spare);
        // Cleared before the opening: if that raises, no thread is recorded as holder and the next
        // use tries again.
        m_spareThread = 0;
        m_spareInTransaction = false;
        OpenWithSettings(m_spare);
        m_spareThread = thread;
        m_spareThreadAlive = CurrentThreadAliveFlag();
        ++m_spareOpenings;
    }
    ++m_spareUses;
    return CUse(this, &m_spare, true);
}

void COwnerSpareConnections::EndUse(bool spare) {
    if (!spare)
        return;
    {
        std::lock_guard<std::mutex> hold(m_spareLock);
        --m_spareUses;
        // Runs on the thread that used it: its transaction state is its own.
        m_spareInTransaction = InTransaction(m_spare);
    }
    m_spareFree.notify_all();
}

CKeptStatement COwnerSpareConnections::Prepare(const CUse& use, const QString& sql) {
    return m_statements.Prepare(use.Database(), sql);
}

// The unnamed use lasts until the statement ends, so EndUse already sees the open transaction and
// keeps the spare with this thread. The commit or rollback must therefore come from the same
// thread.
void COwnerSpareConnections::BeginTransaction() { Use().Database().BeginTransaction(); }

void COwnerSpareConnections::CommitTransaction() { Use().Database().CommitTransaction(); }

void COwnerSpareConnections::RollbackTransaction() { Use().Database().RollbackTransaction(); }

uint32_t COwnerSpareConnections::SpareThreadId() {
    std::lock_guard<std::mutex> hold(m_spareLock);
    return m_spareThread;
}

int32_t COwnerSpareConnections::SpareOpenings() {
    std::lock_guard<std::mutex> hold(m_spareLock);
    return m_spareOpenings;
}

int32_t COwnerSpareConnections::SpareWaiters() {
    std::lock_guard<std::mutex> hold(m_spareLock);
    return m_spareWaiters;
}
