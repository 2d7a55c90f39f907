#pragma once
// Typed binding and reading helpers for the record mapping of the stores. Each takes a statement and a
// pair of a name and the address of a value, so a record can list its fields once and bind or read
// them all:
//  - BindParamIfPresent binds the value to ":" + name when the statement has that parameter and skips
//    it silently otherwise;
//  - BindParamByName binds or raises the type's DBERR_BINDING_ code (SQLITE_RANGE for an unknown name);
//  - BindFirstParam binds parameter 1 (the name is not used);
//  - ReadColumnIfPresent assigns the same-named column of the current row when there is one and leaves
//    the value as it is otherwise; a blob is copied into an own buffer;
//  - ReadFirstColumn reads column 0 when there is one (the name is not used).

#include "dbcommon/Sqlite3Blob.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace sqlite3xx {

template <class T>
using BoundField = std::pair<QString, const T*>;
template <class T>
using ReadField = std::pair<QString, T*>;

void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<int32_t>& field);
void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<bool>& field);  // as 0 or 1
void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<int64_t>& field);
void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<double>& field);
void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<QString>& field);
void BindParamIfPresent(const SQLite3Statement& statement, const BoundField<SQLite3Blob>& field);

void BindParamByName(const SQLite3Statement& statement, const BoundField<int32_t>& field);
void BindParamByName(const SQLite3Statement& statement, const BoundField<int64_t>& field);
void BindParamByName(const SQLite3Statement& statement, const BoundField<double>& field);
void BindParamByName(const SQLite3Statement& statement, const BoundField<QString>& field);
void BindParamByName(const SQLite3Statement& statement, const BoundField<SQLite3Blob>& field);

void BindFirstParam(const SQLite3Statement& statement, const BoundField<QString>& field);
void BindFirstParam(const SQLite3Statement& statement, const BoundField<int64_t>& field);

void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<int32_t>& field);
void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<int64_t>& field);
void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<double>& field);
void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<QString>& field);
void ReadColumnIfPresent(const SQLite3Statement& statement, const ReadField<SQLite3Blob>& field);

void ReadFirstColumn(const SQLite3Statement& statement, const ReadField<int32_t>& field);
void ReadFirstColumn(const SQLite3Statement& statement, const ReadField<int64_t>& field);
void ReadFirstColumn(const SQLite3Statement& statement, const ReadField<QString>& field);

}  // namespace sqlite3xx
