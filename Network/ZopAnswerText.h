#pragma once
// The conversions the answers need beyond the JSON types: amounts that arrive as texts, and 64-bit ids
// that the records hold as texts.

#include <QString>
#include <QStringView>

#include <cstdint>

// The longest leading part of the text that forms a decimal number, as a double: white space first, an
// optional sign, digits with an optional decimal point, an optional exponent. "12.50元" gives 12.5; a text
// without a leading number gives 0.0. Locale-independent (the point is always '.'), and no hexadecimal,
// "inf" or "nan" forms: an amount is a decimal number. A number beyond the range of a double gives 0.0
// and sets `outOfRange` when given.
double AmountFromText(QStringView text, bool* outOfRange = nullptr);

// An amount as the marketplace writes one, read strictly: digits, optionally a point and more digits,
// nothing before or after, at most kMaxPlainAmount. False for any other text (a word, a sign, an
// exponent, a unit, a number beyond that bound), so that a caller can refuse it rather than store 0.
inline constexpr double kMaxPlainAmount = 1e12;
bool ReadPlainAmount(QStringView text, double& value);

// The decimal digits of a 64-bit id, with a leading "-" for a negative one.
inline QString IdText(int64_t id) { return QString::number(id); }

// The login service's fallback timestamp: the seconds since 1970-01-01 UTC followed by "000", a
// millisecond count. Held in 64 bits, so it keeps counting after January 2038.
QString LoginTimestampText(int64_t secondsSinceEpoch);
