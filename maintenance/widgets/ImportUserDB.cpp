/*
 * Runs one import or backup job on a worker thread while a dialog shows its status text and steps.
 * A single-shot timer armed by the constructor calls Run, which prepares the bar, waits for the
 * worker and then finishes the dialog. The two sides meet in the progress record: the job writes
 * steps and text that a repeating timer copies to the controls, and the dialog writes the cancel
 * request. Until the finished flag is set, attempts to close the dialog only raise that request.
 */
#include "maintenance/widgets/ImportUserDB.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/ProcessDlg.h"
#include "app/widgets/WorkspaceHost.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/PumpStep.h"
#include "common/WorkerThread.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

CImportUserDB::CImportUserDB(QWidget* parent, const SUserDataJob& job, bool hideCancel, IWorkspaceHost* views)
    : QDialog(parent), m_job(job), m_views(views), m_hideCancel(hideCancel) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("ZanvelQuillmate数据导入"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_status = new QLabel(QStringLiteral("数据导入"), this);
    SetControlId(m_status, kStatusId);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, kProgressId);
    m_bar->setAlignment(Qt::AlignCenter);
    m_bar->setMinimumHeight(22);
    m_bar->hide();
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_cancel, kCancelId);
    // Push buttons in a QDialog are auto-default, so without this the Enter key could press the
    // button and cancel the job.
    m_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(m_cancel, &QPushButton::clicked, this, &CImportUserDB::reject);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &CImportUserDB::UpdateProgress);

    ApplyDialogTexts(this, GetMainLanguage()->ImportUserDB, m_font);
    // The delay counts from construction, not from showing, and needs a running event loop. As the
    // dialog is the timer's context object, Run is not called if the dialog is destroyed first.
    QTimer::singleShot(kStartDelayMs, this, &CImportUserDB::Run);
}

CImportUserDB::~CImportUserDB() = default;

void CImportUserDB::reject() {
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // PrepareRun does not clear this request, so a cancel made before the worker has started still
    // counts: WorkerMain then returns at once and the dialog ends as rejected.
    m_progress.Cancel = true;
}

void CImportUserDB::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    m_progress.Cancel = true;
    event->ignore();
}

void CImportUserDB::PrepareRun() {
    const auto gui = GetGuiConfig();
    const auto& colours = gui->DownloadGoodsDlg;
    m_bar->setStyleSheet(ProgressBarStyleSheet(
        QColorFromColorref(colours.ProgressBkColor), QColorFromColorref(colours.ProgressStartColor),
        QColorFromColorref(colours.ProgressEndColor), QColorFromColorref(colours.ProgressTextColor)));
    m_bar->setTextVisible(colours.ShowProgressText != 0);
    m_bar->show();
    if (m_hideCancel) {
        m_cancel->hide();
    } else {
        m_cancel->setText(GetMainLanguage()->Strings.CancelBtn);
        m_cancel->show();
    }
    m_success = false;
    m_running = false;
    m_progress.DoneSteps = 0;
    // One step in total with none done gives the bar a valid range and 0 percent until the job
    // sets its own numbers.
    m_progress.TotalSteps = 1;
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_progressTimer->start();
}

void CImportUserDB::UpdateProgress() {
    // The timer already ticks before the worker has begun; those ticks must not replace the
    // prepared bar.
    if (!m_running)
        return;
    const int32_t total = m_progress.TotalSteps;
    int32_t done = m_progress.DoneSteps;
    // With 12 steps done of 10 the record is set back to 10 and the bar shows full.
    if (done > total) {
        m_progress.DoneSteps = total;
        done = total;
    }
    // Nothing to count (a copy without pictures) is the whole of it: a bar of no steps would turn into a
    // moving busy mark without a percentage.
    if (total <= 0) {
        m_bar->setRange(0, 1);
        m_bar->setValue(1);
    } else {
        // The range goes first because QProgressBar ignores a value outside it: coming from 0 to
        // 1, a value of 40 out of 250 would be dropped.
        if (m_bar->maximum() != total)
            m_bar->setRange(0, total);
        if (m_bar->value() != done)
            m_bar->setValue(done);
    }
    const QString status = m_progress.StatusText();
    // The label is set only when the text differs by more than letter case, which spares a repaint
    // on each tick.
    if (!status.isEmpty() && status.compare(m_status->text(), Qt::CaseInsensitive) != 0)
        m_status->setText(status);
}

void CImportUserDB::WorkerMain() {
    if (m_progress.Cancel)
        return;
    m_running = true;
    m_progress.SetStatusText(GetMainLanguage()->Strings.BeginImportDB);
    if (m_progress.Cancel) {
        m_running = false;
        return;
    }
    try {
        // m_success is a plain bool written on the worker; FinishRun reads it only after
        // RunWorkerThread has returned.
        m_success = RunUserDataWork(m_job, m_progress);
    } catch (...) {
        m_running = false;
        throw;
    }
    m_running = false;
}

void CImportUserDB::Run() {
    try {
        PrepareRun();
        RunWorkerThread(
            [](void* data) -> uint32_t {
                static_cast<CImportUserDB*>(data)->WorkerMain();
                return 0;
            },
            this);
    } catch (const CXException& exception) {
        // A failure is reported here and does not leave Run, so FinishRun below still ends the
        // dialog.
        m_success = false;
        CPumpStep::ReportException(exception);
    } catch (const std::exception& exception) {
        m_success = false;
        CPumpStep::ReportLibraryException(exception);
    }
    FinishRun();
}

void CImportUserDB::FinishRun() {
    m_progressTimer->stop();
    // The dialog is released whatever the steps below meet: left unfinished, nothing could close it.
    m_finished = true;
    try {
        m_cancel->setText(GetMainLanguage()->Strings.CloseBtn);
        // The last state of the record, also when the worker was quicker than the timer.
        m_running = true;
        UpdateProgress();
        m_running = false;
        // The store may still be busy (another worker, another program): the list then stays as it was and
        // the failure is shown; the run's own outcome stands.
        IGoodsGroup* group = m_views ? m_views->GetShownGroup() : nullptr;
        if (group) {
            const int32_t count = group->LoadGoodsIndexes();
            // With a count of 0 the list is not told to reload.
            if (count > 0)
                m_views->ReloadGoodsList();
        }
    } catch (const CXException& exception) {
        CPumpStep::ReportException(exception);
    } catch (const std::exception& exception) {
        CPumpStep::ReportLibraryException(exception);
    }
    // Needed again here because an exception from UpdateProgress above would leave the flag set.
    m_running = false;
    done(m_success ? QDialog::Accepted : QDialog::Rejected);
}
