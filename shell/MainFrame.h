#pragma once
// The program's main window once a member is logged in: the tool panel above the workspace (the group
// tree at the left, the goods list over the detail pane at the right), the main menu, the status bar
// with the marketplace's notices, and the handlers of the messages that reach the main window from
// anywhere (app/core/AppNotifier.h).
//
// Half a second after it opens and after every re-login it upgrades goods rows of an older layout once
// and keeps the marketplace's reference data (forced after ForceUpdateFrequence days, else every
// Frequency days) and the program itself (every three days, at most once per run) up to date. It also
// switches the member (re-login, which starts from an empty cookie jar) and the language. Destroying it logs
// the current member out.
//
// The dialogs of other features are reached through SMainFrameFeatures (app/widgets/MainFrameFeatures.h,
// installed by shell/ProgramFeatures.h), which see the window through its face for features
// (shell/MainFrameHost.h); the panes through IMainFramePanes (shell/MainFramePanes.h). UI thread
// only.

#include "app/core/GoodsPosition.h"
#include "common/DateTime.h"
#include "shell/GoodsListServices.h"
#include "shell/ProgramFeatures.h"

#include <QFont>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class CDerivedSplitter;
class CBlockedCloseBox;
class CMainFrameHost;
class CToolbarFrameView;
class CXStatusBar;
class IGoodsGroup;
class IMainFramePanes;
class QAction;
class QMenu;
class QSplitter;
class QTimer;

// What the window is made with; every member has the program's own default.
struct SMainFrameSetup {
    // The panes; default CreateMainFramePanes.
    std::function<std::unique_ptr<IMainFramePanes>()> createPanes;
    // The feature dialogs; default GetProgramFeatures over the window's face for features.
    std::optional<SMainFrameFeatures> features;
    // The folder of the program and the programs beside it; default the executable's folder.
    QString programFolder;
    // The local clock and the marketplace's clock in seconds, and the tick count in milliseconds.
    std::function<CTime()> localNow;
    std::function<CTime()> serverNow;
    std::function<uint32_t()> tickCount;
    // Shows a popup menu at a point and returns the chosen item (null: none); default QMenu::exec.
    std::function<QAction*(QMenu& menu, const QPoint& globalPos)> runPopupMenu;
    // Runs the login dialog for a re-login with the member name offered; default the login dialog.
    std::function<bool(const QString& nick)> runLoginDialog;
    // Whether the tool panel fetches its advertisement at its first paint.
    bool refreshAdvertisement = true;
    // Whether the data check (upgrade, reference-data update, updater check) runs shortly after each
    // login; its update opens modal windows of its own. Off for a window only shown, as its pictures are.
    bool dataCheck = true;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kDataCheckTimerId = 1028;
    static constexpr int kDataCheckDelayMs = 500;

    explicit CMainFrame(SMainFrameSetup setup = {});
    ~CMainFrame() override;

    IMainFramePanes* GetPanes() const { return m_panes.get(); }
    CToolbarFrameView* GetToolbarView() const { return m_toolbarView; }
    CXStatusBar* GetStatusPanes() const { return m_statusBar; }
    CDerivedSplitter* GetOuterSplitter() const { return m_outerSplitter; }
    QSplitter* GetInnerSplitter() const { return m_innerSplitter; }
    QSplitter* GetRightSplitter() const { return m_rightSplitter; }

    // ---- commands ----
    // The menu item of a command; null when the menus have none.
    QAction* FindCommand(int commandId) const;
    // Whether the command is enabled now (the rules the menus apply when they open).
    bool IsCommandEnabled(int commandId);
    // Runs a command as its menu item would; false for a disabled or unknown command.
    bool RunCommand(int commandId);
    // Whether a tool-panel button is enabled: the rule of the menu commands it runs (the update button:
    // either of its popup's), the feature behind a button without a menu command; the picture-move
    // button only needs its feature, its click tells where the move is not allowed.
    bool IsToolButtonEnabled(int buttonId);
    QMenu* GetWebEntryMenu() const { return m_webEntryMenu; }
    QMenu* GetLanguageMenu() const { return m_languageMenu; }
    // Menu text to address, for the web entries.
    const std::map<QString, QString>& GetWebEntryMap() const { return m_webEntries; }
    // Menu number to template goods row id, as the last template menu was built.
    const std::map<uint16_t, int64_t>& GetTemplateMap() const { return m_templates; }
    // Fills a template menu from the member's Template group (without showing it).
    void FillTemplateMenu(QMenu& menu);

    // ---- used by other features ----
    // Re-applies the texts, reloads the group tree of the current member and rebuilds the language menu.
    void ReloadUserViews();
    // Upgrades goods rows of an older layout, then refreshes the list and the tree.
    void CheckDataUpgrade();
    // The reference-data and updater check of the timer.
    void CheckDataUpdate();
    // Tells the seller how many goods a repair of the store marked wait for a download, when any do
    // (database/RefetchMarks.h): once per login, by the timer.
    void TellGoodsToFetchAgain();

    // ---- the start-up timer ----
    bool IsDataCheckTimerActive() const;
    // What the timer does when it fires: stops itself, runs both checks and tells of the goods that wait for a
    // download.
    void OnDataCheckTimer();

    // Forgets this run's help time stamp and periodic-check flag (tests start each case afresh).
    static void ResetRunState();

    // ---- the close box while a modal window blocks the window ----
    // What the close box does then (the window system's request, which Qt drops for a blocked window, comes
    // here through shell/BlockedCloseBox.h): the modal window asks as its own close box does (a window with
    // running work through IQuitDuringWork, any other by its own close, after which the one under it is
    // asked); agreed, the window closes, and the program ends, once no modal window is left.
    void OnCloseBoxWhileBlocked();
    bool IsClosingWhenFree() const { return m_closeWhenFree; }

public slots:
    // The messages of the application's notifier.
    void OnNewGoodsMenu();
    void OnPreviewGoods();
    void OnUploadGoods();
    void OnDownloadGoods();
    void OnUpdateDataMenu();
    void OnDeleteGoods();
    void OnStartImClient();
    void OnFindGoods();
    void OnReloadGroupView();
    void OnUpdateGroupTree(EGoodsPosition position, int64_t shopCategory);
    void OnRefreshDetail();
    void OnGoodsListBusy(bool busy);
    void OnPictureMove();
    void OnWebEntryMenu();
    void OnOpenNewProductPage();
    void OnSearchDiagnosis();
    void OnOpenTradeManager();
    void OnSetStatusText(const QString& text);

protected:
    // The detail pane's editor asks first whether what the seller typed there may go; kept, the window
    // stays open.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateStatusBar();
    void CreatePanes();
    // What the goods list's commands need of this window and of the features.
    SGoodsListServices MakeListServices();
    void ConnectNotifier();
    void ApplyTextsAndLoadUser();
    void RebuildWebEntryMenu();
    void BuildLanguageMenu();
    void UpdateLanguageMarks();
    void ApplyLanguage();
    void StartGoodsTimeUpdate();
    void StartDataCheckTimer();
    void UpdateCommandStates(QMenu* menu);

    void RunUpdateData(bool forced, bool ask);
    void Relogin();
    void OpenWebEntry(int commandId);
    void OpenHelp();
    void RunPictureMove();
    void RunUpdater();
    void RunTemplateCommand(int commandId);
    void ChooseLanguage(int index);
    void ToggleLanguageAutoSelect();
    bool IsPictureMoveAllowed();
    void AdjustToolPanel(int32_t userType);
    QAction* RunPopup(QMenu& menu, int buttonId);
    QString AppName() const;
    void CloseWhenFree();

    // What happens at most once per run, whatever the number of windows and re-logins.
    struct SRunState {
        uint32_t helpTick = 0;  // when help was last opened
        bool periodicUpdaterCheckDone = false;
    };
    static SRunState& RunState();

    SMainFrameSetup m_setup;
    std::unique_ptr<CMainFrameHost> m_host;
    SMainFrameFeatures m_features;
    std::unique_ptr<IMainFramePanes> m_panes;
    CXStatusBar* m_statusBar = nullptr;
    CDerivedSplitter* m_outerSplitter = nullptr;
    QSplitter* m_innerSplitter = nullptr;
    QSplitter* m_rightSplitter = nullptr;
    CToolbarFrameView* m_toolbarView = nullptr;
    QMenu* m_webEntryMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    QTimer* m_dataCheckTimer = nullptr;
    std::optional<QFont> m_font;
    std::map<QString, QString> m_webEntries;
    std::map<uint16_t, int64_t> m_templates;
    std::unique_ptr<CBlockedCloseBox> m_blockedCloseBox;
    bool m_closeWhenFree = false;
};
