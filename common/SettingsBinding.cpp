/*
 * Converts between settings text and typed fields, and reads and writes whole settings documents.
 * Loading finds a key in a parsed section, parses its text by a prefix rule and assigns the field
 * only when that succeeds; the number parsers share one scanner for sign and magnitude. Saving
 * goes through a section reference that creates its section on first use and adds one key line per
 * call. The two functions at the end join this to the file system and report how a read ended.
 */
#include "common/SettingsBinding.h"

#include "common/SettingsWriteNotice.h"
#include "common/TextFile.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsStreamSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Sign and magnitude of the leading decimal number; false when there is none. The magnitude saturates
// just above what any of our types holds, so overflow is still seen.
bool ParseMagnitude(const QString& text, bool& negative, uint64_t& magnitude) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsStreamSpace(text.at(i).unicode()))
        ++i;
    negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const qsizetype firstDigit = i;
    // 2^63 is the magnitude of the smallest int64_t, the largest one a signed type here can need.
    // The value kCap + 1 therefore means "too big" for every caller.
    constexpr uint64_t kCap = uint64_t(1) << 63;
    magnitude = 0;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        // Tested before multiplying so that uint64_t cannot wrap. At exactly kCap / 10
        // (922337203685477580) a further digit 8 gives kCap and a 9 gives kCap + 1. Once
        // saturated, the magnitude stays so for all further digits.
        if (magnitude > kCap / 10)
            magnitude = kCap + 1;
        else
            magnitude = std::min(kCap + 1, magnitude * 10 + uint64_t(text.at(i).unicode() - u'0'));
    }
    // A lone sign or blank text has no digits and fails, while "0" succeeds with magnitude 0.
    return i > firstDigit;
}

template <class Int>
bool ParseSigned(const QString& text, Int& out) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ParseMagnitude(text, negative, magnitude))
        return false;
    // The negative side reaches one further: for int32_t the limit is 2147483647, or 2147483648
    // after a minus sign.
    const uint64_t limit = uint64_t(std::numeric_limits<Int>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return false;
    // Subtracting 1 before the negation and again after it avoids forming +2^63, which int64_t
    // cannot hold. For "-5" this is -4 - 1.
    out = negative ? Int(-int64_t(magnitude - 1) - 1) : Int(magnitude);
    return true;
}

template <class Field, class Parsed = Field>
void LoadNumberKey(const CIniSection* section, const QString& key, Field& field) {
    const CIniKey* found = CIniNode::FindKey(section, key);
    if (!found)
        return;
    // The type of this local picks the ParseKeyNumber overload and with it the accepted range. The
    // field is assigned only after a successful parse, so unreadable text keeps its old value.
    Parsed value{};
    if (ParseKeyNumber(found->value, value))
        field = value;
}

// Cuts the text at its first NUL character; text without one is returned whole.
QString UpToNul(const QString& value) {
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    return nul < 0 ? value : value.left(nul);
}

}  // namespace

bool ParseKeyNumber(const QString& text, int32_t& out) { return ParseSigned(text, out); }
bool ParseKeyNumber(const QString& text, int64_t& out) { return ParseSigned(text, out); }

bool ParseKeyNumber(const QString& text, uint32_t& out) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ParseMagnitude(text, negative, magnitude) || magnitude > std::numeric_limits<uint32_t>::max())
        return false;
    // Unsigned subtraction wraps modulo 2^32: "-1" gives 4294967295 and "-4294967295" gives 1. A
    // magnitude of 4294967296 has already been refused, with either sign.
    out = negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
    return true;
}

bool ParseKeyDouble(const QString& text, double& out) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsStreamSpace(text.at(i).unicode()))
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text.at(i) >= u'0' && text.at(i) <= u'9')
            ++i;
        return i - from;
    };
    // Digits on both sides of the point are counted together, so ".5" has a mantissa and "." alone
    // does not.
    qsizetype mantissa = digits();
    if (i < n && text.at(i) == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    // The end moves past the exponent only when that has digits: "2e+" reads 2, "2e+3" reads 2000.
    qsizetype end = i;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ++i;
        if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
            ++i;
        if (digits() > 0)
            end = i;
    }
    bool ok = false;
    // An overflowing number such as "1e999" clears ok and so leaves the output unchanged.
    const double value = QStringView(text).mid(start, end - start).toDouble(&ok);
    if (!ok)
        return false;
    out = value;
    return true;
}

// Six digits can lose precision on a round trip: 1234567 is written as "1.23457e+06", which reads
// back as 1234570.
QString DoubleToText(double value) { return QString::number(value, 'g', 6); }

QString IntToText(int64_t value) { return QString::number(value); }
QString IntToText(uint64_t value) { return QString::number(value); }

void LoadKeyString(const CIniSection* section, const QString& key, QString& field) {
    if (const CIniKey* found = CIniNode::FindKey(section, key))
        field = UpToNul(found->value);
}

void LoadKeyInt(const CIniSection* section, const QString& key, int32_t& field) { LoadNumberKey(section, key, field); }
void LoadKeyNumber(const CIniSection* section, const QString& key, int64_t& field) {
    LoadNumberKey(section, key, field);
}
void LoadKeyUInt(const CIniSection* section, const QString& key, uint32_t& field) {
    LoadNumberKey(section, key, field);
}

void LoadKeyBool(const CIniSection* section, const QString& key, bool& field) {
    const CIniKey* found = CIniNode::FindKey(section, key);
    int32_t value = 0;
    // Numbers other than 0 and 1 keep the field, so "2" does not count as true. As only the prefix
    // is parsed, "1abc" does.
    if (found && ParseKeyNumber(found->value, value) && (value == 0 || value == 1))
        field = value == 1;
}

void LoadKeyByte(const CIniSection* section, const QString& key, uint8_t& field) {
    const CIniKey* found = CIniNode::FindKey(section, key);
    int64_t value = 0;
    // Parsed as 64 bits so that numbers beyond a byte are reduced instead of refused: 256 stores
    // 0. Only text that fits no int64_t keeps the field.
    if (found && ParseKeyNumber(found->value, value))
        field = uint8_t(uint64_t(value) & 0xFF);
}

void LoadKeyDouble(const CIniSection* section, const QString& key, double& field) {
    const CIniKey* found = CIniNode::FindKey(section, key);
    double value = 0;
    if (found && ParseKeyDouble(found->value, value))
        field = value;
}

// The lines of one key in file order: duplicates follow the first one of their name.
template <class Visit>
void ForEachKeyLine(const CIniSection* section, const QString& key, Visit&& visit) {
    // NextKey runs on into keys of other names, so the name is compared at every step and the walk
    // ends at the first different one.
    for (const CIniKey* line = CIniNode::FindKey(section, key); line && line->Name() == key;
         line = CIniNode::NextKey(line))
        visit(line->value);
}

void LoadKeyTextList(const CIniSection* section, const QString& key, QStringList& field) {
    if (!CIniNode::FindKey(section, key))
        return;
    // Cleared only once the key is known to exist; clearing earlier would lose the list's built-in
    // value when the key is absent.
    field.clear();
    ForEachKeyLine(section, key, [&](const QString& value) { field.append(UpToNul(value)); });
}

void LoadKeyNumberList(const CIniSection* section, const QString& key, NumberList& field) {
    if (!CIniNode::FindKey(section, key))
        return;
    // The key's presence alone empties the list, so a key whose lines all fail to parse leaves it
    // empty instead of keeping the old numbers.
    field.clear();
    ForEachKeyLine(section, key, [&](const QString& value) {
        int64_t number = 0;
        if (ParseKeyNumber(value, number))
            field.push_back(number);
    });
}

void LoadSectionMap(const CIniNode& document, const QString& section, TextMap& field) {
    const CIniSection* found = document.FindSection(section);
    if (!found)
        return;
    field.clear();
    // The empty key name starts the walk at the section's beginning, and NextKey carries it
    // through the rest.
    for (const CIniKey* key = CIniNode::FindKey(found, QString()); key; key = CIniNode::NextKey(key))
        field.emplace(key->Name(), UpToNul(key->value));  // emplace keeps the first of equal names
}

void LoadSectionIntMap(const CIniNode& document, const QString& section, TextIntMap& field) {
    const CIniSection* found = document.FindSection(section);
    if (!found)
        return;
    field.clear();
    for (const CIniKey* key = CIniNode::FindKey(found, QString()); key; key = CIniNode::NextKey(key)) {
        int32_t value = 0;
        if (!ParseKeyNumber(key->value, value))
            value = 0;
        // Inserted even when parsing failed, so a bad first line hides a later good one: "a=x"
        // followed by "a=5" stores 0.
        field.emplace(key->Name(), value);
    }
}

// Each call adds a key through the CIniKeyRef constructor. The list binders rely on this, calling
// it again with the same name for each element.
CIniKeyRef CIniSectionRef::Key(const QString& name) {
    Create();
    return CIniKeyRef(m_section, name);
}

void CIniSectionRef::Create() {
    // The section is remembered, so later keys go into the same one and calling this again has no
    // effect.
    if (!m_section)
        m_section = m_document->AddSection(m_name);
}

void SaveKeyString(CIniSectionRef& section, const QString& key, const QString& field) {
    section.Key(key).SetValue(field);
}
void SaveKeyInt(CIniSectionRef& section, const QString& key, uint32_t field) {
    // The unsigned overload widens to 64 bits, so 4294967295 is written as such and not as -1.
    section.Key(key).SetValue(IntToText(field));
}
void SaveKeyNumber(CIniSectionRef& section, const QString& key, int64_t field) {
    section.Key(key).SetValue(IntToText(field));
}
void SaveKeyBool(CIniSectionRef& section, const QString& key, bool field) {
    section.Key(key).SetValue(field ? QStringLiteral("1") : QStringLiteral("0"));
}
void SaveKeyByte(CIniSectionRef& section, const QString& key, uint8_t field) {
    section.Key(key).SetValue(IntToText(int32_t(field)));
}
void SaveKeyDouble(CIniSectionRef& section, const QString& key, double field) {
    section.Key(key).SetValue(DoubleToText(field));
}
void SaveKeyTextList(CIniSectionRef& section, const QString& key, const QStringList& field) {
    // An empty list leaves no line, which LoadKeyTextList later takes as an absent key, keeping
    // whatever the field held.
    for (const QString& value : field)
        section.Key(key).SetValue(value);
}
void SaveKeyNumberList(CIniSectionRef& section, const QString& key, const NumberList& field) {
    for (const int64_t value : field)
        section.Key(key).SetValue(IntToText(value));
}
void SaveSectionMap(CIniSectionRef& section, const TextMap& field) {
    for (const auto& [name, value] : field)
        section.Key(name).SetValue(value);
}

namespace settings_detail {

bool ReadSettingsDocument(const QString& path, CIniNode& document, ESettingsFileState& state) {
    CTextFile file;
    if (!file.Read(path)) {
        // Existence is checked only after a failed read, to tell a file that is not there from one
        // that could not be read.
        state = QFileInfo::exists(path) ? ESettingsFileState::Unreadable : ESettingsFileState::Missing;
        return false;
    }
    // An invalid UTF-8 file still counts as read (its keys keep their defaults), but it must not be
    // mistaken for an empty one when the settings are written back.
    state = file.HasInvalidText() ? ESettingsFileState::Unreadable : ESettingsFileState::Loaded;
    document.Parse(file.GetText());
    return true;
}

bool WriteSettingsDocument(const QString& path, const CIniNode& document, const QString& keyPrefix) {
    // The whole text is built before the write starts. A failure is both noted and returned, so
    // the caller can still react to it.
    if (WriteTextFile(path, document.Text(keyPrefix), TextEncodingUtf16LE))
        return true;
    // The settings stay in force for this run only: the seller is told which file kept the old ones.
    NoteSettingsNotWritten(path);
    return false;
}

}  // namespace settings_detail
