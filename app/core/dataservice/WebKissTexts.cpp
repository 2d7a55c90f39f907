/*
 * Takes the text from the current language catalogue, or the built-in one without it.
 */
#include "app/core/dataservice/WebKissTexts.h"

#include "common/MainLanguage.h"

QString ItemMustImageText() {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.ItemMustImageMsg : CMainLanguage::BuiltIn().Strings.ItemMustImageMsg;
}
