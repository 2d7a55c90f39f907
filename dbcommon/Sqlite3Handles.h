#pragma once
// The shared objects behind the connection and statement classes: each owns one SQLite handle and
// releases it when the last strong reference goes (see common/XPtr.h).

#include <QHash>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace sqlite3xx {

// One `sqlite3` connection; null while closed.
class SQLite3DatabaseHandle {
public:
    SQLite3DatabaseHandle() = default;
    // Closes the connection. A statement still alive keeps it open until that statement is finalized,
    // so neither the file nor its locks outlive the last user.
    ~SQLite3DatabaseHandle();

    SQLite3DatabaseHandle(const SQLite3DatabaseHandle&) = delete;
    SQLite3DatabaseHandle& operator=(const SQLite3DatabaseHandle&) = delete;

    // Both first let go of a connection already held, then open the file (created when missing) and
    // return SQLite's result code. A failed open keeps the new handle, so its message can be read.
    int Open16(const QString& path);
    int Open(const QByteArray& path);
    // sqlite3_close: on success the connection becomes null. A closed connection closes with success.
    int Close();

    sqlite3* Connection() const { return m_db; }

    // Runs every statement of the text in order (no row callback); stops at the first failure and
    // returns its result code.
    int Exec16(const QString& sql);
    // Runs the one statement of a short fixed text run again and again on the connection (transaction
    // control: BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE), prepared at its first run and kept until the
    // connection closes; a commit costs no compile then. Past a few texts it runs as Exec16 does.
    int ExecKept16(const QString& sql);
    int Prepare16(const QString& sql, sqlite3_stmt** statement);
    // SQLite's message for the last failure on this connection (the code's own text without one).
    QString ErrorMessage(int resultCode) const;
    int32_t Changes() const;
    int CreateCollation16(const QString& name, int textEncoding, void* context,
                          int (*compare)(void*, int, const void*, int, const void*));

    // The busy handler: installed when both values are non-zero, removed otherwise.
    int SetBusyHandler(int32_t retryCount, int32_t sleepMs);
    int32_t BusyRetryCount() const { return m_busyRetryCount; }
    int32_t BusySleepMs() const { return m_busySleepMs; }
    // What SQLite calls while a file is locked: `handle` is this object, `priorCalls` how often it was
    // already called for the same lock. Sleeps and asks for another try until the wait is used up.
    static int BusyHandler(void* handle, int priorCalls);
    // The sleep of the call after `priorCalls` others, 0 when the wait is over. A lock held for a commit
    // is gone within milliseconds, so the first sleeps are short (1, 2, 4 ... ms) and grow to `sleepMs`;
    // the whole wait stays within `retryCount` × `sleepMs`, what the settings promise.
    static int32_t BusySleepFor(int priorCalls, int32_t retryCount, int32_t sleepMs);

    // Statements prepared on this connection carry values that must not be shown (see SQLite3Param).
    bool SensitiveValues = false;

private:
    void Release();
    void FinalizeKept();

    sqlite3* m_db = nullptr;
    std::vector<std::pair<QString, sqlite3_stmt*>> m_kept;
    int32_t m_busyRetryCount = 0;
    int32_t m_busySleepMs = 0;
};

// One prepared `sqlite3_stmt`, finalized with the object. A text holding no statement prepares to a
// null statement: stepping it fails with SQLITE_MISUSE, reading it gives nothing.
class SQLite3StatementHandle {
public:
    SQLite3StatementHandle(sqlite3_stmt* statement, bool sensitiveValues)
        : SensitiveValues(sensitiveValues), m_statement(statement) {}
    ~SQLite3StatementHandle() { sqlite3_finalize(m_statement); }

    SQLite3StatementHandle(const SQLite3StatementHandle&) = delete;
    SQLite3StatementHandle& operator=(const SQLite3StatementHandle&) = delete;

    sqlite3_stmt* Statement() const { return m_statement; }
    // The connection of the statement; only read, never closed through here.
    sqlite3* Connection() const { return sqlite3_db_handle(m_statement); }

    // Steps once and remembers whether the step failed (a following reset then repeats that failure).
    int Step();
    // Resets; the result code is the reset's own, not an echo of a failed step before it.
    int Reset();
    // SQLite's message for the last failure on the statement's connection.
    QString ErrorMessage(int resultCode) const;

    // The 1-based index of a parameter: "Nick" and ":Nick" look up ":Nick", "$Nick" is used as it
    // stands; 0 when the statement has no such parameter. Names match exactly, case included.
    int32_t ParameterIndex(const QString& name);
    // The parameter's name as the statement spells it (":Nick"); empty when there is none.
    QString ParameterName(int32_t index) const;
    // The parameter index of each name of a list (0 where the statement lacks the name), looked up when
    // the list was last bound here, so that a record bound for every row of a batch finds its names
    // once rather than once a row. `listId` stands for one list of names for good (the record tables
    // number theirs); null when the list last bound was another or none.
    const std::vector<int32_t>* RememberedParameterIndexes(uint64_t listId) const {
        return listId != 0 && listId == m_rememberedListId ? &m_rememberedIndexes : nullptr;
    }
    const std::vector<int32_t>& RememberParameterIndexes(uint64_t listId, std::vector<int32_t> indexes) {
        m_rememberedListId = listId;
        m_rememberedIndexes = std::move(indexes);
        return m_rememberedIndexes;
    }
    // The 0-based index of the result column of that exact name (case included), -1 when there is none;
    // the first of two columns of one name. The names are read at the first lookup and again only after
    // SQLite compiled the statement anew (a schema change may change a "SELECT *"): a statement kept for
    // thousands of calls reads them once.
    int32_t ColumnIndex(const QString& name);
    // The result column of each name of a list (-1 where there is none), as a reader of that list found
    // them when it was last made here; null when the list found last was another, or SQLite compiled
    // the statement anew since (a schema change may change a "SELECT *"). A kept statement read through
    // the same record table at every call finds its columns once. `listId` stands for one list of names
    // and one way of matching them for good.
    const std::vector<int32_t>* RememberedColumnIndexes(uint64_t listId) const;
    const std::vector<int32_t>& RememberColumnIndexes(uint64_t listId, std::vector<int32_t> indexes);

    // Bound values are masked in failure texts (values of the common user database: passwords, hashes).
    bool SensitiveValues = false;

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_lastStepFailed = false;
    // The ":" names of the statement without their ":" and their indexes, in parameter order, filled on
    // the first lookup. Records bind every field by name for every row, mostly in parameter order: the
    // name after the last one found is tried first, then the names with and without ":" are looked up.
    struct SNamedParameter {
        QString name;
        int32_t index;
    };
    std::vector<SNamedParameter> m_colonParameters;
    QHash<QString, size_t> m_colonPositions;  // "Nick" and ":Nick" -> position in m_colonParameters
    size_t m_nextGuess = 0;
    bool m_parametersMapped = false;
    uint64_t m_rememberedListId = 0;
    std::vector<int32_t> m_rememberedIndexes;
    std::map<QString, int32_t> m_columns;
    int m_columnsCompiled = -1;  // the recompile count the column names were read at; -1 before
    uint64_t m_rememberedColumnListId = 0;
    int m_rememberedColumnsCompiled = -1;
    std::vector<int32_t> m_rememberedColumns;
};

// A result code that reports a failure: 1 to 99 (0 is success, 100 a row, 101 done).
inline bool IsSqliteFailure(int resultCode) { return resultCode >= 1 && resultCode <= 99; }

}  // namespace sqlite3xx
