#include "goodseditor/VisibleDescription.h"

#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <array>
#include <map>
#include <optional>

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
    // The named blanks and marks that take no room of their own, in the spellings pages use.
    static const std::array<std::pair<QStringView, char32_t>, 27> kInvisible = {{{u"nbsp", 0xA0},
                                                                                 {u"NonBreakingSpace", 0xA0},
                                                                                 {u"ensp", 0x2002},
                                                                                 {u"emsp", 0x2003},
                                                                                 {u"emsp13", 0x2004},
                                                                                 {u"emsp14", 0x2005},
                                                                                 {u"numsp", 0x2007},
                                                                                 {u"puncsp", 0x2008},
                                                                                 {u"thinsp", 0x2009},
                                                                                 {u"ThinSpace", 0x2009},
                                                                                 {u"hairsp", 0x200A},
                                                                                 {u"VeryThinSpace", 0x200A},
                                                                                 {u"ZeroWidthSpace", 0x200B},
                                                                                 {u"NegativeVeryThinSpace", 0x200B},
                                                                                 {u"NegativeThinSpace", 0x200B},
                                                                                 {u"NegativeMediumSpace", 0x200B},
                                                                                 {u"NegativeThickSpace", 0x200B},
                                                                                 {u"zwnj", 0x200C},
                                                                                 {u"zwj", 0x200D},
                                                                                 {u"lrm", 0x200E},
                                                                                 {u"rlm", 0x200F},
                                                                                 {u"MediumSpace", 0x205F},
                                                                                 {u"NoBreak", 0x2060},
                                                                                 {u"shy", 0xAD},
                                                                                 {u"Tab", 0x09},
                                                                                 {u"NewLine", 0x0A},
                                                                                 {u"af", 0x2061}}};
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

// The attributes of an opening tag ("<" to ">"), names in lower case; an attribute without a value has
// the empty text, and the first of two of one name counts, as a browser takes them.
std::map<QString, QString> TagAttributes(QStringView tag) {
    std::map<QString, QString> attributes;
    qsizetype i = 1;
    while (i < tag.size() && !tag[i].isSpace() && tag[i] != u'>' && tag[i] != u'/')
        ++i;  // the element's name
    for (;;) {
        while (i < tag.size() && (tag[i].isSpace() || tag[i] == u'/'))
            ++i;
        if (i >= tag.size() || tag[i] == u'>')
            return attributes;
        const qsizetype nameStart = i;
        while (i < tag.size() && !tag[i].isSpace() && tag[i] != u'=' && tag[i] != u'>' && tag[i] != u'/')
            ++i;
        const QString name = tag.mid(nameStart, i - nameStart).toString().toLower();
        while (i < tag.size() && tag[i].isSpace())
            ++i;
        QString value;
        if (i < tag.size() && tag[i] == u'=') {
            ++i;
            while (i < tag.size() && tag[i].isSpace())
                ++i;
            if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
                const QChar quote = tag[i++];
                const qsizetype valueStart = i;
                while (i < tag.size() && tag[i] != quote)
                    ++i;
                value = tag.mid(valueStart, i - valueStart).toString();
                ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < tag.size() && !tag[i].isSpace() && tag[i] != u'>')
                    ++i;
                value = tag.mid(valueStart, i - valueStart).toString();
            }
        }
        attributes.emplace(name, value.trimmed());
    }
}

// Whether a colour value paints anything: not left out, transparent or inherited.
bool PaintsColour(const QString& value) {
    const QString colour = value.trimmed().toLower().remove(QStringLiteral("!important")).trimmed();
    static const QStringList kNone = {QString(),
                                      QStringLiteral("transparent"),
                                      QStringLiteral("none"),
                                      QStringLiteral("initial"),
                                      QStringLiteral("inherit"),
                                      QStringLiteral("unset"),
                                      QStringLiteral("revert")};
    return !kNone.contains(colour);
}

// Whether a border declaration's value (of "border", a side or "border-style") draws a line: it names a
// drawn style and no zero width.
bool DrawsBorder(const QString& value) {
    static const QStringList kStyles = {QStringLiteral("solid"),  QStringLiteral("dotted"), QStringLiteral("dashed"),
                                        QStringLiteral("double"), QStringLiteral("groove"), QStringLiteral("ridge"),
                                        QStringLiteral("inset"),  QStringLiteral("outset")};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    bool drawn = false;
    for (const QString& word : value.toLower().split(blanks, Qt::SkipEmptyParts)) {
        if (kStyles.contains(word))
            drawn = true;
        else if (word == u"0" || word == u"0px" || word == u"none" || word == u"hidden")
            return false;
    }
    return drawn;
}

// Whether an element's style paints a block of colour or draws a border.
bool StylePaints(const QString& style) {
    for (const QString& declaration : style.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1);
        if ((property == u"background" || property == u"background-color") && PaintsColour(value))
            return true;
        static const QRegularExpression border(QStringLiteral("^border(-(top|right|bottom|left))?(-style)?$"));
        if (border.match(property).hasMatch() && DrawsBorder(value))
            return true;
    }
    return false;
}

// Whether an opening tag's element shows without any text: an element drawn by itself (a picture with a
// source; a hidden input is not), one with a background picture, given as an attribute or in its style,
// or one that paints a block of colour or draws a border (an empty table with a border shows its frame).
bool TagShowsSomething(QStringView name, QStringView tag) {
    static const QRegularExpression background(QStringLiteral("\\sbackground\\s*=|url\\s*\\("),
                                               QRegularExpression::CaseInsensitiveOption);
    if (background.match(tag).hasMatch())
        return true;
    const std::map<QString, QString> attributes = TagAttributes(tag);
    const auto attribute = [&attributes](const char16_t* key) {
        const auto found = attributes.find(QString::fromUtf16(key));
        return found == attributes.end() ? std::optional<QString>() : std::optional<QString>(found->second);
    };
    if (name.compare(u"input", Qt::CaseInsensitive) == 0) {
        const std::optional<QString> type = attribute(u"type");
        return !type || type->compare(u"hidden", Qt::CaseInsensitive) != 0;
    }
    if (name.compare(u"img", Qt::CaseInsensitive) == 0 || name.compare(u"image", Qt::CaseInsensitive) == 0) {
        // A picture without a source draws nothing.
        const std::optional<QString> source = attribute(u"src");
        const std::optional<QString> sources = attribute(u"srcset");
        if ((source && !source->isEmpty()) || (sources && !sources->isEmpty()))
            return true;
    } else if (ShowsWithoutText(name)) {
        return true;
    }
    if (const std::optional<QString> colour = attribute(u"bgcolor"); colour && PaintsColour(*colour))
        return true;
    if (const std::optional<QString> border = attribute(u"border")) {
        // "border" alone is a border of 1; a number draws a frame when it is not 0.
        bool number = false;
        const int width = border->toInt(&number);
        if (border->isEmpty() || (number && width > 0))
            return true;
    }
    const std::optional<QString> style = attribute(u"style");
    return style && StylePaints(*style);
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
