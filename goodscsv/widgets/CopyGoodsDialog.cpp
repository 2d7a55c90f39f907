/*
 * Drives one transfer from setup to closing. The setters fill m_job, the first show event
 * schedules RunTransfer, and that hands the job to RunTransferJob on a worker thread while a timer
 * lets UpdateProgress read the job's counters. m_job is the state both threads share: the worker
 * gets its address, and the UI side sets Cancel in it. After the worker run, ReportOutcome shows
 * what the job collected and the dialog accepts itself. SetMode has to come before SetExportSource
 * or SetImportTarget, as both test the mode.
 */
#include "goodscsv/widgets/CopyGoodsDialog.h"

#include "app/core/UserCenter.h"
#include "app/widgets/ProcessDlg.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/PumpStep.h"
#include "common/TextFormat.h"
#include "common/WorkerThread.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "goodscsv/GoodsCsvImport.h"
#include "goodscsv/GoodsCsvTexts.h"
#include "goodscsv/GoodsCsvWriter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The pointer is the dialog's own m_job, so the dialog must stay alive until the worker ends;
// reject and closeEvent therefore do not close it before m_finished is set.
uint32_t CopyGoodsThreadProc(void* data) {
    CCopyGoodsDialog::RunTransferJob(*static_cast<SGoodsCsvJob*>(data));
    return 0;
}

// A text of the dialog's catalogue section, or its built-in text.
QString SectionText(const TextMap& section, const QString& key, const QString& builtIn) {
    // Only an absent key falls back to the built-in text; an entry that is present but empty is
    // returned empty.
    const auto found = section.find(key);
    return found == section.end() ? builtIn : found->second;
}

}  // namespace

CCopyGoodsDialog::CCopyGoodsDialog(QWidget* parent) : QDialog(parent) {
    SetControlId(this, kDialogId);
    // CustomizeWindowHint drops the default decorations, so the title and the close box have to be
    // asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Dialog"));

    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_cancelButton, kCancelId);
    // With auto-default on, Enter on the focused button would click Cancel; with it off, the key
    // reaches keyPressEvent, which swallows it.
    m_cancelButton->setAutoDefault(false);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, kProgressId);
    // A placeholder range, shown at 0 until UpdateProgress sees kRangeSet and changes it to 0 to
    // 1000.
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(400);
    m_bar->setMinimumHeight(20);
    m_bar->setAlignment(Qt::AlignCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->setSpacing(10);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancelButton);

    // The timer is only set up here; RunTransfer starts it and stops it around the worker run.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kTimerMs);
    connect(m_progressTimer, &QTimer::timeout, this, &CCopyGoodsDialog::UpdateProgress);
    connect(m_cancelButton, &QPushButton::clicked, this, &CCopyGoodsDialog::OnCancel);
}

CCopyGoodsDialog::~CCopyGoodsDialog() = default;

void CCopyGoodsDialog::SetMode(int32_t mode) { m_job.Mode = mode; }

bool CCopyGoodsDialog::SetExportSource(IGoodsGroup* group, const std::vector<int32_t>& positions,
                                       const QString& filePath) {
    // With the wrong mode, no group or no positions the job stays as it was. The group is kept as
    // a bare pointer, so it must outlive the transfer.
    if (m_job.Mode != SGoodsCsvJob::kExport || !group || positions.empty())
        return false;
    m_job.Group = group;
    m_job.Positions = positions;
    m_job.FilePath = filePath;
    return true;
}

bool CCopyGoodsDialog::SetImportTarget(IGoodsGroup* group, const QString& filePath) {
    if (m_job.Mode != SGoodsCsvJob::kImport || !group)
        return false;
    m_job.Group = group;
    m_job.FilePath = filePath;
    return true;
}

void CCopyGoodsDialog::RunTransferJob(SGoodsCsvJob& job) {
    // Each mode other than import lands in the export, which itself refuses a job that is not an
    // export job.
    if (job.Mode == SGoodsCsvJob::kImport)
        goodscsv::ImportGoodsCsv(job);
    else
        goodscsv::ExportGoodsCsv(job);
}

void CCopyGoodsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can get more than one show event; without this test a second one would schedule a
    // second transfer on the same job.
    if (m_started)
        return;
    m_started = true;
    const auto catalogue = GetMainLanguage();
    m_cancelButton->setText(catalogue->Strings.CancelBtn);
    const auto gui = GetGuiConfig();
    m_bar->setStyleSheet(ProgressBarStyleSheet(QColorFromColorref(gui->UpdateDataDlg.ProgressBkColor),
                                               QColorFromColorref(gui->UpdateDataDlg.ProgressStartColor),
                                               QColorFromColorref(gui->UpdateDataDlg.ProgressEndColor),
                                               QColorFromColorref(gui->UpdateDataDlg.ProgressTextColor)));
    m_bar->setTextVisible(gui->UpdateDataDlg.ShowProgressText != 0);
    if (m_job.Mode == SGoodsCsvJob::kImport)
        setWindowTitle(catalogue->Strings.ImportFromCSVTitle);
    else if (m_job.Mode == SGoodsCsvJob::kExport)
        setWindowTitle(catalogue->Strings.ExportToCSVTitle);
    ApplyDialogTexts(this, catalogue->CopyGoodsDialog, m_font);
    // The work starts from the event loop and not from inside the show event, which gives the
    // dialog time to appear. With this dialog as the context, the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(kTimerMs, this, &CCopyGoodsDialog::RunTransfer);
}

void CCopyGoodsDialog::RunTransfer() {
    m_job.Cancel = false;
    // A member given through SetMember wins; otherwise the login is looked up now, when the work
    // starts, and m_member stays null without a user center.
    if (!m_member) {
        IUserCenter* center = GetUserCenter();
        m_member = center ? center->GetLoginedUser() : nullptr;
    }
    SetJobMember(m_job, m_member);
    m_running = true;
    m_progressTimer->start();
    // A failure thrown out of the worker run is reported and goes no further, so the steps below
    // still stop the timer, show the outcome and close the dialog. They read m_job as final and so
    // rely on the worker having ended when RunWorkerThread returns or throws.
    try {
        RunWorkerThread(&CopyGoodsThreadProc, &m_job);
    } catch (const CXException& exception) {
        CPumpStep::ReportException(exception);
    } catch (const std::exception& exception) {
        CPumpStep::ReportLibraryException(exception);
    }
    m_progressTimer->stop();
    // One more update after the timer has stopped: the last tick may be almost an interval old,
    // and a transfer shorter than 100 ms may have had none.
    UpdateProgress();
    m_running = false;
    ReportOutcome();
    // Set before done(), so that a close event arising from it passes closeEvent instead of
    // bringing up the cancel question.
    m_finished = true;
    done(QDialog::Accepted);
}

// Shows one message box after another, each for a part of the job that has something to tell, so a
// single run can bring up several. A rolled-back import and a plain failure exclude each other,
// since both show FailureText.
void CCopyGoodsDialog::ReportOutcome() {
    const auto catalogue = GetMainLanguage();
    const TextMap& section = catalogue->CopyGoodsDialog;
    const QString caption = catalogue->Strings.TxtDescr_MainPage_MainAppName;
    if (m_job.RolledBack) {
        const QString builtIn = QStringLiteral("导入失败，此文件中的宝贝均未导入。\n%s");
        ShowMessageBox(
            this,
            FormatText(SectionText(section, QStringLiteral("ImportRolledBack"), builtIn), builtIn, {m_job.FailureText}),
            caption, EMsgButtons::Ok, EMsgIcon::Warning);
    } else if (!m_job.FailureText.isEmpty()) {
        ShowMessageBox(this, m_job.FailureText, caption, EMsgButtons::Ok, EMsgIcon::Warning);
    }
    if (!m_job.NotWritten.isEmpty())
        ShowMessageBox(
            this,
            goodscsv::CopyGoodsText(QStringLiteral("GoodsNotWritten"),
                                    QStringLiteral("以下宝贝的 SKU 含有 CSV 文件无法原样写入的字符，未导出：\n%s"),
                                    {m_job.NotWritten.join(u'\n')}),
            caption, EMsgButtons::Ok, EMsgIcon::Warning);
    if (!m_job.Misread.isEmpty())
        ShowMessageBox(this, FormatMessageText(*catalogue, &SMessageTexts::CsvRowsMisread, {m_job.Misread.join(u'\n')}),
                       caption, EMsgButtons::Ok, EMsgIcon::Warning);
    if (!m_job.NotStored.isEmpty())
        ShowMessageBox(this,
                       FormatMessageText(*catalogue, &SMessageTexts::CsvRowsNotStored, {m_job.NotStored.join(u'\n')}),
                       caption, EMsgButtons::Ok, EMsgIcon::Warning);
    if (!m_job.Filtered.empty()) {
        QStringList lines;
        for (const SCsvFilteredGoods& goods : m_job.Filtered)
            lines << goodscsv::FilteredGoodsText(goods);
        ShowMessageBox(
            this,
            goodscsv::CopyGoodsText(QStringLiteral("RowsFiltered"),
                                    QStringLiteral("以下宝贝导入时按规则去掉了文件中的部分内容，其余照常导入：\n%s"),
                                    {lines.join(u'\n')}),
            caption, EMsgButtons::Ok, EMsgIcon::Information);
    }
    if (!m_job.RefusedPictures.isEmpty()) {
        const QString builtIn = QStringLiteral("以下图片不可用，未导入：\n%s");
        ShowMessageBox(this,
                       FormatText(SectionText(section, QStringLiteral("PicturesRefused"), builtIn), builtIn,
                                  {m_job.RefusedPictures.join(u'\n')}),
                       caption, EMsgButtons::Ok, EMsgIcon::Warning);
    }
}

void CCopyGoodsDialog::UpdateProgress() {
    // While the worker has not announced a total, the bar keeps its first range and value.
    const int32_t state = m_job.Progress;
    if (state == SGoodsCsvJob::kIdle)
        return;
    // The bar counts in thousandths: a file's length in bytes may pass the bar's integer range.
    if (state == SGoodsCsvJob::kRangeSet) {
        m_bar->setRange(0, 1000);
        // Moving the state on lets later ticks skip the range and set only the value.
        m_job.Progress = SGoodsCsvJob::kRunning;
    }
    const int64_t total = m_job.Total;
    // Done is capped at Total, so the value cannot pass 1000. With Total 2000 and Done 500 it is
    // 500 * 1000 / 2000 = 250; a Total of 0 gives 0 and avoids the division.
    const int64_t done = std::min(total, m_job.Done.load());
    m_bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
}

void CCopyGoodsDialog::OnCancel() {
    // Once Yes has been given, further cancel requests are dropped without asking again.
    if (m_finished || m_job.Cancel)
        return;
    const auto catalogue = GetMainLanguage();
    QString text;
    if (m_job.Mode == SGoodsCsvJob::kImport)
        text = catalogue->Messages.CancelImportCSVMsg;
    else if (m_job.Mode == SGoodsCsvJob::kExport)
        text = catalogue->Messages.CancelExportCSVMsg;
    // Nothing here pauses the worker while the question is open. Yes only sets the flag; the
    // dialog closes later, when RunTransfer gets to its end.
    if (ShowMessageBox(this, text, catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::YesNo,
                       EMsgIcon::None) == EMsgAnswer::Yes)
        m_job.Cancel = true;
}

// Before the end this only leads to the cancel question, and the dialog stays open even after Yes.
void CCopyGoodsDialog::reject() {
    if (m_finished)
        QDialog::reject();
    else
        OnCancel();
}

void CCopyGoodsDialog::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    // Accepting the event would hide the dialog while the worker may still be using m_job.
    event->ignore();
    OnCancel();
}

void CCopyGoodsDialog::keyPressEvent(QKeyEvent* event) {
    // Enter never closes the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Escape takes this way: the base class turns it into reject(), which asks first.
    QDialog::keyPressEvent(event);
}
