/*
 * Moves the fields of a record between memory and a prepared statement, one pair of name and
 * address at a time. The optional binds look the parameter up on the statement's handle and bind
 * through detail::BindValue, while the strict and the first-parameter binds go through the
 * parameter object the statement hands out. Reads take a column of the current row and write to
 * the caller's value only when that column is valid.
 */
#include "dbcommon/Sqlite3Binding.h"

#include "dbcommon/Sqlite3BindValue.h"

namespace sqlite3xx {

namespace {

// Binds when the statement declares the parameter of that name. Goes straight to the statement the
// caller holds: no parameter object, no reference counting for each field of each row.
template <class T>
void BindIfDeclared(const SQLite3Statement& statement, const QString& name, const T& value) {
    // An empty statement reference has nothing to bind to and is passed over like a missing
    // parameter.
    SQLite3StatementHandle* handle = statement.get();
    if (!handle)
        return;
    const int32_t index = handle->ParameterIndex(name);
    // ParameterIndex gives 0 for an unknown name and SQLite counts parameters from 1, so 0 is the
    // miss skipped here. With "where id = :id", the name "id" gives 1 and binds, while "title"
    // gives 0 and leaves the statement untouched.
    if (index >= 1 && index <= statement.GetParamCount())
        detail::BindValue(*handle, index, value);
}

}  // namespace

// The value is dereferenced before the lookup, so its address must be valid even when the
// statement lacks the parameter.
void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<int32_t>& field) {
    BindIfDeclared(statement, field.first, *field.second);
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<bool>& field) {
    // SQLite has no boolean storage class, so the flag goes through the int32_t bind.
    BindIfDeclared(statement, field.first, int32_t(*field.second ? 1 : 0));
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<int64_t>& field) {
    BindIfDeclared(statement, field.first, *field.second);
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<double>& field) {
    BindIfDeclared(statement, field.first, *field.second);
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<QString>& field) {
    BindIfDeclared(statement, field.first, *field.second);
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<SQLite3Blob>& field) {
    BindIfDeclared(statement, field.first, *field.second);
}

void BindParamByName(const SQLite3Statement& statement, const BoundField<int32_t>& field) {
    statement.ParamByName(field.first).BindInt(*field.second);
}

void BindParamByName(const SQLite3Statement& statement, const BoundField<int64_t>& field) {
    statement.ParamByName(field.first).BindInt64(*field.second);
}

void BindParamByName(const SQLite3Statement& statement, const BoundField<double>& field) {
    statement.ParamByName(field.first).BindDouble(*field.second);
}

void BindParamByName(const SQLite3Statement& statement, const BoundField<QString>& field) {
    statement.ParamByName(field.first).BindString(*field.second);
}

void BindParamByName(const SQLite3Statement& statement, const BoundField<SQLite3Blob>& field) {
    statement.ParamByName(field.first).BindBlob(*field.second);
}

void BindFirstParam(const SQLite3Statement& statement, const BoundField<QString>& field) {
    // SQLite parameters count from 1, unlike the columns in ReadFirstColumn, which count from 0.
    statement.ParamAt(1).BindString(*field.second);
}

void BindFirstParam(const SQLite3Statement& statement, const BoundField<int64_t>& field) {
    statement.ParamAt(1).BindInt64(*field.second);
}

void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<int32_t>& field) {
    const SQLite3Field column = statement.FieldByName(field.first);
    // A record reused over several rows keeps the previous row's value when the column is missing,
    // so defaults must be set before the read.
    if (column.IsValid())
        *field.second = column.AsInt();
}

void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<int64_t>& field) {
    const SQLite3Field column = statement.FieldByName(field.first);
    if (column.IsValid())
        *field.second = column.AsInt64();
}

void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<double>& field) {
    const SQLite3Field column = statement.FieldByName(field.first);
    if (column.IsValid())
        *field.second = column.AsDouble();
}

void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<QString>& field) {
    const SQLite3Field column = statement.FieldByName(field.first);
    if (column.IsValid())
        *field.second = column.AsString();
}

// The assignment lets go of the bytes the target owned before, so a pointer taken earlier from its
// Data() must not be used after this.
void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<SQLite3Blob>& field) {
    const SQLite3Field column = statement.FieldByName(field.first);
    if (column.IsValid())
        *field.second = column.AsBlob();  // assignment copies into an own buffer
}

void ReadFirstColumn(const SQLite3Statement& statement, const ReadField<int32_t>& field) {
    const SQLite3Field column = statement.FieldAt(0);
    if (column.IsValid())
        *field.second = column.AsInt();
}

void ReadFirstColumn(const SQLite3Statement& statement, const ReadField<int64_t>& field) {
    const SQLite3Field column = statement.FieldAt(0);
    if (column.IsValid())
        *field.second = column.AsInt64();
}

void ReadFirstColumn(const SQLite3Statement& statement, const ReadField<QString>& field) {
    const SQLite3Field column = statement.FieldAt(0);
    if (column.IsValid())
        *field.second = column.AsString();
}

}  // namespace sqlite3xx
