/*
 * Gives access to the built-in and the installed text catalogue and fills their printf-style
 * texts. The format functions without a catalogue argument take a snapshot and pass it to those
 * with one, which hand FormatText the built-in text as the fallback.
 */
#include "common/MainLanguage.h"

QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(CMainLanguage);

SMiscTexts::SMiscTexts() = default;
STooltipTexts::STooltipTexts() = default;
SMessageTexts::SMessageTexts() = default;

// One _LangInfo_, 79 maps, four fixed-key records and WebSite make 85; a new map section changes
// both this count and the next.
static_assert(SettingsLayout<CMainLanguage>().size() == 85, "the catalogue has 85 sections");
static_assert(CountSettingsSections<CMainLanguage>(ESettingSection::Map) == 79,
              "79 of them are window, menu, list and region maps");
static_assert(SettingsSectionNamesAreUnique<CMainLanguage>(), "every section is walked once");
static_assert(RecordKeyCount<SMiscTexts>() == 3, "the Misc section has 3 keys");
static_assert(RecordKeyCount<STooltipTexts>() == 104, "the Tooltips section has 104 keys");
static_assert(RecordKeyCount<SMessageTexts>() == 228, "the Messages section has 228 keys");

const CMainLanguage& CMainLanguage::BuiltIn() {
    // Built at the first call and kept until exit, so returned references stay valid meanwhile.
    static const CMainLanguage builtIn;
    return builtIn;
}

CMainLanguage* CreateMainLanguage() { return new CMainLanguage(); }

QString GetMainLangIniPath() { return SettingsFilePath<CMainLanguage>(); }

// Out of line so that the whole load and save lists are compiled here rather than in every reader.
ref_ptr<CMainLanguage> GetMainLanguage() { return CAutoLoadConfigIni<CMainLanguage>::instance().Get(); }

QString FormatStringText(const CMainLanguage& catalogue, QString SStringTexts::*text, XArgs values) {
    // The same member pointer reads both catalogues, so the fallback is the same key's text.
    return FormatText(catalogue.Strings.*text, CMainLanguage::BuiltIn().Strings.*text, values);
}

QString FormatMessageText(const CMainLanguage& catalogue, QString SMessageTexts::*text, XArgs values) {
    return FormatText(catalogue.Messages.*text, CMainLanguage::BuiltIn().Messages.*text, values);
}

QString FormatStringText(QString SStringTexts::*text, XArgs values) {
    // Holding the snapshot keeps its texts alive while formatting, even if a language switch
    // installs another catalogue.
    const auto catalogue = GetMainLanguage();
    return FormatStringText(catalogue ? *catalogue : CMainLanguage::BuiltIn(), text, values);
}

QString FormatMessageText(QString SMessageTexts::*text, XArgs values) {
    const auto catalogue = GetMainLanguage();
    return FormatMessageText(catalogue ? *catalogue : CMainLanguage::BuiltIn(), text, values);
}
