#include "mendora/widgets/MendoraDlg.h"

#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/WorkerThread.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/UiServices.h"
#include "mendora/MemberStoreFolder.h"
#include "mendora/RepairJob.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

const char16_t kMendoraCaption[] = u"数据库修复工具v1.0";
const char16_t kMendoraBoxCaption[] = u"数据库修复工具";
const char16_t kChooseFileText[] = u"请选择数据库文件！";
const char16_t kFileMissingText[] = u"数据库文件不存在！";
const char16_t kAlreadyRepairedText[] = u"该文件已被修复过！";
const char16_t kAskCancelText[] = u"是否取消修复！";
const char16_t kReadyText[] = u"准备就绪";
const char16_t kCountingFailedText[] = u"数据统计失败，无法估计正确的进度。";
const char16_t kProgressText[] = u"正在恢复数据，已读取 %1 条数据。";
const char16_t kProgressUnreadText[] = u"正在恢复数据，已读取 %1 条数据，%2 条暂未读出。";
const char16_t kFinishedNoLossText[] = u"恢复结束，共恢复 %1 条数据，未发现数据丢失。";
const char16_t kFinishedLossText[] = u"恢复结束，共恢复 %1 条数据，丢失 %2 条。";
const char16_t kFinishedLossAtLeastText[] = u"恢复结束，共恢复 %1 条数据，丢失至少 %2 条，另有数据可能丢失。";
const char16_t kFinishedMaybeLossText[] = u"恢复结束，共恢复 %1 条数据，可能有数据丢失。";
const char16_t kBackupKeptText[] = u"原数据库文件已备份为 %1";
const char16_t kNoDamageText[] =
    u"检查完毕，没有发现损坏：%1 条数据全部完好地读出，没有丢失。数据库本来就是好的，不需要修复。";

namespace {

// How often the counts the worker keeps reach the window.
constexpr int kRefreshMs = 100;
constexpr int kRepairButtonId = 1;
constexpr int kCancelButtonId = 2;

QString Text(const char16_t* text) { return QString::fromUtf16(text); }

EMsgAnswer Ask(QWidget* parent, const QString& text, EMsgButtons buttons, EMsgIcon icon) {
    return ShowMessageBox(parent, text, Text(kMendoraBoxCaption), buttons, icon);
}

// A path as the seller would write it: a doubled slash (a folder given with its own slash before the
// file's name) or a "." step names the same file, and the field shows it once. Empty stays empty.
QString PlainPath(const QString& path) { return path.isEmpty() ? path : QDir::cleanPath(path); }

struct SRepairWork {
    CRepairJob* Job = nullptr;
    SRepairResult Result;
};

// The end text and, below it, the name of the backup the repair made, so the seller knows where the old
// file went (each repair's backup has a name of its own).
QString WithBackupName(const QString& message, const SRepairPaths& paths) {
    const QString backup = NewestBackupPath(paths);
    return backup.isEmpty() ? message
                            : message + QStringLiteral("\n") + Text(kBackupKeptText).arg(QFileInfo(backup).fileName());
}

// A repair that read every row by its own table, lost none and rebuilt nothing found no damage: a sound
// store is told so, not that it was "repaired".
// "No damage" only where every page held its checksum, every check passed and nothing was set aside,
// left out or made anew.
bool FoundNoDamage(const SRepairResult& result) {
    return result.Failed == 0 && result.FromPages == 0 && result.LostAndFound == 0 && !result.SchemaRebuilt &&
           result.SchemaLosses.isEmpty() && !result.JournalSetAside && !result.JournalTorn && !result.MaybeChanged &&
           result.BrokenSealPages == 0 && result.UnsealedPages == 0 && !result.WithoutChecksums &&
           result.RebuiltIndexes.isEmpty() &&
           std::all_of(result.Losses.begin(), result.Losses.end(),
                       [](const STableLoss& loss) { return loss.Lost == 0 && !loss.CutOff && loss.KeptApart == 0; });
}

uint32_t RunRepairWork(void* data) {
    auto* work = static_cast<SRepairWork*>(data);
    work->Result = work->Job->Run();
    return work->Result.Outcome == ERepairOutcome::Done ? 1 : 0;
}

}  // namespace

// Rows the copy by rowid could not read are mostly read back from the pages later: the line counts what
// the new file holds and what the end box names as lost, never the failed reads.
QString FinishedCountsText(const SRepairResult& result) {
    int64_t lost = 0;
    bool uncounted = false;
    for (const STableLoss& loss : result.Losses) {
        if (loss.Lost < 0)
            uncounted = true;
        else
            lost += loss.Lost;
    }
    const QString copied = QString::number(result.Copied);
    if (uncounted)
        return lost > 0 ? Text(kFinishedLossAtLeastText).arg(copied, QString::number(lost))
                        : Text(kFinishedMaybeLossText).arg(copied);
    return lost > 0 ? Text(kFinishedLossText).arg(copied, QString::number(lost))
                    : Text(kFinishedNoLossText).arg(copied);
}

CMendoraDlg::CMendoraDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(kMendoraCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择需要修复的数据库文件："), this));
    auto* pathRow = new QHBoxLayout;
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setMinimumWidth(360);
    m_browseButton = new QPushButton(QStringLiteral("…"), this);
    m_browseButton->setFixedWidth(m_browseButton->fontMetrics().horizontalAdvance(QStringLiteral("……")) + 16);
    m_browseButton->setAutoDefault(false);
    pathRow->addWidget(m_pathEdit);
    pathRow->addWidget(m_browseButton);
    layout->addLayout(pathRow);
    m_progressText = new QLabel(Text(kReadyText), this);
    m_progressText->setWordWrap(true);
    layout->addWidget(m_progressText);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    m_statusText = new QLabel(this);
    m_statusText->setWordWrap(true);
    layout->addWidget(m_statusText);
    // Cancel stops a running repair; it has nothing to stop before one starts.
    const SChooserButtons buttons = MakeChooserButtons(
        *this, QStringLiteral("修复"), kRepairButtonId, QStringLiteral("取消"), kCancelButtonId, [this] { OnStart(); },
        [this] { OnCancelRepair(); });
    m_repairButton = buttons.ok;
    m_cancelButton = buttons.cancel;
    m_cancelButton->setEnabled(false);
    layout->addLayout(buttons.row);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &CMendoraDlg::RefreshFromWorker);
    connect(m_browseButton, &QPushButton::clicked, this, &CMendoraDlg::OnBrowse);
}

CMendoraDlg::~CMendoraDlg() = default;

void CMendoraDlg::UpdateProgress(int64_t copied, int64_t failed) {
    m_progressText->setText(failed > 0 ? Text(kProgressUnreadText).arg(QString::number(copied), QString::number(failed))
                                       : Text(kProgressText).arg(QString::number(copied)));
    const int64_t progressTotal = m_progressTotal.load();
    if (progressTotal > 0)
        m_bar->setValue(int(std::min<int64_t>(m_progressDone.load() * 100 / progressTotal, 100)));
    else if (m_total > 0 && copied + failed > 0)
        m_bar->setValue(int(std::min<int64_t>((copied + failed) * 100 / m_total, 100)));
}

void CMendoraDlg::OnProgress(int64_t done, int64_t total) {
    // The total first: a reader of both never sees a share done of no total.
    m_progressTotal.store(total);
    m_progressDone.store(done);
    if (total > 0)
        m_statusText->clear();
}

void CMendoraDlg::RefreshFromWorker() { UpdateProgress(m_copied.load(), m_failed.load()); }

void CMendoraDlg::OnBrowse() {
    SFileDialog dialog;
    dialog.parent = this;
    dialog.open = true;
    dialog.fileName = QStringLiteral("User4.db");
    dialog.filter = QStringLiteral("Zanvel Files(*.db)|*.db|");
    dialog.fileMustExist = true;
    dialog.folder = MemberStoreFolder(CAppPathes::instance(), GetCommonConfigHolder().Get()->Login.LastLoginUser);
    const QStringList chosen = GetUiServices().RunFileDialog(dialog);
    if (!chosen.isEmpty())
        m_pathEdit->setText(PlainPath(chosen.front()));
}

void CMendoraDlg::OnStart() {
    if (IsRunning())
        return;
    // The field shows the path of the file repaired, once, and so does every text that names it.
    const QString path = PlainPath(m_pathEdit->text());
    if (path != m_pathEdit->text())
        m_pathEdit->setText(path);
    if (path.isEmpty()) {
        Ask(this, Text(kChooseFileText), EMsgButtons::Ok, EMsgIcon::Warning);
        m_pathEdit->setFocus();
        return;
    }
    if (!QFileInfo::exists(path)) {
        Ask(this, Text(kFileMissingText), EMsgButtons::Ok, EMsgIcon::Warning);
        return;
    }
    if (path == m_lastRepairedPath) {
        Ask(this, Text(kAlreadyRepairedText), EMsgButtons::Ok, EMsgIcon::Information);
        m_pathEdit->setFocus();
        return;
    }
    RunRepair(path);
}

void CMendoraDlg::RunRepair(const QString& path) {
    m_total = 0;
    m_counted = false;
    m_copied = 0;
    m_failed = 0;
    m_progressDone = 0;
    m_progressTotal = 0;
    m_bar->setValue(0);
    UpdateProgress(0, 0);
    m_statusText->clear();
    m_repairButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    m_browseButton->setEnabled(false);
    m_pathEdit->setReadOnly(true);

    SRepairCallbacks callbacks;
    callbacks.Totals = [this](bool counted, int64_t total) {
        QMetaObject::invokeMethod(this, "OnRepairTotals", Qt::QueuedConnection, Q_ARG(bool, counted),
                                  Q_ARG(qint64, total));
    };
    callbacks.Progress = [this](int64_t done, int64_t total) {
        m_progressTotal.store(total);
        m_progressDone.store(done);
    };
    callbacks.RowCopied = [this] { m_copied.fetch_add(1, std::memory_order_relaxed); };
    callbacks.RowFailed = [this] { m_failed.fetch_add(1, std::memory_order_relaxed); };
    callbacks.AskRetry = [this](const QString& text) {
        bool retry = false;
        // The worker waits for the answer; the UI thread keeps dispatching while the worker runs.
        QMetaObject::invokeMethod(
            this, [&] { retry = AskRetry(text); }, Qt::BlockingQueuedConnection);
        return retry;
    };
    CRepairJob job(path, std::move(callbacks));
    SRepairWork work{&job, {}};
    m_job = &job;
    m_refreshTimer->start();
    RunWorkerThread(RunRepairWork, &work);
    m_refreshTimer->stop();
    // Totals queued by the worker come before its end.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_job = nullptr;
    RefreshFromWorker();
    // A finished repair leaves its counts as the end box tells them; one that did not changed nothing.
    m_progressText->setText(work.Result.Outcome == ERepairOutcome::Done ? FinishedCountsText(work.Result)
                                                                        : Text(kReadyText));

    m_cancelButton->setEnabled(false);
    m_repairButton->setEnabled(true);
    m_browseButton->setEnabled(true);
    m_pathEdit->setReadOnly(false);
    switch (work.Result.Outcome) {
    case ERepairOutcome::Done:
        m_bar->setValue(100);
        m_lastRepairedPath = path;
        Ask(this,
            WithBackupName(
                FoundNoDamage(work.Result) ? Text(kNoDamageText).arg(work.Result.Copied) : work.Result.Message,
                job.Paths()),
            EMsgButtons::Ok, EMsgIcon::Information);
        break;
    case ERepairOutcome::Cancelled:
        Ask(this, Text(kRepairCancelledText), EMsgButtons::Ok, EMsgIcon::Information);
        break;
    case ERepairOutcome::Failed:
        Ask(this, work.Result.Message, EMsgButtons::Ok, EMsgIcon::Warning);
        break;
    }
    if (m_closeAfterRepair)
        QDialog::reject();
}

bool CMendoraDlg::AskRetry(const QString& text) {
    return Ask(this, text, EMsgButtons::RetryCancel, EMsgIcon::Warning) == EMsgAnswer::Retry;
}

void CMendoraDlg::OnCancelRepair() {
    if (!IsRunning())
        return;
    if (Ask(this, Text(kAskCancelText), EMsgButtons::YesNo, EMsgIcon::Question) != EMsgAnswer::Yes || !IsRunning())
        return;
    m_cancelButton->setEnabled(false);
    m_job->Cancel();
}

void CMendoraDlg::OnRepairTotals(bool counted, qint64 total) {
    m_counted = counted;
    m_total = counted ? total : 0;
    // Without a count of rows the bar still follows the share of the repair done, when the repair tells it.
    m_statusText->setText(counted || m_progressTotal.load() > 0 ? QString() : Text(kCountingFailedText));
}

bool CMendoraDlg::MayClose() {
    if (!IsRunning())
        return true;
    if (!m_closeAfterRepair &&
        Ask(this, Text(kAskCancelText), EMsgButtons::YesNo, EMsgIcon::Question) == EMsgAnswer::Yes && IsRunning()) {
        m_closeAfterRepair = true;
        m_cancelButton->setEnabled(false);
        m_job->Cancel();
    }
    return false;
}

void CMendoraDlg::closeEvent(QCloseEvent* event) {
    if (MayClose())
        event->accept();
    else
        event->ignore();
}

void CMendoraDlg::reject() {
    if (MayClose())
        QDialog::reject();
}
