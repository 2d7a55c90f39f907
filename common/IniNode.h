#pragma once
// The in-memory ini document behind every settings file and language catalogue.
//
// Sections and keys are kept in name order (UTF-16 code units, case-sensitive, so every upper-case
// ASCII letter sorts before every lower-case one). Duplicates are kept in the order they were added
// and lookups by name find the earliest one; iteration reaches all of them.
//
// A document made with EIniOrder::AsAdded keeps its sections and keys in the order they were parsed or
// added instead, for files whose meaning lies in that order (repeated sections read one after another,
// a reading that stops at the first section of another name). Lookups by name are the same in both.

#include <QString>

#include <map>
#include <memory>
#include <vector>

class CIniSection;

enum class EIniOrder { ByName, AsAdded };

class CIniKey {
public:
    const QString& Name() const { return m_self->first; }
    QString value;

private:
    friend class CIniSection;

    enum class EIniOrder { ByName, AsAdded };
    friend class CIniNode;
    using Map = std::multimap<QString, std::unique_ptr<CIniKey>>;
    explicit CIniKey(CIniSection* section) : m_section(section) {}
    CIniSection* m_section;
    Map::iterator m_self;
    size_t m_index = 0;  // its place among the section's keys in the order they were added
};

class CIniSection {
public:
    const QString& Name() const { return m_self->first; }

private:
    friend class CIniNode;
    using Map = std::multimap<QString, std::unique_ptr<CIniSection>>;
    explicit CIniSection(bool keepOrder) : m_keepOrder(keepOrder) {}
    CIniKey::Map m_keys;
    Map::iterator m_self;
    bool m_keepOrder;
    size_t m_index = 0;             // its place among the sections in the order they were added
    std::vector<CIniKey*> m_added;  // the keys in the order they were added (kept only with m_keepOrder)
};

class CIniNode {
public:
    explicit CIniNode(EIniOrder order = EIniOrder::ByName) : m_order(order) {}
    explicit CIniNode(const QString& text, EIniOrder order = EIniOrder::ByName) : m_order(order) { Parse(text); }
    CIniNode(const CIniNode&) = delete;
    CIniNode& operator=(const CIniNode&) = delete;

    // Replaces the whole content with the result of parsing the text. Never fails: lines it does not
    // understand are skipped.
    void Parse(const QString& text);

    // The first section of that name; an empty name gives the first section in the document's order.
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

    // Serialises every section in the document's order: "[name]" CR LF, each key as prefix, name, "=", escaped
    // value and CR LF, then one blank line.
    void Write(QString& out, const QString& keyPrefix = QString()) const;
    QString Text(const QString& keyPrefix = QString()) const;

private:
    void ParseSectionLine(QStringView line);
    void ParseKeyLine(QStringView line);

    EIniOrder m_order;
    QString m_text;
    CIniSection::Map m_sections;
    std::vector<CIniSection*> m_added;  // the sections in the order they were added (kept only AsAdded)
    CIniSection* m_current = nullptr;
};

// ";" -> "\;", "\" -> "\\", CR -> "\r", LF -> "\n"; everything else as it is.
QString EscapeIniValue(const QString& value);
