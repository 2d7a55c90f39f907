#pragma once
// How the data service reads a result code of the marketplace: success, an expired or invalid member
// session, and the error number of a code. Codes are "1000" for success, "code:<n>,subcode:<sub>" for an
// error answer, or a plain number. Pure functions; any thread.

#include <QString>

#include <cstdint>
#include <optional>

// Exactly "1000": case and blanks count.
bool IsZopSuccessCode(const QString& code);

// "601", "26" or "27" exactly, or an error number of 26 or 27 (the marketplace's invalid and expired
// session), whatever the sub-code.
bool IsZopSessionErrorCode(const QString& code);

// The error number: n of the form "code:<n>,subcode:..." (the decimal number between "code:" and the
// first ","), or the value of a code that is a plain integer text; nothing for any other code.
std::optional<int64_t> ZopErrorNumber(const QString& code);

// Whether the code, trimmed, is the number's decimal text, or its error number is that number.
bool IsZopErrorNumber(const QString& code, int64_t number);
