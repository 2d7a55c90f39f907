#include "app/core/dataservice/WebKissTexts.h"

QString WebKissMessage(QString SMessageTexts::*key, XArgs values) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const QString& builtIn = CMainLanguage::BuiltIn().Messages.*key;
    return FormatText(catalogue ? catalogue->Messages.*key : builtIn, builtIn, values);
}

QString ItemMustImageText() {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.ItemMustImageMsg : CMainLanguage::BuiltIn().Strings.ItemMustImageMsg;
}
