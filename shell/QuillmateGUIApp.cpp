#include "shell/QuillmateGUIApp.h"

#include "Network/AutoLoginTicket.h"
#include "Network/SimpleHttpSvrForAutoLogin.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissSession.h"
#include "app/widgets/ZVMessageDlg.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/ExceptionReport.h"
#include "common/LanguageList.h"
#include "common/MainLanguage.h"
#include "common/PumpStep.h"
#include "common/Startup.h"
#include "common/XException.h"
#include "common/widgets/QtTranslations.h"
#include "common/widgets/UiServices.h"
#include "shell/AppCore.h"
#include "shell/LoginState.h"
#include "shell/MainFrame.h"
#include "shell/ProductServerLogin.h"
#include "shell/SessionValidation.h"
#include "shell/StoreOpenFailure.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#include <stdexcept>

namespace {

// The language of the catalogues' built-in texts: Chinese (PRC).
constexpr int32_t kBuiltInTextsLanguage = 2052;

}  // namespace

CQuillmateGUIApp::CQuillmateGUIApp() = default;

CQuillmateGUIApp::~CQuillmateGUIApp() {
    m_mainWindow.reset();
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
}

void CQuillmateGUIApp::InstallExceptionReport() {
    // A report is long (code, texts, source position): the product message dialog shows it whole and lets
    // the member copy it.
    CPumpStep::SetExceptionReporter(
        [](const CXException& exception) { CZVMessageDlg::Show(FormatExceptionReport(exception)); });
}

std::unique_ptr<QTranslator> LoadQtTranslator(int32_t packLanguage) {
    return LoadQtTranslation(QtTranslationLocale(packLanguage != 0 ? packLanguage : kBuiltInTextsLanguage));
}

void ShowMaximizedOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen)
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
}

void CQuillmateGUIApp::InstallQtTranslator() {
    const int32_t packLanguage = GetMainLanguage()->LangInfo.LangId;
    // The file dialog's dates and the like follow the locale, not the translation.
    UseQtLocale(QtTranslationLocale(packLanguage != 0 ? packLanguage : kBuiltInTextsLanguage));
    m_qtTranslator = LoadQtTranslator(packLanguage);
    if (m_qtTranslator)
        QCoreApplication::installTranslator(m_qtTranslator.get());
}

bool CQuillmateGUIApp::InitInstance() {
    InstallExceptionReport();
    CAppPathes::instance().MakeSureAppFolders();
    CreateAppCore();
    InstallSessionValidation();
    // The language pack, and the region table built from its catalogue.
    ChooseStartupLanguage();
    InstallQtTranslator();

    // The hidden second-verification window is made when a login first needs it (LoginState.h).
    if (!ShowLoginDialog(GetCommonConfigHolder().Get()->Login.LastLoginUser, false))
        return false;

    ILoginedUser* user = nullptr;
    try {
        user = GetUserCenter()->GetLoginedUser();
        if (!user)
            throw std::runtime_error("no member logged in");
        user->OpenUserData();
        GetWebKissSession()->RegisterZopNotifyHandler();
    } catch (...) {
        TellStoreOpenFailure(nullptr, std::current_exception(),
                             GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName, GetModuleFolder());
        return false;
    }

    // Pages opened logged in need it; a server that does not start only costs that.
    StartAutoLoginHttpServer();
    // Marketplace pages open in the desktop's browser, which takes only http and https addresses.
    InstallBrowserOpener([](const QString& address) { return OpenUrlInBrowser(address); });

    m_mainWindow = std::make_unique<CMainFrame>();
    ShowMaximizedOnScreen(*m_mainWindow);
    return true;
}

int CQuillmateGUIApp::ExitInstance(int loopResult) {
    m_mainWindow.reset();
    InstallBrowserOpener({});
    CProductServerLogin::instance().Stop();
    ReleaseAutoLoginServerRef();
    UninstallSessionValidation();
    DestroyAppCore();
    SaveFoundationAtExit();
    ReleaseHiddenTwiceVerifyWnd();
    return loopResult;
}
