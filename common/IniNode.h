#pragma once
// The in-memory ini document behind every settings file and language catalogue.
//
// Sections and keys are kept in name order (UTF-16 code units, case-sensitive, so every upper-case
// ASCII letter sorts before every lower-case one). Duplicates are kept in the order they were added
// and lookups by name find the earliest one; iteration reaches all of them.

#include <QString>

#include <map>
#include <memory>

class CIniSection;

class CIniKey {
public:
    const QString& Name() const { return m_self->first; }
    QString value;

private:
    friend class CIniSection;
    friend class CIniNode;
    using Map = std::multimap<QString, std::unique_ptr<CIniKey>>;
    explicit CIniKey(CIniSection* section) : m_section(section) {}
    CIniSection* m_section;
    Map::iterator m_self;
};

class CIniSection {
public:
    const QString& Name() const { return m_self->first; }

private:
    friend class CIniNode;
    using Map = std::multimap<QString, std::unique_ptr<CIniSection>>;
    CIniSection() = default;
    CIniKey::Map m_keys;
    Map::iterator m_self;
};

class CIniNode {
public:
    CIniNode() = default;
    explicit CIniNode(const QString& text) { Parse(text); }
    CIniNode(const CIniNode&) = delete;
    CIniNode& operator=(const CIniNode&) = delete;

    // Replaces the whole content with the result of parsing the text. Never fails: lines it does not
    // understand are skipped.
    void Parse(const QString& text);

    // The first section of that name; an empty name gives the first section in name order.
    CIniSection* FindSection(const QString& name) const;
    // The first key of that name in the section; an empty name gives the section's first key.
    static CIniKey* FindKey(const CIniSection* section, const QString& name);

    // Always adds a new entry, after any existing ones of the same name.
    CIniSection* AddSection(const QString& name);
    static CIniKey* AddKey(CIniSection* section, const QString& name);

    // Value of a key; a shared empty text for a null key.
    static const QString& GetValue(const CIniKey* key);
    static void SetValue(CIniKey* key, const QString& value);
    static const QString& GetSectionName(const CIniSection* section);
    static const QString& GetKeyName(const CIniKey* key);

    CIniSection* NextSection(const CIniSection* section) const;
    static CIniKey* NextKey(const CIniKey* key);

    // Serialises every section in name order: "[name]" CR LF, each key as prefix, name, "=", escaped
    // value and CR LF, then one blank line.
    void Write(QString& out, const QString& keyPrefix = QString()) const;
    QString Text(const QString& keyPrefix = QString()) const;

private:
    void ParseSectionLine(QStringView line);
    void ParseKeyLine(QStringView line);

    QString m_text;
    CIniSection::Map m_sections;
    CIniSection* m_current = nullptr;
};

// ";" -> "\;", "\" -> "\\", CR -> "\r", LF -> "\n"; everything else as it is.
QString EscapeIniValue(const QString& value);
