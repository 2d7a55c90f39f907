#pragma once
// One prepared statement with parameters bound by name and columns read by name. Copies share the
// statement; it is finalized when the last copy is gone. Parameters and fields hold only a weak
// reference: once the statement is gone their binds do nothing and their reads give empty values.

#include "common/XPtr.h"
#include "dbcommon/Sqlite3Blob.h"
#include "dbcommon/Sqlite3Handles.h"

#include <QString>

#include <cstdint>
#include <map>

namespace sqlite3xx {

using StatementRef = x_ptr<SQLite3StatementHandle>::ref_ptr;
using StatementWeakRef = x_ptr<SQLite3StatementHandle>::weak_ptr;

// One parameter of a statement: 1-based index, 0 when the name is unknown (binding it then fails with
// SQLITE_RANGE, 25). Texts, values and blobs are copied by SQLite when bound. Each bind raises its
// DBERR_BINDING_ code on failure; values of a statement with sensitive values show as "***" there.
class SQLite3Param {
public:
    SQLite3Param(const StatementWeakRef& statement, int32_t index) : m_statement(statement), m_index(index) {}

    void BindInt(int32_t value);
    void BindInt64(int64_t value);
    void BindDouble(double value);
    // The empty text binds the empty text, not NULL.
    void BindString(const QString& value);
    void BindBlob(const SQLite3Blob& value);

    // The parameter's name as the statement spells it (":Nick"); empty when there is none.
    QString GetName() const;
    int32_t GetIndex() const { return m_index; }

private:
    mutable StatementWeakRef m_statement;
    int32_t m_index;
};

// One column of the current row: 0-based index, -1 when the name is unknown. Reads give 0, the empty
// text or the empty blob when the statement is gone or the index is out of range.
class SQLite3Field {
public:
    SQLite3Field(const StatementWeakRef& statement, int32_t index) : m_statement(statement), m_index(index) {}

    bool IsValid() const;
    int32_t AsInt() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    // A NULL column gives the empty text.
    QString AsString() const;
    // Borrows SQLite's bytes (valid until the statement is stepped, reset or finalized).
    SQLite3Blob AsBlob() const;
    int32_t GetIndex() const { return m_index; }

private:
    // The statement when it still exists and the index is a column of it.
    StatementRef ValidStatement() const;

    mutable StatementWeakRef m_statement;
    int32_t m_index;
};

class SQLite3Statement : public StatementRef {
public:
    SQLite3Statement() = default;
    // Takes ownership of a freshly prepared statement: end flag set, not executed.
    explicit SQLite3Statement(SQLite3StatementHandle* handle) : StatementRef(handle) {}
    ~SQLite3Statement() override = default;
    SQLite3Statement(const SQLite3Statement&) = default;
    SQLite3Statement& operator=(const SQLite3Statement&) = default;

    // Runs the statement (after a reset when it ran before; bindings stay). Stands on the first row, or
    // sets the end flag when there is none. Returns the rows changed by its connection.
    int32_t Execute();
    // The rowid of the last row an INSERT on this statement's connection made (0 before any): read right
    // after Execute, before another statement of the connection inserts.
    int64_t LastInsertRowId() const;
    // Steps to the next row; nothing when not executed or already at the end.
    void NextRow();
    // sqlite3_reset; the end and executed flags stay as they are.
    void Reset();
    // Every parameter back to NULL: the statement holds no bound value any more (nor the place of a text
    // bound in place).
    void ClearBindings();
    bool IsEof() const { return m_eof; }

    // "Nick" and ":Nick" look up ":Nick"; "$Nick" is used as it stands.
    SQLite3Param ParamByName(const QString& name) const;
    // No check of the index.
    SQLite3Param ParamAt(int32_t index) const;
    int32_t GetParamCount() const;

    // The column of that exact name (case included), or an invalid field.
    SQLite3Field FieldByName(const QString& name) const;
    // No check of the index.
    SQLite3Field FieldAt(int32_t index) const;
    // The 0-based index of the column of that exact name, -1 when there is none. A name that occurs
    // twice gives its first column.
    int32_t FindColumnIndex(const QString& name) const;
    int32_t GetColumnCount() const;

    // Bound values of this statement are masked in failure texts.
    void SetSensitiveValues(bool sensitive);
    bool HasSensitiveValues() const;

private:
    sqlite3_stmt* Raw() const;
    StatementWeakRef Weak() const { return StatementWeakRef(*this); }

    bool m_eof = true;
    bool m_executed = false;
};

}  // namespace sqlite3xx
