#pragma once
// Binding one value into a statement the caller holds, raising the type's DBERR_BINDING_ code on
// failure (bound values of a statement with sensitive values are masked in the text). SQLite3Param
// binds through these once it has its statement; the record helpers call them directly.

#include "dbcommon/Sqlite3Blob.h"
#include "dbcommon/Sqlite3Handles.h"

#include <QString>

#include <cstdint>

namespace sqlite3xx::detail {

void BindValue(SQLite3StatementHandle& handle, int32_t index, int32_t value);
void BindValue(SQLite3StatementHandle& handle, int32_t index, int64_t value);
void BindValue(SQLite3StatementHandle& handle, int32_t index, double value);
// The empty text binds the empty text, not NULL.
void BindValue(SQLite3StatementHandle& handle, int32_t index, const QString& value);
// The same without a copy: SQLite reads the text where it is until the parameter is bound again, the
// statement's bindings are cleared or it is finalized; the caller keeps the text alive and unchanged until
// then. For rows bound by the thousand, where the copy of every text is a good part of the cost.
void BindValueInPlace(SQLite3StatementHandle& handle, int32_t index, const QString& value);
void BindValue(SQLite3StatementHandle& handle, int32_t index, const SQLite3Blob& value);

}  // namespace sqlite3xx::detail
