/*
 * Reads ini text into sections and keys, finds and changes them, and writes them back as text.
 * Name-sorted multimaps own the entries; in as-added order a vector of plain pointers beside each
 * map records the sequence, and lookups and steps choose between the two. Names may repeat, and a
 * lookup finds the earliest. An empty name finds the first entry, so a walk starts with
 * FindSection or FindKey on an empty name and goes on with NextSection or NextKey until null, as
 * Write does.
 */
#include "common/IniNode.h"

namespace {

// One lasting empty text, so that the getters can return a reference even for a null section or
// key.
const QString& EmptyText() {
    static const QString empty;
    return empty;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

// Key names start with an ASCII digit or letter or any character beyond ASCII; everything else
// (";", "#", "=", "_", punctuation) marks a line the parser ignores.
bool StartsKeyLine(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u > 0x7F;
}

}  // namespace

void CIniNode::Parse(const QString& text) {
    // This destroys the sections and keys of the previous text, so pointers to them must not be
    // used after a new Parse.
    m_sections.clear();
    m_added.clear();
    m_current = nullptr;
    m_text = text;
    const qsizetype n = m_text.size();
    qsizetype pos = 0;
    while (true) {
        // Line ends count as blanks here, so empty lines, the second half of "\r\n" and
        // indentation all vanish, and the line cut below has at least one character for front().
        while (pos < n && IsBlank(m_text.at(pos)))
            ++pos;
        if (pos >= n)
            break;
        qsizetype end = pos;
        while (end < n && !IsLineEnd(m_text.at(end)))
            ++end;
        const QStringView line = QStringView(m_text).mid(pos, end - pos);
        if (line.front() == u'[')
            ParseSectionLine(line);
        else if (StartsKeyLine(line.front()) && m_current)
            ParseKeyLine(line);
        pos = end;
    }
    m_current = nullptr;
}

void CIniNode::ParseSectionLine(QStringView line) {
    // The name runs to the last "]" of the line, so it may itself hold "]"; text after it is ignored.
    const qsizetype close = line.lastIndexOf(u']');
    if (close <= 1)
        return;  // no closing bracket after "[", or "[]": the keys that follow stay in the section before
    m_current = AddSection(line.mid(1, close - 1).toString());
}

void CIniNode::ParseKeyLine(QStringView line) {
    const qsizetype n = line.size();
    // The first character was already checked by StartsKeyLine, so the search starts at 1 and a
    // name is never empty.
    qsizetype i = 1;
    for (; i < n; ++i) {
        // A ";" before any "=" drops the whole line, as does a missing "=".
        if (line[i] == u';')
            return;
        if (line[i] == u'=')
            break;
    }
    if (i >= n)
        return;
    // Blanks around "=" are kept: "a = b" gives the name "a " and the value " b".
    const QString name = line.left(i).toString();
    QString value;
    for (++i; i < n; ++i) {
        const QChar c = line[i];
        // A backslash takes the next character out of its special role, so "a\;b;c" yields "a;b".
        // One that ends the line has nothing to escape and is kept as it is.
        if (c == u'\\' && i + 1 < n) {
            const QChar escaped = line[++i];
            if (escaped == u't')
                value.append(u'\t');
            else if (escaped == u'r')
                value.append(u'\r');
            else if (escaped == u'n')
                value.append(u'\n');
            else
                value.append(escaped);
        } else if (c == u';') {
            break;
        } else {
            value.append(c);
        }
    }
    // Parse calls this only with a current section, so AddKey does not return null here.
    AddKey(m_current, name)->value = value;
}

CIniSection* CIniNode::FindSection(const QString& name) const {
    if (m_sections.empty())
        return nullptr;
    // AddSection fills the vector along with the map in this order, so a non-empty map means
    // front() exists.
    if (name.isEmpty())
        return m_order == EIniOrder::AsAdded ? m_added.front() : m_sections.begin()->second.get();
    // multimap::find may land on any of several equal names; lower_bound finds the earliest added.
    auto it = m_sections.lower_bound(name);
    return it != m_sections.end() && it->first == name ? it->second.get() : nullptr;
}

CIniKey* CIniNode::FindKey(const CIniSection* section, const QString& name) {
    if (!section || section->m_keys.empty())
        return nullptr;
    if (name.isEmpty())
        return section->m_keepOrder ? section->m_added.front() : section->m_keys.begin()->second.get();
    auto it = section->m_keys.lower_bound(name);
    return it != section->m_keys.end() && it->first == name ? it->second.get() : nullptr;
}

// Adding never merges: a second "[a]" becomes a section of its own, which FindSection passes over
// but NextSection still reaches.
CIniSection* CIniNode::AddSection(const QString& name) {
    const bool keepOrder = m_order == EIniOrder::AsAdded;
    auto it = m_sections.emplace(name, std::unique_ptr<CIniSection>(new CIniSection(keepOrder)));
    // Multimap iterators stay valid through later insertions, so the stored one lets NextSection
    // step on from a bare pointer without a search.
    it->second->m_self = it;
    if (keepOrder) {
        it->second->m_index = m_added.size();
        m_added.push_back(it->second.get());
    }
    return it->second.get();
}

// A repeated key is added beside the earlier one and does not replace it; FindKey keeps returning
// the earlier.
CIniKey* CIniNode::AddKey(CIniSection* section, const QString& name) {
    if (!section)
        return nullptr;
    auto it = section->m_keys.emplace(name, std::unique_ptr<CIniKey>(new CIniKey(section)));
    it->second->m_self = it;
    if (section->m_keepOrder) {
        it->second->m_index = section->m_added.size();
        section->m_added.push_back(it->second.get());
    }
    return it->second.get();
}

const QString& CIniNode::GetValue(const CIniKey* key) { return key ? key->value : EmptyText(); }

void CIniNode::SetValue(CIniKey* key, const QString& value) {
    if (key)
        key->value = value;
}

const QString& CIniNode::GetSectionName(const CIniSection* section) { return section ? section->Name() : EmptyText(); }

const QString& CIniNode::GetKeyName(const CIniKey* key) { return key ? key->Name() : EmptyText(); }

// The section must belong to this node, because its index or iterator is used against this node's
// own containers.
CIniSection* CIniNode::NextSection(const CIniSection* section) const {
    if (!section)
        return nullptr;
    if (m_order == EIniOrder::AsAdded) {
        const size_t next = section->m_index + 1;
        return next < m_added.size() ? m_added[next] : nullptr;
    }
    auto it = std::next(section->m_self);
    return it != m_sections.end() ? it->second.get() : nullptr;
}

// Needs no node: the key leads to its section, which holds both the order flag and the containers.
CIniKey* CIniNode::NextKey(const CIniKey* key) {
    if (!key)
        return nullptr;
    if (key->m_section->m_keepOrder) {
        const std::vector<CIniKey*>& added = key->m_section->m_added;
        const size_t next = key->m_index + 1;
        return next < added.size() ? added[next] : nullptr;
    }
    auto it = std::next(key->m_self);
    return it != key->m_section->m_keys.end() ? it->second.get() : nullptr;
}

// Replaces whatever the text held. The prefix goes before each key name but not before section
// names; one made of blanks is skipped again by Parse.
void CIniNode::Write(QString& out, const QString& keyPrefix) const {
    out.clear();
    for (const CIniSection* section = FindSection(QString()); section; section = NextSection(section)) {
        out += u'[';
        out += section->Name();
        out += QStringLiteral("]\r\n");
        for (const CIniKey* key = FindKey(section, QString()); key; key = NextKey(key)) {
            out += keyPrefix;
            out += key->Name();
            out += u'=';
            out += EscapeIniValue(key->value);
            out += QStringLiteral("\r\n");
        }
        out += QStringLiteral("\r\n");
    }
}

QString CIniNode::Text(const QString& keyPrefix) const {
    QString out;
    Write(out, keyPrefix);
    return out;
}

// The counterpart of the unescaping in ParseKeyLine: a bare ";" or line end would cut the value
// short and a bare backslash would swallow its neighbour. For example, "a;b\" is written as
// "a\;b\\". Tabs stay as they are, since the parser keeps them inside a value.
QString EscapeIniValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u';':
            out += QStringLiteral("\\;");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}
