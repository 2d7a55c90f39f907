/*
 * Formats in one left-to-right pass: TryFormat copies plain characters, lets ParseSpec read the
 * conversion after a "%" into a Spec, and has FormatOne match it with the next argument. Numbers
 * go through snprintf with a conversion text that CSpec rebuilds from the parsed parts, while text
 * and characters are padded here as QString. One conversion that does not fit refuses the whole
 * text, and FormatText then tries the built-in text with the same arguments.
 */
#include "common/TextFormat.h"

#include <cstdio>
#include <string>

namespace {

// A width or precision of -1 means none was given; a precision of 0 is a real value that cuts text
// to nothing.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    bool wide64 = false;  // I64, ll
    char16_t conversion = 0;
};

bool IsFlag(char16_t c) { return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a conversion after its "%"; false when the text there is not one.
bool ParseSpec(const QString& f, qsizetype& i, Spec& spec) {
    const qsizetype n = f.size();
    // Past the end this yields NUL, which no test below accepts, so looking ahead for modifiers
    // such as I64 needs no bounds checks.
    auto at = [&](qsizetype k) -> char16_t { return k < n ? f.at(k).unicode() : u'\0'; };
    while (IsFlag(at(i))) {
        if (spec.flags.find(char(at(i))) == std::string::npos)
            spec.flags += char(at(i));
        ++i;
    }
    auto readNumber = [&]() {
        int value = 0;
        // Reading stops once the value reaches 10000, so it never exceeds 99999. In "%123456d" the
        // 6 is left over, is no conversion letter, and the "%" is copied as plain text.
        while (IsDigit(at(i)) && value < 10000)
            value = value * 10 + (at(i++) - u'0');
        return value;
    };
    if (IsDigit(at(i)))
        spec.width = readNumber();
    if (at(i) == u'.') {
        ++i;
        spec.precision = readNumber();
    }
    // Length modifiers.
    if (at(i) == u'I' && at(i + 1) == u'6' && at(i + 2) == u'4') {
        spec.wide64 = true;
        i += 3;
    } else if (at(i) == u'I' && at(i + 1) == u'3' && at(i + 2) == u'2') {
        i += 3;
    } else if (at(i) == u'l' && at(i + 1) == u'l') {
        spec.wide64 = true;
        i += 2;
    } else if (at(i) == u'h' && at(i + 1) == u'h') {
        i += 2;
    } else if (at(i) == u'h' || at(i) == u'l' || at(i) == u'L' || at(i) == u'w' || at(i) == u'I') {
        ++i;
    }
    const char16_t c = at(i);
    static const std::u16string kConversions = u"diuoxXcsSfFeEgG";
    if (c == u'\0' || kConversions.find(c) == std::u16string::npos)
        return false;
    spec.conversion = c;
    ++i;
    return true;
}

// The C conversion text rebuilt from validated parts only.
std::string CSpec(const Spec& spec, const char* length, char conversion) {
    std::string out = "%" + spec.flags;
    if (spec.width >= 0)
        out += std::to_string(spec.width);
    if (spec.precision >= 0)
        out += "." + std::to_string(spec.precision);
    return out + length + conversion;
}

// The value goes through a variadic call, so V must be the type that the length and conversion
// letter name.
template <class V>
QString Snprintf(const std::string& cspec, V value) {
    char buffer[512];
    const int written = std::snprintf(buffer, sizeof buffer, cspec.c_str(), value);
    if (written < 0)
        return QString();
    // snprintf returns the full length without the terminator: up to 511 fits here, and a longer
    // result is formatted again in a buffer of the exact size.
    if (written < int(sizeof buffer))
        return QString::fromLatin1(buffer, written);
    std::string big(size_t(written) + 1, '\0');
    std::snprintf(big.data(), big.size(), cspec.c_str(), value);
    return QString::fromLatin1(big.data(), written);
}

QString PadText(QString text, const Spec& spec) {
    // Cutting comes before padding: "abcdef" under "%-6.3s" becomes "abc" and three spaces.
    // Lengths count UTF-16 units, and the 0 flag has no effect.
    if (spec.precision >= 0 && text.size() > spec.precision)
        text.truncate(spec.precision);
    if (spec.width > text.size()) {
        const QString fill(spec.width - text.size(), u' ');
        text = spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }
    return text;
}

std::optional<QString> FormatOne(const Spec& spec, const XArg& arg) {
    const auto& value = arg.Value();
    const bool isInteger = std::holds_alternative<int64_t>(value) || std::holds_alternative<uint64_t>(value);
    auto integerBits = [&]() -> uint64_t {
        return std::holds_alternative<int64_t>(value) ? uint64_t(std::get<int64_t>(value)) : std::get<uint64_t>(value);
    };
    switch (spec.conversion) {
    case u'd':
    case u'i':
        if (!isInteger)
            return std::nullopt;
        if (spec.wide64)
            return Snprintf(CSpec(spec, "ll", 'd'), static_cast<long long>(integerBits()));
        // Only the low 32 bits count: 4294967297 prints as 1, and 4294967295 as -1.
        return Snprintf(CSpec(spec, "", 'd'), static_cast<int>(static_cast<int32_t>(integerBits())));
    case u'u':
    case u'o':
    case u'x':
    case u'X':
        if (!isInteger)
            return std::nullopt;
        if (spec.wide64)
            return Snprintf(CSpec(spec, "ll", char(spec.conversion)), static_cast<unsigned long long>(integerBits()));
        return Snprintf(CSpec(spec, "", char(spec.conversion)),
                        static_cast<unsigned>(static_cast<uint32_t>(integerBits())));
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
        if (!std::holds_alternative<double>(value))
            return std::nullopt;
        return Snprintf(CSpec(spec, "", char(spec.conversion)), std::get<double>(value));
    case u'c':
        // An integer is taken as one UTF-16 unit from its low 16 bits; a precision is ignored for
        // %c.
        if (isInteger)
            return PadText(QString(QChar(char16_t(integerBits()))), Spec{spec.flags, spec.width, -1});
        if (std::holds_alternative<QString>(value))
            return PadText(std::get<QString>(value).left(1), Spec{spec.flags, spec.width, -1});
        return std::nullopt;
    case u's':
    case u'S':
        if (!std::holds_alternative<QString>(value))
            return std::nullopt;
        return PadText(std::get<QString>(value), spec);
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<QString> TryFormat(const QString& format, XArgs args) {
    QString out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        // A separate position runs ahead, so a failed parse skips the "%" alone. A space is a
        // flag, so "50% done" does contain the conversion "% d" and takes an argument.
        qsizetype end = i + 1;
        Spec spec;
        if (!ParseSpec(format, end, spec)) {
            out += c;  // not a conversion: the "%" stands for itself
            ++i;
            continue;
        }
        if (next == args.end())
            return std::nullopt;
        std::optional<QString> piece = FormatOne(spec, *next++);
        if (!piece)
            return std::nullopt;
        out += *piece;
        i = end;
    }
    return out;
}

QString FormatText(const QString& format, const QString& builtIn, XArgs args) {
    if (std::optional<QString> text = TryFormat(format, args))
        return *text;
    if (std::optional<QString> text = TryFormat(builtIn, args))
        return *text;
    return builtIn;
}
