/*
 * Looks up the message box caption in the current language catalogue, or in the built-in one when
 * there is no catalogue.
 */
#include "batchedit/widgets/BatchEditHost.h"

#include "common/MainLanguage.h"

QString IBatchEditHost::MessageCaption() {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.TxtDescr_MainPage_MainAppName
                     : CMainLanguage::BuiltIn().Strings.TxtDescr_MainPage_MainAppName;
}
