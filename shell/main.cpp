// QuillmateGUI: the seller's workbench.

#include "app/core/RegionTable.h"
#include "common/AppPathes.h"
#include "common/CrashHandler.h"
#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "common/Startup.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/XApplication.h"
#include "database/DatabaseCfg.h"
#include "database/UserDB.h"
#include "shell/BrowserSandbox.h"
#include "shell/ProgramMessages.h"
#include "shell/QuillmateGUIApp.h"
#include "shell/RuntimeFolder.h"

namespace {

// The goods store may be opened on a worker: its notice waits for the message box on the UI thread.
void ShowStoreErrorNotice(const QString& text) {
    CMainThreadCallWnd::instance().Call(
        [text] { ShowMessageBox(nullptr, text, QString(), EMsgButtons::Ok, EMsgIcon::Error); }, kInfiniteWait);
}

}  // namespace

int main(int argc, char** argv) {
    // The first catalogue read by the foundation builds the region table.
    InstallRegionTable();
    InitFoundation();
    // Qt's and the embedded browser's informational lines go to the log, the terminal keeps the warnings.
    InstallProgramMessages(CAppPathes::instance().LogFolder + QStringLiteral("Messages.log"));
    InitDatabaseCfg();
    CUserDB::BuildGoodsColumnBinders();
    PrepareBrowserSandbox();
    PrepareRuntimeFolder();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CXApplication app(argc, argv);
    CUserDB::InstallErrorNotice(ShowStoreErrorNotice);

    int exitCode = 0;
    {
        CQuillmateGUIApp gui;
        bool started = false;
        try {
            started = gui.InitInstance();
        } catch (const CXException& exception) {
            // The application folders or the first stores could not be made.
            CPumpStep::ReportException(exception);
            exitCode = 1;
        }
        exitCode = gui.ExitInstance(started ? app.exec() : exitCode);
    }
    CMainThreadCallWnd::instance().Destroy();
    RestoreCrashHandler();
    return exitCode;
}
