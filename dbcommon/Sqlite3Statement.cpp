/*
 * Binds values into a prepared SQLite statement, steps it and reads the columns of the row it
 * stands on. Execute makes the first step, NextRow the later ones, and the end flag tells the
 * reader when to stop. Parameters and fields are light objects made from a weak reference and an
 * index; they lock the shared handle for the length of one call. SQLite result codes from 1 to 99
 * go to the error helpers with the connection's message, and bound values are masked there when
 * the handle is marked sensitive.
 */
#include "dbcommon/Sqlite3Statement.h"

#include "common/SecretMask.h"
#include "dbcommon/Sqlite3BindValue.h"
#include "dbcommon/Sqlite3Errors.h"

namespace sqlite3xx {

using detail::RaiseDbError;
using detail::RaiseDbErrorMasked;
using detail::TextArg;
using error_msgs_detail::SDatabase;

namespace {

// Position of the value among the values of a bind failure text (index, name, value, result code).
constexpr int kBoundValueOrdinal = 2;

}  // namespace

// ---- binding one value ----

#define SQLITE3XX_BIND_FAILED(code, key, valueArg)                                                                   \
    do {                                                                                                             \
        const QString name = TextArg(handle.ParameterName(index));                                                   \
        if (handle.SensitiveValues)                                                                                  \
            RaiseDbErrorMasked(__LINE__, code, &SDatabase::key, handle.ErrorMessage(result), kBoundValueOrdinal,     \
                               {index, name, MaskSecret(QString()), result});                                        \
        RaiseDbError(__LINE__, code, &SDatabase::key, handle.ErrorMessage(result), {index, name, valueArg, result}); \
    } while (false)

// The failure macro picks up handle, index and result by name from the function around it, so an
// overload that uses it must keep those three names.
void detail::BindValue(SQLite3StatementHandle& handle, int32_t index, int32_t value) {
    const int result = sqlite3_bind_int(handle.Statement(), index, value);
    // An index the statement lacks ends here: binding to index 0 gives 25 (SQLITE_RANGE), which
    // lies within 1 to 99.
    if (IsSqliteFailure(result))
        SQLITE3XX_BIND_FAILED(u"DBERR_BINDING_INT", BandingInt, value);
}

void detail::BindValue(SQLite3StatementHandle& handle, int32_t index, int64_t value) {
    const int result = sqlite3_bind_int64(handle.Statement(), index, value);
    if (IsSqliteFailure(result))
        SQLITE3XX_BIND_FAILED(u"DBERR_BINDING_INT64", BandingInt64, static_cast<long long>(value));
}

void detail::BindValue(SQLite3StatementHandle& handle, int32_t index, double value) {
    const int result = sqlite3_bind_double(handle.Statement(), index, value);
    if (IsSqliteFailure(result))
        SQLITE3XX_BIND_FAILED(u"DBERR_BINDING_DOUBLE", BandingDouble, value);
}

// SQLite takes the length in bytes, not characters: "Nick" has 4 UTF-16 units and is passed as 8.
// SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so the caller may change or
// drop the string at once.
void detail::BindValue(SQLite3StatementHandle& handle, int32_t index, const QString& value) {
    // constData() of any QString, even a null one, points at text: the empty text stays text, not NULL.
    const int result = sqlite3_bind_text16(handle.Statement(), index, value.constData(),
                                           int(value.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    if (IsSqliteFailure(result))
        SQLITE3XX_BIND_FAILED(u"DBERR_BINDING_STRING", BandingString, TextArg(value));
}

// SQLITE_STATIC saves the copy: SQLite keeps the pointer into the string's own buffer. The caller
// must keep that string alive and unchanged until the parameter is bound again, the bindings are
// cleared or the statement is finalized. A reset is not enough, since it leaves bindings in place.
void detail::BindValueInPlace(SQLite3StatementHandle& handle, int32_t index, const QString& value) {
    const int result = sqlite3_bind_text16(handle.Statement(), index, value.constData(),
                                           int(value.size() * sizeof(char16_t)), SQLITE_STATIC);
    if (IsSqliteFailure(result))
        SQLITE3XX_BIND_FAILED(u"DBERR_BINDING_STRING", BandingString, TextArg(value));
}

// A null data pointer binds NULL, whatever the size.
void detail::BindValue(SQLite3StatementHandle& handle, int32_t index, const SQLite3Blob& value) {
    const int result = sqlite3_bind_blob(handle.Statement(), index, value.Data(), value.Size(), SQLITE_TRANSIENT);
    // The size is shown, never the bytes.
    if (IsSqliteFailure(result))
        RaiseDbError(__LINE__, u"DBERR_BINDING_BLOB", &SDatabase::BandingBlob, handle.ErrorMessage(result),
                     {index, TextArg(handle.ParameterName(index)), value.Size(), result});
}

#undef SQLITE3XX_BIND_FAILED

// ---- SQLite3Param ----

void SQLite3Param::BindInt(int32_t value) {
    // The locked reference keeps the statement from being finalized during the bind and while a
    // failure text is built from it.
    if (const StatementRef handle = m_statement.lock())
        detail::BindValue(*handle, m_index, value);
}

void SQLite3Param::BindInt64(int64_t value) {
    if (const StatementRef handle = m_statement.lock())
        detail::BindValue(*handle, m_index, value);
}

void SQLite3Param::BindDouble(double value) {
    if (const StatementRef handle = m_statement.lock())
        detail::BindValue(*handle, m_index, value);
}

void SQLite3Param::BindString(const QString& value) {
    if (const StatementRef handle = m_statement.lock())
        detail::BindValue(*handle, m_index, value);
}

void SQLite3Param::BindBlob(const SQLite3Blob& value) {
    if (const StatementRef handle = m_statement.lock())
        detail::BindValue(*handle, m_index, value);
}

QString SQLite3Param::GetName() const {
    const StatementRef handle = m_statement.lock();
    return handle ? handle->ParameterName(m_index) : QStringLiteral("");
}

// ---- SQLite3Field ----

StatementRef SQLite3Field::ValidStatement() const {
    // The index is checked against the columns of the statement, not against a current row: with 3
    // columns, 0 to 2 pass and -1 or 3 fail. A SELECT without rows still has its columns, so a
    // valid field does not prove that there is a row to read; IsEof tells that.
    StatementRef handle = m_statement.lock();
    if (handle && m_index >= 0 && m_index < sqlite3_column_count(handle->Statement()))
        return handle;
    return StatementRef();
}

bool SQLite3Field::IsValid() const { return bool(ValidStatement()); }

int32_t SQLite3Field::AsInt() const {
    const StatementRef handle = ValidStatement();
    return handle ? sqlite3_column_int(handle->Statement(), m_index) : 0;
}

int64_t SQLite3Field::AsInt64() const {
    const StatementRef handle = ValidStatement();
    return handle ? sqlite3_column_int64(handle->Statement(), m_index) : 0;
}

double SQLite3Field::AsDouble() const {
    const StatementRef handle = ValidStatement();
    return handle ? sqlite3_column_double(handle->Statement(), m_index) : 0.0;
}

QString SQLite3Field::AsString() const {
    const StatementRef handle = ValidStatement();
    if (!handle)
        return QString();
    // The text must be fetched before its size: this call may convert the stored value to UTF-16,
    // and the byte count is then that of the converted text.
    const void* text = sqlite3_column_text16(handle->Statement(), m_index);
    if (!text)
        return QString();
    const int bytes = sqlite3_column_bytes16(handle->Statement(), m_index);
    // The size comes in bytes and fromUtf16 wants units: 8 bytes make 4 units. The result is a
    // copy, so it outlives the next step.
    return QString::fromUtf16(static_cast<const char16_t*>(text), bytes / qsizetype(sizeof(char16_t)));
}

SQLite3Blob SQLite3Field::AsBlob() const {
    const StatementRef handle = ValidStatement();
    if (!handle)
        return SQLite3Blob();
    // A NULL column and a blob of no bytes both end as the empty blob, so a caller cannot tell
    // them apart here.
    const void* data = sqlite3_column_blob(handle->Statement(), m_index);
    const int bytes = sqlite3_column_bytes(handle->Statement(), m_index);
    if (!data || bytes == 0)
        return SQLite3Blob();
    return SQLite3Blob(data, bytes, false);
}

// ---- SQLite3Statement ----

sqlite3_stmt* SQLite3Statement::Raw() const { return get() ? get()->Statement() : nullptr; }

// The end and executed flags belong to this copy, while the SQLite statement is shared by all
// copies. Run a statement and walk its rows through the same copy.
int32_t SQLite3Statement::Execute() {
    SQLite3StatementHandle* handle = get();
    if (!handle)
        return 0;
    // Without the reset, a statement left on a row would go on to the next row of the earlier run
    // instead of starting again.
    if (m_executed) {
        const int result = handle->Reset();
        if (IsSqliteFailure(result))
            RaiseDbError(__LINE__, u"DBERR_DATASET_RESETING", &SDatabase::DatasetReseting, handle->ErrorMessage(result),
                         {result});
    }
    const int result = handle->Step();
    // Set before the result is looked at, so that a run whose step failed is also reset by the
    // next Execute.
    m_executed = true;
    if (result == SQLITE_DONE)
        m_eof = true;
    else if (result == SQLITE_ROW)
        m_eof = false;
    else
        RaiseDbError(__LINE__, u"DBERR_DATASET_EXECUTING", &SDatabase::DatasetExecuting, handle->ErrorMessage(result),
                     {result});
    // The count belongs to the connection and a SELECT does not change it: after an UPDATE of 3
    // rows, a following SELECT returns 3 as well.
    return handle->Statement() ? sqlite3_changes(handle->Connection()) : 0;
}

int64_t SQLite3Statement::LastInsertRowId() const {
    const SQLite3StatementHandle* handle = get();
    return handle && handle->Statement() ? sqlite3_last_insert_rowid(handle->Connection()) : 0;
}

void SQLite3Statement::NextRow() {
    SQLite3StatementHandle* handle = get();
    // SQLite starts a finished statement anew when it is stepped again, so without the end check a
    // reading loop would begin again at the first row.
    if (!handle || !m_executed || m_eof)
        return;
    // With 3 rows, Execute stands on the first, two calls reach the second and third, and the
    // third call sets the end flag.
    const int result = handle->Step();
    if (result == SQLITE_DONE)
        m_eof = true;
    else if (IsSqliteFailure(result))
        RaiseDbError(__LINE__, u"DBERR_DATASET_NEXTROW", &SDatabase::DatasetNextRow, handle->ErrorMessage(result),
                     {result});
}

// A reset keeps bindings, so this call is what lets go of a text bound in place before its string
// goes away.
void SQLite3Statement::ClearBindings() {
    if (sqlite3_stmt* statement = Raw())
        sqlite3_clear_bindings(statement);
}

void SQLite3Statement::Reset() {
    SQLite3StatementHandle* handle = get();
    if (!handle)
        return;
    const int result = handle->Reset();
    if (IsSqliteFailure(result))
        RaiseDbError(__LINE__, u"DBERR_DATASET_RESETING", &SDatabase::DatasetReseting, handle->ErrorMessage(result),
                     {result});
}

// An unknown name is not reported here; it gives index 0, and the bind that follows fails.
SQLite3Param SQLite3Statement::ParamByName(const QString& name) const {
    return SQLite3Param(Weak(), get() ? get()->ParameterIndex(name) : 0);
}

SQLite3Param SQLite3Statement::ParamAt(int32_t index) const { return SQLite3Param(Weak(), index); }

// SQLite gives the largest parameter index, so a name used twice in the text counts once. An empty
// statement gives 0.
int32_t SQLite3Statement::GetParamCount() const { return sqlite3_bind_parameter_count(Raw()); }

SQLite3Field SQLite3Statement::FieldByName(const QString& name) const {
    return SQLite3Field(Weak(), FindColumnIndex(name));
}

SQLite3Field SQLite3Statement::FieldAt(int32_t index) const { return SQLite3Field(Weak(), index); }

int32_t SQLite3Statement::FindColumnIndex(const QString& name) const {
    SQLite3StatementHandle* handle = get();
    return handle ? handle->ColumnIndex(name) : -1;
}

// Gives 0 for a statement that returns no rows, such as a plain UPDATE, and for an empty one.
int32_t SQLite3Statement::GetColumnCount() const { return sqlite3_column_count(Raw()); }

// The mark sits on the shared handle, so it holds for every copy. Set it before binding, as each
// bind reads it when it fails.
void SQLite3Statement::SetSensitiveValues(bool sensitive) {
    if (get())
        get()->SensitiveValues = sensitive;
}

bool SQLite3Statement::HasSensitiveValues() const { return get() && get()->SensitiveValues; }

}  // namespace sqlite3xx
