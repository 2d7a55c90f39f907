#pragma once
// The store side of a benchmark's fair floor: a plain SQLite connection to a member's store with the
// settings the store's own connection uses, the simplest statements, and the intent row every request
// that changes the marketplace needs (committed on its own before the request, deleted in the commit
// that stores its outcome). A floor built on it does the durable writes its run must do, no more.
// One benchmark thread uses it.

#include "bench/support/SandboxMember.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CFloorConnection {
public:
    // `settings`: the PRAGMAs of the store's own connection.
    CFloorConnection(const char* benchmark, const QString& path, const char* settings) : m_benchmark(benchmark) {
        Check(sqlite3_open16(path.utf16(), &m_db) == SQLITE_OK, "opening the store");
        Exec(settings);
    }
    ~CFloorConnection() {
        for (sqlite3_stmt* statement : m_prepared)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    CFloorConnection(const CFloorConnection&) = delete;
    CFloorConnection& operator=(const CFloorConnection&) = delete;

    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", m_benchmark, sqlite3_errmsg(m_db));
        Check(statement != nullptr, sql);
        m_prepared.push_back(statement);
        return statement;
    }
    // Steps a statement to its end, then resets it and clears its values.
    void Step(sqlite3_stmt* statement) {
        Check(sqlite3_step(statement) == SQLITE_DONE, "a floor statement");
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    void Exec(const char* sql) { Check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    // Rows the last statement changed: a floor statement that matched nothing would do less than the run.
    int Changes() const { return sqlite3_changes(m_db); }

    // The intent row of a request, committed before it is sent; its id.
    int64_t WriteIntent(const std::string& record, const QString& operation) {
        // Prepared at the first use: a store without the journal (the picture map) needs none.
        if (!m_intent) {
            m_intent = Prepare("INSERT INTO SendIntent (Record, Operation, OpKey, Started) VALUES (?, ?, ?, ?)");
            m_intentDone = Prepare("DELETE FROM SendIntent WHERE Id = ?");
        }
        const QByteArray text = operation.toUtf8();
        sqlite3_bind_text(m_intent, 1, record.data(), int(record.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_intent, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_intent, 3, "", 0, SQLITE_STATIC);
        sqlite3_bind_int64(m_intent, 4, 0);
        Step(m_intent);
        return sqlite3_last_insert_rowid(m_db);
    }
    // Deletes the row, inside the transaction that stores the request's outcome.
    void SettleIntent(int64_t id) {
        sqlite3_bind_int64(m_intentDone, 1, id);
        Step(m_intentDone);
    }

private:
    void Check(bool ok, const char* what) const { CheckBenchStep(m_benchmark, ok, what); }

    const char* m_benchmark;
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_prepared;
    sqlite3_stmt* m_intent = nullptr;
    sqlite3_stmt* m_intentDone = nullptr;
};
