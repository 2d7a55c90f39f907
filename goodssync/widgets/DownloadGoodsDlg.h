#pragma once
// The goods download dialog: the seller chooses which goods to fetch (position, category, shop category,
// modification window, title keyword, force), starts the run and follows it; goods changed locally come
// back as conflicts, which the seller ticks and forces, or leaves.
//
// The run itself is CDownloadRun (goodssync/DownloadRun.h) on a worker through the worker frame; the
// dialog implements its view: the worker's calls are handed to the UI thread and waited for. A 200 ms
// timer copies the run's counters and status text into the progress bar and the status bar.
//
// UI thread only.

#include "common/widgets/PPToolTip.h"
#include "common/widgets/QuitDuringWork.h"
#include "goodssync/DownloadRun.h"

#include <QDialog>
#include <QFont>

#include <memory>
#include <optional>

class CGradientProgressBar;
class CSyncResultList;
class CXStatusBar;
class ILoginedUser;
class IWorkspaceHost;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTimer;

class CDownloadGoodsDlg : public QDialog, public IQuitDuringWork, private IDownloadView {
    Q_OBJECT

public:
    static constexpr int kDialogId = 152;
    static constexpr int kTimerMs = 200;

    // `host` (may be null) is told when the goods list must stay still and when it is to reload.
    CDownloadGoodsDlg(ILoginedUser& user, IWorkspaceHost* host, QWidget* parent = nullptr);
    ~CDownloadGoodsDlg() override;

    // ---- what the seller does, callable as the click would ----
    // Button 1: reads the criteria, checks them and runs the download; returns when the run has ended.
    void OnOK();
    // Button 3: the forced download of the ticked conflicts.
    void OnForceDownload();
    // Button 6: asks, then cancels the forced download, or leaves conflict mode.
    void OnCancelConflicts();
    // Button 2, Escape and the close box.
    void reject() override;
    // Button 1260: the category chooser.
    void OnChooseCategory();
    // The main window's close box under the dialog: the question of the dialog's own close box while a run
    // works; agreed, the run is cancelled and the dialog closes once it has stopped.
    bool AskToQuit() override;

    // ---- state, for the owner and the tests ----
    bool IsRunning() const { return m_running; }
    bool InConflictMode() const;
    CDownloadRun& Run() { return *m_run; }
    CSyncResultList* ResultList() const { return m_list; }
    QComboBox* PositionCombo() const { return m_position; }
    QComboBox* CategoryCombo() const { return m_category; }
    QComboBox* ShopCategoryCombo() const { return m_shopCategory; }
    QComboBox* KeywordCombo() const { return m_keyword; }
    QDateEdit* TimeFromEdit() const { return m_timeFrom; }
    QDateEdit* TimeToEdit() const { return m_timeTo; }
    // The pickers' checks: a ticked picker bounds its end of the window.
    QCheckBox* TimeFromCheck() const { return m_timeFromOn; }
    QCheckBox* TimeToCheck() const { return m_timeToOn; }
    QCheckBox* ForceCheck() const { return m_force; }
    QPushButton* Button(int id) const;
    CPPToolTip& ToolTip() { return m_toolTip; }
    QString StatusText() const;
    // Copies the run's counters and status text into the bar and the status bar (the timer's work).
    void OnProgressTimer();
    // Adds a category as the chooser's OK does.
    void UseChosenCategory(int64_t categoryId, const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks whether to cancel the running download, holding it meanwhile; OK cancels it.
    void AskToCancel(const QString& question);
    // IDownloadView, from the worker.
    void ShowResultList() override;
    void RowChanged(int32_t key) override;

    void BuildControls();
    void FillCriteriaCombos();
    void ReadCriteria();
    void EnableCriteria(bool enable);
    // A picker takes dates only while its check is ticked and the criteria are open.
    void EnableTimePickers();
    void StartTimer();
    void StopTimer();
    void EndOfRun();
    void EndOfForceDownload();
    // Closes the dialog once a run the seller stopped to quit the program has ended.
    void CloseIfQuitting();
    void ReturnToIdle();
    void EnterConflictMode();
    void FillResultRows();
    void UpdateRow(int32_t key);
    void OnRowBoxClicked(int row);
    void OnHeaderBoxClicked();
    void SetBusy(bool busy);
    void AfterGoodsChanged();

    ILoginedUser& m_user;
    IWorkspaceHost* m_host = nullptr;
    std::unique_ptr<CDownloadRun> m_run;
    CPPToolTip m_toolTip;
    std::optional<QFont> m_font;
    QComboBox* m_position = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_chooseCategory = nullptr;
    QComboBox* m_shopCategory = nullptr;
    QDateEdit* m_timeFrom = nullptr;
    QDateEdit* m_timeTo = nullptr;
    QCheckBox* m_timeFromOn = nullptr;
    QCheckBox* m_timeToOn = nullptr;
    QComboBox* m_keyword = nullptr;
    QCheckBox* m_force = nullptr;
    QLabel* m_positionLabel = nullptr;
    CGradientProgressBar* m_progress = nullptr;
    CSyncResultList* m_list = nullptr;
    CXStatusBar* m_statusBar = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_forceDownload = nullptr;
    QPushButton* m_leaveConflicts = nullptr;
    QTimer* m_timer = nullptr;
    bool m_running = false;
    bool m_forcing = false;
    bool m_busy = false;
    bool m_quitting = false;  // the seller stopped the run to quit the program
};

// Runs the download dialog modally for the logged-in member; nothing without one or without a data service.
void ShowDownloadGoodsDlg(IWorkspaceHost* host);
