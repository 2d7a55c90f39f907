/*
 * Brings up the process-wide objects one after another at start, and at exit writes three of them
 * to files before freeing the language list.
 */
#include "common/Startup.h"

#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/CrashHandler.h"
#include "common/ErrorMsgs.h"
#include "common/GuiConfig.h"
#include "common/LanguageList.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/NetworkCfg.h"
#include "common/RegionTableHook.h"

void InitFoundation() {
    InstallCrashHandler();
    CMainThreadCallWnd::instance().Create();
    // The result is dropped: the call is there to create the object at this point of the order,
    // not at some later first use.
    CAppPathes::instance();
    CAutoLoadConfigIni<CNetworkCfg>::instance();
    // Without a catalogue the region table is not built, and the remaining settings still load.
    if (const auto catalogue = GetMainLanguage())
        BuildRegionTable(*catalogue);
    CAutoLoadConfigIni<CErrorMsgs>::instance();
    CAutoLoadConfigIni<CCommonConfiguration>::instance();
    CLanguageList::instance();
    CAutoLoadConfigIni<CGuiConfig>::instance();
}

void SaveFoundationAtExit() {
    const CAppPathes& pathes = CAppPathes::instance();
    CAutoLoadConfigIni<CCommonConfiguration>::instance().SaveToFile(GetCommonIniPath());
    CAutoLoadConfigIni<CMainLanguage>::instance().SaveToFile(pathes.TemporaryFolder + QStringLiteral("MainLang.ini"));
    CAutoLoadConfigIni<CErrorMsgs>::instance().SaveToFile(pathes.TemporaryFolder + QStringLiteral("ErrorMsg.ini"));
    CLanguageList::Free();
}
