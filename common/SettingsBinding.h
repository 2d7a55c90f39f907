#pragma once
// The values of settings files: numbers as the files write them, reading one key or whole section into a
// field and writing it back, and reading and writing a settings document. Which keys a structure has is
// its description, walked by common/SettingsTable.h. Keys absent from a file keep their values.

#include "common/IniNode.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

// ---- Numbers as the settings files write them ----

// Reads a decimal number the way formatted stream extraction does in the classic locale: leading
// white space, an optional sign, then digits up to the first other character ("12abc" reads 12). False
// when there is no number or it does not fit; a minus sign on an unsigned type wraps around.
bool ParseKeyNumber(const QString& text, int32_t& out);
bool ParseKeyNumber(const QString& text, uint32_t& out);
bool ParseKeyNumber(const QString& text, int64_t& out);

// Reads a decimal floating-point number the way the runtime's text-to-double conversion reads a prefix:
// leading white space, an optional sign, digits with an optional decimal point and fraction, an
// optional exponent; the longest such prefix counts ("1.5mm" reads 1.5). False when there is none.
bool ParseKeyDouble(const QString& text, double& out);
// The way a default-formatted output stream writes a double: at most six significant digits, no
// trailing zeros ("0", "1.5", "-2.5", "1e-07").
QString DoubleToText(double value);

QString IntToText(int64_t value);
QString IntToText(uint64_t value);
inline QString IntToText(int32_t value) { return IntToText(int64_t(value)); }
inline QString IntToText(uint32_t value) { return IntToText(uint64_t(value)); }

// ---- Load binders: (section found, key name, field); an absent key leaves the field as it was ----

void LoadKeyString(const CIniSection* section, const QString& key, QString& field);
void LoadKeyInt(const CIniSection* section, const QString& key, int32_t& field);
void LoadKeyNumber(const CIniSection* section, const QString& key, int64_t& field);
void LoadKeyUInt(const CIniSection* section, const QString& key, uint32_t& field);
void LoadKeyBool(const CIniSection* section, const QString& key, bool& field);
// A decimal number of which only the low eight bits are kept (300 reads 44, -1 reads 255).
void LoadKeyByte(const CIniSection* section, const QString& key, uint8_t& field);
// A value that does not begin with a number keeps the field.
void LoadKeyDouble(const CIniSection* section, const QString& key, double& field);

// Lists stand once per element as repeated lines of their key. Every line of the key, in file order,
// replaces the list; a section without the key leaves it as it was. A line of a number list that is not
// a number is passed over.
using NumberList = std::vector<int64_t>;
void LoadKeyTextList(const CIniSection* section, const QString& key, QStringList& field);
void LoadKeyNumberList(const CIniSection* section, const QString& key, NumberList& field);

using TextMap = std::map<QString, QString>;
using TextIntMap = std::map<QString, int32_t>;

// A section present in the document replaces the whole map (also when it has no keys); an absent one
// leaves the map as it was. The first of two keys with one name wins.
void LoadSectionMap(const CIniNode& document, const QString& section, TextMap& field);
// The same with numbers; a value that is not a number becomes 0.
void LoadSectionIntMap(const CIniNode& document, const QString& section, TextIntMap& field);

// ---- The writing side of a fresh document ----

class CIniKeyRef {
public:
    CIniKeyRef(CIniSection* section, const QString& name) : m_key(CIniNode::AddKey(section, name)) {}
    void SetValue(const QString& value) { CIniNode::SetValue(m_key, value); }

private:
    CIniKey* m_key;
};

// A section that is created in the document when its first key is written.
class CIniSectionRef {
public:
    CIniSectionRef(CIniNode& document, const QString& name) : m_document(&document), m_name(name) {}
    CIniKeyRef Key(const QString& name);
    // Creates the section now: a section of keys stands in the file also when its lists are all empty.
    void Create();
    const QString& Name() const { return m_name; }

private:
    CIniNode* m_document;
    QString m_name;
    CIniSection* m_section = nullptr;
};

class CIniWriter {
public:
    explicit CIniWriter(CIniNode& document) : m_document(document) {}
    CIniSectionRef Section(const QString& name) { return CIniSectionRef(m_document, name); }
    // A further section of the same name, placed after the ones already written.
    CIniSectionRef NewSectionSameName(const CIniSectionRef& section) { return Section(section.Name()); }
    CIniNode& Document() { return m_document; }

private:
    CIniNode& m_document;
};

// ---- Save binders: (section reference, key name, field) ----

void SaveKeyString(CIniSectionRef& section, const QString& key, const QString& field);
void SaveKeyInt(CIniSectionRef& section, const QString& key, uint32_t field);    // unsigned fields
void SaveKeyNumber(CIniSectionRef& section, const QString& key, int64_t field);  // signed fields
void SaveKeyBool(CIniSectionRef& section, const QString& key, bool field);
void SaveKeyByte(CIniSectionRef& section, const QString& key, uint8_t field);
void SaveKeyDouble(CIniSectionRef& section, const QString& key, double field);  // DoubleToText
// One line of the key per element, in list order (numbers in signed decimal); an empty list writes none.
void SaveKeyTextList(CIniSectionRef& section, const QString& key, const QStringList& field);
void SaveKeyNumberList(CIniSectionRef& section, const QString& key, const NumberList& field);
// One key per entry; an empty map writes nothing, so its section does not appear.
void SaveSectionMap(CIniSectionRef& section, const TextMap& field);

// ---- Whole files ----

enum class ESettingsFileState {
    Loaded,      // read and applied
    Missing,     // no such file: the defaults stand
    Unreadable,  // the file is there but could not be read or decoded: the defaults stand
};

namespace settings_detail {
// Reads and parses a settings file; false when it cannot be read (state tells why).
bool ReadSettingsDocument(const QString& path, CIniNode& document, ESettingsFileState& state);
bool WriteSettingsDocument(const QString& path, const CIniNode& document, const QString& keyPrefix);
}  // namespace settings_detail
