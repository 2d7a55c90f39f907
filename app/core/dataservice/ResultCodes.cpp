/*
 * Reads result codes by exact text or by the number inside them. The session and number checks
 * compare the plain text first and then fall back on ZopErrorNumber, which unwraps the "code:"
 * form and leaves the strict digit check to ReadInteger.
 */
#include "app/core/dataservice/ResultCodes.h"

namespace {

const QString kSuccess = QStringLiteral("1000");
const QString kErrorPrefix = QStringLiteral("code:");
const QString kSubcodeMark = QStringLiteral(",subcode:");

// A whole decimal integer text (an optional minus, then digits only), or nothing.
std::optional<int64_t> ReadInteger(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // isDigit also accepts digits of other scripts, so the ASCII bound is needed; a minus
        // counts only in front of something.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && c == u'-' && text.size() > 1))
            return std::nullopt;
    }
    // Digits alone can still overflow 64 bits; ok is then false and the code has no number.
    bool ok = false;
    const int64_t value = text.toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

}  // namespace

bool IsZopSuccessCode(const QString& code) { return code == kSuccess; }

std::optional<int64_t> ZopErrorNumber(const QString& code) {
    if (code.startsWith(kErrorPrefix)) {
        const qsizetype mark = code.indexOf(kSubcodeMark, kErrorPrefix.size());
        if (mark < 0)
            return std::nullopt;
        // For "code:27,subcode:x" the mark is at 7 and the prefix is 5 long, so two characters,
        // "27", are read.
        return ReadInteger(QStringView(code).mid(kErrorPrefix.size(), mark - kErrorPrefix.size()));
    }
    return ReadInteger(code);
}

bool IsZopSessionErrorCode(const QString& code) {
    if (code == u"601" || code == u"26" || code == u"27")
        return true;
    const std::optional<int64_t> number = ZopErrorNumber(code);
    return number && (*number == 26 || *number == 27);
}

bool IsZopErrorNumber(const QString& code, int64_t number) {
    if (code.trimmed() == QString::number(number))
        return true;
    const std::optional<int64_t> found = ZopErrorNumber(code);
    return found && *found == number;
}
