#include "Network/ZopLogText.h"

#include "common/UrlEncode.h"

namespace {

const QString kHidden = QStringLiteral("\"***\"");

bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

bool IsJsonBlank(QChar c) { return c == u' ' || c == u'\t' || IsLineBreak(c); }

// The end of the string token that starts at `at` (the opening quote): one past its closing quote, or
// the end of the text.
qsizetype StringEnd(const QString& text, qsizetype at) {
    const qsizetype size = text.size();
    for (++at; at < size; ++at) {
        if (text[at] == u'\\')
            ++at;
        else if (text[at] == u'"')
            return at + 1;
    }
    return size;
}

// The text of a string token without its quotes, escapes decoded, so that "buyer\u005fnick" is known too.
QString StringContents(QStringView token) {
    QString out;
    const qsizetype last = token.size() - 1;  // the closing quote
    for (qsizetype at = 1; at < last; ++at) {
        if (token[at] != u'\\' || at + 1 >= last) {
            out += token[at];
            continue;
        }
        const QChar escaped = token[++at];
        if (escaped == u'u' && at + 4 < last) {
            int code = 0;
            bool valid = true;
            for (int i = 1; i <= 4 && valid; ++i) {
                const int digit = CURLEncode::HexDigitValue(token[at + i]);
                valid = digit >= 0;
                code = code * 16 + digit;
            }
            if (valid) {
                out += QChar(char16_t(code));
                at += 4;
                continue;
            }
        }
        out += escaped;
    }
    return out;
}

// The end of the value that starts at `at`: a string, an object or array with all it holds, or a bare
// number or literal.
qsizetype ValueEnd(const QString& text, qsizetype at) {
    const qsizetype size = text.size();
    if (at >= size)
        return size;
    if (text[at] == u'"')
        return StringEnd(text, at);
    if (text[at] == u'{' || text[at] == u'[') {
        int depth = 0;
        while (at < size) {
            const QChar c = text[at];
            if (c == u'"') {
                at = StringEnd(text, at);
                continue;
            }
            if (c == u'{' || c == u'[')
                ++depth;
            else if ((c == u'}' || c == u']') && --depth == 0)
                return at + 1;
            ++at;
        }
        return size;
    }
    while (at < size && !IsJsonBlank(text[at]) && text[at] != u',' && text[at] != u'}' && text[at] != u']')
        ++at;
    return at;
}

// Copies text[from, to) with its line breaks turned into spaces.
void AppendOnOneLine(QString& out, QStringView part) {
    for (const QChar c : part)
        out += IsLineBreak(c) ? QChar(u' ') : c;
}

}  // namespace

bool IsPrivateAnswerKey(QStringView key) {
    const QString lower = key.toString().toLower();
    return lower.startsWith(u"buyer_") || lower.startsWith(u"receiver_") || lower.startsWith(u"fetcher_") ||
           lower == u"invoice_name" || lower.contains(u"password") || lower.contains(u"secret") ||
           lower.contains(u"session") || lower.contains(u"token");
}

QString ZopAnswerTextForLog(const QString& answerText) {
    const QString& text = answerText;
    const qsizetype size = text.size();
    QString out;
    out.reserve(size);
    qsizetype at = 0;
    while (at < size) {
        const QChar c = text[at];
        if (c != u'"') {
            out += IsLineBreak(c) ? QChar(u' ') : c;
            ++at;
            continue;
        }
        const qsizetype end = StringEnd(text, at);
        const QStringView token = QStringView(text).sliced(at, end - at);
        out += token;
        at = end;

        // A string followed by ':' is a key; its value is the next token.
        qsizetype colon = at;
        while (colon < size && IsJsonBlank(text[colon]))
            ++colon;
        if (colon >= size || text[colon] != u':' || token.size() < 2 || !IsPrivateAnswerKey(StringContents(token)))
            continue;
        qsizetype valueStart = colon + 1;
        while (valueStart < size && IsJsonBlank(text[valueStart]))
            ++valueStart;
        AppendOnOneLine(out, QStringView(text).sliced(at, valueStart - at));
        const qsizetype valueEnd = ValueEnd(text, valueStart);
        const QStringView value = QStringView(text).sliced(valueStart, valueEnd - valueStart);
        out += value == u"null" ? QString(value.toString()) : kHidden;
        at = valueEnd;
    }
    return out;
}
