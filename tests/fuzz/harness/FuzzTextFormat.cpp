// The checked formatter: any format text with any typed values. A text whose every "%" is doubled
// formats to itself; and where a format uses only what C's printf defines the same way (flags, width,
// precision and d i o u x X s, the values of the right kinds), the result is what printf gives.

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "common/TextFormat.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

std::vector<XArg> ReadValues(CFuzzInput& in) {
    std::vector<XArg> values;
    const uint8_t kinds = in.Byte();
    const int count = (kinds >> 6) + 1;
    for (int i = 0; i < count; ++i) {
        switch ((kinds >> (2 * i)) & 3) {
        case 0:
            values.emplace_back(int(int32_t(in.U32())));
            break;
        case 1:
            values.emplace_back(static_cast<unsigned long long>(in.U32()) << 32 | in.U32());
            break;
        case 2: {
            const uint64_t bits = static_cast<uint64_t>(in.U32()) << 32 | in.U32();
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            values.emplace_back(value);
            break;
        }
        default:
            values.emplace_back(fuzz::TextFromBytes(in.Bytes(in.Byte() % 24)));
        }
    }
    return values;
}

std::optional<QString> Format(const QString& format, const std::vector<XArg>& values) {
    switch (values.size()) {
    case 1:
        return TryFormat(format, {values[0]});
    case 2:
        return TryFormat(format, {values[0], values[1]});
    case 3:
        return TryFormat(format, {values[0], values[1], values[2]});
    default:
        return TryFormat(format, {values[0], values[1], values[2], values[3]});
    }
}

template <class V>
std::string CFormat(const std::string& spec, V value) {
    const int length = std::snprintf(nullptr, 0, spec.c_str(), value);
    std::string out(size_t(length < 0 ? 0 : length) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(out.size() - 1);
    return out;
}

// printf's reading of a format made only of plain characters, "%%" and the conversions both define
// alike; nothing when the format holds anything else. Nothing inside means the values do not fit.
std::optional<std::optional<std::string>> PrintfReading(const QString& format, const std::vector<XArg>& values) {
    for (const QChar c : format) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return std::nullopt;
    }
    static const QRegularExpression piece(QStringLiteral("%%|%([-+ #0]*)(\\d{0,3})(\\.\\d{0,3})?([diouxXs])|%"));
    std::string out;
    size_t next = 0;
    bool fits = true;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = piece.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += format.mid(at, match.capturedStart() - at).toStdString();
        at = match.capturedEnd();
        if (match.captured() == QStringLiteral("%%")) {
            out += '%';
            continue;
        }
        if (match.captured() == QStringLiteral("%"))
            return std::nullopt;  // a "%" that starts no conversion of this subset
        const QString flags = match.captured(1);
        const char conversion = char(match.captured(4).at(0).unicode());
        // C leaves flags other than "-" undefined for %s, and "#" for d, i and u.
        if (conversion == 's' && !QString(flags).remove(u'-').isEmpty())
            return std::nullopt;
        if ((conversion == 'd' || conversion == 'i' || conversion == 'u') && flags.contains(u'#'))
            return std::nullopt;
        if (!fits || next >= values.size()) {
            fits = false;
            continue;
        }
        const auto& value = values[next++].Value();
        const std::string spec = match.captured().toStdString();
        if (conversion == 's') {
            if (!std::holds_alternative<QString>(value)) {
                fits = false;
                continue;
            }
            const QString& text = std::get<QString>(value);
            for (const QChar c : text) {
                if (c.unicode() == 0 || c.unicode() > 0x7E)
                    return std::nullopt;  // printf counts bytes, the formatter characters
            }
            out += CFormat(spec, text.toStdString().c_str());
            continue;
        }
        uint64_t bits = 0;
        if (std::holds_alternative<int64_t>(value))
            bits = uint64_t(std::get<int64_t>(value));
        else if (std::holds_alternative<uint64_t>(value))
            bits = std::get<uint64_t>(value);
        else {
            fits = false;
            continue;
        }
        // Without a length modifier a conversion takes 32 bits of its value.
        if (conversion == 'd' || conversion == 'i')
            out += CFormat(spec, int(int32_t(uint32_t(bits))));
        else
            out += CFormat(spec, unsigned(uint32_t(bits)));
    }
    out += format.mid(at).toStdString();
    if (!fits)
        return std::optional<std::string>();
    return std::optional<std::string>(out);
}

}  // namespace

int FuzzTextFormat(const uint8_t* data, size_t size) {
    CFuzzInput in(data, size);
    const std::vector<XArg> values = ReadValues(in);
    const QString format = fuzz::TextFromBytes(in.Rest());

    const std::optional<QString> formatted = Format(format, values);

    QString escaped = format;
    escaped.replace(u'%', QStringLiteral("%%"));
    const std::optional<QString> plain = Format(escaped, values);
    FUZZ_CHECK(plain && *plain == format,
               "a text with every % doubled does not format to itself: " + FuzzQuote(format.toStdString()));
    // The escaped text always fits, so it is what FormatText falls back to.
    FUZZ_CHECK(FormatText(format, escaped, {values[0]}) == TryFormat(format, {values[0]}).value_or(format),
               "FormatText does not fall back to the built-in text");

    if (const auto reading = PrintfReading(format, values)) {
        FUZZ_CHECK(reading->has_value() == formatted.has_value(),
                   std::string("printf and the formatter disagree on whether the values fit ") +
                       FuzzQuote(format.toStdString()));
        if (reading->has_value() && formatted) {
            FUZZ_CHECK(formatted->toStdString() == **reading,
                       "printf gives " + FuzzQuote(**reading) + ", the formatter " +
                           FuzzQuote(formatted->toStdString()) + " for " + FuzzQuote(format.toStdString()));
        }
    }
    return 0;
}
