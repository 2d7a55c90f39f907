#pragma once
// Mendora's one window: the seller picks a damaged database file, starts the repair and watches it. The
// repair (mendora/RepairJob.h) runs on a worker through the one worker runner while the dialog keeps
// answering; the worker's counts, totals and retry question reach the dialog on the UI thread.
//
// Closing the dialog while a repair runs asks whether to cancel; on yes the job is cancelled and the
// dialog closes once the worker has ended, so no repair is cut off between its steps. UI thread only.

#include <QDialog>
#include <QString>

#include <atomic>
#include <cstdint>

class CRepairJob;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The texts of the dialog.
extern const char16_t kMendoraCaption[];       // the window's caption
extern const char16_t kMendoraBoxCaption[];    // every message box's caption
extern const char16_t kChooseFileText[];       // start without a path
extern const char16_t kFileMissingText[];      // start with a path where no file is
extern const char16_t kAlreadyRepairedText[];  // start with the path repaired last in this run
extern const char16_t kAskCancelText[];        // cancel or close during a repair
extern const char16_t kReadyText[];            // the progress text before the first repair
extern const char16_t kCountingFailedText[];   // the status text when neither rows nor pages could be counted
// The progress text while a repair runs: rows read; with rows not read yet (the page scan may still find
// them), their count as well.
extern const char16_t kProgressText[];
extern const char16_t kProgressUnreadText[];
// The count line after a repair that finished, told as the end box tells it: rows recovered, then no loss
// found, the rows lost, at least the rows lost with more that could not be counted, or a possible loss.
extern const char16_t kFinishedNoLossText[];
extern const char16_t kFinishedLossText[];
extern const char16_t kFinishedLossAtLeastText[];
extern const char16_t kFinishedMaybeLossText[];
// Added to the end box: the name the damaged file's bytes are kept under.
extern const char16_t kBackupKeptText[];

struct SRepairResult;

// The count line for a repair that finished with `result`.
QString FinishedCountsText(const SRepairResult& result);

class CMendoraDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMendoraDlg(QWidget* parent = nullptr);
    ~CMendoraDlg() override;

    QLineEdit* GetPathEdit() const { return m_pathEdit; }
    QPushButton* GetBrowseButton() const { return m_browseButton; }
    QPushButton* GetRepairButton() const { return m_repairButton; }
    QPushButton* GetCancelButton() const { return m_cancelButton; }
    QLabel* GetProgressText() const { return m_progressText; }
    QLabel* GetStatusText() const { return m_statusText; }
    QProgressBar* GetProgressBar() const { return m_bar; }
    bool IsRunning() const { return m_job != nullptr; }

    // The progress text and bar for these counts: rows read, and rows whose reading failed so far. The bar follows the
    // share of the repair done when the repair tells it (see SRepairCallbacks::Progress); else it is at (copied +
    // failed) × 100 / total, at most 100, and with no total or no row yet it stays where it is.
    void UpdateProgress(int64_t copied, int64_t failed);
    // The share of the whole repair done, as the worker tells it.
    void OnProgress(int64_t done, int64_t total);

public slots:
    void OnStart();
    void OnBrowse();
    void OnCancelRepair();
    // The worker's totals: whether counting succeeded and the rows counted.
    void OnRepairTotals(bool counted, qint64 total);
    // Escape and the close box: during a repair, ask whether to cancel it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RunRepair(const QString& path);
    bool AskRetry(const QString& text);
    void RefreshFromWorker();
    // Whether the dialog may close now; during a repair it asks, and on yes closes when the repair ends.
    bool MayClose();

    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QPushButton* m_repairButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QString m_lastRepairedPath;
    int64_t m_total = 0;
    bool m_counted = false;
    bool m_closeAfterRepair = false;
    CRepairJob* m_job = nullptr;  // the running job, owned by RunRepair's frame
    std::atomic<int64_t> m_copied{0};
    std::atomic<int64_t> m_failed{0};
    std::atomic<int64_t> m_progressDone{0};
    std::atomic<int64_t> m_progressTotal{0};
};
