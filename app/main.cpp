// QuillmateGUI: the seller's workbench.

#include "common/AppPathes.h"
#include "common/CrashHandler.h"
#include "common/ExceptionReport.h"
#include "common/LanguageList.h"
#include "common/MainThreadCall.h"
#include "common/Startup.h"
#include "common/UiServices.h"
#include "common/XApplication.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/UserDB.h"

namespace {

void ShowExceptionReport(const CXException& exception) {
    ShowMessageBox(nullptr, FormatExceptionReport(exception), QString(), EMsgButtons::Ok, EMsgIcon::Error);
}

}  // namespace

int main(int argc, char** argv) {
    InitFoundation();
    InitDatabaseCfg();
    CUserDB::BuildGoodsColumnBinders();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CXApplication app(argc, argv);
    CXApplication::SetExceptionReporter(ShowExceptionReport);

    int exitCode = 0;
    try {
        CAppPathes::instance().MakeSureAppFolders();
        ChooseStartupLanguage();
    } catch (const CXException& exception) {
        ShowExceptionReport(exception);
        exitCode = 1;
    }
    // The login and the main window come with the application shell; until then a run sets up the
    // foundation and ends.

    SaveFoundationAtExit();
    CMainThreadCallWnd::instance().Destroy();
    RestoreCrashHandler();
    return exitCode;
}
