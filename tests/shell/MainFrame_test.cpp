#include "shell/MainFrame.h"
#include "support/TestRoot.h"

#include "Network/MainWindowStatus.h"
#include "Network/SimpleHttpSvrForAutoLogin.h"
#include "app/core/AppNotifier.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/XStatusBar.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/ErrorMsgs.h"
#include "common/LanguageList.h"
#include "common/MainLanguage.h"
#include "common/PumpStep.h"
#include "common/widgets/WindowHelpers.h"
#include "database/PicturesDB.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "shell/DerivedSplitter.h"
#include "shell/ExternalPrograms.h"
#include "shell/LoginState.h"
#include "shell/MainFrameIds.h"
#include "shell/MainMenu.h"
#include "shell/ProductServerLogin.h"
#include "shell/ProgramFeatures.h"
#include "shell/QuillmateGUIApp.h"
#include "shell/ToolDlg.h"
#include "shell/ToolbarFrameView.h"
#include "shell/ValidateUserDlg.h"
#include "support/OwnProcess.h"
#include "support/network/CookieJar.h"
#include "tests/app_widgets/RecordingWorkspaceHost.h"
#include "tests/shell/MainFrameFixture.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLockFile>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>

using namespace mainframe;
using test::MainFrameTest;
using test::SRecordedFeatures;

namespace {

// The catalogue installed for one test; the built-in one again afterwards.
class CMainFrameCatalogue {
public:
    explicit CMainFrameCatalogue(const std::function<void(CMainLanguage&)>& change) {
        CMainLanguage* catalogue = CreateMainLanguage();
        change(*catalogue);
        CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
    }
    ~CMainFrameCatalogue() { CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage()); }
};

// The language settings, the list of packs and the catalogues a chosen pack installs are the process's:
// put back as a process of its own starts, with the built-in texts, so that the next test does not run
// in the pack's language.
class CLanguageChoiceRestorer {
public:
    explicit CLanguageChoiceRestorer(QString packFolder)
        : m_packFolder(std::move(packFolder)),
          m_autoSelect(GetCommonConfigHolder().Get()->Language.AutoSelect),
          m_languageId(GetCommonConfigHolder().Get()->Language.LanguageID.load()) {}
    ~CLanguageChoiceRestorer() {
        const auto settings = GetCommonConfigHolder().Get();
        settings->Language.AutoSelect = m_autoSelect;
        settings->Language.LanguageID.store(m_languageId);
        CLanguageList::Free();
        CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
        CAutoLoadConfigIni<CErrorMsgs>::instance().Reset(new CErrorMsgs());
        test::RemoveFolder(m_packFolder);
    }
    CLanguageChoiceRestorer(const CLanguageChoiceRestorer&) = delete;
    CLanguageChoiceRestorer& operator=(const CLanguageChoiceRestorer&) = delete;

private:
    QString m_packFolder;
    bool m_autoSelect;
    int32_t m_languageId;
};

// Runs the event loop for a while, as the member waits.
void MainFrameWait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST_F(MainFrameTest, TheToolPanelSitsAboveTheTreeAndTheListOverTheDetailPane) {
    CMainFrame& window = MakeFrame();
    EXPECT_EQ(window.GetOuterSplitter()->count(), 2);
    EXPECT_EQ(window.GetOuterSplitter()->widget(0), window.GetToolbarView());
    EXPECT_EQ(window.GetOuterSplitter()->widget(1), window.GetInnerSplitter());
    EXPECT_FALSE(window.GetOuterSplitter()->IsBarDraggable(1));
    EXPECT_EQ(window.GetInnerSplitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(window.GetInnerSplitter()->widget(0), panes->GetGroupTreeWidget());
    EXPECT_EQ(window.GetInnerSplitter()->widget(1), window.GetRightSplitter());
    EXPECT_EQ(window.GetRightSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(window.GetRightSplitter()->widget(0), panes->GetGoodsListWidget());
    EXPECT_EQ(window.GetRightSplitter()->widget(1), panes->GetDetailView());

    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZanvelQuillmate--") + test::TestNick());
    EXPECT_EQ(window.GetStatusPanes()->GetPaneCount(), 5);
    EXPECT_TRUE(window.GetStatusPanes()->GetPaneText(kNoticePane).isEmpty());
    // The member's groups fill the tree once.
    EXPECT_EQ(panes->log.count(QStringLiteral("fill ") + test::TestNick()), 1);
    // The first login of the member stamps its goods.
    EXPECT_EQ(Settings().LastUpdateStatus.LastUpdateStatus, QStringLiteral("Success"));
}

// The window closes over what the seller typed into the detail pane's editor only when he agrees; with
// nothing typed it closes without a word.
TEST_F(MainFrameTest, ClosingAsksBeforeWhatTheSellerTypedIntoTheDetailPaneGoes) {
    IGoodsGroup* stock = user->GetStockGroup();
    SGoodsRecord goods;
    goods.Title = QStringLiteral("第一件宝贝");
    stock->InsertGoods(goods);
    CMainFrame& window = MakeFrame(nullptr, false);
    SGoodsEditorSource source;
    source.group = [stock] { return stock; };
    source.positions = [] { return std::vector<int32_t>{0}; };
    panes->GetDetailView()->SetEditorSource(source);
    QComboBox* title = nullptr;
    for (QComboBox* combo : panes->GetDetailView()->GetEditor()->GetBasicPage()->findChildren<QComboBox*>()) {
        if (GetControlId(combo) == 1010)
            title = combo;
    }
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->currentText(), QStringLiteral("第一件宝贝"));

    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(ui.messageBoxes.isEmpty());

    window.show();
    title->setEditText(QStringLiteral("卖家刚输入的标题"));
    ui.messageBoxAnswers = {EMsgAnswer::No};
    EXPECT_FALSE(window.close());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes.front().text, CEditGoodsDlg::kDropPaneChangesQuestion);
    EXPECT_EQ(ui.messageBoxes.front().buttons, EMsgButtons::YesNo);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(title->currentText(), QStringLiteral("卖家刚输入的标题"));

    ui.messageBoxes.clear();
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    EXPECT_TRUE(window.close());
    EXPECT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainFrameTest, EveryCommandHasItsMenuItemAndTheWebEntriesAreTheSixthMenu) {
    CMainFrame& window = MakeFrame();
    for (int id : {kReloginCmd,        kExitCmd,           kUpdateDataCmd,     kDownloadGoodsCmd,
                   kUploadGoodsCmd,    kForceUpdateCmd,    kCheckCmd,          kUncheckCmd,
                   kToggleCheckCmd,    kClearChecksCmd,    kStatusBarCmd,      kLanguageAutoSelectCmd,
                   kFirstWebEntryCmd,  kBackupDatabaseCmd, kImportDatabaseCmd, kCompressDataCmd,
                   kRepairDatabaseCmd, kPictureMoveCmd,    kRunUpdaterCmd,     kHelpCmd,
                   kAboutCmd,          kEditCopyCmd,       kEditPasteCmd}) {
        EXPECT_NE(window.FindCommand(id), nullptr) << id;
    }
    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_GE(menus.size(), 6);
    EXPECT_EQ(menus[5]->menu(), window.GetWebEntryMenu());
    EXPECT_EQ(window.FindCommand(kFirstWebEntryCmd)->text(), QStringLiteral("Zanvel网首页(&T)"));
}

TEST_F(MainFrameTest, TheBatchEditPopupIsTheFifthMenuAndAsksTheGoodsListWhatItMayRun) {
    CMainFrame& window = MakeFrame();
    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_GE(menus.size(), 5);
    EXPECT_EQ(menus[4]->text(), QStringLiteral("批量编辑宝贝(&B)"));
    EXPECT_NE(FindCommandAction(menus[4]->menu(), 32925), nullptr);
    EXPECT_NE(FindCommandAction(menus[4]->menu(), 32946), nullptr);
    panes->listCommandsEnabled = false;
    EXPECT_FALSE(window.IsCommandEnabled(32925));
    EXPECT_FALSE(window.IsCommandEnabled(32946));
    panes->listCommandsEnabled = true;
    EXPECT_TRUE(window.IsCommandEnabled(32925));
    EXPECT_TRUE(panes->log.contains(QStringLiteral("enabled 32925")));
    // The list's services reach the panes, with the window's own commands behind them.
    EXPECT_TRUE(bool(panes->listServices.runFrameCommand));
    EXPECT_TRUE(bool(panes->listServices.fillTemplateMenu));
}

TEST_F(MainFrameTest, CommandsOfMissingFeaturesAreDisabledAndTheAlwaysEnabledOnesStaySo) {
    // The program's features: data maintenance, the find and goods synchronisation with the upload, no
    // picture move yet.
    CMainFrame& window = MakeFrame();
    for (int id : {kPictureMoveCmd}) {
        EXPECT_FALSE(window.IsCommandEnabled(id)) << id;
        EXPECT_FALSE(window.RunCommand(id)) << id;
    }
    // Their dialogs exist: enabled (running them would open the dialogs).
    for (int id : {kBackupDatabaseCmd, kImportDatabaseCmd, kCompressDataCmd, kAboutCmd, kUpdateDataCmd, kForceUpdateCmd,
                   kDownloadGoodsCmd, kUploadGoodsCmd})
        EXPECT_TRUE(window.IsCommandEnabled(id)) << id;
    for (int id : {kBlankTemplateCmd, 44999, kRepairDatabaseCmd, kEditCopyCmd, 57644, 32780, 32845, 33118, kReloginCmd,
                   kHelpCmd, kCheckCmd, kRunUpdaterCmd})
        EXPECT_TRUE(window.IsCommandEnabled(id)) << id;
    // The menus apply the rules when they open.
    QMenu* tools = qobject_cast<QMenu*>(FindMenuItem(window.menuBar(), kUpdateDataCmd));
    ASSERT_NE(tools, nullptr);
    emit tools->aboutToShow();
    EXPECT_TRUE(window.FindCommand(kUpdateDataCmd)->isEnabled());
    EXPECT_TRUE(window.FindCommand(kRunUpdaterCmd)->isEnabled());
}

// The tool panel asks the menus' rule: a button whose feature the program lacks is disabled, like its
// menu command, instead of looking live and doing nothing on a click.
namespace {

void ExpectToolPanelFollowsTheMenusRule(CMainFrame& window, SRecordedFeatures& features, bool allFeatures) {
    struct SCase {
        int button;
        int menuCommand;  // 0: the button has none
        bool hasFeature;  // among the program's own features today
    };
    const SCase cases[] = {
        {kUploadGoodsButton, kUploadGoodsCmd, true},
        {kDownloadGoodsButton, kDownloadGoodsCmd, true},
        {kUpdateDataButton, kUpdateDataCmd, true},
        {kPictureMoveButton, kPictureMoveCmd, true},
        {kTradeManagerButton, 0, true},
        {kSearchDiagnosisButton, 0, false},
        {kFindGoodsButton, 0, true},
        {kNewGoodsButton, 0, true},
        {kPreviewGoodsButton, 0, true},
        {kDeleteGoodsButton, 0, true},
        {kImClientButton, 0, true},
        {kWebEntryButton, 0, true},
    };
    CToolDlg* tools = window.GetToolbarView()->GetToolDlg();
    for (const SCase& row : cases) {
        const bool enabled = allFeatures || row.hasFeature;
        EXPECT_EQ(tools->GetButton(row.button)->isEnabled(), enabled) << row.button;
        EXPECT_EQ(window.IsToolButtonEnabled(row.button), enabled) << row.button;
        if (row.menuCommand) {
            EXPECT_EQ(window.IsCommandEnabled(row.menuCommand), enabled) << row.menuCommand;
        }
    }
    // A click on a disabled button reaches nothing.
    tools->GetButton(kUploadGoodsButton)->click();
    EXPECT_EQ(features.log.contains(QStringLiteral("upload")), allFeatures);
}

}  // namespace

TEST_F(MainFrameTest, TheToolPanelDisablesTheButtonsOfTheFeaturesTheProgramLacksAsTheMenuDoes) {
    SRecordedFeatures unused;
    CMainFrame& window = MakeFrame();
    // In a group that allows the picture move, so that the menu's rule is only the feature's; the goods
    // list tells when it shows another group.
    panes->currentGroup = user->GetOnlineStorageGroup();
    NotifyAllGoodsChanged(nullptr);
    ExpectToolPanelFollowsTheMenusRule(window, unused, false);
}

TEST_F(MainFrameTest, WithEveryFeatureEveryToolButtonIsLive) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    panes->currentGroup = user->GetOnlineStorageGroup();
    NotifyAllGoodsChanged(nullptr);
    ExpectToolPanelFollowsTheMenusRule(window, features, true);
}

// The picture move's button and menu item follow one rule: live only where the move is allowed, the
// button following the goods list into another group.
TEST_F(MainFrameTest, ThePictureMoveButtonIsGreyedWhereTheMenuGreysItsCommand) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    QToolButton* button = window.GetToolbarView()->GetToolDlg()->GetButton(kPictureMoveButton);
    struct SCase {
        IGoodsGroup* group;
        bool allowed;
    };
    for (const SCase& row : {SCase{user->GetStockGroup(), false}, SCase{user->GetOnlineStorageGroup(), true},
                             SCase{user->GetTemplateGroup(), false}, SCase{nullptr, false}}) {
        SCOPED_TRACE(row.group ? row.group->GetTranslationKey().toStdString() : "none");
        panes->currentGroup = row.group;
        // What the goods list tells when it shows another group.
        NotifyAllGoodsChanged(nullptr);
        EXPECT_EQ(window.IsCommandEnabled(kPictureMoveCmd), row.allowed);
        EXPECT_EQ(button->isEnabled(), row.allowed);
        EXPECT_EQ(window.IsToolButtonEnabled(kPictureMoveButton), row.allowed);
    }
    // A click on the greyed button reaches nothing: no notice, no dialog.
    panes->currentGroup = user->GetStockGroup();
    NotifyAllGoodsChanged(nullptr);
    button->click();
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    EXPECT_FALSE(features.log.contains(QStringLiteral("picture move")));
}

TEST_F(MainFrameTest, ThePictureMoveIsEnabledOnlyInTheOnlineGroups) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    struct SCase {
        IGoodsGroup* group;
        bool allowed;
    };
    for (const SCase& row : {SCase{nullptr, false}, SCase{user->GetStockGroup(), false},
                             SCase{user->GetTemplateGroup(), false}, SCase{user->GetOnlineStorageGroup(), true}}) {
        panes->currentGroup = row.group;
        EXPECT_EQ(window.IsCommandEnabled(kPictureMoveCmd), row.allowed)
            << (row.group ? row.group->GetTranslationKey().toStdString() : "none");
    }
    // Flag 0x10 allows it in any group.
    IGoodsGroup* stock = user->GetStockGroup();
    const int32_t flags = stock->GetFlags();
    stock->SetFlags(flags | 0x10);
    panes->currentGroup = stock;
    EXPECT_TRUE(window.IsCommandEnabled(kPictureMoveCmd));
    stock->SetFlags(flags);

    // From the tool button in a group that does not allow it: the notice, and no dialog.
    panes->currentGroup = user->GetStockGroup();
    emit CAppNotifier::Instance().pictureMove();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.PicMoveErrorMsg);
    EXPECT_FALSE(features.log.contains(QStringLiteral("picture move")));
    // Allowed, nothing marked: the dialog runs and the member is told to mark goods.
    panes->currentGroup = user->GetOnlineStorageGroup();
    features.goodsMarked = false;
    emit CAppNotifier::Instance().pictureMove();
    EXPECT_TRUE(features.log.contains(QStringLiteral("picture move")));
    EXPECT_EQ(ui.messageBoxes.back().text, GetMainLanguage()->Messages.PicMoveSelectMsg);
    // Marked: the tree forgets its goods and the list reloads its count when the move ends.
    features.goodsMarked = true;
    panes->log.clear();
    EXPECT_TRUE(window.RunCommand(kPictureMoveCmd));
    EXPECT_EQ(panes->log, (QStringList{QStringLiteral("clear caches"), QStringLiteral("reset count")}));
}

TEST_F(MainFrameTest, TheNotifiersMessagesRunTheirHandlers) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    CAppNotifier& notifier = CAppNotifier::Instance();
    struct SCase {
        const char* name;
        std::function<void()> emitIt;
        QStringList paneLog;
        QStringList featureLog;
    };
    const std::vector<SCase> cases = {
        {"previewGoods", [&] { emit notifier.previewGoods(); }, {QStringLiteral("preview")}, {}},
        {"deleteGoods", [&] { emit notifier.deleteGoods(); }, {QStringLiteral("list 32845")}, {}},
        {"goodsListBusy", [&] { emit notifier.goodsListBusy(true); }, {QStringLiteral("busy 1")}, {}},
        {"goodsListIdle", [&] { emit notifier.goodsListBusy(false); }, {QStringLiteral("busy 0")}, {}},
        {"updateGroupTree",
         [&] { emit notifier.updateGroupTree(GoodsPositionStorage, kWholeGroupTree); },
         {QStringLiteral("refresh 2 -1")},
         {}},
        {"refreshDetail", [&] { emit notifier.refreshDetail(); }, {QStringLiteral("postage")}, {}},
        {"reloadGroupView",
         [&] { emit notifier.reloadGroupView(); },
         {QStringLiteral("shop categories"), QStringLiteral("drop cache")},
         {}},
        {"downloadGoods", [&] { emit notifier.downloadGoods(); }, {}, {QStringLiteral("download")}},
        {"uploadGoods", [&] { emit notifier.uploadGoods(); }, {}, {QStringLiteral("upload")}},
        {"findGoods", [&] { emit notifier.findGoods(); }, {}, {QStringLiteral("find")}},
        {"openTradeManager", [&] { emit notifier.openTradeManager(); }, {}, {QStringLiteral("trades")}},
        {"searchDiagnosis", [&] { emit notifier.searchDiagnosis(); }, {}, {QStringLiteral("diagnosis")}},
    };
    for (const SCase& row : cases) {
        panes->log.clear();
        features.log.clear();
        row.emitIt();
        EXPECT_EQ(panes->log, row.paneLog) << row.name;
        EXPECT_EQ(features.log, row.featureLog) << row.name;
    }
    EXPECT_TRUE(ui.messageBoxes.isEmpty());

    // The status text lands in the notice pane, from the notifier and from the network code.
    emit notifier.setStatusText(QStringLiteral("新订单 3 笔"));
    EXPECT_EQ(window.GetStatusPanes()->GetPaneText(kNoticePane), QStringLiteral("新订单 3 笔"));
    EXPECT_TRUE(SendMainWindowStatusText(QStringLiteral("已发货")));
    EXPECT_EQ(window.GetStatusPanes()->GetPaneText(kNoticePane), QStringLiteral("已发货"));

    // A rebuild of the shop categories that has something to say shows it; an upload without marked
    // goods asks for them.
    panes->shopCategoryNotice = QStringLiteral("店铺分类“茶具”重名");
    emit notifier.reloadGroupView();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, panes->shopCategoryNotice);
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
    features.goodsMarked = false;
    emit notifier.uploadGoods();
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].text, GetMainLanguage()->Messages.SelectGoods);
    EXPECT_TRUE(ui.messageBoxes[1].caption.isEmpty());
}

// The product server's login reports a few seconds after the login dialog's OK; on a first login the
// first-login question still holds the main window back then. The window shows the text when it opens.
TEST_F(MainFrameTest, TheLoginResultSentBeforeTheWindowOpensIsShownWhenItOpens) {
    CProductServerLogin login;
    std::atomic<bool> called{false};
    login.SetLoginFunction([&](const QString&, const QString&) {
        called = true;
        return 0;
    });
    login.SetStatusDelay(0);
    login.Start(user->GetNick(), QStringLiteral("0123456789abcdef"));
    const QDeadlineTimer deadline(10000);
    while (!called && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(called);
    // The worker hands its text to the UI thread, which runs it before any window exists.
    QThread::msleep(200);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    login.Stop();

    CMainFrame& window = MakeFrame();
    EXPECT_EQ(window.GetStatusPanes()->GetPaneText(kNoticePane), QStringLiteral("登录成功"));
    // Shown once: the next window finds nothing kept.
    frame.reset();
    QStringList shownLater;
    InstallMainWindowStatusSink([&](const QString& text) { shownLater << text; });
    InstallMainWindowStatusSink(nullptr);
    EXPECT_TRUE(shownLater.isEmpty());
}

// Without a window manager (a bare X server, as `make run` uses under xvfb) nobody maximises the window:
// the test program runs itself again as a child on its own Xvfb, where the main window must still fill
// the screen's available area.
TEST_F(MainFrameTest, ChildFillsTheScreenOfABareXServer) {
    if (!qEnvironmentVariableIsSet("QM_BARE_X_CHILD"))
        GTEST_SKIP() << "only run as the child of TheMaximisedWindowFillsABareXServersScreen";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CMainFrame& window = MakeFrame();
    ShowMaximizedOnScreen(window);
    const QRect available = window.screen()->availableGeometry();
    // Until the server has mapped and placed it, however long a loaded machine takes: the test's deadline
    // (support/TestDeadline.h) ends a wait that never would.
    while (!window.isVisible() || window.frameGeometry() != available)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window.frameGeometry(), available);
}

TEST(MainFrameOnABareXServer, TheMaximisedWindowFillsABareXServersScreen) {
    // Xvfb names its display on the descriptor it is given once it listens.
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(60000)) << "Xvfb (package xvfb) is missing";
    // Until it names its display or ends, however long a loaded machine takes to start it: the test's
    // deadline (support/TestDeadline.h) ends a wait that never would.
    QByteArray display;
    while (!display.endsWith('\n') && server.state() == QProcess::Running) {
        server.waitForReadyRead(1000);
        display += server.readAllStandardOutput();
    }
    ASSERT_TRUE(display.endsWith('\n')) << server.readAllStandardError().toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_BARE_X_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MainFrameTest.ChildFillsTheScreenOfABareXServer")});
    ASSERT_TRUE(child.waitForStarted(60000));
    // The child's own test deadline bounds it.
    const bool finished = child.waitForFinished(-1);
    const std::string output = child.readAll().toStdString();
    server.terminate();
    server.waitForFinished(10000);
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST_F(MainFrameTest, TheUpdateMenuOffersBothUpdatesAndBracketsTheChosenOneWithTheBusyMark) {
    SRecordedFeatures features;
    MakeFrame(&features);
    popupChoice = kUpdateDataCmd;
    panes->log.clear();
    emit CAppNotifier::Instance().updateDataMenu();
    ASSERT_EQ(popupItems.size(), 2);
    EXPECT_EQ(popupItems[0], std::make_pair(kUpdateDataCmd, GetMainLanguage()->Strings.UpdateData));
    EXPECT_EQ(popupItems[1], std::make_pair(kForceUpdateCmd, GetMainLanguage()->Strings.ForceUpdate));
    EXPECT_EQ(features.log, QStringList{QStringLiteral("update forced=0 ask=0")});
    EXPECT_EQ(panes->log, (QStringList{QStringLiteral("busy 1"), QStringLiteral("busy 0")}));

    features.log.clear();
    popupChoice = kForceUpdateCmd;
    emit CAppNotifier::Instance().updateDataMenu();
    EXPECT_EQ(features.log, QStringList{QStringLiteral("update forced=1 ask=1")});
}

TEST_F(MainFrameTest, TheOtherMenuCommandsReachTheListAndTheFeatures) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    struct SCase {
        int id;
        QStringList paneLog;
        QStringList featureLog;
    };
    features.userDataResult = 2;  // the import leaves goods to upgrade
    const std::vector<SCase> cases = {
        {kCheckCmd, {QStringLiteral("check 1")}, {}},
        {kUncheckCmd, {QStringLiteral("check 0")}, {}},
        {kToggleCheckCmd, {QStringLiteral("toggle")}, {}},
        {kClearChecksCmd, {QStringLiteral("clear checks")}, {}},
        {kEditPasteCmd, {QStringLiteral("list 57637")}, {}},
        {kBackupDatabaseCmd, {}, {QStringLiteral("data in/out 2")}},
        {kImportDatabaseCmd,
         {QStringLiteral("reset count"), QStringLiteral("repaint tree")},
         {QStringLiteral("data in/out 0"), QStringLiteral("data upgrade")}},
        {kCompressDataCmd, {}, {QStringLiteral("compress")}},
        {kDownloadGoodsCmd, {}, {QStringLiteral("download")}},
        {kAboutCmd, {}, {QStringLiteral("about")}},
    };
    for (const SCase& row : cases) {
        panes->log.clear();
        features.log.clear();
        EXPECT_TRUE(window.RunCommand(row.id)) << row.id;
        EXPECT_EQ(panes->log, row.paneLog) << row.id;
        EXPECT_EQ(features.log, row.featureLog) << row.id;
    }
    // The compression asked first; a "no" compresses nothing.
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.CompressDBOk);
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::YesNo);
    ui.messageBoxAnswers.push_back(EMsgAnswer::No);
    features.log.clear();
    window.RunCommand(kCompressDataCmd);
    EXPECT_TRUE(features.log.isEmpty());
    // The status bar toggles.
    EXPECT_FALSE(window.statusBar()->isHidden());
    window.RunCommand(kStatusBarCmd);
    EXPECT_TRUE(window.statusBar()->isHidden());
}

// ---- the start-up timer ----

TEST_F(MainFrameTest, TheTimerRunsBothChecksOnceHalfASecondAfterTheWindowOpens) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    EXPECT_TRUE(window.IsDataCheckTimerActive());
    EXPECT_TRUE(features.log.isEmpty());
    MainFrameWait(CMainFrame::kDataCheckDelayMs + 300);
    EXPECT_FALSE(window.IsDataCheckTimerActive());
    EXPECT_EQ(features.log, (QStringList{QStringLiteral("data upgrade"), QStringLiteral("update forced=1 ask=0")}));
    MainFrameWait(CMainFrame::kDataCheckDelayMs + 100);
    EXPECT_EQ(features.log.size(), 2);
}

TEST_F(MainFrameTest, AWindowWithoutTheDataCheckRunsNeitherCheck) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features, false);
    EXPECT_FALSE(window.IsDataCheckTimerActive());
    MainFrameWait(CMainFrame::kDataCheckDelayMs + 300);
    EXPECT_TRUE(features.log.isEmpty());
}

TEST_F(MainFrameTest, ABusyStoreInTheUpgradeCheckIsReportedAndTheUpdateCheckStillRuns) {
    SRecordedFeatures features;
    // Another connection holds the store while the program's own upgrade check reads it.
    sqlite3xx::SQLite3Database locker;
    bool locked = false;
    test::CRecordingWorkspaceHost host;
    features.beforeDataUpgrade = [this, &locker, &locked, &host] {
        locker.Open(user->GetUserDB()->GetDatabasePath());
        locker.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
        locked = true;
        GetProgramFeatures(host, {}).dataUpgrade();
    };
    QStringList reported;
    CPumpStep::SetExceptionReporter([&reported](const CXException& exception) { reported << exception.Code; });
    CMainFrame& window = MakeFrame(&features);
    panes->log.clear();
    window.OnDataCheckTimer();
    CPumpStep::SetExceptionReporter(nullptr);
    ASSERT_TRUE(locked);
    locker.RollbackTransaction();
    // The upgrade check and the count of goods a repair left waiting for a download each could not read the
    // store, and each says so; the update check still runs.
    ASSERT_EQ(reported.size(), 2);
    for (const QString& code : reported)
        EXPECT_TRUE(code.startsWith(QStringLiteral("DBERR_"))) << code.toStdString();
    EXPECT_EQ(features.log, (QStringList{QStringLiteral("data upgrade"), QStringLiteral("update forced=1 ask=0")}));
    EXPECT_EQ(panes->log, (QStringList{QStringLiteral("busy 1"), QStringLiteral("busy 0")})) << "the list is free";
}

TEST_F(MainFrameTest, AFirstLoginForcesTheUpdateAndStartsTheUpdaterHidden) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    const QString updater = WriteProgram(QStringLiteral("updater"), "#!/bin/sh\nexit 0\n", true);
    ASSERT_TRUE(Settings().UpdateDataOp.LastTime.isEmpty());
    panes->log.clear();
    window.OnDataCheckTimer();
    EXPECT_EQ(features.log, (QStringList{QStringLiteral("data upgrade"), QStringLiteral("update forced=1 ask=0")}));
    EXPECT_EQ(panes->log, (QStringList{QStringLiteral("reset count"), QStringLiteral("repaint tree"),
                                       QStringLiteral("busy 1"), QStringLiteral("busy 0")}));
    ASSERT_EQ(ui.startedProcesses.size(), 1);
    EXPECT_EQ(ui.startedProcesses[0].program, updater);
    EXPECT_EQ(ui.startedProcesses[0].arguments, (QStringList{QStringLiteral("-m"), QStringLiteral("hidden")}));
    EXPECT_EQ(QDir(ui.startedProcesses[0].workingFolder), QDir(programFolder));
    const QString now = FormatTime(QStringLiteral("%Y-%m-%d %H:%M:%S"), localNow);
    EXPECT_EQ(Settings().UpdateDataOp.LastTime, now);
    EXPECT_EQ(Settings().Updater.LastUpdate, now);

    // At most once per run: the next forced update does not check the updater again.
    Settings().UpdateDataOp.LastTime.clear();
    Settings().Updater.LastUpdate = QStringLiteral("2000-01-01 00:00:00");
    window.CheckDataUpdate();
    EXPECT_EQ(ui.startedProcesses.size(), 1);
    EXPECT_EQ(Settings().Updater.LastUpdate, QStringLiteral("2000-01-01 00:00:00"));
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(MainFrameTest, AnUpdateTwoDaysOldRunsThePeriodicBranchAndPrunesThePictureStore) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    Settings().UpdateDataOp.Frequency = 1;
    Settings().UpdateDataOp.ForceUpdateFrequence = 30;
    Settings().UpdateDataOp.LastTime = FormatTime(QStringLiteral("%Y-%m-%d %H:%M:%S"), localNow - 2 * 86400);
    Settings().Updater.LastUpdate = FormatTime(QStringLiteral("%Y-%m-%d %H:%M:%S"), localNow - 86400);
    // One picture address older than the store keeps them (180 days by the marketplace's clock), one
    // younger.
    CPicturesDB* pictures = user->GetPicturesDB();
    ASSERT_NE(pictures, nullptr);
    SPictureRecord old;
    old.picture_id = 11;
    old.picmd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    old.oldpath = QStringLiteral("old.jpg");
    old.newpath = QStringLiteral("https://img.zanvel.example/space/old.jpg");
    old.modifydate = FormatTime(QStringLiteral("%Y-%m-%d"), serverNow - 200 * 86400);
    SPictureRecord recent = old;
    recent.picture_id = 12;
    recent.picmd5 = QStringLiteral("fedcba9876543210fedcba9876543210");
    recent.oldpath = QStringLiteral("recent.jpg");
    recent.modifydate = FormatTime(QStringLiteral("%Y-%m-%d"), serverNow - 10 * 86400);
    pictures->InsertPic(old);
    pictures->InsertPic(recent);
    SPictureRecord found;
    ASSERT_TRUE(pictures->GetPicFromMd5(old.picmd5, found));

    window.CheckDataUpdate();
    EXPECT_EQ(features.log, QStringList{QStringLiteral("update forced=0 ask=0")});
    EXPECT_FALSE(pictures->GetPicFromMd5(old.picmd5, found));
    EXPECT_TRUE(pictures->GetPicFromMd5(recent.picmd5, found));
    EXPECT_EQ(Settings().UpdateDataOp.LastTime, FormatTime(QStringLiteral("%Y-%m-%d %H:%M:%S"), localNow));
    EXPECT_TRUE(ui.startedProcesses.isEmpty());  // the updater was checked a day ago
}

TEST_F(MainFrameTest, AnUpdateAnHourOldOnlyLoadsTheCategoryList) {
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    WriteProgram(QStringLiteral("updater"), "#!/bin/sh\n", true);
    const QString anHourAgo = FormatTime(QStringLiteral("%Y-%m-%d %H:%M:%S"), localNow - 3600);
    Settings().UpdateDataOp.LastTime = anHourAgo;
    const QString lastUpdate = Settings().Updater.LastUpdate;
    window.CheckDataUpdate();
    EXPECT_TRUE(features.log.isEmpty());
    EXPECT_EQ(Settings().UpdateDataOp.LastTime, anHourAgo);
    EXPECT_EQ(Settings().Updater.LastUpdate, lastUpdate);
    EXPECT_TRUE(ui.startedProcesses.isEmpty());
}

// ---- programs outside this one ----

TEST_F(MainFrameTest, TheUpdaterStartsOnlyWithAMatchingDigest) {
    CMainFrame& window = MakeFrame();
    const QString failed = GetMainLanguage()->Messages.RunUpdaterFailedMsg;
    // Missing.
    window.RunCommand(kRunUpdaterCmd);
    EXPECT_EQ(MessageBoxTexts(), QStringList{failed});
    // Without its digest file, and with a digest of other contents: not started.
    const QString updater = WriteProgram(QStringLiteral("updater"), "#!/bin/sh\necho update\n", false);
    window.RunCommand(kRunUpdaterCmd);
    WriteProgram(QStringLiteral("updater"), "#!/bin/sh\necho update\n", true, "#!/bin/sh\necho other\n");
    window.RunCommand(kRunUpdaterCmd);
    EXPECT_TRUE(ui.startedProcesses.isEmpty());
    EXPECT_EQ(MessageBoxTexts(), (QStringList{failed, failed, failed}));
    // Checked: started without arguments in the program folder.
    WriteProgram(QStringLiteral("updater"), "#!/bin/sh\necho update\n", true);
    window.RunCommand(kRunUpdaterCmd);
    ASSERT_EQ(ui.startedProcesses.size(), 1);
    EXPECT_EQ(ui.startedProcesses[0].program, updater);
    EXPECT_TRUE(ui.startedProcesses[0].arguments.isEmpty());
    EXPECT_EQ(ui.messageBoxes.size(), 3);
}

TEST_F(MainFrameTest, APendingUpdaterReplacesTheOldOneOnlyWhenItsDigestMatches) {
    CMainFrame& window = MakeFrame();
    const QString updater = WriteProgram(QStringLiteral("updater"), "#!/bin/sh\necho old\n", true);
    // A pending copy without a valid digest stays pending and the old updater runs.
    WriteProgram(QStringLiteral("updater_tmp"), "#!/bin/sh\necho tampered\n", true, "#!/bin/sh\necho new\n");
    window.RunCommand(kRunUpdaterCmd);
    EXPECT_EQ(test::ReadBytes(updater), QByteArray("#!/bin/sh\necho old\n"));
    EXPECT_TRUE(QFile::exists(programFolder + QStringLiteral("updater_tmp")));
    ASSERT_EQ(ui.startedProcesses.size(), 1);
    // A checked one takes its place, digest file included, and runs.
    WriteProgram(QStringLiteral("updater_tmp"), "#!/bin/sh\necho new\n", true);
    window.RunCommand(kRunUpdaterCmd);
    EXPECT_EQ(test::ReadBytes(updater), QByteArray("#!/bin/sh\necho new\n"));
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("updater_tmp")));
    EXPECT_TRUE(VerifyFileDigest(updater));
    EXPECT_EQ(ui.startedProcesses.size(), 2);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(MainFrameTest, AnUpdaterStillRunningFromTheAutomaticCheckIsNotStartedAgain) {
    CMainFrame& window = MakeFrame();
    WriteProgram(QStringLiteral("updater"), "#!/bin/sh\n", true);
    ASSERT_EQ(StartUpdater(programFolder, HiddenUpdaterArguments()), EUpdaterStart::Started);
    // The updater holds its lock while it runs.
    QLockFile running(UpdaterLockPath());
    ASSERT_TRUE(running.tryLock(0));
    window.RunCommand(kRunUpdaterCmd);
    EXPECT_EQ(ui.startedProcesses.size(), 1);
    EXPECT_EQ(MessageBoxTexts(), QStringList{GetMainLanguage()->Messages.RunUpdaterIsExist});
    // Once it ended, it starts again.
    running.unlock();
    window.RunCommand(kRunUpdaterCmd);
    EXPECT_EQ(ui.startedProcesses.size(), 2);
}

TEST_F(MainFrameTest, MissingRepairAndMessagingProgramsShowTheirNotices) {
    CMainFrame& window = MakeFrame();
    window.RunCommand(kRepairDatabaseCmd);
    emit CAppNotifier::Instance().startImClient();
    EXPECT_EQ(MessageBoxTexts(),
              (QStringList{GetMainLanguage()->Messages.MendoraNotFound, GetMainLanguage()->Messages.StartMMFailed}));
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
    EXPECT_TRUE(ui.startedProcesses.isEmpty());

    const QString mendora = WriteProgram(QStringLiteral("Mendora"), "#!/bin/sh\n", false);
    const QString murmel = WriteProgram(QStringLiteral("Murmel"), "#!/bin/sh\n", false);
    window.RunCommand(kRepairDatabaseCmd);
    emit CAppNotifier::Instance().startImClient();
    ASSERT_EQ(ui.startedProcesses.size(), 2);
    EXPECT_EQ(ui.startedProcesses[0].program, mendora);
    EXPECT_TRUE(ui.startedProcesses[0].arguments.isEmpty());
    EXPECT_EQ(ui.startedProcesses[1].program, murmel);
    EXPECT_EQ(ui.messageBoxes.size(), 2);
}

TEST_F(MainFrameTest, TheMessagingSettingIsAProgramFileNeverACommandLine) {
    MakeFrame();
    const QString marker = programFolder + QStringLiteral("ran");
    auto settings = GetCommonConfigHolder().Get();
    const QString saved = settings->Murmel.Program;
    // A command line in the setting: nothing runs it, and with no program beside this one the start fails.
    settings->Murmel.Program = QStringLiteral("/bin/sh -c 'touch %1'").arg(marker);
    emit CAppNotifier::Instance().startImClient();
    EXPECT_TRUE(ui.startedProcesses.isEmpty());
    EXPECT_EQ(MessageBoxTexts(), QStringList{GetMainLanguage()->Messages.StartMMFailed});
    EXPECT_FALSE(QFile::exists(marker));
    // A program file: started as it is, without arguments.
    const QString client = WriteProgram(QStringLiteral("client with blanks"), "#!/bin/sh\n", false);
    settings->Murmel.Program = client;
    emit CAppNotifier::Instance().startImClient();
    ASSERT_EQ(ui.startedProcesses.size(), 1);
    EXPECT_EQ(ui.startedProcesses[0].program, client);
    EXPECT_TRUE(ui.startedProcesses[0].arguments.isEmpty());
    settings->Murmel.Program = saved;
}

// ---- the browser ----

TEST_F(MainFrameTest, HelpOpensOnceForTwoRequestsWithinHalfASecondAndOnlyAsAWebAddress) {
    CMainFrame& window = MakeFrame();
    auto settings = GetCommonConfigHolder().Get();
    const QString saved = settings->HelpInfor.Url;
    window.RunCommand(kHelpCmd);
    tick += 499;
    window.RunCommand(kHelpKeyCmd);
    ASSERT_EQ(ui.openedUrls.size(), 1);
    EXPECT_EQ(ui.openedUrls[0].toString(), saved);
    tick += 500;
    window.RunCommand(kHelpCmd);
    EXPECT_EQ(ui.openedUrls.size(), 2);

    // A setting that is not a web address is refused.
    for (const QString& address : {QStringLiteral("/usr/bin/xterm"), QStringLiteral("file:///etc/passwd"),
                                   QStringLiteral("javascript:alert(1)"), QStringLiteral("xterm -e sh")}) {
        settings->HelpInfor.Url = address;
        tick += 1000;
        window.RunCommand(kHelpCmd);
    }
    EXPECT_EQ(ui.openedUrls.size(), 2);
    settings->HelpInfor.Url = saved;
}

TEST_F(MainFrameTest, TheWebEntryMenuFollowsTheCatalogueList) {
    struct SCase {
        const char* name;
        QString list;
        std::vector<std::pair<QString, QString>> entries;  // after the first item
    };
    const std::vector<SCase> cases = {
        {"built in (empty)", QString(), {}},
        {"no closing parenthesis", QStringLiteral("卖家中心https://www.zanvel.example/seller"), {}},
        {"two entries",
         QStringLiteral("卖家中心(&S)https://www.zanvel.example/seller 社区(&C)http://bbs.zanvel.example/"),
         {{QStringLiteral("卖家中心(&S)"), QStringLiteral("https://www.zanvel.example/seller")},
          {QStringLiteral("社区(&C)"), QStringLiteral("http://bbs.zanvel.example/")}}},
    };
    for (const SCase& row : cases) {
        CMainFrameCatalogue catalogue([&](CMainLanguage& texts) { texts.WebSite = row.list; });
        CMainFrame& window = MakeFrame();
        const QList<QAction*> items = window.GetWebEntryMenu()->actions();
        ASSERT_EQ(items.size(), int(row.entries.size()) + 1) << row.name;
        if (row.entries.empty()) {
            EXPECT_TRUE(window.GetWebEntryMap().empty()) << row.name;
        } else {
            EXPECT_EQ(window.GetWebEntryMap().at(items[0]->text()), GetMainLanguage()->Strings.ZanVelSite);
        }
        for (size_t i = 0; i < row.entries.size(); ++i) {
            EXPECT_EQ(GetControlId(items[int(i) + 1]), kFirstWebEntryCmd + 1 + int(i));
            EXPECT_EQ(items[int(i) + 1]->text(), row.entries[i].first);
            EXPECT_EQ(window.GetWebEntryMap().at(row.entries[i].first), row.entries[i].second);
        }
        frame.reset();
        user = Open();
    }
}

// The process-wide auto-login server is made once: once released, a process never has another.
TEST_F(MainFrameTest, TheLoginTicketGoesOnlyToTheMarketplacesHosts) {
    if (!test::InOwnProcess())
        return;
    ASSERT_TRUE(StartAutoLoginHttpServer());
    CMainFrameCatalogue catalogue([](CMainLanguage& texts) {
        texts.WebSite = QStringLiteral(
            "卖家中心(&S)https://www.zanvel.example/seller 外站(&X)https://zanvel.example.evil.test/steal "
            "本地(&L)file:///etc/passwd");
    });
    CMainFrame& window = MakeFrame();
    const QString local = QStringLiteral("http://127.0.0.1:");
    opened.clear();
    window.RunCommand(kFirstWebEntryCmd + 1);
    window.RunCommand(kFirstWebEntryCmd + 2);
    window.RunCommand(kFirstWebEntryCmd + 3);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].startsWith(local)) << opened[0].toStdString();  // the auto-login page
    EXPECT_EQ(opened[1], QStringLiteral("https://zanvel.example.evil.test/steal"));
    EXPECT_EQ(opened[2], QStringLiteral("file:///etc/passwd"));
    // The desktop's browser got the two web addresses only.
    ASSERT_EQ(ui.openedUrls.size(), 2);
    EXPECT_EQ(ui.openedUrls[1].toString(), QStringLiteral("https://zanvel.example.evil.test/steal"));

    // The tool panel's new-product page is the marketplace's.
    emit CAppNotifier::Instance().openNewProductPage();
    ASSERT_EQ(opened.size(), 4);
    EXPECT_TRUE(opened[3].startsWith(local));
    // The same for a popup of the web entries under the tool button.
    popupChoice = kFirstWebEntryCmd + 2;
    emit CAppNotifier::Instance().webEntryMenu();
    EXPECT_EQ(popupItems.size(), 4);
    ASSERT_EQ(opened.size(), 5);
    EXPECT_EQ(opened[4], QStringLiteral("https://zanvel.example.evil.test/steal"));
    ReleaseAutoLoginServerRef();
}

// ---- templates, re-login, language ----

TEST_F(MainFrameTest, TheTemplateMenuListsTheTemplateGoodsAndMakesGoodsFromThem) {
    SRecordedFeatures features;
    MakeFrame(&features);
    IGoodsGroup* templates = user->GetTemplateGroup();
    ASSERT_NE(templates, nullptr);
    IGoodsGroup* nested = templates->AddChildGroup(QStringLiteral("春季"), QString());
    ASSERT_NE(nested, nullptr);
    SGoodsRecord record;
    record.Title = QStringLiteral("绿茶 & 红茶");
    const int64_t first = templates->AddGoods(record);
    record.Title = QStringLiteral("春茶");
    const int64_t second = nested->AddGoods(record);
    templates->AddChildGroup(QStringLiteral("空分组"), QString());

    popupChoice = kBlankTemplateCmd + 2;
    emit CAppNotifier::Instance().newGoodsMenu();
    ASSERT_EQ(popupItems.size(), 3);  // the blank template, the nested group, the goods of the group
    EXPECT_EQ(popupItems[0].first, kBlankTemplateCmd);
    EXPECT_EQ(popupItems[1].second, QStringLiteral("春季"));
    EXPECT_EQ(popupItems[2], std::make_pair(kBlankTemplateCmd + 2, QStringLiteral("绿茶 && 红茶")));
    EXPECT_EQ(frame->GetTemplateMap().at(1), second);  // depth first: the nested group's goods come first
    EXPECT_EQ(frame->GetTemplateMap().at(2), first);
    // No group selected in the tree: the Stock group is selected first.
    EXPECT_EQ(panes->log.mid(panes->log.size() - 2),
              (QStringList{QStringLiteral("select stock"), QStringLiteral("new from %1").arg(first)}));

    // A group that takes new goods stays selected; the blank template makes a goods from nothing.
    panes->selectedGroup = user->GetStockGroup();
    panes->log.clear();
    frame->RunCommand(kBlankTemplateCmd);
    EXPECT_EQ(panes->log, QStringList{QStringLiteral("new from 0")});
}

TEST_F(MainFrameTest, ReloginAsTheSameMemberChangesNothingAndAnotherMemberTakesTheWindow) {
    CMainFrame& window = MakeFrame();
    Register(test::SecondNick());
    loginDialog = [] { return true; };  // OK without another member
    panes->log.clear();
    window.RunCommand(kReloginCmd);
    EXPECT_TRUE(panes->log.isEmpty());
    EXPECT_EQ(center->GetLoginedUser(), user);
    EXPECT_TRUE(GetLoginState().ReloginRequested);

    loginDialog = [this] { return Login(test::SecondNick()) != nullptr; };
    window.OnDataCheckTimer();
    EXPECT_FALSE(window.IsDataCheckTimerActive());
    window.RunCommand(kReloginCmd);
    ILoginedUser* second = center->GetLoginedUser();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNick(), test::SecondNick());
    EXPECT_NE(second->GetUserDB(), nullptr);  // its data are open
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZanvelQuillmate--") + test::SecondNick());
    // The new member never updated its reference data: its forced update runs first, with the list held
    // still around it and the views read again after it.
    EXPECT_EQ(panes->log,
              (QStringList{QStringLiteral("busy 1"), QStringLiteral("clear caches"), QStringLiteral("reset count"),
                           QStringLiteral("drop cache"), QStringLiteral("busy 0"), QStringLiteral("clear tree"),
                           QStringLiteral("fill ") + test::SecondNick()}));
    EXPECT_TRUE(window.IsDataCheckTimerActive());
    user = second;
}

TEST_F(MainFrameTest, AReloginThatTheMemberCancelsKeepsEverything) {
    CMainFrame& window = MakeFrame();
    panes->log.clear();
    window.RunCommand(kReloginCmd);
    EXPECT_EQ(loginOffered.size(), 1);
    EXPECT_TRUE(panes->log.isEmpty());
    EXPECT_EQ(center->GetLoginedUser(), user);
}

// A re-login's login steps start from an empty cookie jar, whether the member logs in again as itself or
// cancels; closing the window logs the member out, which empties the jar too.
TEST_F(MainFrameTest, AReloginAndClosingTheWindowEmptyTheCookieJar) {
    CMainFrame& window = MakeFrame();
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "logged in again" : "cancelled");
        CInternetProtocols::instance()->BeginMemberLogin(test::TestNick());
        test::PutJarCookie("zvlogin=3");
        ASSERT_EQ(test::JarCookies().size(), 1);
        qsizetype cookiesAtTheDialog = -1;
        loginDialog = [&] {
            cookiesAtTheDialog = test::JarCookies().size();
            return again;
        };
        window.RunCommand(kReloginCmd);
        EXPECT_EQ(cookiesAtTheDialog, 0);
        EXPECT_EQ(center->GetLoginedUser(), user);
    }
    CInternetProtocols::instance()->BeginMemberLogin(test::TestNick());
    test::PutJarCookie("zvlogin=4");
    ASSERT_EQ(test::JarCookies().size(), 1);
    frame.reset();
    EXPECT_TRUE(test::JarCookies().isEmpty());
}

TEST_F(MainFrameTest, ClosingTheWindowLogsTheMemberOut) {
    MakeFrame();
    ASSERT_EQ(center->GetLoginedUser(), user);
    frame.reset();
    EXPECT_EQ(center->GetLoginedUser(), nullptr);
}

TEST_F(MainFrameTest, ChoosingALanguagePackPutsItsTextsOnTheWindowAndItsPanes) {
    const QString languages = CAppPathes::instance().LanguagesFolder;
    const CLanguageChoiceRestorer restorer(languages + QStringLiteral("English"));
    QDir().mkpath(languages + QStringLiteral("English"));
    test::WriteBytes(languages + QStringLiteral("English/MainLang.ini"),
                     QStringLiteral("\uFEFF[_LangInfo_]\r\nLangName=English\r\nLangId=1033\r\n"
                                    "[MainMenu]\r\nIDM_33006=Log in again\r\nSUB_1=File\r\n"
                                    "[ToolDlg]\r\nIDC_32877=New goods\r\n"
                                    "[Strings]\r\nZanvelQuillmate=Quillmate - \r\n")
                         .toUtf8());
    CLanguageList::instance().Enumerate(languages);
    auto settings = GetCommonConfigHolder().Get();
    settings->Language.AutoSelect = true;
    CMainFrame& window = MakeFrame();
    QAction* pack = window.FindCommand(kFirstLanguageCmd);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->text(), QStringLiteral("English"));
    EXPECT_TRUE(window.FindCommand(kLanguageAutoSelectCmd)->isChecked());

    // While the language follows the system, choosing a pack does nothing.
    const QString title = window.windowTitle();
    window.RunCommand(kFirstLanguageCmd);
    EXPECT_EQ(window.windowTitle(), title);

    window.RunCommand(kLanguageAutoSelectCmd);  // off
    EXPECT_FALSE(settings->Language.AutoSelect);
    EXPECT_FALSE(window.FindCommand(kLanguageAutoSelectCmd)->isChecked());
    panes->log.clear();
    window.RunCommand(kFirstLanguageCmd);
    EXPECT_EQ(settings->Language.LanguageID.load(), 1033);
    EXPECT_TRUE(window.FindCommand(kFirstLanguageCmd)->isChecked());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmate - ") + test::TestNick());
    EXPECT_EQ(window.FindCommand(kReloginCmd)->text(), QStringLiteral("Log in again"));
    EXPECT_EQ(window.menuBar()->actions()[0]->text(), QStringLiteral("File"));
    EXPECT_EQ(window.GetToolbarView()->GetToolDlg()->GetButton(kNewGoodsButton)->text(), QStringLiteral("New goods"));
    for (const QString& step :
         {QStringLiteral("fill ") + test::TestNick(), QStringLiteral("clear caches"), QStringLiteral("column texts"),
          QStringLiteral("detail language"), QStringLiteral("repaint tree")})
        EXPECT_TRUE(panes->log.contains(step)) << step.toStdString();
    // Items the pack leaves alone keep their built-in texts.
    EXPECT_EQ(window.FindCommand(kExitCmd)->text(), QStringLiteral("退出(&X)"));
}

TEST_F(MainFrameTest, AReloginToAnotherMemberKeepsTheMemberBeforeLockedUntilItsDataAreClosed) {
    SLoginState& state = GetLoginState();
    const auto cleanUp = qScopeGuard([&state] {
        CProductServerLogin::instance().Stop();
        state.MemberLock.Release();
        state.PreviousMemberLock.Release();
        state.LoggedInBefore = false;
        state.ReloginRequested = false;
    });
    ASSERT_EQ(state.MemberLock.Take(test::TestNick()), EMemberLockResult::Taken);
    state.LoggedInBefore = true;
    Register(test::SecondNick(), true);
    CMainFrame& window = MakeFrame();
    CMemberLock probe;
    bool heldWhileOpen = false;
    loginDialog = [&] {
        CValidateUserDlg dialog;
        dialog.SetMemberName(test::SecondNick());
        dialog.Prepare();
        dialog.OnOK();
        // The window has yet to close the member before: nobody else may open its data.
        heldWhileOpen = probe.IsHeldElsewhere(test::TestNick());
        return dialog.result() == QDialog::Accepted;
    };
    window.RunCommand(kReloginCmd);
    ILoginedUser* second = center->GetLoginedUser();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNick(), test::SecondNick());
    user = second;
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    EXPECT_TRUE(heldWhileOpen);
    EXPECT_EQ(state.MemberLock.HeldNick(), test::SecondNick());
    EXPECT_TRUE(probe.IsHeldElsewhere(test::SecondNick()));
    EXPECT_FALSE(probe.IsHeldElsewhere(test::TestNick()));
}
