#pragma once
// Turning a failed SQLite call into a CXException with its DBERR_ code, the description formatted from
// the error catalogue's section "Database" and SQLite's own message as the extra description (for a
// damaged file or a full disk the seller's text instead, common/StoreFault.h).

#include "common/ErrorMsgs.h"
#include "common/TextFormat.h"

#include <QString>

#include <cstdint>

namespace sqlite3xx::detail {

using DatabaseText = QString error_msgs_detail::SDatabase::*;

// A text argument of a description: a null text shows as "[NULL]".
QString TextArg(const QString& text);

// Raises `code` with the catalogue text `key` (built-in text when the current one does not fit the
// values) filled with `values`, reporting `line` of the raising place.
[[noreturn]] void RaiseDbError(int32_t line, const char16_t* code, DatabaseText key, const QString& sqliteMessage,
                               XArgs values);

// The same for a bind whose value must not be shown: the value's conversion (the `valueOrdinal`-th,
// counted from 0) becomes "%s" and `values` carries the mask in its place.
[[noreturn]] void RaiseDbErrorMasked(int32_t line, const char16_t* code, DatabaseText key, const QString& sqliteMessage,
                                     int valueOrdinal, XArgs values);

// `format` with its n-th conversion (counted from 0, "%%" not counted) replaced by `replacement`;
// unchanged when it has fewer conversions.
QString ReplaceConversion(const QString& format, int ordinal, const QString& replacement);

}  // namespace sqlite3xx::detail
