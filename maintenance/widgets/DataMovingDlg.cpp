/*
 * Runs a data upgrade on a worker thread behind a modal progress dialog and turns its outcome into
 * an end code and a message. RunDataMoving drives it: it sets the rows and the mode, calls
 * RunModal, shows the result and records a completed run in the member's configuration. The worker
 * only emits signals, which are queued to the dialog, so the bar and the ended flag change on the
 * UI thread alone. That flag decides when the dialog may close and turns a second end into a
 * no-op.
 */
#include "maintenance/widgets/DataMovingDlg.h"

#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/widgets/XStatusBar.h"
#include "common/CommonConfiguration.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/TextFormat.h"
#include "common/WorkerThread.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lives on RunModal's stack and holds only borrowed pointers, so it is valid just as long as
// RunModal waits for the worker.
struct SDataMovingRun {
    CDataMoving* dialog = nullptr;
    CDataUpgrade* upgrade = nullptr;
    const CDataMoving::Work* work = nullptr;
    int32_t mode = 0;
};

uint32_t DataMovingEntry(void* data) {
    auto* run = static_cast<SDataMovingRun*>(data);
    CDataMoving* dialog = run->dialog;
    const CDataUpgrade::PercentSink percent = [dialog](int value) { emit dialog->dataMovingPercent(value); };
    int32_t result = 0;
    try {
        // An empty work function tests false, and the upgrade's own Run is then the worker's body;
        // both get the same percent sink.
        result = (*run->work) ? (*run->work)(*run->upgrade, run->mode, percent) : run->upgrade->Run(run->mode, percent);
    } catch (const CXException&) {
        result = kDataMovingException;
        throw;  // reported on the UI thread by the worker runner; the dialog still ends below
    } catch (...) {
        result = kDataMovingError;
        throw;
    }
    // Reached only when the work returned normally: a rethrown exception skips this signal, and
    // RunModal then ends the dialog itself.
    emit dialog->dataMovingEnd(result);
    return 0;
}

}  // namespace

// The upgrade starts with no rows, so m_upgrade is never null and GetUpgrade can be called before
// SetRows.
CDataMoving::CDataMoving(QWidget* parent)
    : QDialog(parent), m_upgrade(std::make_unique<CDataUpgrade>(std::vector<int64_t>())) {
    // No system menu and no close box: the worker runs to its end.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("数据升级"));

    m_progress = new QProgressBar(this);
    SetControlId(m_progress, kProgressId);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_statusBar = new CXStatusBar(this);
    SetControlId(m_statusBar, kStatusBarId);
    m_statusBar->AddPane(0, true);
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFixedHeight(GetGuiConfig()->UpdateDataDlg.StatusBarHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(34, 30, 34, 24);
    body->addWidget(m_progress);
    layout->addLayout(body, 1);
    layout->addWidget(m_statusBar);
    setMinimumWidth(580);

    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->ImportUserDB, m_font);
    m_statusBar->SetPaneText(0, catalogue->Strings.DataMovingStatus);

    // The signals are emitted on the worker, while the slots touch controls and must run on the UI
    // thread. Queued calls also keep their order, so percents sent before the end are handled
    // before it.
    connect(this, &CDataMoving::dataMovingPercent, this, &CDataMoving::OnDataMovingPercent, Qt::QueuedConnection);
    connect(this, &CDataMoving::dataMovingEnd, this, &CDataMoving::OnDataMovingEnd, Qt::QueuedConnection);
}

CDataMoving::~CDataMoving() = default;

// Replaces the whole upgrade object, which ends any reference taken from GetUpgrade. It must not
// be called while RunModal runs, because the worker holds a raw pointer to the old object.
void CDataMoving::SetRows(std::vector<int64_t> rowIds) {
    m_upgrade = std::make_unique<CDataUpgrade>(std::move(rowIds));
}

int CDataMoving::GetPercent() const { return m_progress->value(); }

QString CDataMoving::GetStatusText() const { return m_statusBar->GetPaneText(0); }

void CDataMoving::OnDataMovingPercent(int percent) {
    // A percent of -1 leaves the bar where it is, 40 shows 40, and 130 is cut to 100.
    if (percent >= 0)
        m_progress->setValue(std::min(percent, 100));
}

void CDataMoving::OnDataMovingEnd(int workerResult) {
    if (m_ended)
        return;
    // Set before done(), since closeEvent refuses to close the dialog until this is true.
    m_ended = true;
    m_progress->setValue(100);
    done(DataMovingEndCode(workerResult, m_upgrade->GetFailedRows().size(), m_upgrade->GetGoneCount()));
}

void CDataMoving::reject() {
    // The cancel handler that Escape reaches does nothing.
}

void CDataMoving::closeEvent(QCloseEvent* event) {
    if (!m_ended)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

int32_t CDataMoving::RunModal(const Work& work) {
    m_progress->setValue(0);
    m_ended = false;
    setResult(0);
    // Qt applies a changed modality only when the window is next shown, so this has to come before
    // show().
    setWindowModality(Qt::ApplicationModal);
    show();
    SDataMovingRun run{this, m_upgrade.get(), &work, m_mode};
    bool failed = false;
    try {
        RunWorkerThread(&DataMovingEntry, &run);
    } catch (...) {
        failed = true;  // already reported as the worker runner reports every escaped exception
    }
    // The end may still be queued (or was never sent when the worker ended by an exception): the dialog
    // ends with the worker in every case, never left open without one.
    QCoreApplication::sendPostedEvents(this);
    // After a normal return the queued end has just been delivered and this is skipped. After an
    // exception no end was sent, so the end code is built here from kDataMovingError.
    if (!m_ended)
        OnDataMovingEnd(failed ? kDataMovingError : 0);
    hide();
    return result();
}

QString CDataMoving::ResultText(int32_t endCode) const {
    const auto catalogue = GetMainLanguage();
    const auto& strings = catalogue->Strings;
    const auto& builtIn = CMainLanguage::BuiltIn().Strings;
    const int32_t failed = int32_t(m_upgrade->GetFailedRows().size());
    switch (endCode) {
    case kDataMovingSomeFailed:
        return FormatText(strings.DataMovingFinished, builtIn.DataMovingFinished, {failed});
    case kDataMovingSomeGone:
        // With a total of 10 rows and 3 failed ones the text gets 7 and 3, in that order.
        return FormatText(strings.ItemDeletedOnline, builtIn.ItemDeletedOnline,
                          {m_upgrade->GetTotal() - failed, failed});
    case kDataMovingDone:
        return strings.AfterDataMovingAdvise;
    case kDataMovingException:
        return strings.DataMovingError + m_upgrade->GetErrorText();
    case kDataMovingError:
        return strings.DataMovingError + strings.dataMovingerrorHappen;
    default:
        return QString();
    }
}

void CDataMoving::ShowResult(int32_t endCode) {
    const QString text = ResultText(endCode);
    if (!text.isEmpty())
        ShowMessageBox(parentWidget(), text, windowTitle(), EMsgButtons::Ok, EMsgIcon::Information);
}

void RunDataMoving(const std::vector<int64_t>& rowIds, QWidget* parent) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    CDataMoving dialog(parent);
    dialog.SetRows(rowIds);
    // Without a logged-in member the mode is chosen as if no run had been recorded, and nothing is
    // saved afterwards.
    const int32_t lastDataMoving = user ? user->GetUserConfig().Updater.LastDataMoving : 0;
    dialog.SetMode(ChooseDataMovingMode(int32_t(rowIds.size()),
                                        GetCommonConfigHolder().Get()->BizRules.DatamoveTopChosen, lastDataMoving));
    const int32_t endCode = dialog.RunModal();
    dialog.ShowResult(endCode);
    // A run that failed leaves the record as it was, so the next start tries again.
    if (user && IsCompletedDataMoving(endCode)) {
        user->GetUserConfig().Updater.LastDataMoving = 1;
        user->SaveUserConfig();
    }
}
