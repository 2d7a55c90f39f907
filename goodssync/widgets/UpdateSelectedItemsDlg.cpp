/*
 * Updates the chosen goods on a worker while an application-modal dialog shows how many are done,
 * then gives the caller the deleted row ids and shows the outcome text. Progress travels from the
 * run's callback through the updateProgress signal to OnUpdateProgress. Cancelling only sets a
 * flag on the run, and RunModal hides the dialog once the worker call has returned.
 */
#include "goodssync/widgets/UpdateSelectedItemsDlg.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/widgets/XStatusBar.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "goodssync/SyncWorker.h"
#include "goodssync/widgets/SyncDialogParts.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int kProgressId = 1424;
constexpr int kCancelId = 1598;
constexpr int kStatusBarId = 0xE801;

}  // namespace

CUpdateSelectedItemsDlg::CUpdateSelectedItemsDlg(ILoginedUser& user, IWebKissGoods& goods, std::vector<int64_t> rowIds,
                                                 QWidget* parent)
    : QDialog(parent), m_run(std::make_unique<CUpdateSelectedRun>(user, goods, std::move(rowIds))) {
    SetControlId(this, kDialogId);
    const auto catalogue = GetMainLanguage();
    setWindowTitle(QStringLiteral("更新选择的宝贝"));

    m_progress = new QProgressBar(this);
    SetControlId(m_progress, kProgressId);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_cancel, kCancelId);
    connect(m_cancel, &QPushButton::clicked, this, &CUpdateSelectedItemsDlg::reject);

    m_statusBar = new CXStatusBar(this);
    SetControlId(m_statusBar, kStatusBarId);
    m_statusBar->AddPane(0, true);
    m_statusBar->setSizeGripEnabled(false);
    // The height comes from the UpdateDataDlg settings, so changing it there changes this dialog
    // too.
    m_statusBar->setFixedHeight(GetGuiConfig()->UpdateDataDlg.StatusBarHeight);

    sync_dialog::LayOutProgressWithCancel(this, m_progress, m_cancel, m_statusBar, 520);

    ApplyDialogTexts(this, catalogue->ImportUserDB, m_font);
    m_statusBar->SetPaneText(0, catalogue->Strings.UpdateSelIteming);

    // The signal is emitted from the worker's callback; the queued connection makes the slot run
    // in the dialog's own thread, where widgets may be touched.
    connect(this, &CUpdateSelectedItemsDlg::updateProgress, this, &CUpdateSelectedItemsDlg::OnUpdateProgress,
            Qt::QueuedConnection);
    m_run->Progress = [this](int32_t total, int32_t processed) { emit updateProgress(total, processed); };
}

CUpdateSelectedItemsDlg::~CUpdateSelectedItemsDlg() = default;

int CUpdateSelectedItemsDlg::ProgressValue() const { return m_progress->value(); }

QString CUpdateSelectedItemsDlg::StatusText() const { return m_statusBar->GetPaneText(0); }

void CUpdateSelectedItemsDlg::OnUpdateProgress(int total, int processed) {
    // A total below 1 would divide by zero or give a negative percentage.
    if (total < 1 || processed < 0)
        return;
    // The division is done in double: 3 of 8 gives 12.5 * 3 = 37.5, cut to 37, and the status text
    // gets 8, 3 and 5 left. In integers a total of 300 would give 0 throughout.
    m_progress->setValue(int(100.0 / total * processed));
    m_statusBar->SetPaneText(
        0, FormatStringText(&SStringTexts::UpdateSelItemProcess, {total, processed, total - processed}));
}

int32_t CUpdateSelectedItemsDlg::RunModal() {
    // Modality has to be set before show(), since Qt does not apply a change to a window that is
    // already visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    m_running = true;
    RunSyncWorker(QStringLiteral("UpdateSelectedItemsDlg"), [this] { m_run->Run(); });
    m_running = false;
    // The last progress is still queued: shown before the dialog goes.
    QCoreApplication::sendPostedEvents(this);
    // Comes after the queued progress has been delivered, which would otherwise set the bar back.
    // The bar ends full after a cancelled run as well.
    m_progress->setValue(100);
    hide();
    // The dialog never goes through exec() or done(), so the result code is stored by hand to make
    // result() agree with the returned value.
    setResult(m_run->Result());
    return m_run->Result();
}

void CUpdateSelectedItemsDlg::reject() {
    // The disabled button doubles as the mark that cancelling was already confirmed, so Escape or
    // the close box does not ask again.
    if (!m_running || !m_cancel->isEnabled())
        return;  // the dialog ends with its worker
    const auto catalogue = GetMainLanguage();
    if (ShowMessageBox(this, catalogue->Strings.CancelUpdateSelItemsMsg,
                       catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::YesNo,
                       EMsgIcon::Question) != EMsgAnswer::Yes)
        return;
    m_cancel->setEnabled(false);
    m_run->Cancel = true;
    m_statusBar->SetPaneText(0, catalogue->Strings.UpdateSelItemsMsgCancelStatus);
}

void UpdateSelectedItems(const std::vector<int64_t>& rowIds, std::vector<int64_t>& deleted, QWidget* parent) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    IWebKissGoods* goods = GetWebKissGoods();
    // Without a member, a goods service or any row id, nothing is shown and `deleted` stays as it
    // was.
    if (!user || !goods || rowIds.empty())
        return;
    CUpdateSelectedItemsDlg dialog(*user, *goods, rowIds, parent);
    dialog.RunModal();
    // Each entry pairs a row id with a group; only the id is passed on.
    for (const auto& [rowId, group] : dialog.Run().DeletedGoods())
        deleted.push_back(rowId);
    const QString text = dialog.Run().ResultMessage();
    // An empty result message means no box is shown.
    if (!text.isEmpty())
        ShowMessageBox(parent, text, GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok,
                       EMsgIcon::Information);
}
