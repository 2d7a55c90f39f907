// The settings files: the same bytes are read as every settings structure of the program, as a file, the
// way the program reads its settings. Every field must then hold what the file says under the loader's
// rules (checked field by field against the document, through each structure's own key list), and a
// structure the program writes back must read back and write again to the same bytes. The number reader
// is held against formatted stream extraction in the classic locale, which it stands in for.

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "Network/ZopAppConfig.h"
#include "app/core/UserConfig.h"
#include "common/CommonConfiguration.h"
#include "common/ErrorMsgs.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/SettingsTable.h"
#include "database/DatabaseCfg.h"
#include "printing/PrintConfiguration.h"
#include "printing/TemplateConfiguration.h"
#include "zvclient/ZVClientConfig.h"

#include <QFile>

#include <limits>
#include <locale>
#include <set>
#include <sstream>
#include <variant>
#include <vector>

namespace {

using FieldValue = std::variant<QString, int64_t, bool, TextMap, TextIntMap, QStringList, NumberList, double>;

QString UpToNul(const QString& value) {
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    return nul < 0 ? value : value.left(nul);
}

// What stream extraction makes of the text, for a text of ASCII characters only.
template <class Int>
std::optional<bool> StreamReads(const QString& text, Int& out) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7F || c.unicode() == 0)
            return std::nullopt;
    }
    std::istringstream in(text.toStdString());
    in.imbue(std::locale::classic());
    Int value{};
    in >> value;
    if (in.fail())
        return false;
    out = value;
    return true;
}

template <class Int>
void CheckNumberReader(const QString& text) {
    Int parsed{};
    const bool read = ParseKeyNumber(text, parsed);
    Int streamed{};
    const std::optional<bool> reference = StreamReads(text, streamed);
    if (!reference)
        return;
    FUZZ_CHECK(read == *reference && (!read || parsed == streamed),
               "the number reader and stream extraction disagree on " + FuzzQuote(text.toStdString()) + ": " +
                   (read ? std::to_string(parsed) : "none") + " against " +
                   (*reference ? std::to_string(streamed) : "none"));
}

// Notes each field's value in binding order (run over a structure with its built-in defaults).
class CRecordingBinder {
public:
    void Section(const QString&, bool) {}
    template <class Field>
    void Key(const QString&, Field& field) {
        if constexpr (std::is_same_v<Field, QString> || std::is_same_v<Field, bool> ||
                      std::is_same_v<Field, QStringList> || std::is_same_v<Field, NumberList> ||
                      std::is_same_v<Field, double>)
            values.push_back(field);
        else if constexpr (std::is_same_v<Field, std::atomic<int32_t>>)
            values.push_back(int64_t(field.load()));
        else if constexpr (std::is_same_v<Field, double>)
            values.push_back(field);
        else
            values.push_back(int64_t(field));
    }
    void SectionMap(const QString&, TextMap& field) { values.push_back(field); }
    void SectionIntMap(const QString&, TextIntMap& field) { values.push_back(field); }

    std::vector<FieldValue> values;
};

// Holds each field of a loaded structure against the document and the field's built-in default.
class CCheckingBinder {
public:
    CCheckingBinder(const CIniNode& document, const std::vector<FieldValue>& defaults, const char* structure)
        : m_document(document), m_defaults(defaults), m_structure(structure) {}

    // A built-in section is never read from a file: its keys keep their built-in values.
    void Section(const QString& name, bool builtIn) {
        m_sectionName = name;
        m_section = builtIn ? nullptr : m_document.FindSection(name);
    }

    template <class Field>
    void Key(const QString& name, Field& field) {
        const FieldValue& builtIn = m_defaults.at(m_next++);
        const CIniKey* key = CIniNode::FindKey(m_section, name);
        const QString where = QString::fromLatin1(m_structure) + u' ' + m_sectionName + u'/' + name;
        if constexpr (std::is_same_v<Field, QString>) {
            const QString expected = key ? UpToNul(key->value) : std::get<QString>(builtIn);
            FUZZ_CHECK(field == expected, "text field " + where.toStdString() + " holds " +
                                              FuzzQuote(field.toStdString()) + ", not " +
                                              FuzzQuote(expected.toStdString()));
        } else if constexpr (std::is_same_v<Field, QStringList>) {
            // Every line of the key, in file order, replaces the list.
            QStringList expected = std::get<QStringList>(builtIn);
            if (key) {
                expected.clear();
                for (const CIniKey* line = key; line && line->Name() == name; line = CIniNode::NextKey(line))
                    expected.append(UpToNul(line->value));
            }
            FUZZ_CHECK(field == expected, "text list " + where.toStdString() + " is not every line of its key");
        } else if constexpr (std::is_same_v<Field, NumberList>) {
            // The same, passing over a line that is not a number.
            NumberList expected = std::get<NumberList>(builtIn);
            if (key) {
                expected.clear();
                for (const CIniKey* line = key; line && line->Name() == name; line = CIniNode::NextKey(line)) {
                    CheckNumberReader<int64_t>(line->value);
                    int64_t number = 0;
                    if (ParseKeyNumber(line->value, number))
                        expected.push_back(number);
                }
            }
            FUZZ_CHECK(field == expected,
                       "number list " + where.toStdString() + " is not every number line of its key");
        } else if constexpr (std::is_same_v<Field, bool>) {
            bool expected = std::get<bool>(builtIn);
            int32_t number = 0;
            if (key) {
                CheckNumberReader<int32_t>(key->value);
                if (ParseKeyNumber(key->value, number) && (number == 0 || number == 1))
                    expected = number == 1;
            }
            FUZZ_CHECK(field == expected, "switch " + where.toStdString() + " is not what the file says");
        } else if constexpr (std::is_same_v<Field, uint8_t>) {
            // A byte keeps the low eight bits of the number.
            int64_t expected = std::get<int64_t>(builtIn);
            int64_t number = 0;
            if (key && ParseKeyNumber(key->value, number))
                expected = int64_t(uint64_t(number) & 0xFF);
            FUZZ_CHECK(int64_t(field) == expected, "byte " + where.toStdString() + " holds " +
                                                       std::to_string(int(field)) + ", not " +
                                                       std::to_string(expected));
        } else if constexpr (std::is_same_v<Field, double>) {
            double expected = std::get<double>(builtIn);
            double number = 0;
            if (key && ParseKeyDouble(key->value, number))
                expected = number;
            FUZZ_CHECK(field == expected || (field != field && expected != expected),
                       "decimal " + where.toStdString() + " is not what the file says");
        } else {
            using Number = std::conditional_t<std::is_same_v<Field, std::atomic<int32_t>>, int32_t, Field>;
            int64_t expected = std::get<int64_t>(builtIn);
            if (key) {
                CheckNumberReader<Number>(key->value);
                Number number{};
                if (ParseKeyNumber(key->value, number))
                    expected = int64_t(number);
            }
            const int64_t held = [&] {
                if constexpr (std::is_same_v<Field, std::atomic<int32_t>>)
                    return int64_t(field.load());
                else
                    return int64_t(field);
            }();
            FUZZ_CHECK(held == expected, "number " + where.toStdString() + " holds " + std::to_string(held) + ", not " +
                                             std::to_string(expected));
        }
    }

    void SectionMap(const QString& name, TextMap& field) {
        const FieldValue& builtIn = m_defaults.at(m_next++);
        TextMap expected = std::get<TextMap>(builtIn);
        if (const CIniSection* section = m_document.FindSection(name)) {
            expected.clear();
            for (const CIniKey* key = CIniNode::FindKey(section, QString()); key; key = CIniNode::NextKey(key))
                expected.emplace(key->Name(), UpToNul(key->value));
        }
        FUZZ_CHECK(field == expected, std::string(m_structure) + " map " + name.toStdString() +
                                          " is not the first of each key of its section");
    }

    void SectionIntMap(const QString& name, TextIntMap& field) {
        const FieldValue& builtIn = m_defaults.at(m_next++);
        TextIntMap expected = std::get<TextIntMap>(builtIn);
        if (const CIniSection* section = m_document.FindSection(name)) {
            expected.clear();
            for (const CIniKey* key = CIniNode::FindKey(section, QString()); key; key = CIniNode::NextKey(key)) {
                CheckNumberReader<int32_t>(key->value);
                int32_t number = 0;
                if (!ParseKeyNumber(key->value, number))
                    number = 0;
                expected.emplace(key->Name(), number);
            }
        }
        FUZZ_CHECK(field == expected, std::string(m_structure) + " number map " + name.toStdString() +
                                          " is not the first of each key of its section");
    }

private:
    const CIniNode& m_document;
    const std::vector<FieldValue>& m_defaults;
    const char* m_structure;
    QString m_sectionName;
    const CIniSection* m_section = nullptr;
    size_t m_next = 0;
};

QString DescriptionName(std::u16string_view name) { return QString::fromUtf16(name.data(), qsizetype(name.size())); }

// Calls the binder for every section and key of T in the order the loader walks them, from the
// structure's own description: Section(name, builtIn), then Key(name, field) per key; SectionMap or
// SectionIntMap for a whole section; a section of one key named like it as a section with that key.
template <class T, class Binder>
void WalkSettings(T& settings, Binder& binder) {
    std::apply(
        [&](const auto&... section) {
            (
                [&] {
                    using Content = std::remove_reference_t<decltype(settings.*section.member)>;
                    Content& content = settings.*section.member;
                    const QString name = DescriptionName(section.name);
                    if constexpr (std::is_same_v<Content, TextMap>) {
                        binder.SectionMap(name, content);
                    } else if constexpr (std::is_same_v<Content, TextIntMap>) {
                        binder.SectionIntMap(name, content);
                    } else if constexpr (std::is_same_v<Content, QString>) {
                        binder.Section(name, false);
                        binder.Key(name, content);
                    } else {
                        binder.Section(name, section.kind == ESettingSection::BuiltIn);
                        for (const auto& key : section.keys)
                            std::visit([&](auto member) { binder.Key(DescriptionName(key.name), content.*member); },
                                       key.member);
                    }
                }(),
                ...);
        },
        T::SettingsSections());
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sections a structure reads.
class CSectionNames {
public:
    void Section(const QString& name, bool builtIn) {
        if (!builtIn)
            names.insert(name);
    }
    template <class Field>
    void Key(const QString&, Field&) {}
    void SectionMap(const QString& name, TextMap&) { names.insert(name); }
    void SectionIntMap(const QString& name, TextIntMap&) { names.insert(name); }
    std::set<QString> names;
};

template <class T>
bool ReadsAnySection(const CIniNode& document) {
    static const std::set<QString> names = [] {
        CSectionNames binder;
        const auto settings = std::make_unique<T>();
        WalkSettings(*settings, binder);
        return binder.names;
    }();
    for (const CIniSection* section = document.FindSection(QString()); section;
         section = document.NextSection(section)) {
        if (names.count(section->Name()))
            return true;
    }
    return false;
}

// A structure none of whose sections the file has keeps its built-in values: that is checked once per
// run of the program, not for every input (the catalogue alone has some thousand keys).
template <class T>
void CheckStructure(const char* structure, const QString& path, const CIniNode& document) {
    static bool builtInChecked = false;
    if (!ReadsAnySection<T>(document)) {
        if (builtInChecked)
            return;
        builtInChecked = true;
    }
    const auto builtIn = std::make_unique<T>();
    CRecordingBinder recorder;
    WalkSettings(*builtIn, recorder);

    const auto loaded = std::make_unique<T>();
    ESettingsFileState state = ESettingsFileState::Missing;
    FUZZ_CHECK(LoadSettingsFile(path, *loaded, &state), std::string(structure) + ": an existing file did not load");
    CCheckingBinder checker(document, recorder.values, structure);
    WalkSettings(*loaded, checker);
}

// A structure the program writes back: what it writes reads back as the same structure. Only a file
// that reaches the structure is tried: otherwise the structure holds its built-in values, the same for
// every input, and writing the whole catalogue costs a fuzzer most of its time.
template <class T>
void CheckWrittenBack(const char* structure, const QString& path, const CIniNode& document) {
    if (!ReadsAnySection<T>(document))
        return;
    const auto loaded = std::make_unique<T>();
    LoadSettingsFile(path, *loaded);
    const QString first = fuzz::ScratchFolder() + QStringLiteral("written-first.ini");
    const QString second = fuzz::ScratchFolder() + QStringLiteral("written-second.ini");
    FUZZ_CHECK(WriteSettingsFile(first, QString(), *loaded), std::string(structure) + ": not written");
    const auto reread = std::make_unique<T>();
    ESettingsFileState state = ESettingsFileState::Missing;
    FUZZ_CHECK(LoadSettingsFile(first, *reread, &state) && state == ESettingsFileState::Loaded,
               std::string(structure) + ": the written file does not read back");
    FUZZ_CHECK(WriteSettingsFile(second, QString(), *reread), std::string(structure) + ": not written again");
    FUZZ_CHECK(ReadAll(first) == ReadAll(second),
               std::string(structure) + ": written, read back and written again gives other bytes");
}

// A waybill template's file is read only when it holds a template's sections, or nothing: any other file
// is refused (so no holder writes over it) and the template keeps its built-in values.
void CheckTemplate(const QString& path, const CIniNode& document) {
    CIniNode read;
    if (ReadTemplateDocument(path, read) == ETemplateFileState::Loaded) {
        CheckStructure<CTemplateConfiguration>("a waybill template", path, document);
        CheckWrittenBack<CTemplateConfiguration>("a waybill template", path, document);
        return;
    }
    const auto builtIn = std::make_unique<CTemplateConfiguration>();
    CRecordingBinder recorder;
    WalkSettings(*builtIn, recorder);
    const auto loaded = std::make_unique<CTemplateConfiguration>();
    ESettingsFileState state = ESettingsFileState::Loaded;
    FUZZ_CHECK(!LoadSettingsFile(path, *loaded, &state) && state != ESettingsFileState::Loaded,
               "a waybill template: a file that is no template loaded");
    const CIniNode nothing;
    CCheckingBinder checker(nothing, recorder.values, "a waybill template");
    WalkSettings(*loaded, checker);
}

}  // namespace

int FuzzSettingsFiles(const uint8_t* data, size_t size) {
    const QString path = fuzz::ScratchFolder() + QStringLiteral("settings.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CIniNode document;
    ESettingsFileState state = ESettingsFileState::Missing;
    FUZZ_CHECK(settings_detail::ReadSettingsDocument(path, document, state), "an existing file did not read");

    CheckStructure<CCommonConfiguration>("common.ini", path, document);
    CheckStructure<CGuiConfig>("GUI.ini", path, document);
    CheckStructure<CNetworkCfg>("network.ini", path, document);
    CheckStructure<CErrorMsgs>("error messages", path, document);
    CheckStructure<CMainLanguage>("MainLang.ini", path, document);
    CheckStructure<CZVClientConfig>("zvclient.ini", path, document);
    CheckStructure<CZopAppConfig>("ZopApp.ini", path, document);
    CheckStructure<CDatabaseCfg>("Database.ini", path, document);
    CheckStructure<CUserConfig>("UserCfg.ini", path, document);
    CheckStructure<CPrintConfiguration>("Print.ini", path, document);
    CheckTemplate(path, document);

    CheckWrittenBack<CCommonConfiguration>("common.ini", path, document);
    CheckWrittenBack<CErrorMsgs>("error messages", path, document);
    CheckWrittenBack<CMainLanguage>("MainLang.ini", path, document);
    CheckWrittenBack<CZVClientConfig>("zvclient.ini", path, document);
    CheckWrittenBack<CUserConfig>("UserCfg.ini", path, document);
    CheckWrittenBack<CPrintConfiguration>("Print.ini", path, document);
    return 0;
}
