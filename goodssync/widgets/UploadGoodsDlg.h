#pragma once
// The goods upload dialog: it first finds out the member's picture space (capacity and categories, or
// that it is not ordered) and lets the seller choose the category for the description pictures; a line
// beside the buttons says how many goods the upload takes until it starts; OK runs
// the upload (CUploadRun, goodssync/UploadRun.h) on a worker while a 200 ms timer shows its progress;
// each goods' outcome lands in its row of the result list. Goods the marketplace refused get a box the
// seller ticks; OK, then reading "强制上传", uploads the ticked goods again.
//
// UI thread only. The worker's question, results and notices are handed to the UI thread and waited for.

#include "common/widgets/PPToolTip.h"
#include "goodssync/UploadRun.h"

#include <QDialog>
#include <QFont>

#include <memory>
#include <optional>
#include <set>

class CGradientProgressBar;
class CPictureSpaceProbe;
class CSyncResultList;
class CXStatusBar;
class IWorkspaceHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

class CUploadGoodsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 169;
    static constexpr int kTimerMs = 200;
    // The marketplace's category of adult goods: its goods' pictures must be approved ones of the space.
    static constexpr int64_t kAdultCategoryId = 2813;

    // Starts the picture-space phase at once. `host` (may be null) keeps the goods list still while a run
    // goes and reloads it afterwards.
    // The goods of `list` that cannot be read are shown with the damaged store's text from the start.
    CUploadGoodsDlg(ILoginedUser& user, IWebKissGoods& goods, SUploadList list, IWorkspaceHost* host,
                    QWidget* parent = nullptr);
    ~CUploadGoodsDlg() override;

    // ---- what the seller does, callable as the click would ----
    // OK: the run (all goods, or in re-upload mode the ticked ones); returns when it has ended.
    void OnOK();
    // Close, Escape, the close box; Cancel (asks) while a run goes. Nothing while the picture space is
    // being found out.
    void reject() override;

    // ---- state, for the owner and the tests ----
    bool IsRunning() const { return m_running; }
    bool InPictureSpacePhase() const;
    bool InReuploadMode() const { return m_reupload; }
    CUploadRun& Run() { return *m_run; }
    CSyncResultList* ResultList() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CloseButton() const { return m_close; }
    QComboBox* CategoryCombo() const { return m_category; }
    QLabel* SpaceLabel() const { return m_spaceLabel; }
    QLabel* OrderLink() const { return m_orderLink; }
    QLabel* CategoryLabel() const { return m_categoryLabel; }
    QCheckBox* ForceCheck() const { return m_force; }
    // How many goods the upload takes, shown before it starts.
    QLabel* CountLabel() const { return m_count; }
    QString StatusText() const;
    QColor StatusColor() const;
    CPPToolTip& ToolTip() { return m_toolTip; }
    // The timer's work: the run's progress into the bar and the status bar.
    void OnProgressTimer();
    // Waits (dispatching) until the picture-space phase has ended; false after the time-out.
    bool WaitForPictureSpace(int timeoutMs);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls(const std::set<int64_t>& unreadable);
    void OnSpaceInfoReady();
    void OnSpaceInfoFailed(int failureNumber);
    void OnCategoriesReady();
    void OnCategoriesFailed();
    void PictureSpaceEnded();
    void CheckAdultGoods();
    void OnRowBoxClicked(int row);
    void OnHeaderBoxClicked();
    void UpdateOkForChosen();
    void ShowRow(int32_t position, const QString& text);
    void SetBusy(bool busy);
    void SetStatus(const QString& text, const QColor& colour = Qt::black);

    ILoginedUser& m_user;
    IWorkspaceHost* m_host = nullptr;
    std::unique_ptr<CUploadRun> m_run;
    std::unique_ptr<CPictureSpaceProbe> m_probe;
    int32_t m_userType = 0;
    CPPToolTip m_toolTip;
    std::optional<QFont> m_font;
    CGradientProgressBar* m_progress = nullptr;
    CSyncResultList* m_list = nullptr;
    CXStatusBar* m_statusBar = nullptr;
    QCheckBox* m_force = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QComboBox* m_category = nullptr;
    QLabel* m_spaceLabel = nullptr;
    QLabel* m_orderLink = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QTimer* m_timer = nullptr;
    bool m_running = false;
    bool m_reupload = false;
    bool m_busy = false;
    bool m_spacePhaseEnded = false;
};

// Opens the upload dialog over the goods marked for upload: false at once with `show` false, and false
// without a dialog when no goods is marked (the main window says so). When some of them are not in the
// host's list, the seller is told how many first, and Cancel there opens nothing (true).
bool ShowUploadGoodsDlg(bool show, IWorkspaceHost* host);
