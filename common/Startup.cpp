#include "common/Startup.h"

#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/CrashHandler.h"
#include "common/ErrorMsgs.h"

void InitFoundation() {
    InstallCrashHandler();
    CAppPathes::instance();
    CAutoLoadConfigIni<CErrorMsgs>::instance();
    CAutoLoadConfigIni<CCommonConfiguration>::instance();
}

void SaveFoundationAtExit() {
    const CAppPathes& pathes = CAppPathes::instance();
    CAutoLoadConfigIni<CCommonConfiguration>::instance().SaveToFile(GetCommonIniPath());
    CAutoLoadConfigIni<CErrorMsgs>::instance().SaveToFile(pathes.TemporaryFolder + QStringLiteral("ErrorMsg.ini"));
}
