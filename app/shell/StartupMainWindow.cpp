/*
 * Builds the window and ties it to the status text sink for as long as it lives: the constructor
 * installs a callback that captures this, and the destructor takes it out again before it logs the
 * user out.
 */
#include "app/shell/StartupMainWindow.h"

#include "Network/MainWindowStatus.h"
#include "app/core/UserCenter.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"

#include <QLabel>
#include <QStatusBar>

CStartupMainWindow::CStartupMainWindow(const QString& nick) {
    const auto catalogue = GetMainLanguage();
    setWindowTitle(catalogue->Strings.TxtDescr_MainPage_MainAppName + QStringLiteral(" - ") + nick);
    auto* welcome = new QLabel(nick, this);
    welcome->setAlignment(Qt::AlignCenter);
    setCentralWidget(welcome);
    m_statusPane = new QLabel(this);
    statusBar()->addWidget(m_statusPane, 1);
    // A label may be touched only on the UI thread, so a text from a worker is handed over and the
    // worker waits until it is shown.
    InstallMainWindowStatusSink([this](const QString& text) {
        if (CMainThreadCallWnd::instance().IsUIThread())
            ShowStatusText(text);
        else
            CMainThreadCallWnd::instance().Call([this, text] { ShowStatusText(text); }, kInfiniteWait);
    });
}

CStartupMainWindow::~CStartupMainWindow() {
    // Removed first, so that a text sent during Logout does not reach a half-destroyed window.
    InstallMainWindowStatusSink(nullptr);
    if (IUserCenter* center = GetUserCenter()) {
        if (ILoginedUser* user = center->GetLoginedUser())
            user->Logout();
    }
}

QString CStartupMainWindow::GetStatusText() const { return m_statusPane->text(); }

void CStartupMainWindow::ShowStatusText(const QString& text) { m_statusPane->setText(text); }
