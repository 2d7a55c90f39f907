#pragma once
// The column additions of a schema upgrade, cut down to the columns a store lacks: a step that runs
// again over a store that has them (the last goods step runs at every opening) adds nothing and has
// nothing to fail.
//
// Any thread, on the caller's connection (reads the tables' layouts only).

#include "dbcommon/Sqlite3Database.h"

#include <QString>

#include <vector>

// The statements of a column-addition text ("ALTER TABLE t ADD [COLUMN] c ...", several may be joined by
// ";") whose column is not yet in its table, in order. A statement of another form stays in, to run as
// written.
std::vector<QString> MissingColumnAdditions(const sqlite3xx::SQLite3Database& db, const QString& text);
