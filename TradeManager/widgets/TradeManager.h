#pragma once
// The trade manager window: the command strip, the keyword and time filters, the three status tabs with
// their trade lists (two for sellers of user type 1) and the status line with the time of the last
// download. It queries the member's trade store, downloads the trades at the first opening or when the
// last download is older than the download window, shows what a download left to do (the download button
// with the count and a blinking status line), and writes the trade list settings when it closes. It opens
// as large as the screen allows, its detail pages under the lists in a splitter: whole where the screen
// leaves the lists their least rows, else scrolling, so that a small screen still shows a useful list.
// Its close button, Esc and the close box close it; Enter presses only the button that has the focus. A new
// press does: the repeats of an Esc or Enter held down since it closed a window over it never do.
//
// The commands of later features (sender, templates, printing, consign, rating, batch edit) are entries
// the program hands in; an empty entry leaves its button and menu item disabled.
//
// UI thread only. A store that stays busy past the UI thread's short wait ends the step in the catalogue's
// message, and the detail pages then show no trade rather than another one; other store failures raise
// CXException from the handlers. The window stays open.

#include "TradeManager/TradeListCtrlConfig.h"
#include "TradeManager/widgets/TradeManagerToolBar.h"

#include <QDialog>
#include <QFont>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class CKeyWordEdit;
class CTradeDetailPages;
class CTradeDB;
class CTradeListView;
class ILoginedUser;
class QComboBox;
class QLabel;
class QPushButton;
class QRect;
class QSplitter;
class QTabWidget;
class CTradeManager;

struct STradeManagerCommands {
    std::function<void(CTradeManager&)> sender;
    std::function<void(CTradeManager&)> templates;
    std::function<void(CTradeManager&)> printExpress;
    std::function<void(CTradeManager&)> printInvoice;
    std::function<void(CTradeManager&)> batchConsign;
    std::function<void(CTradeManager&)> batchRate;
    std::function<void(CTradeManager&)> batchEdit;
    // The order download: trades changed, and the trades still waiting for their details. Empty: the
    // order download window.
    std::function<int(QWidget* parent, bool& changed)> orderDownload;
};

class CTradeManager : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 265;
    static constexpr int kMinimumWidth = 744;
    static constexpr int kMinimumHeight = 595;
    static constexpr int kBlinkMs = 500;
    static constexpr int kCloseId = 2;
    // What the start size leaves of the screen for a window manager's frame and title, and the widest start.
    static constexpr int kFrameAllowance = 16;
    static constexpr int kTitleAllowance = 48;
    static constexpr int kWidestStart = 1600;
    // The rows a trade list keeps whole however small the window, and the least height of the detail pages
    // (tab bar included) beside them.
    static constexpr int kLeastListRows = 6;
    static constexpr int kLeastPagesHeight = 120;

    CTradeManager(ILoginedUser& user, STradeManagerCommands commands, QWidget* parent = nullptr);
    ~CTradeManager() override;

    int TabCount() const;
    QString TabText(int tab) const;
    ETradeTab CurrentTab() const;
    void SetCurrentTab(ETradeTab tab);
    CTradeListView& List(ETradeTab tab) { return *m_lists[size_t(tab)]; }
    CTradeManagerToolBar& ToolBar() { return *m_toolBar; }
    CTradeDetailPages& Details() { return *m_details; }
    CKeyWordEdit& KeywordEdit() { return *m_keyword; }
    QComboBox& TimeFilter() { return *m_timeFilter; }
    QString StatusLine() const;
    bool IsStatusLineVisible() const;
    bool IsBlinking() const { return m_blink.isActive(); }
    QPushButton& CloseButton() { return *m_close; }

    // Sizes the window to the screen's available area (left for a frame and title), no smaller than its
    // least size, and centres it there; then splits its height between the lists and the detail pages
    // (SplitListsAndPages). The window opens fitted to its screen.
    void FitToScreen(const QRect& available);
    // Gives the detail pages their whole height where the lists keep kLeastListRows rows beside them, else
    // the height the lists leave (the pages scroll in it); the lists take the rest. The seller may move the
    // splitter between them.
    void SplitListsAndPages();
    int QueryCount() const { return m_queries; }

    // The selected rows of the current tab, in list order.
    std::vector<int64_t> GetSelectedRowIds() const;
    // The trades the batch edit works on: the checked rows of the current tab in list order, or the selected
    // ones when none is checked.
    std::vector<int64_t> GetBatchEditRowIds() const;
    // Shows a text in the status line without changing the kept status text.
    void SetStatusLine(const QString& text);

    // The time-filter text of an entry of the time list (the server time less its days; "all" the start
    // of 1980).
    QString TimeFilterText(int entry) const;

public slots:
    void RunQuery();
    void OnFirstLoad();
    void OnCommand(int command);
    void DownloadTrades();
    void ShowDownloadResult(bool changed, int waiting);
    // The current tab's texts are read anew.
    void RefreshCurrentList();

signals:
    // A trade was selected in the current tab (-1: none).
    void tradeSelected(qint64 rowId);

public:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool IsCommandAvailable(int command) const;
    // Shows why the command cannot run, or asks; false when it stops.
    bool PassCommandChecks(int command);
    // The same; false, after the message, when the store was busy.
    bool PassCommandChecksOrBusy(int command);
    void SaveListSettings();
    void OnBlink();
    void StartWarmUp();

    ILoginedUser& m_user;
    CTradeDB& m_store;
    STradeManagerCommands m_commands;
    bool m_mall = false;
    CTradeManagerToolBar* m_toolBar = nullptr;
    CKeyWordEdit* m_keyword = nullptr;
    QComboBox* m_timeFilter = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_statusLine = nullptr;
    QPushButton* m_close = nullptr;
    CTradeDetailPages* m_details = nullptr;
    QSplitter* m_split = nullptr;
    std::array<CTradeListView*, 3> m_lists{};
    QString m_statusText;
    QTimer m_blink;
    int m_blinkCount = 0;
    int m_queries = 0;
    bool m_closing = false;
    std::optional<QFont> m_font;
};

// Opens the trade manager of the logged-in member over `parent`; nothing without one.
void ShowTradeManager(QWidget* parent, const STradeManagerCommands& commands);

// The warm-up reader of the member's Trade.db: reads the file once in 1 MiB blocks so that the first
// queries find it in the system's cache. Started at the first opening of the manager in a process; it
// stops at Stop (or when the program quits) and is joined there, before the store closes.
class CTradeStoreWarmUp {
public:
    static CTradeStoreWarmUp& Instance();
    // Starts the reader for the file unless one ran in this process.
    void Start(const QString& path);
    // Asks the reader to stop and waits for it.
    void Stop();
    bool HasRun() const { return m_started; }
    int64_t BytesRead() const { return m_bytes; }

private:
    CTradeStoreWarmUp() = default;
    ~CTradeStoreWarmUp();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_bytes{0};
    bool m_started = false;
};
