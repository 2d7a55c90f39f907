#include "common/Startup.h"

#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/CrashHandler.h"
#include "common/ErrorMsgs.h"
#include "common/GuiConfig.h"
#include "common/NetworkCfg.h"

void InitFoundation() {
    InstallCrashHandler();
    CAppPathes::instance();
    CAutoLoadConfigIni<CNetworkCfg>::instance();
    CAutoLoadConfigIni<CErrorMsgs>::instance();
    CAutoLoadConfigIni<CCommonConfiguration>::instance();
    CAutoLoadConfigIni<CGuiConfig>::instance();
}

void SaveFoundationAtExit() {
    const CAppPathes& pathes = CAppPathes::instance();
    CAutoLoadConfigIni<CCommonConfiguration>::instance().SaveToFile(GetCommonIniPath());
    CAutoLoadConfigIni<CErrorMsgs>::instance().SaveToFile(pathes.TemporaryFolder + QStringLiteral("ErrorMsg.ini"));
}
