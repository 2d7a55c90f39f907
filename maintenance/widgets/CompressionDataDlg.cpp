/*
 * Runs the compression of a member's data on a worker thread behind a modal dialog with a progress
 * bar and a Cancel button. Showing the dialog queues Run, which hands the worker pointers to its
 * own local variables, waits for it to end, shows the result and closes the dialog. The worker
 * reports percents through CWorkerProgress and the start of the compaction through a queued slot
 * call; the dialog answers through the atomic cancel flag. Until m_finished is set, Escape and
 * close requests are refused, because the worker still uses the dialog and its members.
 */
#include "maintenance/widgets/CompressionDataDlg.h"

#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/PumpStep.h"
#include "common/StoreFault.h"
#include "common/WorkerProgress.h"
#include "common/WorkerThread.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "maintenance/DataCompression.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// What the worker works with and hands back.
struct SCompressionRun {
    // The pointers are borrowed from the dialog and from Run's stack, so they hold only while Run
    // waits for the worker.
    CUserDB* store = nullptr;
    QString pictureFolder;
    const std::atomic<bool>* cancel = nullptr;
    CWorkerProgress* progress = nullptr;
    QObject* dialog = nullptr;
    SCompressionOutcome outcome;
};

// Runs on the worker thread. The outcome is written into the shared record as the last step, and
// Run reads it only once the worker call is over.
uint32_t CompressionThreadProc(void* data) {
    auto* run = static_cast<SCompressionRun*>(data);
    CDataCompression::SReports reports;
    reports.percent = [run](int32_t percent) { run->progress->SetPercent(percent); };
    reports.compactionStarted = [run] {
        // Queued, so the slot touches the button and the timer on the dialog's thread and not on
        // the worker's. It is looked up by name at run time: renaming the slot without this string
        // still compiles, but the call is lost.
        QMetaObject::invokeMethod(run->dialog, "OnCompactionStarted", Qt::QueuedConnection);
    };
    CDataCompression compression(*run->store, run->pictureFolder, *run->cancel, reports);
    run->outcome = compression.Run();
    return 1;
}

}  // namespace

CCompressionDataDlg::CCompressionDataDlg(CUserDB& store, const QString& pictureFolder, QWidget* parent)
    : QDialog(parent), m_store(store), m_pictureFolder(pictureFolder) {
    SetControlId(this, kDialogId);
    // No close box: the dialog ends with its work.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("正在压缩数据..."));

    m_bar = new QProgressBar(this);
    SetControlId(m_bar, kProgressId);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(380);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_cancelButton, kCancelId);
    // Keeps Enter from pressing Cancel, which QDialog would otherwise do for an auto-default
    // button.
    m_cancelButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 12);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);

    m_compactTimer = new QTimer(this);
    m_compactTimer->setInterval(kCompactTimerMs);
    connect(m_compactTimer, &QTimer::timeout, this, &CCompressionDataDlg::OnCompactTimer);
    connect(m_cancelButton, &QPushButton::clicked, this, &CCompressionDataDlg::OnCancelButton);
}

CCompressionDataDlg::~CCompressionDataDlg() = default;

void CCompressionDataDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, so the flag keeps a second show event from starting a
    // second run. The zero timer lets this event return first; Run then starts from the event
    // loop.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &CCompressionDataDlg::Run);
    }
}

// Escape arrives here. Run ends the dialog through done(), so ignoring the request does not block
// the regular end.
void CCompressionDataDlg::reject() {
    if (m_finished)
        QDialog::reject();
}

void CCompressionDataDlg::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

void CCompressionDataDlg::OnCancelButton() {
    // The slot is public and can be called without a click, so it checks for itself that no cancel
    // is under way and that the button has not been disabled by the compaction.
    if (m_cancel || !m_cancelButton->isEnabled())
        return;
    const EMsgAnswer answer = ShowMessageBox(this, GetMainLanguage()->Messages.CancelCompressMsg,
                                             GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName,
                                             EMsgButtons::YesNo, EMsgIcon::Question);
    if (answer != EMsgAnswer::Yes)
        return;
    m_cancelButton->setEnabled(false);
    // The worker reads this flag through the pointer in its record. It is not set back, so a
    // dialog object serves for one run.
    m_cancel = true;
}

void CCompressionDataDlg::OnProgressPercent(int percent) {
    // Kept within the bar's range, so 130 becomes 100. The value is also where OnCompactTimer goes
    // on counting.
    m_progress = std::clamp(double(percent), 0.0, 100.0);
    m_bar->setValue(int(m_progress));
}

void CCompressionDataDlg::OnCompactionStarted() {
    m_cancelButton->setEnabled(false);
    m_compactTimer->start();
}

// Adds one percent for each 900 ms tick, as an estimate and not a measurement: from 90 the bar
// needs ten ticks, about nine seconds, to reach 100, where the timer stops itself.
void CCompressionDataDlg::OnCompactTimer() {
    if (m_progress < 100) {
        m_progress += 1;
        m_bar->setValue(int(m_progress));
    }
    if (m_progress >= 100)
        m_compactTimer->stop();
}

// Both local objects, progress and run, are used by the worker through pointers, so this function
// must not return before the worker has ended.
void CCompressionDataDlg::Run() {
    CWorkerProgress progress;
    connect(&progress, &CWorkerProgress::progressPercent, this, &CCompressionDataDlg::OnProgressPercent);
    SCompressionRun run;
    run.store = &m_store;
    run.pictureFolder = m_pictureFolder;
    run.cancel = &m_cancel;
    run.progress = &progress;
    run.dialog = this;
    m_running = true;
    bool failed = false;
    try {
        RunWorkerThread(&CompressionThreadProc, &run);
    } catch (const CXException& exception) {
        // The exception has been reported to the seller by the handler, so this flag suppresses
        // the closing message and makes the dialog end as rejected.
        failed = true;
        CPumpStep::ReportException(exception);
    } catch (const std::exception& exception) {
        failed = true;
        CPumpStep::ReportLibraryException(exception);
    }
    // The percents still queued belong to this run.
    QCoreApplication::sendPostedEvents(this);
    m_running = false;
    // Stopped after the posted events are delivered, since a late OnCompactionStarted among them
    // would start the timer again.
    m_compactTimer->stop();
    m_deletedFiles = run.outcome.DeletedFiles;
    m_compacted = run.outcome.Compacted;

    const auto catalogue = GetMainLanguage();
    const QString caption = catalogue->Strings.TxtDescr_MainPage_MainAppName;
    // A cancelled run ends without a message. Otherwise the compaction alone decides between
    // success and failure, and a failure shows the reason it left in the outcome.
    if (!run.outcome.Cancelled && !failed) {
        if (run.outcome.Compacted)
            ShowMessageBox(this, catalogue->Messages.CompressCompleted, caption, EMsgButtons::Ok,
                           EMsgIcon::Information);
        else
            ShowMessageBox(this, WithStoreFaultText(catalogue->Messages.CompressError, run.outcome.CompactionError),
                           caption, EMsgButtons::Ok, EMsgIcon::Warning);
    }
    // Set after the message box, so the dialog cannot be dismissed from outside before its result
    // has been shown.
    m_finished = true;
    done(run.outcome.Cancelled || failed || !run.outcome.Compacted ? QDialog::Rejected : QDialog::Accepted);
}

void RunDataCompression(QWidget* parent) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (!user || !user->GetUserDB())
        return;
    const auto catalogue = GetMainLanguage();
    if (ShowMessageBox(parent, catalogue->Messages.CompressDBOk, catalogue->Strings.TxtDescr_MainPage_MainAppName,
                       EMsgButtons::YesNo, EMsgIcon::Question) != EMsgAnswer::Yes)
        return;
    // Binds the dialog to the open store by reference, so the store has to stay open until exec
    // returns. The dialog has already told the seller the result, so the return value is not
    // needed.
    CCompressionDataDlg dialog(*user->GetUserDB(), CAppPathes::instance().GetUserImagesFolder(user->GetNick()), parent);
    dialog.exec();
}
