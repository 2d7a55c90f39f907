#pragma once
// A Goods row and SGoodsRecord, by name: every mapped field has the name of its Goods column and every
// statement parameter is ":" + that name. PaymentOption and GoodsGroupPath are not mapped (statements
// that name them leave them NULL); isViolate is mapped but has no Goods column; the row id is never part
// of the record.
//
// GoodsColumnBinders holds, per column name, the setter that binds that one field: the update of chosen
// columns writes only the columns a batch edit changed. It is made once, before any worker starts, and
// only read afterwards.

#include "database/GoodsRecords.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// Binds each mapped field, in table order, to its parameter when the statement declares it.
void BindGoodsRecord(const SGoodsRecord& record, const sqlite3xx::SQLite3Statement& statement);

// Reads each mapped field, in table order, from its column when the row has it; the other fields keep
// their values.
void ReadGoodsRecord(SGoodsRecord& record, const sqlite3xx::SQLite3Statement& statement);

// Binds one field to the parameter named like its column, raising the binding error when the statement
// has no such parameter.
using GoodsColumnBinder = std::function<void(const sqlite3xx::SQLite3Statement&, const SGoodsRecord&)>;

// Column name (exact, case-sensitive) to its setter: the 41 mapped names except otherInfo and isViolate.
const std::map<QString, GoodsColumnBinder>& GoodsColumnBinders();

// The names GoodsColumnBinders holds, in ascending order: the only column names an update of chosen
// columns accepts.
const QStringList& GoodsColumnBinderNames();

// Every column of the Goods table and "rowid": the sort columns the goods list may ask for.
const QStringList& GoodsSortColumns();

// The row ids in decimal joined by "," (the empty text for none).
QString JoinRowIds(const std::vector<int64_t>& rowIds);

// The text "rowid", the column under which statements return a goods row's id.
const QString& GetRowIdColumnName();
