#pragma once
// The progress dialog of the member's data import and backup: runs one job (ImportUserDBWork.h) on a
// worker while it shows the job's status text and steps, then refreshes the goods list's group.
//
// Shortly after it is shown it prepares the bar and starts the worker; the worker's end ends the dialog,
// with OK when the job succeeded, else with Cancel. Cancel (the button, Escape or the close box) only
// asks the job to stop: the dialog never ends while the worker runs. For a backup the button is hidden.
// UI thread only; the worker touches no control (the dialog reads the job's progress record on a timer).

#include "maintenance/ImportUserDBWork.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <atomic>
#include <optional>

class IGoodsGroup;
class IWorkspaceHost;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class CImportUserDB : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 177;
    static constexpr int kCancelId = 2;
    static constexpr int kStatusId = 1157;
    static constexpr int kProgressId = 1084;
    static constexpr int kStartDelayMs = 100;
    static constexpr int kProgressIntervalMs = 200;

    // `views` (may be null) gives the goods list whose group is reloaded at the end.
    CImportUserDB(QWidget* parent, const SUserDataJob& job, bool hideCancel, IWorkspaceHost* views);
    ~CImportUserDB() override;

    bool IsSuccess() const { return m_success; }
    bool IsRunning() const { return m_running; }
    SUserDataImportInfo& GetProgress() { return m_progress; }

    QLabel* GetStatusLabel() const { return m_status; }
    QProgressBar* GetProgressBar() const { return m_bar; }
    QPushButton* GetCancelButton() const { return m_cancel; }

public slots:
    // Asks the job to stop; the dialog stays until the worker has ended.
    void reject() override;
    // The progress timer: the bar and the label follow the progress record.
    void UpdateProgress();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The start timer: prepares the bar, runs the worker, finishes.
    void Run();
    void PrepareRun();
    void FinishRun();
    // The worker's body.
    void WorkerMain();

    SUserDataJob m_job;
    SUserDataImportInfo m_progress;
    IWorkspaceHost* m_views = nullptr;
    bool m_hideCancel = false;
    bool m_success = false;
    std::atomic<bool> m_running{false};
    bool m_finished = false;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_progressTimer = nullptr;
    std::optional<QFont> m_font;
};
