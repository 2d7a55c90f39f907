#include "app/core/dataservice/DescPictureSplice.h"

#include "app/core/dataservice/DescPictureHtml.h"

#include <QByteArray>

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <vector>

namespace {

using EPictureSource = CDescPictureHtml::EPictureSource;

// The characters the parser never sees (CDescPictureHtml leaves them out before parsing): the places are
// looked for in the text without them, and mapped back to the text as it stands.
bool IsNotHtml(QChar c) {
    return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() >= 0xFFFE;
}

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// A tag or attribute name as the parser reads one: a letter, '_', ':' or '.' first, then letters, digits,
// ':', '-', '_' and '.'.
bool StartsName(QChar c) { return IsAsciiLetter(c) || c == u'_' || c == u':' || c == u'.'; }
bool InName(QChar c) { return StartsName(c) || IsAsciiDigit(c) || c == u'-'; }

// Whether the code point is a character a document may hold; a reference to any other ends the parser's
// reading of the value.
bool IsDocumentCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// One attribute value as it stands and as the parser reads it, character by character.
struct SValue {
    qsizetype start = 0;  // its first character (after an opening quote)
    qsizetype end = 0;    // one after its last (before a closing quote)
    QChar quote;          // '"', '\'' or null
    bool closed = true;   // a quoted value's closing quote was found
    QString text;         // as read: entities replaced
    // Where each character of `text` begins in the value; one more entry for the value's end. The characters
    // of one entity share its start.
    std::vector<qsizetype> at;
    bool readable = true;  // false: a reference to a character a document cannot hold
};

struct SAttribute {
    QString name;  // lower case
    qsizetype nameStart = 0;
    qsizetype blanksBefore = 0;  // where the blanks before the name begin
    bool hasValue = false;
    SValue value;
};

struct STag {
    QString name;  // lower case
    qsizetype start = 0;
    qsizetype end = 0;  // one after its '>' (or the text's end)
    bool selfClosed = false;
    std::vector<SAttribute> attributes;  // each name once: a repeated one is left out, as the parser does

    const SAttribute* Find(QLatin1String wanted) const {
        for (const SAttribute& attribute : attributes)
            if (attribute.name == wanted)
                return &attribute;
        return nullptr;
    }
};

class CTagReader {
public:
    explicit CTagReader(const QString& text) : m_text(text) {}

    // The start tags of the text in order, read as the parser reads them.
    std::vector<STag> StartTags() {
        std::vector<STag> tags;
        qsizetype i = 0;
        const qsizetype size = m_text.size();
        while (i < size) {
            const qsizetype open = m_text.indexOf(u'<', i);
            if (open < 0 || open + 1 >= size)
                break;
            const QChar next = m_text[open + 1];
            if (QStringView(m_text).mid(open, 4) == QLatin1String("<!--")) {
                const qsizetype close = m_text.indexOf(QStringLiteral("-->"), open + 4);
                i = close < 0 ? size : close + 3;
            } else if (next == u'!' || next == u'?') {
                const qsizetype close = m_text.indexOf(u'>', open + 2);
                i = close < 0 ? size : close + 1;
            } else if (next == u'/') {
                if (open + 2 < size && StartsName(m_text[open + 2])) {
                    const qsizetype close = m_text.indexOf(u'>', open + 2);
                    i = close < 0 ? size : close + 1;
                } else {
                    i = open + 2;
                }
            } else if (IsAsciiLetter(next)) {
                STag tag = ReadStartTag(open);
                i = tag.end;
                // The content of a script or a style is text up to its own end tag.
                if (!tag.selfClosed && (tag.name == QLatin1String("script") || tag.name == QLatin1String("style"))) {
                    qsizetype close = i;
                    while ((close = m_text.indexOf(QLatin1String("</"), close)) >= 0 &&
                           QStringView(m_text).mid(close + 2, tag.name.size()).compare(tag.name, Qt::CaseInsensitive) !=
                               0)
                        close += 2;
                    i = close < 0 ? size : close;
                }
                tags.push_back(std::move(tag));
            } else {
                i = open + 1;
            }
        }
        return tags;
    }

private:
    QChar At(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    QString ReadName(qsizetype& i) const {
        const qsizetype from = i;
        if (!StartsName(At(i)))
            return QString();
        while (i < m_text.size() && InName(m_text[i]))
            ++i;
        return m_text.mid(from, i - from).toLower();
    }

    void SkipBlanks(qsizetype& i) const {
        while (i < m_text.size() && IsBlank(m_text[i]))
            ++i;
    }

    STag ReadStartTag(qsizetype open) {
        STag tag;
        tag.start = open;
        qsizetype i = open + 1;
        tag.name = ReadName(i);
        const qsizetype size = m_text.size();
        const auto endsTag = [&](qsizetype at) { return At(at) == u'>' || (At(at) == u'/' && At(at + 1) == u'>'); };
        qsizetype blanksFrom = i;
        SkipBlanks(i);
        while (i < size && !endsTag(i)) {
            SAttribute attribute;
            attribute.blanksBefore = blanksFrom;
            attribute.nameStart = i;
            attribute.name = ReadName(i);
            if (attribute.name.isEmpty()) {
                // Not an attribute: passed over up to the next blank or the tag's end.
                while (i < size && !IsBlank(m_text[i]) && !endsTag(i))
                    ++i;
            } else {
                qsizetype afterName = i;
                SkipBlanks(i);
                if (At(i) == u'=') {
                    ++i;
                    SkipBlanks(i);
                    attribute.hasValue = true;
                    ReadValue(i, attribute.value);
                } else {
                    i = afterName;
                }
                const bool repeated = std::any_of(tag.attributes.begin(), tag.attributes.end(),
                                                  [&](const SAttribute& a) { return a.name == attribute.name; });
                if (!repeated)
                    tag.attributes.push_back(std::move(attribute));
            }
            blanksFrom = i;
            SkipBlanks(i);
        }
        tag.selfClosed = At(i) == u'/';
        i += tag.selfClosed ? 2 : 1;
        tag.end = std::min(i, size);
        return tag;
    }

    void ReadValue(qsizetype& i, SValue& value) {
        const qsizetype size = m_text.size();
        if (At(i) == u'"' || At(i) == u'\'')
            value.quote = m_text[i++];
        value.start = i;
        while (i < size) {
            const QChar c = m_text[i];
            if (!value.quote.isNull() ? c == value.quote : (c == u'>' || IsBlank(c)))
                break;
            if (c == u'&') {
                ReadEntity(i, value);
                continue;
            }
            value.at.push_back(i);
            value.text += c;
            ++i;
        }
        value.end = i;
        value.at.push_back(i);
        if (!value.quote.isNull()) {
            value.closed = i < size;
            i += value.closed ? 1 : 0;
        }
    }

    // One "&..." of a value at `i`: a character reference, a named entity the parser knows followed by ';',
    // or else the text as it stands.
    void ReadEntity(qsizetype& i, SValue& value) {
        const qsizetype start = i;
        const qsizetype size = m_text.size();
        if (At(i + 1) == u'#') {
            const bool hex = At(i + 2) == u'x' || At(i + 2) == u'X';
            qsizetype p = i + (hex ? 3 : 2);
            char32_t code = 0;
            int digits = 0;
            for (; p < size; ++p) {
                const int digit = IsAsciiDigit(m_text[p])                         ? m_text[p].unicode() - u'0'
                                  : hex && m_text[p] >= u'a' && m_text[p] <= u'f' ? m_text[p].unicode() - u'a' + 10
                                  : hex && m_text[p] >= u'A' && m_text[p] <= u'F' ? m_text[p].unicode() - u'A' + 10
                                                                                  : -1;
                if (digit < 0)
                    break;
                code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + char32_t(digit);
                ++digits;
            }
            if (At(p) == u';')
                ++p;
            if (digits == 0 || !IsDocumentCharacter(code))
                value.readable = false;
            const QString character = QString::fromUcs4(&code, 1);
            for (const QChar c : character) {
                value.text += c;
                value.at.push_back(start);
            }
            i = p;
            return;
        }
        qsizetype p = i + 1;
        if (p < size && (m_text[p].isLetter() || m_text[p] == u'_' || m_text[p] == u':')) {
            while (p < size && (m_text[p].isLetterOrNumber() || m_text[p] == u'.' || m_text[p] == u'-' ||
                                m_text[p] == u'_' || m_text[p] == u':'))
                ++p;
            if (At(p) == u';') {
                const QByteArray name = m_text.mid(i + 1, p - i - 1).toUtf8();
                if (const htmlEntityDesc* entity =
                        htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.constData()))) {
                    const char32_t code = entity->value;
                    for (const QChar c : QString::fromUcs4(&code, 1)) {
                        value.text += c;
                        value.at.push_back(start);
                    }
                    i = p + 1;
                    return;
                }
            }
        }
        // Not an entity the parser replaces: the '&' stands for itself, the rest is read on.
        value.text += u'&';
        value.at.push_back(start);
        ++i;
    }

    const QString& m_text;
};

bool IsBackgroundHolder(const QString& name) {
    return name == QLatin1String("table") || name == QLatin1String("td") || name == QLatin1String("span") ||
           name == QLatin1String("p") || name == QLatin1String("div");
}

// Where one reference stands.
struct SPlace {
    EPictureSource source = EPictureSource::ImageSource;
    const STag* tag = nullptr;
    const SAttribute* attribute = nullptr;
    QString reference;
};

// The references of the tags as CDescPictureHtml collects them, in the same order.
std::vector<SPlace> CollectPlaces(const std::vector<STag>& tags) {
    std::vector<SPlace> places;
    for (const STag& tag : tags) {
        if (tag.name == QLatin1String("img")) {
            if (const SAttribute* source = tag.Find(QLatin1String("src")); source && !source->value.text.isEmpty())
                places.push_back({EPictureSource::ImageSource, &tag, source, source->value.text});
        } else if (IsBackgroundHolder(tag.name)) {
            if (const SAttribute* background = tag.Find(QLatin1String("background"));
                background && !background->value.text.isEmpty())
                places.push_back({EPictureSource::BackgroundAttribute, &tag, background, background->value.text});
            if (const SAttribute* style = tag.Find(QLatin1String("style"))) {
                const SStyleBackgroundUrl url = FindStyleBackgroundUrl(style->value.text);
                if (url.found && !url.address.isEmpty())
                    places.push_back({EPictureSource::StyleBackground, &tag, style, url.address});
            }
        }
    }
    return places;
}

// One change of the text (in the text without the characters the parser never sees).
struct SEdit {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
};

QString EscapedFor(const QString& text, QChar quote) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'"' && quote == u'"')
            out += QStringLiteral("&quot;");
        else if (c == u'\'' && quote == u'\'')
            out += QStringLiteral("&#39;");
        else
            out += c;
    }
    return out;
}

bool StandsUnquoted(const QString& text) {
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return IsBlank(c) || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'`' || c == u'=';
    });
}

// The edit that turns the value into `wanted`: only the characters between what both share at the start
// and at the end are written, so that the value keeps its own form (entities, quotes) wherever it stays.
SEdit ValueEdit(const SValue& value, const QString& wanted) {
    const QString& old = value.text;
    const qsizetype shorter = std::min(old.size(), wanted.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[prefix] == wanted[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == wanted[wanted.size() - 1 - suffix])
        ++suffix;
    // An entity is written anew whole, never cut.
    while (prefix > 0 && prefix < old.size() && value.at[size_t(prefix)] == value.at[size_t(prefix - 1)])
        --prefix;
    qsizetype oldEnd = old.size() - suffix;
    while (oldEnd > prefix && oldEnd < old.size() && value.at[size_t(oldEnd)] == value.at[size_t(oldEnd - 1)])
        ++oldEnd;
    suffix = old.size() - oldEnd;
    const QString middle = wanted.mid(prefix, wanted.size() - suffix - prefix);
    if (value.quote.isNull() && !StandsUnquoted(wanted))
        return {value.start, value.end, u'"' + EscapedFor(wanted, u'"') + u'"'};
    return {value.at[size_t(prefix)], value.at[size_t(oldEnd)], EscapedFor(middle, value.quote)};
}

}  // namespace

std::optional<SDescSplice> SplicePictureReferences(const QString& html,
                                                   const std::function<QString(const QString& reference)>& newAddress,
                                                   const std::function<bool(const QString& reference)>& remove) {
    CDescPictureHtml document;
    if (!document.Write(html))
        return std::nullopt;
    const std::vector<CDescPictureHtml::SPictureReference> references = document.PictureReferences();

    // The text as the parser reads it, and where each of its characters stands in the description.
    QString text;
    std::vector<qsizetype> origin;
    text.reserve(html.size());
    origin.reserve(size_t(html.size()) + 1);
    for (qsizetype i = 0; i < html.size(); ++i)
        if (!IsNotHtml(html[i])) {
            text += html[i];
            origin.push_back(i);
        }
    origin.push_back(html.size());

    const std::vector<STag> tags = CTagReader(text).StartTags();
    const std::vector<SPlace> places = CollectPlaces(tags);
    if (places.size() != references.size())
        return std::nullopt;
    for (size_t i = 0; i < places.size(); ++i) {
        const SValue& value = places[i].attribute->value;
        if (places[i].source != references[i].source || places[i].reference != references[i].reference ||
            !value.readable || !value.closed)
            return std::nullopt;
    }

    // Each reference asked once; the parsed document is given the same answers to compare with.
    std::vector<QString> answers;
    std::vector<bool> removals;
    SDescSplice splice;
    std::vector<SEdit> edits;
    for (const SPlace& place : places) {
        const QString answer = newAddress(place.reference);
        const bool removeIt = answer.isEmpty() && remove && remove(place.reference);
        answers.push_back(answer);
        removals.push_back(removeIt);
        const SValue& value = place.attribute->value;
        if (!answer.isEmpty()) {
            ++splice.replaced;
            edits.push_back(ValueEdit(value, place.source == EPictureSource::StyleBackground
                                                 ? ReplaceStyleBackgroundUrl(value.text, answer)
                                                 : answer));
        } else if (removeIt) {
            ++splice.removed;
            switch (place.source) {
            case EPictureSource::ImageSource:
                edits.push_back({place.tag->start, place.tag->end, QString()});
                break;
            case EPictureSource::BackgroundAttribute:
                edits.push_back({place.attribute->blanksBefore, value.end + (value.quote.isNull() ? 0 : 1), QString()});
                break;
            case EPictureSource::StyleBackground:
                edits.push_back(ValueEdit(value, RemoveStyleBackgroundUrl(value.text)));
                break;
            }
        }
    }

    QString spliced = html;
    std::sort(edits.begin(), edits.end(), [](const SEdit& a, const SEdit& b) { return a.start > b.start; });
    qsizetype limit = text.size();
    for (const SEdit& edit : edits) {
        if (edit.end > limit)
            return std::nullopt;  // two edits of one place: never written over each other
        limit = edit.start;
        // What stands between two characters the parser reads (a control character) goes with the
        // characters written anew only when it stood inside them.
        const qsizetype start = origin[size_t(edit.start)];
        const qsizetype end = edit.end > edit.start ? origin[size_t(edit.end - 1)] + 1 : start;
        spliced.replace(start, end - start, edit.text);
    }

    size_t asked = 0;
    int removedInDocument = 0;
    const int replacedInDocument =
        document.ReplacePictureReferences([&](const QString&) { return answers[asked++]; },
                                          [&](const QString&) { return removals[asked - 1]; }, removedInDocument);
    if (replacedInDocument != splice.replaced || removedInDocument != splice.removed)
        return std::nullopt;
    CDescPictureHtml written;
    if (!written.Write(spliced) || written.BodyHtml() != document.BodyHtml())
        return std::nullopt;
    splice.html = spliced;
    return splice;
}
