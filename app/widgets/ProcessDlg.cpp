/*
 * Runs one piece of work on a worker thread behind an application-modal progress dialog and brings
 * its failure back to the UI thread. RunWorker hands SProcessRun to ProcessRunEntry, which calls
 * the work and stores the exception it ends by; ReportFailure rethrows that exception once the
 * dialog has closed. m_mayClose is the gate: done and closeEvent refuse to end the dialog until
 * OnProgressPercent has seen a closing percent or RunWorker opens the gate at the end of the work.
 */
#include "app/widgets/ProcessDlg.h"

#include "app/widgets/GradientProgressBar.h"

#include "common/GuiConfig.h"
#include "common/PumpStep.h"
#include "common/WorkerThread.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"

#include <QCloseEvent>
#include <QColor>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

constexpr int kDialogWidth = 360;

// What the worker thread hands back to RunWorker.
struct SProcessRun {
    // Both pointers lead to things that live in or above RunWorker's frame, which stays in place
    // until RunWorkerThread is back.
    const std::function<void(CWorkerProgress&)>* work = nullptr;
    CWorkerProgress* progress = nullptr;
    std::exception_ptr failure;
};

uint32_t ProcessRunEntry(void* data) {
    auto* run = static_cast<SProcessRun*>(data);
    try {
        (*run->work)(*run->progress);
    } catch (const CXException&) {
        run->failure = std::current_exception();
    } catch (const std::exception&) {
        run->failure = std::current_exception();
    } catch (...) {
        // Neither kind the reports know: the worker runner turns it into its own report on the UI thread.
        run->failure = std::current_exception();
        throw;
    }
    return 0;
}

// Shows a failure of the work the way an escaped exception is shown everywhere else.
void ReportFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CXException& exception) {
        CPumpStep::ReportException(exception);
    } catch (const std::exception& exception) {
        CPumpStep::ReportLibraryException(exception);
    } catch (...) {
        // Already reported by the worker runner.
    }
}

}  // namespace

bool IsClosingPercent(int percent) { return percent > 99; }

QString ProgressBarStyleSheet(const QColor& background, const QColor& start, const QColor& end, const QColor& text) {
    return QStringLiteral(
               "QProgressBar { background-color: %1; color: %4; border: 1px solid #8c8c8c; text-align: center; }"
               "QProgressBar::chunk { background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
               "stop:0 %2, stop:1 %3); }")
        .arg(background.name(), start.name(), end.name(), text.name());
}

ProcessDlg::ProcessDlg(QWidget* parent) : QDialog(parent) {
    // No close box: the dialog ends with its work.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetControlId(this, kDialogId);

    m_title = new QLabel(this);
    SetControlId(m_title, kTitleId);
    m_title->setWordWrap(true);

    auto* bar = new CGradientProgressBar(this);
    m_progress = bar;
    SetControlId(m_progress, kProgressId);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setMinimumHeight(20);
    const auto gui = GetGuiConfig();
    bar->SetColors(QColorFromColorref(gui->UpdateDataDlg.ProgressBkColor),
                   QColorFromColorref(gui->UpdateDataDlg.ProgressStartColor),
                   QColorFromColorref(gui->UpdateDataDlg.ProgressEndColor),
                   QColorFromColorref(gui->UpdateDataDlg.ProgressTextColor));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_progress);
    setMinimumWidth(kDialogWidth);
}

void ProcessDlg::SetTitle(const QString& text) {
    m_title->setText(text);
    setWindowTitle(text);
}

QString ProcessDlg::GetTitle() const { return m_title->text(); }

int ProcessDlg::GetPercent() const { return m_progress->value(); }

// The bar shows the clamped value but the gate tests the raw one: 150 shows as 100 and opens it,
// -5 shows as 0 and does not. Once open, a lower percent does not shut it again.
void ProcessDlg::OnProgressPercent(int percent) {
    m_progress->setValue(std::clamp(percent, 0, 100));
    if (IsClosingPercent(percent))
        m_mayClose = true;
}

// Enter and Escape arrive here through accept() and reject(), so holding back the base call is
// what keeps the dialog up.
void ProcessDlg::done(int result) {
    if (m_mayClose)
        QDialog::done(result);
}

void ProcessDlg::closeEvent(QCloseEvent* event) {
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool ProcessDlg::RunWorker(const std::function<void(CWorkerProgress&)>& work) {
    CWorkerProgress progress;
    // The dialog lives in the UI thread, so a percent emitted in the worker thread is queued and
    // the bar moves in the UI thread.
    connect(&progress, &CWorkerProgress::progressPercent, this, &ProcessDlg::OnProgressPercent);
    SProcessRun run;
    run.work = &work;
    run.progress = &progress;

    // Qt applies a changed modality only when the window is next shown, so this has to precede
    // show().
    setWindowModality(Qt::ApplicationModal);
    show();
    std::exception_ptr undelivered;
    try {
        RunWorkerThread(&ProcessRunEntry, &run);
    } catch (...) {
        undelivered = std::current_exception();
    }
    // Whatever the worker did, its end ends the dialog.
    m_mayClose = true;
    // After 100 the user may already have closed the dialog; a second done() would emit its
    // finished signals again.
    if (isVisible())
        done(QDialog::Accepted);

    // An exception that escaped RunWorkerThread goes first; the stored one counts only when none
    // did. Either way the result is false, also for a kind that ReportFailure passes over in
    // silence.
    if (run.failure && !undelivered)
        undelivered = run.failure;
    if (undelivered) {
        ReportFailure(undelivered);
        return false;
    }
    return !run.failure;
}
