#pragma once
// The one description of a settings or catalogue structure, and the one walker over it.
//
// A structure describes itself once, as data: its sections in the order they are walked, each either a
// run of named keys bound to the members of a record, a whole section held as a map, or a section of one
// key named like it. Loading a document, writing one, counting keys and listing them all walk that
// description; a key's kind is the type of its member, its built-in value the member's initialiser.
//
//     struct SSample {
//         struct SLogin {
//             QString LastLoginUser;
//             bool Remember = true;
//         } Login;
//         TextMap Columns;
//
//         static constexpr auto SettingsSections() {
//             return std::tuple{
//                 KeySection(u"Login", &SSample::Login,
//                            std::array{SettingKey(u"LastLoginUser", &SLogin::LastLoginUser),
//                                       SettingKey(u"Remember", &SLogin::Remember)}),
//                 MapSection(u"Columns", &SSample::Columns)};
//         }
//     };
//
// Structures with many keys state them in a table, a .inc file in the vocabulary below, which one of
// two expansions turns into the members (each with its built-in value) and the description, so that
// every key is written once:
// - common/SettingsSections.inc, included in the class that owns a table of sections, declares a record
//   S<section> and a member <section> per key section and a member per map section, and defines
//   `template <class Owner> static constexpr auto TableSections()`;
// - common/SettingsRecord.inc, included in a record, declares a member per key and defines
//   `template <class Self> static constexpr auto SettingKeys()`, for owners to name in RecordSection.
// Both read the table named by SETTINGS_TABLE. The vocabulary, one line per section or key:
//   SETTINGS_SECTION(section, ...) ... SETTINGS_SECTION_END(section)          a section of keys
//   SETTINGS_BUILTIN_SECTION(section, ...) ... SETTINGS_SECTION_END(section)  keys that no file changes
//   SETTINGS_MAP(section)         a whole section of texts
//   SETTINGS_NUMBER_MAP(section)  a whole section of numbers (read only)
//   SETTINGS_TEXT(group, key, text, ...)        a text (a narrow UTF-8 or a u"" literal)
//   SETTINGS_INT(group, key, value, ...)        a signed 32-bit number
//   SETTINGS_UINT(group, key, value, ...)       an unsigned 32-bit number
//   SETTINGS_BOOL(group, key, value, ...)       "0" or "1"
//   SETTINGS_SHARED_INT(group, key, value, ...) a signed 32-bit number that other threads read while it
//                                               may change (std::atomic)
//   SETTINGS_TEXT_LIST(group, key, ...)         texts, one key line each (empty when built in)
//   SETTINGS_NUMBER_LIST(group, key, ...)       signed 64-bit numbers, one key line each (empty when built in)
// `group` is the key's section; in a record table (the keys of one section, named by its owner) it is a
// label of the table's own. Arguments after the value are the table's own too: the description keeps
// them as the key's tag text ("ZopMethod"), and a table's own expansion may read them.

#include "common/SettingsBinding.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

// ---- The description ----

// The member that holds a key; its type is the key's kind.
template <class Record>
using SettingMember = std::variant<QString Record::*, int32_t Record::*, uint32_t Record::*, int64_t Record::*,
                                   bool Record::*, std::atomic<int32_t> Record::*, QStringList Record::*,
                                   NumberList Record::*, uint8_t Record::*, double Record::*>;

template <class Record>
struct SSettingKey {
    std::u16string_view name;
    SettingMember<Record> member;
    std::string_view tag;  // the table's own words for the key, empty when none
};

template <class Record, class Field>
constexpr SSettingKey<Record> SettingKey(std::u16string_view name, Field Record::*member, std::string_view tag = {}) {
    return {name, member, tag};
}

enum class ESettingSection {
    Keys,       // named keys bound to the members of a record; absent keys keep their values
    BuiltIn,    // the same, but no file reads or writes them: they keep their built-in values
    Map,        // the whole section as a key-to-text map: a section in a file replaces the map (also when
                // it has no keys), an absent one leaves it; written one key per entry, an empty map not at all
    NumberMap,  // the same with numbers (a value that is not a number is 0); never written
    Text,       // one key named like its section
};

// One section. Content is the record of a key section, TextMap, TextIntMap or QString.
template <class Owner, class Content, std::size_t N = 0>
struct SSettingSection {
    std::u16string_view name;
    Content Owner::*member;
    ESettingSection kind;
    std::array<SSettingKey<Content>, N> keys;
};

template <class Owner, class Record, std::size_t N>
constexpr auto KeySection(std::u16string_view name, Record Owner::*member,
                          const std::array<SSettingKey<Record>, N>& keys) {
    return SSettingSection<Owner, Record, N>{name, member, ESettingSection::Keys, keys};
}

template <class Owner, class Record, std::size_t N>
constexpr auto BuiltInSection(std::u16string_view name, Record Owner::*member,
                              const std::array<SSettingKey<Record>, N>& keys) {
    return SSettingSection<Owner, Record, N>{name, member, ESettingSection::BuiltIn, keys};
}

// A key section whose record lists its own keys (common/SettingsRecord.inc).
template <class Owner, class Record>
constexpr auto RecordSection(std::u16string_view name, Record Owner::*member) {
    return KeySection(name, member, Record::template SettingKeys<Record>());
}

template <class Owner>
constexpr auto MapSection(std::u16string_view name, TextMap Owner::*member) {
    return SSettingSection<Owner, TextMap>{name, member, ESettingSection::Map, {}};
}

template <class Owner>
constexpr auto MapSection(std::u16string_view name, TextIntMap Owner::*member) {
    return SSettingSection<Owner, TextIntMap>{name, member, ESettingSection::NumberMap, {}};
}

template <class Owner>
constexpr auto TextSection(std::u16string_view name, QString Owner::*member) {
    return SSettingSection<Owner, QString>{name, member, ESettingSection::Text, {}};
}

// The built-in value of a text key.
inline QString SettingText(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString SettingText(const char16_t* utf16) { return QString::fromUtf16(utf16); }

// A structure that declares `static constexpr bool kSettingsNeverWritten = true` is only ever loaded.
template <class T>
concept NeverWrittenSettings = requires {
    requires T::kSettingsNeverWritten;
};

// A structure that declares `static constexpr EIniOrder kSettingsDocumentOrder = EIniOrder::AsAdded` is
// written with its sections and keys in the order of its description instead of in name order: files
// that other programs and people read in that order (print settings, waybill templates).
template <class T>
constexpr EIniOrder SettingsDocumentOrder() {
    if constexpr (requires { T::kSettingsDocumentOrder; })
        return T::kSettingsDocumentOrder;
    else
        return EIniOrder::ByName;
}

// ---- Counting (at compile time) ----

struct SSettingSectionLayout {
    std::u16string_view name;
    ESettingSection kind;
    int keys;
};

// Every section of T in walking order, with its kind and number of keys (0 for maps, 1 for a text
// section).
template <class T>
constexpr auto SettingsLayout() {
    return std::apply(
        [](const auto&... section) {
            return std::array<SSettingSectionLayout, sizeof...(section)>{SSettingSectionLayout{
                section.name, section.kind, section.kind == ESettingSection::Text ? 1 : int(section.keys.size())}...};
        },
        T::SettingsSections());
}

// The keys of the section of that name, or -1 when T has no such section.
template <class T>
constexpr int SettingsSectionKeys(std::u16string_view name) {
    for (const SSettingSectionLayout& section : SettingsLayout<T>())
        if (section.name == name)
            return section.keys;
    return -1;
}

template <class T>
constexpr int CountSettingsSections(ESettingSection kind) {
    int count = 0;
    for (const SSettingSectionLayout& section : SettingsLayout<T>())
        count += section.kind == kind ? 1 : 0;
    return count;
}

// The keys of all of T's sections.
template <class T>
constexpr int CountSettingKeys() {
    int count = 0;
    for (const SSettingSectionLayout& section : SettingsLayout<T>())
        count += section.keys;
    return count;
}

// Whether no two sections share a name.
template <class T>
constexpr bool SettingsSectionNamesAreUnique() {
    constexpr auto layout = SettingsLayout<T>();
    for (std::size_t i = 0; i < layout.size(); ++i)
        for (std::size_t j = i + 1; j < layout.size(); ++j)
            if (layout[i].name == layout[j].name)
                return false;
    return true;
}

// The keys of T's key sections whose tag is `tag`.
template <class T>
constexpr int CountTaggedSettingKeys(std::string_view tag) {
    return std::apply(
        [tag](const auto&... section) {
            int count = 0;
            (
                [&] {
                    for (const auto& key : section.keys)
                        count += key.tag == tag ? 1 : 0;
                }(),
                ...);
            return count;
        },
        T::SettingsSections());
}

template <class Record>
constexpr int RecordKeyCount() {
    return int(Record::template SettingKeys<Record>().size());
}

// ---- Walking ----

namespace settings_detail {

template <class T>
inline constexpr auto kSections = T::SettingsSections();

// A name of the description as text, without copying it.
inline QString NameText(std::u16string_view name) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(name.data()), qsizetype(name.size()));
}

inline void LoadValue(const CIniSection* section, const QString& key, QString& field) {
    LoadKeyString(section, key, field);
}
inline void LoadValue(const CIniSection* section, const QString& key, int32_t& field) {
    LoadKeyInt(section, key, field);
}
inline void LoadValue(const CIniSection* section, const QString& key, int64_t& field) {
    LoadKeyNumber(section, key, field);
}
inline void LoadValue(const CIniSection* section, const QString& key, uint32_t& field) {
    LoadKeyUInt(section, key, field);
}
inline void LoadValue(const CIniSection* section, const QString& key, bool& field) { LoadKeyBool(section, key, field); }
inline void LoadValue(const CIniSection* section, const QString& key, uint8_t& field) {
    LoadKeyByte(section, key, field);
}
inline void LoadValue(const CIniSection* section, const QString& key, double& field) {
    LoadKeyDouble(section, key, field);
}
inline void LoadValue(const CIniSection* section, const QString& key, std::atomic<int32_t>& field) {
    int32_t value = field.load();
    LoadKeyInt(section, key, value);
    field.store(value);
}
inline void LoadValue(const CIniSection* section, const QString& key, QStringList& field) {
    LoadKeyTextList(section, key, field);
}
inline void LoadValue(const CIniSection* section, const QString& key, NumberList& field) {
    LoadKeyNumberList(section, key, field);
}

inline void SaveValue(CIniSectionRef& section, const QString& key, const QString& field) {
    SaveKeyString(section, key, field);
}
inline void SaveValue(CIniSectionRef& section, const QString& key, int32_t field) {
    SaveKeyNumber(section, key, field);
}
inline void SaveValue(CIniSectionRef& section, const QString& key, int64_t field) {
    SaveKeyNumber(section, key, field);
}
inline void SaveValue(CIniSectionRef& section, const QString& key, uint32_t field) { SaveKeyInt(section, key, field); }
inline void SaveValue(CIniSectionRef& section, const QString& key, bool field) { SaveKeyBool(section, key, field); }
inline void SaveValue(CIniSectionRef& section, const QString& key, uint8_t field) { SaveKeyByte(section, key, field); }
inline void SaveValue(CIniSectionRef& section, const QString& key, double field) { SaveKeyDouble(section, key, field); }
inline void SaveValue(CIniSectionRef& section, const QString& key, const std::atomic<int32_t>& field) {
    SaveKeyNumber(section, key, field.load());
}
inline void SaveValue(CIniSectionRef& section, const QString& key, const QStringList& field) {
    SaveKeyTextList(section, key, field);
}
inline void SaveValue(CIniSectionRef& section, const QString& key, const NumberList& field) {
    SaveKeyNumberList(section, key, field);
}

template <class Owner, class Content, std::size_t N>
void LoadSection(const CIniNode& document, const SSettingSection<Owner, Content, N>& section, Owner& settings) {
    Content& content = settings.*section.member;
    const QString name = NameText(section.name);
    if constexpr (std::is_same_v<Content, TextMap>) {
        LoadSectionMap(document, name, content);
    } else if constexpr (std::is_same_v<Content, TextIntMap>) {
        LoadSectionIntMap(document, name, content);
    } else if constexpr (std::is_same_v<Content, QString>) {
        LoadKeyString(document.FindSection(name), name, content);
    } else {
        if (section.kind == ESettingSection::BuiltIn)
            return;
        const CIniSection* found = document.FindSection(name);
        if (!found)
            return;
        for (const SSettingKey<Content>& key : section.keys)
            std::visit([&](auto member) { LoadValue(found, NameText(key.name), content.*member); }, key.member);
    }
}

template <class Owner, class Content, std::size_t N>
void SaveSection(CIniWriter& writer, const SSettingSection<Owner, Content, N>& section, const Owner& settings) {
    const Content& content = settings.*section.member;
    const QString name = NameText(section.name);
    CIniSectionRef written = writer.Section(name);
    if constexpr (std::is_same_v<Content, TextMap>) {
        SaveSectionMap(written, content);
    } else if constexpr (std::is_same_v<Content, TextIntMap>) {
        // Number maps are read only.
    } else if constexpr (std::is_same_v<Content, QString>) {
        SaveKeyString(written, name, content);
    } else {
        if (section.kind == ESettingSection::BuiltIn)
            return;
        written.Create();
        for (const SSettingKey<Content>& key : section.keys)
            std::visit([&](auto member) { SaveValue(written, NameText(key.name), content.*member); }, key.member);
    }
}

}  // namespace settings_detail

// Reads the document over the structure: every section and key it describes that the document has.
template <class T>
void LoadSettings(const CIniNode& document, T& settings) {
    std::apply([&](const auto&... section) { (settings_detail::LoadSection(document, section, settings), ...); },
               settings_detail::kSections<T>);
}

// Writes every section and key of the structure into the document.
template <class T>
void SaveSettings(CIniNode& document, const T& settings) {
    static_assert(!NeverWrittenSettings<T>, "this settings file is never written");
    CIniWriter writer(document);
    std::apply([&](const auto&... section) { (settings_detail::SaveSection(writer, section, settings), ...); },
               settings_detail::kSections<T>);
}

// The name of a key and of its section, and the table's tag of it.
struct SSettingKeyName {
    std::u16string_view section;
    std::u16string_view key;
    std::string_view tag;
};

// Calls visit(name, field) for every key of every key section (built-in ones too), in walking order;
// `field` is the member of `settings`, const when `settings` is.
template <class T, class Visit>
void ForEachSettingKey(T& settings, Visit&& visit) {
    using Owner = std::remove_const_t<T>;
    std::apply(
        [&](const auto&... section) {
            (
                [&] {
                    using Content = std::remove_reference_t<decltype(settings.*section.member)>;
                    using Record = std::remove_const_t<Content>;
                    if constexpr (!std::is_same_v<Record, TextMap> && !std::is_same_v<Record, TextIntMap> &&
                                  !std::is_same_v<Record, QString>) {
                        Content& content = settings.*section.member;
                        for (const SSettingKey<Record>& key : section.keys) {
                            const SSettingKeyName name{section.name, key.name, key.tag};
                            std::visit([&](auto member) { visit(name, content.*member); }, key.member);
                        }
                    }
                }(),
                ...);
        },
        settings_detail::kSections<Owner>);
}

// Calls visit(name, content) for every section in walking order: the record of a key section, the map
// of a map section, the text of a text section.
template <class T, class Visit>
void ForEachSettingsSection(T& settings, Visit&& visit) {
    using Owner = std::remove_const_t<T>;
    std::apply([&](const auto&... section) { (visit(section.name, settings.*section.member), ...); },
               settings_detail::kSections<Owner>);
}

// Calls visit(key, field) for every key of a record that lists its own keys, in order.
template <class Record, class Visit>
void ForEachRecordKey(Record& record, Visit&& visit) {
    using Plain = std::remove_const_t<Record>;
    static constexpr auto keys = Plain::template SettingKeys<Plain>();
    for (const SSettingKey<Plain>& key : keys)
        std::visit([&](auto member) { visit(key, record.*member); }, key.member);
}

// ---- Whole files ----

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
    LoadSettings(document, settings);
    return true;
}

// Writes the whole structure as UTF-16LE with a byte-order mark, sections and keys in name order (in
// description order when T's document keeps the order keys were added). A failed write leaves the
// previous file in place.
template <class T>
bool WriteSettingsFile(const QString& path, const QString& keyPrefix, const T& settings) {
    CIniNode document(SettingsDocumentOrder<T>());
    SaveSettings(document, settings);
    return settings_detail::WriteSettingsDocument(path, document, keyPrefix);
}
