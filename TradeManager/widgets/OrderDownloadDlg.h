#pragma once
// The order download's small modal window: a status line, then a progress bar while the details of the
// trades are fetched, and at the end the result text and the button that closes it. The download runs on
// a worker thread (TradeManager/OrderDownload.h) and reports through queued calls; the window cannot be
// closed while it runs (the button, Esc and the close box ask it to stop); the repeats of an Esc held down
// neither ask again nor close its result. UI thread only.

#include "TradeManager/OrderDownload.h"

#include <QDialog>
#include <QFont>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class COrderDownloadDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 272;
    static constexpr int kProgressId = 1084;
    static constexpr int kButtonId = 1427;
    static constexpr int kResultId = 1489;

    explicit COrderDownloadDlg(QWidget* parent = nullptr);
    ~COrderDownloadDlg() override;

    // Starts the download 50 ms after the window shows.
    int exec() override;

    bool IsFinished() const { return m_finished; }
    bool IsChanged() const { return m_job.Changed(); }
    int ResultCount() const { return m_job.ResultCount(); }
    const COrderDownload& Job() const { return m_job; }
    QString GetStatusText() const;
    QString GetResultText() const;
    QString GetButtonText() const;
    bool IsProgressVisible() const;
    int GetProgressValue() const;
    int GetProgressMaximum() const;

public slots:
    // The button, Esc and the close box: a cancel request while the download runs, closing after it.
    void OnCancelButton();
    // The worker's reports.
    void OnProgressRange(int total);
    void OnProgressStep(int position, const QString& status);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunDownload();
    void ShowResult();

    COrderDownload m_job;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_button = nullptr;
    QPlainTextEdit* m_result = nullptr;
    std::optional<QFont> m_font;
    bool m_started = false;
    bool m_finished = false;
};

// Runs the order download in its window over `parent`. `changed` tells whether trades were stored,
// changed or deleted; the result is the number of trades still waiting for their details when there were
// none to fetch (0 otherwise).
int ShowOrderDownloadDlg(QWidget* parent, bool& changed);
