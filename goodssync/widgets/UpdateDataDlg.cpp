/*
 * Runs one reference-data update behind a modal dialog. exec() arms a one-shot timer whose OnStart
 * hands the run to RunSyncWorker, while the creep timer keeps moving the bar and copying the run's
 * status text. Dialog and worker meet in the run object: Progress is written from both sides, and
 * reject() only sets Cancel there, leaving it to OnStart to close the dialog. ShowUpdateDataDlg
 * reads the failure text from the run after the dialog has closed.
 */
#include "goodssync/widgets/UpdateDataDlg.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissReference.h"
#include "app/widgets/GradientProgressBar.h"
#include "app/widgets/WorkspaceHost.h"
#include "app/widgets/XStatusBar.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "goodssync/SyncWorker.h"
#include "goodssync/widgets/SyncDialogParts.h"

#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kProgressId = 1084;
constexpr int kCancelId = 1076;
constexpr int kStatusBarId = 0xE801;
constexpr int kFullProgress = 1000;

}  // namespace

CUpdateDataDlg::CUpdateDataDlg(IWebKissReference& reference, bool fullUpdate, int64_t categoryId, IWorkspaceHost* host,
                               QWidget* parent)
    : QDialog(parent), m_run(std::make_unique<CUpdateDataRun>(reference, fullUpdate, categoryId)), m_host(host) {
    SetControlId(this, kDialogId);
    const auto catalogue = GetMainLanguage();
    const auto gui = GetGuiConfig();
    const auto& settings = gui->UpdateDataDlg;
    setWindowTitle(QStringLiteral("更新数据"));

    m_progress = new CGradientProgressBar(this);
    SetControlId(m_progress, kProgressId);
    m_progress->SetColors(QColorFromColorref(settings.ProgressBkColor), QColorFromColorref(settings.ProgressStartColor),
                          QColorFromColorref(settings.ProgressEndColor),
                          QColorFromColorref(settings.ProgressTextColor));
    m_progress->setTextVisible(settings.ShowProgressText != 0);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setRange(0, kFullProgress);
    m_progress->setValue(0);

    m_cancel = new QPushButton(catalogue->Strings.CancelBtn, this);
    SetControlId(m_cancel, kCancelId);
    connect(m_cancel, &QPushButton::clicked, this, &CUpdateDataDlg::reject);

    m_statusBar = new CXStatusBar(this);
    SetControlId(m_statusBar, kStatusBarId);
    m_statusBar->AddPane(0, true);
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFixedHeight(settings.StatusBarHeight);

    sync_dialog::LayOutProgressWithCancel(this, m_progress, m_cancel, m_statusBar, 480);

    ApplyDialogTexts(this, catalogue->UpdateDataDlg, m_font);
    // Set after ApplyDialogTexts, so that a title applied there cannot replace this one.
    if (m_run->IsSingleCategory())
        setWindowTitle(catalogue->Strings.FetchCategoryProperty);

    m_creep = new QTimer(this);
    m_creep->setInterval(kCreepMs);
    connect(m_creep, &QTimer::timeout, this, &CUpdateDataDlg::OnCreep);
}

CUpdateDataDlg::~CUpdateDataDlg() = default;

QString CUpdateDataDlg::StatusText() const { return m_statusBar->GetPaneText(0); }

int CUpdateDataDlg::ProgressValue() const { return m_progress->value(); }

int CUpdateDataDlg::exec() {
    // Armed before QDialog::exec() because that call blocks; the timer then fires inside its event
    // loop. With the dialog as context, the shot is dropped if the dialog is destroyed first.
    QTimer::singleShot(m_startDelay, this, &CUpdateDataDlg::OnStart);
    return QDialog::exec();
}

void CUpdateDataDlg::OnStart() {
    // OnStart is public and also fired by the timer, so a second call during a run must not start
    // another worker.
    if (m_running)
        return;
    m_progress->setRange(0, kFullProgress);
    m_progress->setValue(0);
    // Progress and Cancel are reset before the worker starts; a Cancel left set would reach the
    // new run, and a later reset could wipe out a real one.
    m_run->Progress = 0;
    m_run->Cancel = false;
    m_running = true;
    m_creep->start();
    // The lines below read the outcome and close the dialog, so this call must not return before
    // the run has ended. It also has to let events through, or neither the creep timer nor the
    // cancel button would work.
    RunSyncWorker(QStringLiteral("UpdateDataDlg"), [this] { m_run->Run(); });
    m_running = false;
    // Whatever was refreshed before a failure stays: the workspace reads the categories again in every case.
    if (IUserCenter* center = GetUserCenter())
        if (ILoginedUser* user = center->GetLoginedUser())
            user->ReloadCategories();
    if (m_host)
        m_host->ReloadViews();
    // One more pass by hand shows the final progress and status text, which the last timer tick
    // may have missed.
    OnCreep();
    m_creep->stop();
    // The base class is named on purpose: m_running is already false, so this class's reject()
    // would return at once and the dialog would stay open.
    if (m_run->NotCompleted)
        QDialog::reject();
    else
        QDialog::accept();
}

void CUpdateDataDlg::OnCreep() {
    // The bar creeps towards the next checkpoint without reaching it; the worker sets the checkpoints.
    const int32_t value = m_run->Progress;
    // With Progress at 340 the bar shows 340 and the run's value becomes 341 for the next tick. At
    // 390 the remainder is 90, so it waits there until the worker moves it on; at one step per 500
    // ms that climb takes about 25 seconds.
    if (value < kFullProgress) {
        m_progress->setValue(value);
        int32_t expected = value;
        if (value % 100 < 90)
            m_run->Progress.compare_exchange_strong(expected, value + 1);
    } else {
        m_progress->setValue(kFullProgress);
    }
    m_statusBar->SetPaneText(0, m_run->StatusText());
}

void CUpdateDataDlg::reject() {
    if (!m_running)
        return;  // the dialog ends with its run, not before
    const auto catalogue = GetMainLanguage();
    if (ShowMessageBox(this, catalogue->Strings.ConfirmCancellingUpdating,
                       catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::YesNo,
                       EMsgIcon::Question) != EMsgAnswer::Yes)
        return;
    m_run->Cancel = true;
    m_statusBar->SetPaneText(0, catalogue->Strings.CancellingUpdating);
    // This is the text ShowUpdateDataDlg appends to its failure message.
    m_run->SetMessageText(catalogue->Strings.UpdatingCancelledByUser);
}

bool ShowUpdateDataDlg(bool fullUpdate, int64_t categoryId, IWorkspaceHost* host) {
    IWebKissReference* reference = GetWebKissReference();
    if (!reference)
        return false;
    QWidget* parent = host ? host->GetParentWindow() : nullptr;
    // The dialog lives on the stack and owns the run, so MessageText() can still be read after
    // exec() has returned.
    CUpdateDataDlg dialog(*reference, fullUpdate, categoryId, host, parent);
    if (dialog.exec() == QDialog::Accepted)
        return true;
    const auto catalogue = GetMainLanguage();
    ShowMessageBox(parent, catalogue->Strings.UpdatingFailMsg + dialog.Run().MessageText(),
                   catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok);
    return false;
}

bool AskAndShowUpdateDataDlg(bool fullUpdate, int64_t categoryId, IWorkspaceHost* host) {
    if (fullUpdate) {
        const auto catalogue = GetMainLanguage();
        // Only a forced full update asks first. A refusal returns false like a failed update, but
        // without the failure box.
        if (ShowMessageBox(nullptr, catalogue->Messages.BeSureForceUpdating, catalogue->Messages.SureForceUpdate,
                           EMsgButtons::YesNo, EMsgIcon::Warning) != EMsgAnswer::Yes)
            return false;
    }
    return ShowUpdateDataDlg(fullUpdate, categoryId, host);
}
