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
#include "database/RowMapping.h"
#include "database/UserDBRecords.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

// The mapped fields of SGoodsRecord, in the order binding and reading visit them (43).
const rowmap::CFieldTable<SGoodsRecord>& GoodsFields();

// What a new goods row takes besides the record's own fields: a ClientId when the record has none, and
// the group's id. Every store of a new goods row calls it before binding the record.
void SetNewGoodsIds(const QString& groupId, SGoodsRecord& record);

// Raises, before anything is written, when the record was read without its description
// (SGoodsRecord::DescriptionLeftOut): the statement `sql` would store the empty text the read left in place
// of the stored description. Every store of a whole goods record, and an update of chosen columns that
// names the description, calls it first.
void RequireDescriptionRead(const SGoodsRecord& record, const QString& sql);

// Binds one field to the parameter named like its column, raising the binding error when the statement
// has no such parameter.
using GoodsColumnBinder = rowmap::CColumnBinder<SGoodsRecord>;

// Column name (exact, case-sensitive) to its setter: the 41 mapped names except otherInfo and isViolate.
const std::map<QString, GoodsColumnBinder>& GoodsColumnBinders();

// The names GoodsColumnBinders holds, in ascending order: the only column names an update of chosen
// columns accepts.
const QStringList& GoodsColumnBinderNames();

// The goods lookups that give a goods row's id with some of its columns; the id comes as "rowid".
const rowmap::CFieldTable<SGoodsDownloadInfo>& GoodsDownloadInfoFields();
const rowmap::CFieldTable<SGoodsUploadStruct>& GoodsUploadFields();
const rowmap::CFieldTable<SGoodsQueryHit>& GoodsQueryHitFields();

// Every column of the Goods table and "rowid": the sort columns the goods list may ask for.
const QStringList& GoodsSortColumns();

// The row ids in decimal joined by "," (the empty text for none).
QString JoinRowIds(const std::vector<int64_t>& rowIds);

// The text "rowid", the column under which statements return a goods row's id.
const QString& GetRowIdColumnName();
