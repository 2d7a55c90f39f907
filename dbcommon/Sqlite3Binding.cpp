#include "dbcommon/Sqlite3Binding.h"

namespace sqlite3xx {

namespace {

// Binds through `bind` when the statement declares the parameter of that name.
template <class Bind>
void IfDeclared(const SQLite3Statement& statement, const QString& name, Bind bind) {
    SQLite3Param param = statement.ParamByName(name);
    if (param.GetIndex() >= 1 && param.GetIndex() <= statement.GetParamCount())
        bind(param);
}

}  // namespace

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<int32_t>& field) {
    IfDeclared(statement, field.first, [&](SQLite3Param& param) { param.BindInt(*field.second); });
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<bool>& field) {
    IfDeclared(statement, field.first, [&](SQLite3Param& param) { param.BindInt(*field.second ? 1 : 0); });
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<int64_t>& field) {
    IfDeclared(statement, field.first, [&](SQLite3Param& param) { param.BindInt64(*field.second); });
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<double>& field) {
    IfDeclared(statement, field.first, [&](SQLite3Param& param) { param.BindDouble(*field.second); });
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<QString>& field) {
    IfDeclared(statement, field.first, [&](SQLite3Param& param) { param.BindString(*field.second); });
}

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<SQLite3Blob>& field) {
    IfDeclared(statement, field.first, [&](SQLite3Param& param) { param.BindBlob(*field.second); });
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
    statement.ParamAt(1).BindString(*field.second);
}

void BindFirstParam(const SQLite3Statement& statement, const BoundField<int64_t>& field) {
    statement.ParamAt(1).BindInt64(*field.second);
}

void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<int32_t>& field) {
    const SQLite3Field column = statement.FieldByName(field.first);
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
