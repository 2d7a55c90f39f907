#include "TradeManager/widgets/BatchTradeDlgs.h"

#include "app/core/RegionTable.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/widgets/SenderDlg.h"
#include "common/MainLanguage.h"
#include "common/WorkerThread.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HeldKeys.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "database/TradeDB.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window shows before the work starts, so the seller sees what is happening.
constexpr int kStartDelayMs = 100;
// The full bar stays a moment before the summary replaces it.
constexpr int kFullBarMs = 200;

struct SBatchWork {
    CBatchTradeRun* Run;
    CBatchTradeProgressDlg* Dialog;
};

uint32_t RunBatchTrades(void* data) {
    auto* work = static_cast<SBatchWork*>(data);
    CBatchTradeProgressDlg* dialog = work->Dialog;
    // The window outlives the worker (RunWorkerThread waits for it), so the queued calls find it.
    work->Run->Run([dialog](int32_t position, const QString& status) {
        QMetaObject::invokeMethod(
            dialog, [dialog, position, status] { dialog->OnProgressStep(position, status); }, Qt::QueuedConnection);
    });
    return 0;
}

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

CBatchTradeProgressDlg::CBatchTradeProgressDlg(int dialogId, const QString& caption, const TextMap& texts,
                                               std::vector<SConsignItem> items, int32_t skipped, QWidget* parent)
    : QDialog(parent), m_run(std::move(items), skipped) {
    Build(dialogId, caption, texts);
}

CBatchTradeProgressDlg::CBatchTradeProgressDlg(int dialogId, const QString& caption, const TextMap& texts,
                                               const std::vector<int64_t>& rowKeys, const QString& ratingText,
                                               QWidget* parent)
    : QDialog(parent), m_run(rowKeys, ratingText) {
    Build(dialogId, caption, texts);
}

CBatchTradeProgressDlg::~CBatchTradeProgressDlg() = default;

void CBatchTradeProgressDlg::Build(int dialogId, const QString& caption, const TextMap& texts) {
    SetControlId(this, dialogId);
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    SetControlId(m_status, kStatusId);
    m_status->setWordWrap(true);
    m_progress = new QProgressBar(this);
    SetControlId(m_progress, kProgressId);
    m_progress->setRange(0, m_run.Total());
    m_progress->setValue(0);
    m_progress->hide();
    m_summary = new QPlainTextEdit(this);
    SetControlId(m_summary, kSummaryId);
    m_summary->setReadOnly(true);
    m_summary->hide();
    m_summary->setEnabled(false);
    m_button = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_button, kButtonId);
    m_button->setAutoDefault(false);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_summary, 1);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QPushButton::clicked, this, &CBatchTradeProgressDlg::OnCancelButton);
    // The Enter that accepted the sender details or the Esc that stopped the run may still be held when the
    // run ends: its repeats would close the summary unread, through the window or its default button.
    GuardAgainstHeldKeys(this);
    ApplyDialogTexts(this, texts, m_font);
    // Small while it runs; the summary gets the room of its lines.
    resize(440, 130);
}

int CBatchTradeProgressDlg::exec() {
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(kStartDelayMs, this, [this] { RunTrades(); });
    }
    return QDialog::exec();
}

void CBatchTradeProgressDlg::RunTrades() {
    SBatchWork work{&m_run, this};
    RunWorkerThread(&RunBatchTrades, &work);
    ShowResult();
}

void CBatchTradeProgressDlg::ShowResult() {
    m_button->setText(GetMainLanguage()->Strings.ProgressButtonChange);
    m_button->setEnabled(true);
    if (!m_run.Error() && !m_run.Cancelled() && m_run.Total() > 0) {
        m_progress->setValue(m_progress->maximum());
        Wait(kFullBarMs);
    }
    m_status->clear();
    m_progress->hide();
    // The summary's lines end in CR LF, which a text edit would show as a character of its own.
    QString summary = m_run.SummaryText();
    summary.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_summary->setPlainText(summary);
    m_summary->setEnabled(true);
    m_summary->show();
    resize(width(), std::max(height(), 200));
    // Only now does the button close the window: the run has ended before, and the summary is in place.
    // It becomes the default button, so Enter closes the window as Escape does.
    m_finished = true;
    m_button->setDefault(true);
    m_button->setFocus();
}

void CBatchTradeProgressDlg::OnCancelButton() {
    if (m_finished) {
        reject();
        return;
    }
    if (m_cancelling || m_run.InSyncPhase())
        return;
    m_run.Cancel();
    // The seller sees at once that the cancel is taken, and which trade still finishes: the one whose request
    // is out. Before the first trade is announced nothing is out, and the run stops before it.
    m_cancelling = true;
    if (m_sending > 0)
        m_status->setText(FormatMessageText(&SMessageTexts::TradeRunCancelling, {m_sending}));
    m_button->setEnabled(false);
}

void CBatchTradeProgressDlg::OnProgressStep(int position, const QString& status) {
    if (m_finished)
        return;
    m_progress->show();
    m_progress->setValue(position);
    m_sending = position + 1;
    // After a cancel the line keeps saying so; only the closing download's line replaces it.
    if (!m_cancelling || m_run.InSyncPhase())
        m_status->setText(status);
}

void CBatchTradeProgressDlg::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    OnCancelButton();
}

void CBatchTradeProgressDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape || (enter && m_finished)) {
        OnCancelButton();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString CBatchTradeProgressDlg::GetStatusText() const { return m_status->text(); }
QString CBatchTradeProgressDlg::GetSummaryText() const { return m_summary->toPlainText(); }
QString CBatchTradeProgressDlg::GetButtonText() const { return m_button->text(); }
bool CBatchTradeProgressDlg::IsProgressVisible() const { return m_progress->isVisible(); }
bool CBatchTradeProgressDlg::IsSummaryVisible() const { return m_summary->isVisible(); }
int CBatchTradeProgressDlg::GetProgressValue() const { return m_progress->value(); }
int CBatchTradeProgressDlg::GetProgressMaximum() const { return m_progress->maximum(); }

CUploadTradesProgressDlg::CUploadTradesProgressDlg(std::vector<SConsignItem> items, int32_t skipped, QWidget* parent)
    : CBatchTradeProgressDlg(kDialogId, QStringLiteral("批量发货"), GetMainLanguage()->UploadTradeProgressDlg,
                             std::move(items), skipped, parent) {}

CEvalProcessDlg::CEvalProcessDlg(const QString& ratingText, const std::vector<int64_t>& rowKeys, QWidget* parent)
    : CBatchTradeProgressDlg(kDialogId, QStringLiteral("批量好评"), GetMainLanguage()->EvalProgressDlg, rowKeys,
                             ratingText, parent) {}

CEvaluationDlg::CEvaluationDlg(ILoginedUser& user, QWidget* parent) : QDialog(parent) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("请输入好评文字"));
    // It opens from a menu's Enter, which may still be held: its repeats would fill the text with lines.
    GuardAgainstHeldKeys(this);
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    SetControlId(m_edit, kTextId);
    m_edit->setPlainText(user.GetUserConfig().Evaluation.SenderEvaluation);
    layout->addWidget(m_edit, 1);
    layout->addLayout(
        MakeChooserButtons(*this, QStringLiteral("确定"), kOkId, QStringLiteral("取消"), kCancelId, [this] {
            OnConfirm();
        }).row);
    ApplyDialogTexts(this, GetMainLanguage()->EvaluationDlg, m_font);
    resize(360, 200);
}

void CEvaluationDlg::OnConfirm() {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    if (ShowMessageBox(this, catalogue->Strings.EvaluationMessageBoxCaption,
                       catalogue->Strings.EvaluationMessageBoxTitle, EMsgButtons::OkCancel,
                       EMsgIcon::Question) != EMsgAnswer::Ok)
        return;
    const QString text = m_edit->toPlainText();
    // The edit takes any length; the marketplace takes a rating of at most this many characters.
    if (text.size() > kMaxTextLength) {
        ShowMessageBox(this, FormatMessageText(*catalogue, &SMessageTexts::EvaluationTextTooLong, {kMaxTextLength}),
                       windowTitle(), EMsgButtons::Ok, EMsgIcon::Warning);
        m_edit->setFocus();
        return;
    }
    m_text = text;
    accept();
}

int RunBatchConsign(ILoginedUser& user, std::vector<int64_t>& rowKeys, QWidget* parent) {
    CTradeDB* store = user.GetTradeDB();
    if (store == nullptr)
        return 0;
    const std::vector<int64_t> checked = rowKeys;
    CSenderDlg sender(user, CRegionTable::Instance(), parent);
    std::vector<SConsignItem> items;
    const int32_t skipped = CheckConsignItems(*store, rowKeys, items);
    if (skipped > 0)
        sender.SetPromptText(FormatStringText(&SStringTexts::UploadTradesError, {skipped}));
    if (sender.exec() != QDialog::Accepted) {
        // Nothing was sent: every checked trade is still to be consigned.
        rowKeys = checked;
        return 0;
    }
    bool changed = false;
    {
        CUploadTradesProgressDlg progress(std::move(items), skipped, parent);
        progress.exec();
        for (const int64_t key : progress.Run().Unfinished())
            rowKeys.push_back(key);
        changed = progress.IsChanged();
    }
    return rowKeys.size() != checked.size() || changed ? 1 : 0;
}

int RunBatchRating(ILoginedUser& user, std::vector<int64_t>& rowKeys, QWidget* parent) {
    CEvaluationDlg text(user, parent);
    if (text.exec() != QDialog::Accepted)
        return 0;
    user.GetUserConfig().Evaluation.SenderEvaluation = text.GetText();
    user.SaveUserConfig();
    const size_t before = rowKeys.size();
    CEvalProcessDlg progress(text.GetText(), rowKeys, parent);
    progress.exec();
    rowKeys = progress.Run().Unfinished();
    return rowKeys.size() != before || progress.IsChanged() ? 1 : 0;
}
