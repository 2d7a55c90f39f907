#pragma once
// The text of a failed SQLite call: SQLite's own message, or the seller's words for a damaged file or a full
// disk (common/StoreFault.h), by which every layer above tells those two apart. Every failure the access
// layer raises carries it; a caller that calls SQLite itself (an online backup) takes it from here. Any
// thread.

#include <QString>

#include <sqlite3.h>

namespace sqlite3xx {

// The text of a call that failed with `resultCode` on `db` (null: the code's own text).
QString FailureMessage(sqlite3* db, int resultCode);

}  // namespace sqlite3xx
