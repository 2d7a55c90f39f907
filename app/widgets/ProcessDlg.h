#pragma once
// The shared modal progress dialog: a title above a gradient progress bar, shown while a worker runs.
//
// The user cannot close it while the work runs (Enter, Escape, the close box and close() do nothing)
// until a percent above 99 has been reported; after that the next close ends it. RunWorker shows it for
// one worker and always closes it when the worker ends, also when the worker ends by an exception: the
// failure is then reported after the dialog has gone, so no unclosable dialog is ever left behind.
//
// UI thread only. The worker reaches the dialog only through the progressPercent signal of the
// CWorkerProgress it is given.

#include "common/WorkerProgress.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;

// Whether a reported percent lets the progress dialog be closed: only the end of the work (above 99).
bool IsClosingPercent(int percent);

// The style of the gradient bar: the background, the gradient from start to end colour along the filled
// part, and the centred percentage text in the text colour.
QString ProgressBarStyleSheet(const QColor& background, const QColor& start, const QColor& end, const QColor& text);

class ProcessDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 253;
    static constexpr int kProgressId = 1269;
    static constexpr int kTitleId = 1270;

    // The bar takes its colours from the GUI settings (section UpdateDataDlg).
    explicit ProcessDlg(QWidget* parent = nullptr);

    // The text shown above the bar.
    void SetTitle(const QString& text);
    QString GetTitle() const;

    // Runs work on a worker thread while the dialog is shown application-modal, and returns once the
    // worker has ended and the dialog has closed. True when the work returned; false when it ended by an
    // exception, which has then been reported through the pump step's reports (common/PumpStep.h) after
    // the dialog closed.
    bool RunWorker(const std::function<void(CWorkerProgress&)>& work);

    bool MayClose() const { return m_mayClose; }
    int GetPercent() const;

public slots:
    // The worker's report: moves the bar; above 99 the dialog may be closed.
    void OnProgressPercent(int percent);

public:
    // Ends the dialog only once it may close.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_mayClose = false;
};
