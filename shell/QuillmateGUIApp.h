#pragma once
// The application object of QuillmateGUI: the start-up sequence up to the logged-in member's window, the
// report of an exception that escapes an event handler, and the shutdown sequence.
//
// Start-up: the application folders, the application core (data service and user centre), the language
// and the region table, the login dialog (cancelling it ends the
// program), the member's data with the marketplace notifications (a failure is told as
// shell/StoreOpenFailure.h tells it, a damaged store with the offer to start Mendora, and ends the
// program), the local auto-login server, then the main window (CMainFrame). Work the login does
// not need waits until after it. Shutdown: the main window, the background login, the
// application core, common.ini and the active catalogues written back, the hidden verification window.
//
// The caller owns the Qt application object and runs its event loop between InitInstance and
// ExitInstance. UI thread only.

#include <QString>

#include <memory>

class CMainFrame;
class QTranslator;
class QWidget;

class CQuillmateGUIApp {
public:
    CQuillmateGUIApp();
    ~CQuillmateGUIApp();
    CQuillmateGUIApp(const CQuillmateGUIApp&) = delete;
    CQuillmateGUIApp& operator=(const CQuillmateGUIApp&) = delete;

    // The start-up sequence; true to run the event loop, false to end the program (ExitInstance still runs).
    bool InitInstance();
    // The shutdown sequence; returns the program's exit code, `loopResult` when the event loop ran.
    int ExitInstance(int loopResult = 0);

    // The main window; null before the login and after exit.
    CMainFrame* GetMainWindow() const { return m_mainWindow.get(); }

    // Shows an exception that escaped a handler in the product message dialog (the pump step's report).
    static void InstallExceptionReport();

private:
    void InstallQtTranslator();

    std::unique_ptr<QTranslator> m_qtTranslator;
    std::unique_ptr<CMainFrame> m_mainWindow;
};

// Qt's own texts (standard buttons, edit menus) in the language the program's texts are in: the pack's
// (`packLanguage`), or Simplified Chinese for the built-in texts (0). Null when there is no translation.
std::unique_ptr<QTranslator> LoadQtTranslator(int32_t packLanguage);

// Shows the window maximised over its screen's available area. A window manager maximises it; without
// one (a bare X server, as `make run` uses under xvfb) nothing would, and the window would keep its small
// first size, so it is given that area before it is shown.
void ShowMaximizedOnScreen(QWidget& window);
