#include "common/MainLanguage.h"

SMiscTexts::SMiscTexts() {
#define MISC_TEXT(key, text) key = QStringLiteral(text);
#include "common/MiscTextsTable.inc"
#undef MISC_TEXT
}

STooltipTexts::STooltipTexts() {
#define TOOLTIP_TEXT(key, text) key = QStringLiteral(text);
#include "common/TooltipTextsTable.inc"
#undef TOOLTIP_TEXT
}

SMessageTexts::SMessageTexts() {
#define MESSAGE_TEXT(key, text) key = QStringLiteral(text);
#include "common/MessageTextsTable.inc"
#undef MESSAGE_TEXT
}

const CMainLanguage& CMainLanguage::BuiltIn() {
    static const CMainLanguage builtIn;
    return builtIn;
}

CMainLanguage* CreateMainLanguage() { return new CMainLanguage(); }

QString GetMainLangIniPath() { return SettingsFilePath<CMainLanguage>(); }

// Out of line so that the whole load and save lists are compiled here rather than in every reader.
ref_ptr<CMainLanguage> GetMainLanguage() { return CAutoLoadConfigIni<CMainLanguage>::instance().Get(); }

QString FormatStringText(const CMainLanguage& catalogue, QString SStringTexts::*text, XArgs values) {
    return FormatText(catalogue.Strings.*text, CMainLanguage::BuiltIn().Strings.*text, values);
}

QString FormatMessageText(const CMainLanguage& catalogue, QString SMessageTexts::*text, XArgs values) {
    return FormatText(catalogue.Messages.*text, CMainLanguage::BuiltIn().Messages.*text, values);
}

QString FormatStringText(QString SStringTexts::*text, XArgs values) {
    const auto catalogue = GetMainLanguage();
    return FormatStringText(catalogue ? *catalogue : CMainLanguage::BuiltIn(), text, values);
}

QString FormatMessageText(QString SMessageTexts::*text, XArgs values) {
    const auto catalogue = GetMainLanguage();
    return FormatMessageText(catalogue ? *catalogue : CMainLanguage::BuiltIn(), text, values);
}
