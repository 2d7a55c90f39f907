#pragma once
// The UI text catalogue ("MainLang.ini"): every user-visible text that is not an error format.
//
// Three kinds of content:
// - fixed-key records ("Misc", "Strings", "Tooltips", "Messages") with one member per key and a built-in
//   Chinese text for each; a file replaces a member only when it has the key;
// - "_LangInfo_" (the language a file is written in) and "WebSite" (the web entries of the main window);
// - 79 window, menu, list and region sections held as key-to-text maps, with no built-in content: a
//   section in a file replaces its map wholesale.
//
// One catalogue is installed process-wide; readers take a snapshot with GetMainLanguage() and keep it
// while they use its texts. An installed catalogue is never changed: a language switch installs a new one.

#include "common/ConfigHolder.h"
#include "common/StringTexts.h"
#include "common/TextFormat.h"

#include <QString>

#include <array>
#include <cstdint>
#include <tuple>

// Section "_LangInfo_": the language a catalogue file is written in.
struct SLangInfo {
    QString LangName;    // shown in the language menu
    int32_t LangId = 0;  // Windows language identifier

    template <class Self>
    static constexpr auto SettingKeys() {
        return std::array{SettingKey(u"LangName", &Self::LangName), SettingKey(u"LangId", &Self::LangId)};
    }
};

// Section "Misc".
struct SMiscTexts {
    SMiscTexts();
#define SETTINGS_TABLE "common/MiscTextsTable.inc"
#include "common/SettingsRecord.inc"
#undef SETTINGS_TABLE
};

// Section "Tooltips".
struct STooltipTexts {
    STooltipTexts();
#define SETTINGS_TABLE "common/TooltipTextsTable.inc"
#include "common/SettingsRecord.inc"
#undef SETTINGS_TABLE
};

// Section "Messages".
struct SMessageTexts {
    SMessageTexts();
#define SETTINGS_TABLE "common/MessageTextsTable.inc"
#include "common/SettingsRecord.inc"
#undef SETTINGS_TABLE
};

class CMainLanguage {
public:
    // Built-in texts: empty maps, an empty LangName, LangId 0, an empty WebSite and the built-in text of
    // every fixed key.
    CMainLanguage() = default;

    SLangInfo LangInfo;
#define SETTINGS_TABLE "common/MainLangSectionsTable.inc"
#include "common/SettingsSections.inc"
#undef SETTINGS_TABLE
    SMiscTexts Misc;
    SStringTexts Strings;
    STooltipTexts Tooltips;
    SMessageTexts Messages;
    QString WebSite;  // the web entries of the main window: one key named like its section

    static QString SettingsFileName() { return QStringLiteral("MainLang.ini"); }

    // The catalogue as built in, for falling back when a replacement text does not fit its values.
    static const CMainLanguage& BuiltIn();

    // Every section once, in the order they are loaded and saved.
    static constexpr auto SettingsSections() {
        using C = CMainLanguage;
        return std::tuple_cat(
            std::tuple{RecordSection(u"_LangInfo_", &C::LangInfo)}, TableSections<C>(),
            std::tuple{RecordSection(u"Misc", &C::Misc), RecordSection(u"Strings", &C::Strings),
                       RecordSection(u"Tooltips", &C::Tooltips), RecordSection(u"Messages", &C::Messages),
                       TextSection(u"WebSite", &C::WebSite)});
    }
};

QUILLMATE_SETTINGS_HOLDERS(CMainLanguage);

// A new catalogue with the built-in texts; the caller owns it until it hands it to dynamic_ptr::Reset.
CMainLanguage* CreateMainLanguage();

// "MainLang.ini" in the configurations folder.
QString GetMainLangIniPath();

// A counted snapshot of the installed catalogue (loaded from GetMainLangIniPath() on first use). Hold it
// for as long as its texts are used.
ref_ptr<CMainLanguage> GetMainLanguage();

// The one way to fill a catalogue text that has printf fields: the catalogue's text, or the built-in one
// when a catalogue file gave the key other fields than the values passed. For example
//     FormatStringText(*catalogue, &SStringTexts::QueryResult, {found})
QString FormatStringText(const CMainLanguage& catalogue, QString SStringTexts::*text, XArgs values);
QString FormatMessageText(const CMainLanguage& catalogue, QString SMessageTexts::*text, XArgs values);
// The same with a snapshot of the installed catalogue.
QString FormatStringText(QString SStringTexts::*text, XArgs values);
QString FormatMessageText(QString SMessageTexts::*text, XArgs values);
