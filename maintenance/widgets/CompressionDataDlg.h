#pragma once
// The data compression dialog: deletes the member's picture files no goods row uses, then compacts the
// goods store (maintenance/DataCompression.h), on a worker while the bar moves.
//
// The worker starts as soon as the dialog is shown, and the dialog ends only when the worker has ended:
// with the completion message when the compaction succeeded, the failure message when it did not, and
// without a message when the seller cancelled. Cancel asks first; once the compaction has begun the
// button is disabled. Escape and the close box do nothing. UI thread only.

#include <QDialog>
#include <QString>

#include <atomic>

class CUserDB;
class CWorkerProgress;
class QProgressBar;
class QPushButton;
class QTimer;

class CCompressionDataDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 261;
    static constexpr int kCancelId = 1256;
    static constexpr int kProgressId = 1285;
    static constexpr int kCompactTimerMs = 900;

    // Works on `store` (the member's open store) and the member's picture folder.
    CCompressionDataDlg(CUserDB& store, const QString& pictureFolder, QWidget* parent = nullptr);
    ~CCompressionDataDlg() override;

    bool IsCancelled() const { return m_cancel; }
    bool IsRunning() const { return m_running; }
    // The outcome of the last run, once it ended.
    int32_t GetDeletedFiles() const { return m_deletedFiles; }
    bool IsCompacted() const { return m_compacted; }

    QProgressBar* GetProgressBar() const { return m_bar; }
    QPushButton* GetCancelButton() const { return m_cancelButton; }

public slots:
    // The Cancel button: asks, and on Yes stops the work at the next file and skips the compaction.
    void OnCancelButton();
    // Escape: nothing while the work runs.
    void reject() override;
    // The worker's percent.
    void OnProgressPercent(int percent);
    // The compaction began: the bar moves on by itself meanwhile.
    void OnCompactionStarted();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Run();
    void OnCompactTimer();

    CUserDB& m_store;
    QString m_pictureFolder;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    bool m_started = false;
    bool m_finished = false;
    double m_progress = 0;
    int32_t m_deletedFiles = 0;
    bool m_compacted = false;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTimer* m_compactTimer = nullptr;
};

// The main window's compression command: asks whether to compress and, on Yes, runs the dialog for the
// logged-in member. Nothing without a member whose data are open.
void RunDataCompression(QWidget* parent);
