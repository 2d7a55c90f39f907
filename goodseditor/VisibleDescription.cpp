#include "goodseditor/VisibleDescription.h"

#include <QRegularExpression>
#include <QStringView>

#include <array>

namespace {

// Elements a browser draws without any text in them.
bool ShowsWithoutText(QStringView name) {
    static const std::array<QStringView, 13> kShown = {u"img",    u"image", u"hr",      u"iframe", u"embed",
                                                       u"object", u"video", u"audio",   u"button", u"select",
                                                       u"canvas", u"svg",   u"textarea"};
    for (QStringView shown : kShown)
        if (name.compare(shown, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Elements whose contents a page never shows.
bool HidesItsContents(QStringView name) {
    static const std::array<QStringView, 4> kHidden = {u"script", u"style", u"title", u"template"};
    for (QStringView hidden : kHidden)
        if (name.compare(hidden, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A character a seller sees: not a blank of any kind, not a control or a zero-width formatting mark.
bool IsVisibleChar(char32_t c) {
    if (c == 0xFFFD)
        return true;
    if (QChar::isSpace(c))
        return false;
    const QChar::Category category = QChar::category(c);
    return category != QChar::Other_Control && category != QChar::Other_Format;
}

// The character an entity at `at` (just after "&") stands for, and where the text goes on; a named
// entity other than the blanks and zero-width marks stands for a visible character ('x').
char32_t DecodeEntity(QStringView html, qsizetype& at) {
    qsizetype end = at;
    while (end < html.size() && end - at < 32 && (html[end].isLetterOrNumber() || html[end] == u'#'))
        ++end;
    const QStringView name = html.mid(at, end - at);
    if (end < html.size() && html[end] == u';')
        ++end;
    if (name.isEmpty())
        return u'&';  // a lone "&" is shown as it is
    at = end;
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        return ok && value <= 0x10FFFF ? char32_t(value) : char32_t(0xFFFD);
    }
    static const std::array<std::pair<QStringView, char32_t>, 8> kInvisible = {{{u"nbsp", 0xA0},
                                                                                {u"ensp", 0x2002},
                                                                                {u"emsp", 0x2003},
                                                                                {u"thinsp", 0x2009},
                                                                                {u"zwnj", 0x200C},
                                                                                {u"zwj", 0x200D},
                                                                                {u"lrm", 0x200E},
                                                                                {u"rlm", 0x200F}}};
    for (const auto& [entity, c] : kInvisible)
        if (name.compare(entity, Qt::CaseInsensitive) == 0)
            return c;
    return u'x';
}

// Where the tag opened at `at` ("<" included) ends, after its ">", quoted attribute values skipped.
qsizetype TagEnd(QStringView html, qsizetype at) {
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return html.size();
}

// Whether an opening tag's element shows without any text: an element drawn by itself (a hidden input
// is not), or one with a background picture, given as an attribute or in its style.
bool TagShowsSomething(QStringView name, QStringView tag) {
    static const QRegularExpression hiddenInput(QStringLiteral("\\btype\\s*=\\s*[\"']?hidden\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression background(QStringLiteral("\\sbackground\\s*=|url\\s*\\("),
                                               QRegularExpression::CaseInsensitiveOption);
    if (name.compare(u"input", Qt::CaseInsensitive) == 0)
        return !hiddenInput.match(tag).hasMatch();
    return ShowsWithoutText(name) || background.match(tag).hasMatch();
}

}  // namespace

bool DescriptionShowsAnything(const QString& text) {
    const QStringView html(text);
    qsizetype at = 0;
    while (at < html.size()) {
        const QChar c = html[at];
        if (c == u'&') {
            ++at;
            if (IsVisibleChar(DecodeEntity(html, at)))
                return true;
            continue;
        }
        if (c != u'<') {
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && at + 1 < html.size() && html[at + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c, html[at + 1]);
                ++at;
            }
            if (IsVisibleChar(code))
                return true;
            ++at;
            continue;
        }
        const QStringView rest = html.mid(at);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", at + 4);
            at = end < 0 ? html.size() : end + 3;
            continue;
        }
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            at = TagEnd(html, at);
            continue;
        }
        const bool closing = rest.startsWith(u"</");
        qsizetype nameStart = at + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < html.size() &&
               (html[nameEnd].isLetterOrNumber() || html[nameEnd] == u'-' || html[nameEnd] == u':'))
            ++nameEnd;
        if (nameEnd == nameStart || !html[nameStart].isLetter()) {
            // Not a tag: the browser shows the "<" as it is.
            return true;
        }
        const QStringView name = html.mid(nameStart, nameEnd - nameStart);
        const qsizetype end = TagEnd(html, at);
        if (!closing) {
            if (TagShowsSomething(name, html.mid(at, end - at)))
                return true;
            if (HidesItsContents(name)) {
                const QString closer = QStringLiteral("</") + name.toString();
                const qsizetype closed = html.indexOf(closer, end, Qt::CaseInsensitive);
                at = closed < 0 ? html.size() : TagEnd(html, closed);
                continue;
            }
        }
        at = end;
    }
    return false;
}
