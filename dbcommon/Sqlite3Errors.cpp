/*
 * Raises database failures through the error catalogue, all under one fixed place name. For a
 * value that must stay hidden, the catalogue text is first rewritten so that the value's
 * conversion accepts text, which needs a small scanner of printf conversions to find the right
 * one.
 */
#include "dbcommon/Sqlite3Errors.h"

#include "common/CatalogueError.h"

namespace sqlite3xx::detail {

namespace {

// The place every database failure reports, as the error report has always shown it.
const char16_t kRaisingFile[] = u"..\\dbcommon\\Sqlite3VC";

// The length of the conversion starting at `start` (a "%"), or 0 when none starts there. Follows the
// conversions the checked formatter understands.
qsizetype ConversionLength(const QString& format, qsizetype start) {
    qsizetype i = start + 1;
    const qsizetype size = format.size();
    // Reading past the end gives a null character, which matches none of the sets below, so a
    // cut-off "%5" ends in 0.
    auto at = [&](qsizetype k) { return k < size ? format[k] : QChar(); };
    while (QStringLiteral("-+ #0").contains(at(i)))
        ++i;
    while (at(i).isDigit())
        ++i;
    if (at(i) == u'.') {
        ++i;
        while (at(i).isDigit())
            ++i;
    }
    if (format.mid(i, 3) == QStringLiteral("I64") || format.mid(i, 3) == QStringLiteral("I32"))
        i += 3;
    else if (format.mid(i, 2) == QStringLiteral("hh") || format.mid(i, 2) == QStringLiteral("ll"))
        i += 2;
    else if (QStringLiteral("hlLIw").contains(at(i)))
        ++i;
    // For "%-8.3f" the scan passes the flag, width and precision and stops on "f" at offset 5,
    // giving a length of 6.
    if (i < size && QStringLiteral("diuoxXcsSfFeEgG").contains(format[i]))
        return i + 1 - start;
    return 0;
}

}  // namespace

QString TextArg(const QString& text) { return text.isNull() ? QStringLiteral("[NULL]") : text; }

void RaiseDbError(int32_t line, const char16_t* code, DatabaseText key, const QString& sqliteMessage, XArgs values) {
    RaiseCatalogueError(QString::fromUtf16(kRaisingFile), line, QString::fromUtf16(code), sqliteMessage,
                        &CErrorMsgs::Database, key, values);
}

void RaiseDbErrorMasked(int32_t line, const char16_t* code, DatabaseText key, const QString& sqliteMessage,
                        int valueOrdinal, XArgs values) {
    const SCatalogueText text = ErrorCatalogueText(&CErrorMsgs::Database, key);
    const QString asText = QStringLiteral("%s");
    // Both texts are rewritten because either may be the one formatted, and a "%d" left in the
    // fallback would not fit the text mask.
    RaiseCatalogueError(
        QString::fromUtf16(kRaisingFile), line, QString::fromUtf16(code), sqliteMessage,
        {ReplaceConversion(text.Current, valueOrdinal, asText), ReplaceConversion(text.BuiltIn, valueOrdinal, asText)},
        values);
}

QString ReplaceConversion(const QString& format, int ordinal, const QString& replacement) {
    int seen = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            ++i;
            continue;
        }
        const qsizetype length = ConversionLength(format, i);
        // A "%" that starts no known conversion is plain text and does not advance the count.
        if (length == 0)
            continue;
        // With "%d%% of %s" and ordinal 1, "%d" counts as 0, "%%" is passed over, and "%s" is the
        // one replaced.
        if (seen++ == ordinal)
            return format.left(i) + replacement + format.mid(i + length);
        // Stops on the conversion's last character, and the loop's own increment then moves past
        // it.
        i += length - 1;
    }
    return format;
}

}  // namespace sqlite3xx::detail
