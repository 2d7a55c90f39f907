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
#include <type_traits>
#include <utility>

// Section "_LangInfo_": the language a catalogue file is written in.
struct SLangInfo {
    QString LangName;    // shown in the language menu
    int32_t LangId = 0;  // Windows language identifier

    template <class Self, class Binder>
    static void BindKeys(Self& self, Binder& b) {
        b.Key(QStringLiteral("LangName"), self.LangName);
        b.Key(QStringLiteral("LangId"), self.LangId);
    }
};

// Section "Misc".
struct SMiscTexts {
    SMiscTexts();
#define MISC_TEXT(key, text) QString key;
#include "common/MiscTextsTable.inc"
#undef MISC_TEXT

    template <class Self, class Binder>
    static void BindKeys(Self& self, Binder& b) {
#define MISC_TEXT(key, text) b.Key(QStringLiteral(#key), self.key);
#include "common/MiscTextsTable.inc"
#undef MISC_TEXT
    }

    static constexpr int kKeyCount = 0
#define MISC_TEXT(key, text) +1
#include "common/MiscTextsTable.inc"
#undef MISC_TEXT
        ;
};
static_assert(SMiscTexts::kKeyCount == 3, "the Misc section has 3 keys");

// Section "Tooltips".
struct STooltipTexts {
    STooltipTexts();
#define TOOLTIP_TEXT(key, text) QString key;
#include "common/TooltipTextsTable.inc"
#undef TOOLTIP_TEXT

    template <class Self, class Binder>
    static void BindKeys(Self& self, Binder& b) {
#define TOOLTIP_TEXT(key, text) b.Key(QStringLiteral(#key), self.key);
#include "common/TooltipTextsTable.inc"
#undef TOOLTIP_TEXT
    }

    static constexpr int kKeyCount = 0
#define TOOLTIP_TEXT(key, text) +1
#include "common/TooltipTextsTable.inc"
#undef TOOLTIP_TEXT
        ;
};
static_assert(STooltipTexts::kKeyCount == 104, "the Tooltips section has 104 keys");

// Section "Messages".
struct SMessageTexts {
    SMessageTexts();
#define MESSAGE_TEXT(key, text) QString key;
#include "common/MessageTextsTable.inc"
#undef MESSAGE_TEXT

    template <class Self, class Binder>
    static void BindKeys(Self& self, Binder& b) {
#define MESSAGE_TEXT(key, text) b.Key(QStringLiteral(#key), self.key);
#include "common/MessageTextsTable.inc"
#undef MESSAGE_TEXT
    }

    static constexpr int kKeyCount = 0
#define MESSAGE_TEXT(key, text) +1
#include "common/MessageTextsTable.inc"
#undef MESSAGE_TEXT
        ;
};
static_assert(SMessageTexts::kKeyCount == 122, "the Messages section has 122 keys");

namespace main_language_detail {

// One section of the load and save lists, chosen by the member's type.
template <class Binder, class Field>
void BindSection(Binder& b, const QString& name, Field& field) {
    using Type = std::remove_const_t<Field>;
    if constexpr (std::is_same_v<Type, TextMap>) {
        b.SectionMap(name, field);
    } else if constexpr (std::is_same_v<Type, QString>) {
        b.Section(name);  // "WebSite": one key named like its section
        b.Key(name, field);
    } else {
        b.Section(name);
        Type::BindKeys(field, b);
    }
}

}  // namespace main_language_detail

class CMainLanguage {
public:
    // Built-in texts: empty maps, an empty LangName, LangId 0, an empty WebSite and the built-in text of
    // every fixed key.
    CMainLanguage() = default;

#define MAINLANG_SECTION(member, section, Type, position) Type member;
#include "common/MainLangSectionsTable.inc"
#undef MAINLANG_SECTION

    static QString SettingsFileName() { return QStringLiteral("MainLang.ini"); }

    // The catalogue as built in, for falling back when a replacement text does not fit its values.
    static const CMainLanguage& BuiltIn();

    // The load and save lists: every section once, in list position order (not declaration order).
    template <class Self, class Binder>
    static void BindSettings(Self& self, Binder& b) {
        BindInListOrder(self, b, std::make_integer_sequence<int, kSectionCount>{});
    }

    static constexpr int kSectionCount = 0
#define MAINLANG_SECTION(member, section, Type, position) +1
#include "common/MainLangSectionsTable.inc"
#undef MAINLANG_SECTION
        ;

    static constexpr int kMapSectionCount = 0
#define MAINLANG_SECTION(member, section, Type, position) +(std::is_same_v<Type, TextMap> ? 1 : 0)
#include "common/MainLangSectionsTable.inc"
#undef MAINLANG_SECTION
        ;

    // The list position of each member, in declaration order.
    static constexpr std::array<int, kSectionCount> kListPositions = {
#define MAINLANG_SECTION(member, section, Type, position) position,
#include "common/MainLangSectionsTable.inc"
#undef MAINLANG_SECTION
    };

private:
    template <int Position, class Self, class Binder>
    static void BindPosition(Self& self, Binder& b) {
#define MAINLANG_SECTION(member, section, Type, position) \
    if constexpr (Position == position)                   \
        main_language_detail::BindSection(b, QStringLiteral(section), self.member);
#include "common/MainLangSectionsTable.inc"
#undef MAINLANG_SECTION
    }

    template <class Self, class Binder, int... Index>
    static void BindInListOrder(Self& self, Binder& b, std::integer_sequence<int, Index...>) {
        (BindPosition<Index + 1>(self, b), ...);
    }
};

namespace main_language_detail {
// Each list position from 1 to the number of sections is taken by exactly one section.
constexpr bool ListPositionsArePermutation() {
    std::array<int, CMainLanguage::kSectionCount + 1> seen{};
    for (int position : CMainLanguage::kListPositions) {
        if (position < 1 || position > CMainLanguage::kSectionCount || seen[position]++)
            return false;
    }
    return true;
}
}  // namespace main_language_detail

static_assert(CMainLanguage::kSectionCount == 85, "the catalogue has 85 sections");
static_assert(CMainLanguage::kMapSectionCount == 79, "79 of them are window, menu, list and region maps");
static_assert(main_language_detail::ListPositionsArePermutation(), "every list position is taken once");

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
