#pragma once
// Binding settings structures to ini files.
//
// A settings structure is a plain record with one sub-record per ini section; its constructor sets
// every built-in default. It declares its sections and keys once, in a static member template that
// both loading and saving run:
//
//     template <class Self, class Binder>
//     static void BindSettings(Self& self, Binder& b) {
//         b.Section(u"Login");
//         b.Key(u"LastLoginUser", self.Login.LastLoginUser);
//         ...
//     }
//
// The loader (CSettingsLoader) runs the load binders, the saver (CSettingsSaver) the save binders; the
// field's type picks the binder. Keys absent from a file keep their defaults.

#include "common/IniNode.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>

// ---- Numbers as the settings files write them ----

// Reads a decimal number the way formatted stream extraction does in the classic locale: leading
// white space, an optional sign, then digits up to the first other character ("12abc" reads 12). False
// when there is no number or it does not fit; a minus sign on an unsigned type wraps around.
bool ParseKeyNumber(const QString& text, int32_t& out);
bool ParseKeyNumber(const QString& text, uint32_t& out);
bool ParseKeyNumber(const QString& text, int64_t& out);

QString IntToText(int64_t value);
QString IntToText(uint64_t value);
inline QString IntToText(int32_t value) { return IntToText(int64_t(value)); }
inline QString IntToText(uint32_t value) { return IntToText(uint64_t(value)); }

// ---- Load binders: (section found, key name, field); an absent key leaves the field as it was ----

void LoadKeyString(const CIniSection* section, const QString& key, QString& field);
void LoadKeyInt(const CIniSection* section, const QString& key, int32_t& field);
void LoadKeyNumber(const CIniSection* section, const QString& key, int32_t& field);
void LoadKeyNumber(const CIniSection* section, const QString& key, int64_t& field);
void LoadKeyULong(const CIniSection* section, const QString& key, uint32_t& field);
void LoadKeyUInt(const CIniSection* section, const QString& key, uint32_t& field);
void LoadKeyBool(const CIniSection* section, const QString& key, bool& field);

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
// One key per entry; an empty map writes nothing, so its section does not appear.
void SaveSectionMap(CIniSectionRef& section, const TextMap& field);

// ---- The two binders a structure's BindSettings runs with ----

class CSettingsLoader {
public:
    static constexpr bool kSaving = false;
    explicit CSettingsLoader(const CIniNode& document) : m_document(document) {}

    void Section(const QString& name) { m_section = m_document.FindSection(name); }
    void Key(const QString& name, QString& field) { LoadKeyString(m_section, name, field); }
    void Key(const QString& name, int32_t& field) { LoadKeyInt(m_section, name, field); }
    void Key(const QString& name, int64_t& field) { LoadKeyNumber(m_section, name, field); }
    void Key(const QString& name, uint32_t& field) { LoadKeyUInt(m_section, name, field); }
    void Key(const QString& name, bool& field) { LoadKeyBool(m_section, name, field); }
    void Key(const QString& name, std::atomic<int32_t>& field);
    void SectionMap(const QString& name, TextMap& field) { LoadSectionMap(m_document, name, field); }
    void SectionIntMap(const QString& name, TextIntMap& field) { LoadSectionIntMap(m_document, name, field); }

    const CIniNode& Document() const { return m_document; }

private:
    const CIniNode& m_document;
    const CIniSection* m_section = nullptr;
};

class CSettingsSaver {
public:
    static constexpr bool kSaving = true;
    explicit CSettingsSaver(CIniWriter& writer) : m_writer(writer), m_section(writer.Section(QString())) {}

    void Section(const QString& name) { m_section = m_writer.Section(name); }
    void Key(const QString& name, const QString& field) { SaveKeyString(m_section, name, field); }
    void Key(const QString& name, int32_t field) { SaveKeyNumber(m_section, name, field); }
    void Key(const QString& name, int64_t field) { SaveKeyNumber(m_section, name, field); }
    void Key(const QString& name, uint32_t field) { SaveKeyInt(m_section, name, field); }
    void Key(const QString& name, bool field) { SaveKeyBool(m_section, name, field); }
    void Key(const QString& name, const std::atomic<int32_t>& field) { SaveKeyNumber(m_section, name, field.load()); }
    void SectionMap(const QString& name, const TextMap& field) {
        Section(name);
        SaveSectionMap(m_section, field);
    }
    // Number maps are read only.
    void SectionIntMap(const QString&, const TextIntMap&) {}

    CIniWriter& Writer() { return m_writer; }

private:
    CIniWriter& m_writer;
    CIniSectionRef m_section;
};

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

// Reads the file over the structure. False, leaving the structure untouched, when the file cannot be
// opened or read.
template <class T>
bool LoadSettingsFile(const QString& path, T& settings, ESettingsFileState* state = nullptr) {
    CIniNode document;
    ESettingsFileState outcome = ESettingsFileState::Missing;
    const bool read = settings_detail::ReadSettingsDocument(path, document, outcome);
    if (state)
        *state = outcome;
    if (!read)
        return false;
    CSettingsLoader loader(document);
    T::BindSettings(settings, loader);
    return true;
}

// Writes the whole structure as UTF-16LE with a byte-order mark, sections and keys in name order. A
// failed write leaves the previous file in place.
template <class T>
bool WriteSettingsFile(const QString& path, const QString& keyPrefix, const T& settings) {
    CIniNode document;
    CIniWriter writer(document);
    CSettingsSaver saver(writer);
    T::BindSettings(settings, saver);
    return settings_detail::WriteSettingsDocument(path, document, keyPrefix);
}
