#pragma once
// Names that reach a statement text by formatting rather than by binding: sort columns, the columns of
// an update of chosen columns, a transaction name. Only names from the caller's fixed list (or, for a
// transaction, plain SQL names) may be written into SQL; anything else is refused before it gets there.

#include <QString>
#include <QStringList>

namespace sqlite3xx {

// A plain SQL name: ASCII letters, digits and "_", not starting with a digit, not empty.
bool IsPlainSqlName(const QString& name);

// Returns `name` when the fixed list holds it (exact match, case included); otherwise raises
// DBERR_DATABASE_PREPARING for `sqlText` (the statement the name was meant for) with result code 1 and
// "no such column: <name>", as a statement naming an unknown column would have failed.
const QString& RequireListedName(const QString& name, const QStringList& fixedList, const QString& sqlText);

}  // namespace sqlite3xx
