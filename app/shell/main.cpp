// QuillmateGUI: the seller's workbench.

#include "app/widgets/ZVMessageDlg.h"
#include "common/AppPathes.h"
#include "common/CrashHandler.h"
#include "common/ExceptionReport.h"
#include "common/LanguageList.h"
#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "common/Startup.h"
#include "common/XException.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/XApplication.h"
#include "database/DatabaseCfg.h"
#include "database/UserDB.h"

namespace {

// A report is long (code, texts, source position): the product message dialog shows it whole and lets the
// member copy it.
void ShowExceptionReport(const CXException& exception) { CZVMessageDlg::Show(FormatExceptionReport(exception)); }

// The goods store may be opened on a worker: its notice waits for the message box on the UI thread.
void ShowStoreErrorNotice(const QString& text) {
    CMainThreadCallWnd::instance().Call(
        [text] { ShowMessageBox(nullptr, text, QString(), EMsgButtons::Ok, EMsgIcon::Error); }, kInfiniteWait);
}

}  // namespace

int main(int argc, char** argv) {
    InitFoundation();
    InitDatabaseCfg();
    CUserDB::BuildGoodsColumnBinders();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CXApplication app(argc, argv);
    CPumpStep::SetExceptionReporter(ShowExceptionReport);
    CUserDB::InstallErrorNotice(ShowStoreErrorNotice);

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
