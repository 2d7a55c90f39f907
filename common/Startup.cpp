#include "common/Startup.h"

#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/ErrorMsgs.h"
#include "common/MainThreadCall.h"

void InitFoundation() {
    CMainThreadCallWnd::instance().Create();
    CAppPathes::instance();
    CAutoLoadConfigIni<CErrorMsgs>::instance();
    CAutoLoadConfigIni<CCommonConfiguration>::instance();
}

void SaveFoundationAtExit() {
    const CAppPathes& pathes = CAppPathes::instance();
    CAutoLoadConfigIni<CCommonConfiguration>::instance().SaveToFile(GetCommonIniPath());
    CAutoLoadConfigIni<CErrorMsgs>::instance().SaveToFile(pathes.TemporaryFolder + QStringLiteral("ErrorMsg.ini"));
}
