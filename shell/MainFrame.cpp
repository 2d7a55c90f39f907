/*
 * Builds the main window and ties its parts together. The constructor first fills the gaps in the
 * setup, then makes the menus, the panes and the connections, and then loads the texts and the
 * current member; later steps use what earlier ones made. Menu items, the help key and the goods
 * list's frame commands end in RunCommand, while messages from elsewhere arrive through
 * CAppNotifier or the status sink. ApplyTextsAndLoadUser is the shared step that runs again after
 * a language switch or a re-login to another member. The destructor removes the sink and stops the
 * timer before it logs the member out.
 */
#include "shell/MainFrame.h"

#include "Network/MainWindowStatus.h"
#include "app/core/AppNotifier.h"
#include "app/core/UserCategoriesMgr.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/widgets/XStatusBar.h"
#include "common/AppPathes.h"
#include "common/ExactlyTime.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/TickCounter.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "maintenance/DBInOutRules.h"
#include "shell/BlockedCloseBox.h"
#include "shell/DerivedSplitter.h"
#include "shell/GoodsDetailFrameView.h"
#include "shell/MainFrameHost.h"
#include "shell/MainFrameIds.h"
#include "shell/MainFramePanes.h"
#include "shell/MainMenu.h"
#include "shell/SessionValidation.h"
#include "shell/ToolDlg.h"
#include "shell/ToolbarFrameView.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTimer>

namespace {

using namespace mainframe;

// The built-in caption of every menu item, so that a language switch back to the built-in texts (whose
// menu section is empty) shows them again.
constexpr const char* kBuiltInTextProperty = "builtInText";

// Must run before the first ApplyMenuTexts, or a catalogue's text would be remembered as the
// built-in one.
void RememberBuiltInTexts(QWidget* menu) {
    for (QAction* action : menu->actions()) {
        action->setProperty(kBuiltInTextProperty, action->text());
        if (action->menu())
            RememberBuiltInTexts(action->menu());
    }
}

void RestoreBuiltInTexts(QWidget* menu) {
    for (QAction* action : menu->actions()) {
        const QVariant text = action->property(kBuiltInTextProperty);
        // Items added after RememberBuiltInTexts ran, such as the languages and the extra web
        // entries, have no such property; the check leaves their text alone instead of blanking
        // it.
        if (text.isValid())
            action->setText(text.toString());
        if (action->menu())
            RestoreBuiltInTexts(action->menu());
    }
}

ILoginedUser* CurrentUser() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

}  // namespace

CMainFrame::CMainFrame(SMainFrameSetup setup) : m_setup(std::move(setup)) {
    if (!m_setup.createPanes)
        m_setup.createPanes = CreateMainFramePanes;
    // The panes do not exist yet, so the host and the features get a function that looks them up
    // at each call, not a pointer that would stay null.
    m_host = std::make_unique<CMainFrameHost>(this, [this] { return m_panes.get(); });
    m_features = m_setup.features ? *m_setup.features : GetProgramFeatures(*m_host, [this] { return m_panes.get(); });
    if (m_setup.programFolder.isEmpty())
        m_setup.programFolder = GetModuleFolder();
    if (!m_setup.localNow)
        m_setup.localNow = [] { return CTime(QDateTime::currentSecsSinceEpoch()); };
    if (!m_setup.serverNow) {
        m_setup.serverNow = [] {
            CTime now = 0;
            CExactlyTime::instance()->GetTime(now);
            return now;
        };
    }
    if (!m_setup.tickCount)
        m_setup.tickCount = [] { return GetTickCount(); };
    if (!m_setup.runPopupMenu)
        m_setup.runPopupMenu = [](QMenu& menu, const QPoint& globalPos) { return menu.exec(globalPos); };
    if (!m_setup.runLoginDialog)
        m_setup.runLoginDialog = [](const QString& nick) { return ShowLoginDialog(nick, false); };

    setWindowFlag(Qt::Window);
    CreateStatusBar();
    BuildMainMenu(menuBar());
    m_webEntryMenu = qobject_cast<QMenu*>(FindMenuItem(menuBar(), kFirstWebEntryCmd));
    m_languageMenu = qobject_cast<QMenu*>(FindMenuItem(menuBar(), kLanguageAutoSelectCmd));
    RememberBuiltInTexts(menuBar());
    auto* helpKey = new QAction(this);
    SetControlId(helpKey, kHelpKeyCmd);
    helpKey->setShortcut(QKeySequence::HelpContents);
    addAction(helpKey);
    connect(helpKey, &QAction::triggered, this, [this] { RunCommand(kHelpKeyCmd); });
    connect(menuBar(), &QMenuBar::triggered, this, [this](QAction* action) {
        if (const int id = GetControlId(action); id > 0)
            RunCommand(id);
    });
    // The states are worked out afresh whenever a menu opens, since they depend on things such as
    // the current group. findChildren also finds nested menus, so a submenu updates its own items.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateCommandStates(menu); });

    CreatePanes();
    ConnectNotifier();
    // The status bar may be touched on the UI thread alone, so other threads hand the text over.
    // The inner lambda holds its own copy of the text, because the reference belongs to the
    // caller.
    InstallMainWindowStatusSink([this](const QString& text) {
        if (CMainThreadCallWnd::instance().IsUIThread())
            OnSetStatusText(text);
        else
            CMainThreadCallWnd::instance().Call([this, text] { OnSetStatusText(text); }, kInfiniteWait);
    });

    ApplyTextsAndLoadUser();
    BuildLanguageMenu();
    StartGoodsTimeUpdate();
    m_dataCheckTimer = new QTimer(this);
    m_dataCheckTimer->setSingleShot(true);
    m_dataCheckTimer->setInterval(kDataCheckDelayMs);
    connect(m_dataCheckTimer, &QTimer::timeout, this, &CMainFrame::OnDataCheckTimer);
    StartDataCheckTimer();
    m_blockedCloseBox = CBlockedCloseBox::InstallForX11(this, [this] { OnCloseBoxWhileBlocked(); });
}

CMainFrame::~CMainFrame() {
    // The sink captures this window, so it goes first. The member is logged out while the panes
    // still exist, since the window's data members are destroyed only after this body has run.
    InstallMainWindowStatusSink(nullptr);
    if (m_dataCheckTimer)
        m_dataCheckTimer->stop();
    if (ILoginedUser* user = CurrentUser())
        user->Logout();
    DestroyUserCategoriesMgr();
    ReleaseExactlyTime();
}

void CMainFrame::CreateStatusBar() {
    m_statusBar = new CXStatusBar(this);
    setStatusBar(m_statusBar);
    m_statusBar->AddPane(160);      // the messages of the menus
    m_statusBar->AddPane(1, true);  // the marketplace's notices
    for (int indicator = 0; indicator < 3; ++indicator)
        m_statusBar->AddPane(36);  // caps lock, num lock, scroll lock
}

SGoodsListServices CMainFrame::MakeListServices() {
    SGoodsListServices services;
    services.fillTemplateMenu = [this](QMenu& popup) { FillTemplateMenu(popup); };
    services.runFrameCommand = [this](int commandId) { RunCommand(commandId); };
    // The services get a copy of m_features, which is why the constructor sets the features before
    // it calls CreatePanes.
    services.features = m_features;
    return services;
}

void CMainFrame::CreatePanes() {
    m_panes = m_setup.createPanes();
    m_panes->SetListServices(MakeListServices());
    ILoginedUser* user = CurrentUser();
    const int32_t userType = user ? user->GetUserInfo().UserType : 0;

    m_outerSplitter = new CDerivedSplitter(this);
    m_toolbarView = new CToolbarFrameView(userType, m_setup.refreshAdvertisement, m_outerSplitter);
    // The buttons follow the rule of the menu commands they run.
    m_toolbarView->GetToolDlg()->SetEnablingRule([this](int buttonId) { return IsToolButtonEnabled(buttonId); });
    m_outerSplitter->addWidget(m_toolbarView);
    m_innerSplitter = new QSplitter(Qt::Horizontal, m_outerSplitter);
    m_outerSplitter->addWidget(m_innerSplitter);
    m_innerSplitter->addWidget(m_panes->GetGroupTreeWidget());
    m_rightSplitter = new QSplitter(Qt::Vertical, m_innerSplitter);
    m_innerSplitter->addWidget(m_rightSplitter);
    m_rightSplitter->addWidget(m_panes->GetGoodsListWidget());
    m_rightSplitter->addWidget(m_panes->GetDetailView());

    // The tool panel keeps its height; the workspace takes the rest.
    m_toolbarView->setMinimumHeight(m_toolbarView->GetToolDlg()->GetPreferredSize().height() + 1);
    // On a resize a stretch factor of 0 keeps a part's size and 1 takes the difference: the tool
    // panel, the group tree and the detail pane stay as they are while the goods list grows or
    // shrinks. The panel's minimum height takes precedence over the 55 given here.
    m_outerSplitter->setStretchFactor(0, 0);
    m_outerSplitter->setStretchFactor(1, 1);
    m_outerSplitter->setSizes({55, 600});
    m_innerSplitter->setStretchFactor(0, 0);
    m_innerSplitter->setStretchFactor(1, 1);
    m_innerSplitter->setSizes({210, 800});
    m_rightSplitter->setStretchFactor(0, 1);
    m_rightSplitter->setStretchFactor(1, 0);
    m_rightSplitter->setSizes({330, 270});
    setCentralWidget(m_outerSplitter);
}

void CMainFrame::ConnectNotifier() {
    CAppNotifier& notifier = CAppNotifier::Instance();
    connect(&notifier, &CAppNotifier::newGoodsMenu, this, &CMainFrame::OnNewGoodsMenu);
    connect(&notifier, &CAppNotifier::previewGoods, this, &CMainFrame::OnPreviewGoods);
    connect(&notifier, &CAppNotifier::uploadGoods, this, &CMainFrame::OnUploadGoods);
    connect(&notifier, &CAppNotifier::downloadGoods, this, &CMainFrame::OnDownloadGoods);
    connect(&notifier, &CAppNotifier::updateDataMenu, this, &CMainFrame::OnUpdateDataMenu);
    connect(&notifier, &CAppNotifier::deleteGoods, this, &CMainFrame::OnDeleteGoods);
    connect(&notifier, &CAppNotifier::startImClient, this, &CMainFrame::OnStartImClient);
    connect(&notifier, &CAppNotifier::findGoods, this, &CMainFrame::OnFindGoods);
    connect(&notifier, &CAppNotifier::reloadGroupView, this, &CMainFrame::OnReloadGroupView);
    connect(&notifier, &CAppNotifier::updateGroupTree, this, &CMainFrame::OnUpdateGroupTree);
    connect(&notifier, &CAppNotifier::refreshDetail, this, &CMainFrame::OnRefreshDetail);
    connect(&notifier, &CAppNotifier::goodsListBusy, this, &CMainFrame::OnGoodsListBusy);
    connect(&notifier, &CAppNotifier::pictureMove, this, &CMainFrame::OnPictureMove);
    connect(&notifier, &CAppNotifier::webEntryMenu, this, &CMainFrame::OnWebEntryMenu);
    connect(&notifier, &CAppNotifier::openNewProductPage, this, &CMainFrame::OnOpenNewProductPage);
    connect(&notifier, &CAppNotifier::searchDiagnosis, this, &CMainFrame::OnSearchDiagnosis);
    connect(&notifier, &CAppNotifier::openTradeManager, this, &CMainFrame::OnOpenTradeManager);
    connect(&notifier, &CAppNotifier::setStatusText, this, &CMainFrame::OnSetStatusText);
    // The goods list told of other goods, another group's among them: the tool buttons whose rule reads
    // the current group (the picture move) follow it, as the menu does when it opens.
    connect(&notifier, &CAppNotifier::goodsChanged, this, [this] {
        if (m_toolbarView)
            m_toolbarView->GetToolDlg()->UpdateButtonStates();
    });
}

QString CMainFrame::AppName() const { return GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName; }

void CMainFrame::ApplyTextsAndLoadUser() {
    const auto catalogue = GetMainLanguage();
    // The built-in texts come back first, so that an item the new catalogue has no text for does
    // not keep the previous language's. The web entries follow ApplyMenuTexts because they set the
    // first item's text themselves.
    RestoreBuiltInTexts(menuBar());
    ApplyMenuTexts(menuBar(), catalogue->MainMenu);
    RebuildWebEntryMenu();
    menuBar()->update();
    ApplyDialogTexts(this, catalogue->MainFrame, m_font);
    ILoginedUser* user = CurrentUser();
    setWindowTitle(catalogue->Strings.ZanvelQuillmate + (user ? user->GetNick() : QString()));
    if (user)
        m_panes->FillGroupTree(user);
}

void CMainFrame::RebuildWebEntryMenu() {
    const auto catalogue = GetMainLanguage();
    const QString& list = catalogue->WebSite;
    // A list that is empty or has no ')' is not parsed: the menu and the addresses stay as they
    // were, and OpenWebEntry has a fallback for the first item.
    if (list.isEmpty() || !list.contains(u')') || !m_webEntryMenu)
        return;
    QList<QAction*> items = m_webEntryMenu->actions();
    QAction* first = items.isEmpty() ? AddCommandItem(m_webEntryMenu, kFirstWebEntryCmd, QString()) : items.front();
    const auto key = catalogue->MainMenu.find(QStringLiteral("IDM_%1").arg(kFirstWebEntryCmd));
    // The map key must be the very text the item shows, as OpenWebEntry finds the address by it.
    // An empty catalogue text counts as none.
    const QString firstText = key != catalogue->MainMenu.end() && !key->second.isEmpty()
                                  ? key->second
                                  : first->property(kBuiltInTextProperty).toString();
    first->setText(firstText);
    m_webEntries.clear();
    m_webEntries[firstText] = catalogue->Strings.ZanVelSite;
    // Item 0 is kept and only the extras of the previous list go. The list of items is a copy, so
    // removing actions from the menu does not disturb the loop.
    for (int i = 1; i < items.size(); ++i) {
        m_webEntryMenu->removeAction(items[i]);
        delete items[i];
    }
    // The limit is the number of ids left after the first: were the range 100 to 104, four entries
    // would fit, taking 101 to 104.
    const std::vector<SWebEntry> entries = ParseWebSiteEntries(list, kLastWebEntryCmd - kFirstWebEntryCmd);
    for (size_t i = 0; i < entries.size(); ++i) {
        AddCommandItem(m_webEntryMenu, kFirstWebEntryCmd + 1 + int(i), entries[i].Text);
        m_webEntries[entries[i].Text] = entries[i].Url;
    }
}

void CMainFrame::StartGoodsTimeUpdate() {
    ILoginedUser* user = CurrentUser();
    if (!user)
        return;
    CUserConfig& settings = user->GetUserConfig();
    // A status already set means the update was done for this member. It is written after the
    // update, so a call that throws leaves it empty and a later one tries again.
    if (!settings.LastUpdateStatus.LastUpdateStatus.isEmpty())
        return;
    user->UpdateGoodsAtTime(FormatTime(QString::fromLatin1(kLocalDateTimeFormat), m_setup.serverNow()));
    settings.LastUpdateStatus.LastUpdateStatus = QStringLiteral("Success");
}

// Starting a running timer begins its wait anew: started at 0 ms and again by a re-login at 300
// ms, the check runs once, at 800 ms.
void CMainFrame::StartDataCheckTimer() {
    if (m_setup.dataCheck)
        m_dataCheckTimer->start();
}

bool CMainFrame::IsDataCheckTimerActive() const { return m_dataCheckTimer && m_dataCheckTimer->isActive(); }

void CMainFrame::ReloadUserViews() {
    ApplyTextsAndLoadUser();
    BuildLanguageMenu();
}
