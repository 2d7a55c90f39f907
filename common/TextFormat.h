#pragma once
// The one formatter for printf-style texts that come from catalogues, language packs and settings
// files. Such texts are outside input: each conversion is matched against a typed argument, and a text
// whose conversions do not fit the arguments is refused (FormatText then uses the built-in text).
// No such text is ever handed to the C library's printf family.
//
// Understood: flags "-+ #0", a width, a precision, the length modifiers h hh l ll L I I32 I64 w, and
// the conversions d i u o x X c s S f F e E g G and "%%". Without I64/ll the integer conversions take
// 32 bits of their value, as the texts were written for. A "%" that does not start a conversion is
// copied as it is. Surplus arguments are ignored; missing ones or a wrong kind refuse the text.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <variant>

class XArg {
public:
    XArg(int value) : m_value(int64_t(value)) {}
    XArg(long value) : m_value(int64_t(value)) {}
    XArg(long long value) : m_value(int64_t(value)) {}
    XArg(unsigned value) : m_value(uint64_t(value)) {}
    XArg(unsigned long value) : m_value(uint64_t(value)) {}
    XArg(unsigned long long value) : m_value(uint64_t(value)) {}
    XArg(double value) : m_value(value) {}
    XArg(const QString& value) : m_value(value) {}
    XArg(const char16_t* value) : m_value(QString::fromUtf16(value)) {}

    const std::variant<int64_t, uint64_t, double, QString>& Value() const { return m_value; }

private:
    std::variant<int64_t, uint64_t, double, QString> m_value;
};

using XArgs = std::initializer_list<XArg>;

// The formatted text, or nothing when the format does not fit the arguments.
std::optional<QString> TryFormat(const QString& format, XArgs args);

// Formats `format`; when it does not fit the arguments, formats `builtIn` instead (and, should that
// not fit either, returns `builtIn` as it stands).
QString FormatText(const QString& format, const QString& builtIn, XArgs args);
