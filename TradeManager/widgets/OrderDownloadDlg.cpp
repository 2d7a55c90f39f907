/*
 * Runs the order download on a worker thread behind a modal window and leaves its result text
 * there to be read. exec() arms a timer, RunDownload then hands the job to the worker and comes
 * back only when the worker has ended, and ShowResult switches the window to its final state.
 * Progress travels the other way, as queued calls to the OnProgress slots. m_finished decides what
 * the button, Esc and the close box do: before it is set they cancel the job, afterwards they
 * close the window.
 */
#include "TradeManager/widgets/OrderDownloadDlg.h"

#include "common/MainLanguage.h"
#include "common/WorkerThread.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HeldKeys.h"
#include "common/widgets/WindowTexts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The window shows before the work starts, so the seller sees what is happening.
constexpr int kStartDelayMs = 50;

struct SDownloadWork {
    COrderDownload* Job;
    COrderDownloadDlg* Dialog;
};

uint32_t DownloadOrders(void* data) {
    auto* work = static_cast<SDownloadWork*>(data);
    COrderDownloadDlg* dialog = work->Dialog;
    SOrderDownloadCallbacks callbacks;
    // The window outlives the worker (RunWorkerThread waits for it), so the queued calls find it.
    callbacks.Range = [dialog](int32_t total) {
        // The queued call runs later on the window's thread, so the lambda holds its own copies of
        // the values; a captured reference to the status text could be gone by then.
        QMetaObject::invokeMethod(
            dialog, [dialog, total] { dialog->OnProgressRange(total); }, Qt::QueuedConnection);
    };
    callbacks.Step = [dialog](int32_t position, const QString& status) {
        QMetaObject::invokeMethod(
            dialog, [dialog, position, status] { dialog->OnProgressStep(position, status); }, Qt::QueuedConnection);
    };
    work->Job->Run(callbacks);
    return 0;
}

}  // namespace

COrderDownloadDlg::COrderDownloadDlg(QWidget* parent) : QDialog(parent) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("订单下载"));
    setModal(true);
    // An Esc held down from the stop would close the result unread.
    GuardAgainstHeldKeys(this);
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();

    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(catalogue->Strings.CheckTrades, this);
    m_status->setWordWrap(true);
    m_progress = new QProgressBar(this);
    SetControlId(m_progress, kProgressId);
    m_progress->setRange(0, 0);
    m_progress->hide();
    m_result = new QPlainTextEdit(this);
    SetControlId(m_result, kResultId);
    m_result->setReadOnly(true);
    m_result->hide();
    m_button = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_button, kButtonId);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_result);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QPushButton::clicked, this, &COrderDownloadDlg::OnCancelButton);
    ApplyDialogTexts(this, catalogue->OrderDownloadDlg, m_font);
    resize(420, 160);
}

COrderDownloadDlg::~COrderDownloadDlg() = default;

int COrderDownloadDlg::exec() {
    // A second exec() shows the window again without running the job twice.
    if (!m_started) {
        m_started = true;
        // Armed before QDialog::exec() because that call blocks; the timer fires inside its event
        // loop.
        QTimer::singleShot(kStartDelayMs, this, [this] { RunDownload(); });
    }
    return QDialog::exec();
}

void COrderDownloadDlg::RunDownload() {
    // The work record can live on the stack because RunWorkerThread returns only after the worker
    // has finished with it.
    SDownloadWork work{&m_job, this};
    RunWorkerThread(&DownloadOrders, &work);
    ShowResult();
}

void COrderDownloadDlg::ShowResult() {
    // Set first, so that step reports still waiting in the event queue are dropped by
    // OnProgressStep, and the button closes the window from now on.
    m_finished = true;
    m_progress->setValue(m_progress->maximum());
    m_status->clear();
    m_status->hide();
    m_progress->hide();
    m_result->setPlainText(m_job.ResultText());
    m_result->show();
    m_button->setText(GetMainLanguage()->Strings.ProgressButtonChange);
}

void COrderDownloadDlg::OnCancelButton() {
    if (m_finished) {
        reject();
        return;
    }
    // This only asks: the window stays open until the job returns and ShowResult has run.
    m_job.Cancel();
}

void COrderDownloadDlg::OnProgressRange(int total) {
    m_status->clear();
    m_progress->setRange(0, total);
    m_progress->setValue(0);
    m_progress->show();
}

void COrderDownloadDlg::OnProgressStep(int position, const QString& status) {
    if (m_finished)
        return;
    m_progress->setValue(position);
    m_status->setText(status);
}

void COrderDownloadDlg::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open; the worker's callbacks still hold a pointer to it.
    event->ignore();
    OnCancelButton();
}

void COrderDownloadDlg::keyPressEvent(QKeyEvent* event) {
    // Esc must not reach QDialog while the job runs, since its default handling rejects the dialog
    // and would end exec() under the worker.
    if (event->key() == Qt::Key_Escape) {
        OnCancelButton();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString COrderDownloadDlg::GetStatusText() const { return m_status->text(); }
QString COrderDownloadDlg::GetResultText() const { return m_result->toPlainText(); }
QString COrderDownloadDlg::GetButtonText() const { return m_button->text(); }
bool COrderDownloadDlg::IsProgressVisible() const { return m_progress->isVisible(); }
int COrderDownloadDlg::GetProgressValue() const { return m_progress->value(); }
int COrderDownloadDlg::GetProgressMaximum() const { return m_progress->maximum(); }

int ShowOrderDownloadDlg(QWidget* parent, bool& changed) {
    COrderDownloadDlg dialog(parent);
    dialog.exec();
    // The outcome is read from the job, not from the return value of exec(), which is a rejection
    // even after a complete download.
    changed = dialog.IsChanged();
    return dialog.ResultCount();
}
