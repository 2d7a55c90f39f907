#pragma once
// The reference-data update's progress dialog: it starts the update (CUpdateDataRun,
// goodssync/UpdateDataRun.h) a moment after it is shown, lets the bar creep between the run's checkpoints
// and ends by itself with Accepted when the run completed, else Rejected; the caller reports a failure.
//
// UI thread only.

#include "goodssync/UpdateDataRun.h"

#include <QDialog>
#include <QFont>

#include <memory>
#include <optional>

class CGradientProgressBar;
class CXStatusBar;
class IWorkspaceHost;
class QPushButton;
class QTimer;

class CUpdateDataDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 149;
    // The pause before the run, so that the dialog is on screen first; the creep timer.
    static constexpr int kStartDelayMs = 1000;
    static constexpr int kCreepMs = 500;

    CUpdateDataDlg(IWebKissReference& reference, bool fullUpdate, int64_t categoryId, IWorkspaceHost* host,
                   QWidget* parent = nullptr);
    ~CUpdateDataDlg() override;

    // Tests start the run at once.
    void SetStartDelay(int milliseconds) { m_startDelay = milliseconds; }
    int exec() override;

    // The cancel button, Escape and the close box: asks, then stops the run before its next call.
    void reject() override;
    // The run's start (the one-shot timer) and the creep (the repeating one), callable as they fire.
    void OnStart();
    void OnCreep();

    CUpdateDataRun& Run() { return *m_run; }
    QString StatusText() const;
    int ProgressValue() const;
    QPushButton* CancelButton() const { return m_cancel; }

private:
    std::unique_ptr<CUpdateDataRun> m_run;
    IWorkspaceHost* m_host = nullptr;
    CGradientProgressBar* m_progress = nullptr;
    CXStatusBar* m_statusBar = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_creep = nullptr;
    std::optional<QFont> m_font;
    int m_startDelay = kStartDelayMs;
    bool m_running = false;
};

// The update with the dialog: true when it completed. Without success it tells the seller why. With
// `fullUpdate` AskAndShowUpdateDataDlg first asks whether to go on (a "no" does nothing and gives false).
bool ShowUpdateDataDlg(bool fullUpdate, int64_t categoryId, IWorkspaceHost* host);
bool AskAndShowUpdateDataDlg(bool fullUpdate, int64_t categoryId, IWorkspaceHost* host);
