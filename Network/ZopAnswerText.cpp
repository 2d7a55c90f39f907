/*
 * Reads amounts out of text, leniently or strictly, and writes the login timestamp. AmountFromText
 * gathers the leading number into an ASCII string and has from_chars convert it. ReadPlainAmount
 * first checks the shape of the whole text and only then calls AmountFromText for the value.
 */
#include "Network/ZopAnswerText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsBlank(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

double AmountFromText(QStringView text, bool* outOfRange) {
    if (outOfRange)
        *outOfRange = false;
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size && IsBlank(text[at]))
        ++at;

    // Gather the accepted characters (all ASCII) for from_chars, which reads '.' whatever the locale.
    std::string number;
    // A plus sign is skipped, not gathered, because from_chars does not accept one.
    if (at < size && (text[at] == u'+' || text[at] == u'-')) {
        if (text[at] == u'-')
            number += '-';
        ++at;
    }
    // Set by a digit on either side of the point: ".5" and "5." are numbers, "." alone is not.
    bool digits = false;
    for (; at < size && IsDigit(text[at]); ++at, digits = true)
        number += char(text[at].unicode());
    if (at < size && text[at] == u'.') {
        number += '.';
        for (++at; at < size && IsDigit(text[at]); ++at, digits = true)
            number += char(text[at].unicode());
    }
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it: "5e" is the number 5 followed by a letter.
    if (at < size && (text[at] == u'e' || text[at] == u'E')) {
        // Looks ahead with its own index and string, so "5e+" leaves the number as "5".
        qsizetype next = at + 1;
        std::string exponent = "e";
        if (next < size && (text[next] == u'+' || text[next] == u'-'))
            exponent += char(text[next++].unicode());
        if (next < size && IsDigit(text[next])) {
            for (; next < size && IsDigit(text[next]); ++next)
                exponent += char(text[next].unicode());
            number += exponent;
        }
    }

    double value = 0.0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    if (*first == '-')
        ++first;  // the sign is applied below: from_chars sees the digits alone
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range || !std::isfinite(value)) {
        if (outOfRange)
            *outOfRange = true;
        return 0.0;
    }
    if (error != std::errc() || end != last)
        return 0.0;
    // "-12.5" is converted as 12.5 and negated here.
    return number[0] == '-' ? -value : value;
}

// On refusal the caller's value is left as it was.
bool ReadPlainAmount(QStringView text, double& value) {
    qsizetype at = 0;
    const qsizetype size = text.size();
    qsizetype whole = 0;
    while (at < size && IsDigit(text[at]))
        ++at, ++whole;
    if (whole == 0)
        return false;
    if (at < size && text[at] == u'.') {
        const qsizetype point = at++;
        while (at < size && IsDigit(text[at]))
            ++at;
        // Refuses "12.", which AmountFromText would read as 12.
        if (at == point + 1)
            return false;
    }
    if (at != size)
        return false;
    bool outOfRange = false;
    const double read = AmountFromText(text, &outOfRange);
    // Written as a negated comparison so that a NaN would be refused too.
    if (outOfRange || !(read <= kMaxPlainAmount))
        return false;
    value = read;
    return true;
}

QString LoginTimestampText(int64_t secondsSinceEpoch) {
    // Appending the zeros as text avoids a multiplication that could overflow: 1700000000 gives
    // "1700000000000".
    return QString::number(secondsSinceEpoch) + QStringLiteral("000");
}
