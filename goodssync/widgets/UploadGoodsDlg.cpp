/*
 * Uploads the goods marked for upload and shows each outcome in a result list. The constructor
 * builds the controls and starts the picture-space probe, whose signals fill the space label and
 * category box; until that phase ends, neither OK nor closing does anything. OnOK then hands the
 * records to a worker and returns when the run is over, while a timer copies progress into the
 * bar. The worker reaches the window only through blocking calls onto the UI thread. The row
 * states live in the run object: the box clicks change them here, and the next OnOK reads them to
 * pick what goes up again.
 */
#include "goodssync/widgets/UploadGoodsDlg.h"

#include "app/core/AppNotifier.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/widgets/GradientProgressBar.h"
#include "app/widgets/WorkspaceHost.h"
#include "app/widgets/XStatusBar.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/NetworkCfg.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "database/UserDB.h"
#include "goodssync/SyncWorker.h"
#include "goodssync/widgets/PictureSpaceProbe.h"
#include "goodssync/widgets/SyncDialogParts.h"
#include "goodssync/widgets/SyncResultList.h"
#include "goodssync/widgets/TickedGoods.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace {

constexpr int kOkId = 1;
constexpr int kCloseId = 2;
constexpr int kForceCheckId = 1142;
constexpr int kCategoryLabelId = 1523;
constexpr int kCategoryComboId = 1235;
constexpr int kSpaceLabelId = 1503;
constexpr int kOrderLinkId = 1504;
constexpr int kCountLabelId = 1505;
// The failure numbers of a picture space that is not ordered, or whose order has run out.
constexpr int kSpaceNotOrdered = 2001;
constexpr int kSpaceExpired = 2006;
// The adult notice's colour (blue) and the link's.
const QColor kAdultNoticeColour(0, 0, 255);
// A check that could not be made (red).
const QColor kFailureColour(0xC0, 0, 0);
const QColor kLinkColour(0x00, 0x44, 0xDD);

// The box a row of the given state shows.
int32_t RowBoxOf(int32_t state) {
    // Only refused and chosen rows can be toggled, so every other state gives no box.
    // OnRowBoxClicked ignores clicks on the same set of states, and the two must stay in step.
    if (state == UploadRowRefused)
        return SyncRowUnticked;
    if (state == UploadRowChosen)
        return SyncRowTicked;
    return SyncRowNoBox;
}

}  // namespace

// The order matters. The run object takes over the records first because BuildControls lists them,
// the controls exist before any callback can touch them, and the probe's signals are connected
// before Start so that no result is missed.
CUploadGoodsDlg::CUploadGoodsDlg(ILoginedUser& user, IWebKissGoods& goods, SUploadList list, IWorkspaceHost* host,
                                 QWidget* parent)
    : QDialog(parent),
      m_user(user),
      m_host(host),
      m_run(std::make_unique<CUploadRun>(user, goods, std::move(list.Records))),
      m_probe(std::make_unique<CPictureSpaceProbe>()) {
    SetControlId(this, kDialogId);
    m_userType = user.GetUserInfo().UserType;
    BuildControls(list.Unreadable);
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, &CUploadGoodsDlg::OnProgressTimer);

    // The worker's calls, run on the UI thread while the worker waits.
    m_run->ShowResult = [this](int32_t position, const QString& text) {
        // The text is captured by value, and the worker stands still until the row is shown, so
        // results appear in the order the worker reports them.
        CMainThreadCallWnd::instance().Call([this, position, text] { ShowRow(position, text); }, kInfiniteWait);
    };
    m_run->AskUploadDuplicates = [this](const QString& question) {
        // The lambda writes into this local by reference. That is sound only because the call
        // waits without a time limit; with a finite wait the box could answer after this frame has
        // gone.
        bool yes = true;
        CMainThreadCallWnd::instance().Call(
            [this, &question, &yes] {
                yes = ShowMessageBox(this, question, GetMainLanguage()->Strings.UploadDlg, EMsgButtons::YesNo,
                                     EMsgIcon::Question) == EMsgAnswer::Yes;
            },
            kInfiniteWait);
        return yes;
    };
    m_run->StoreFailed = [this] {
        CMainThreadCallWnd::instance().Call(
            [this] {
                const auto catalogue = GetMainLanguage();
                ShowMessageBox(this, catalogue->Messages.UpdateDBFailed,
                               catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok, EMsgIcon::Warning);
            },
            kInfiniteWait);
    };

    connect(m_probe.get(), &CPictureSpaceProbe::spaceInfoReady, this, &CUploadGoodsDlg::OnSpaceInfoReady);
    connect(m_probe.get(), &CPictureSpaceProbe::spaceInfoFailed, this, &CUploadGoodsDlg::OnSpaceInfoFailed);
    connect(m_probe.get(), &CPictureSpaceProbe::categoriesReady, this, &CUploadGoodsDlg::OnCategoriesReady);
    connect(m_probe.get(), &CPictureSpaceProbe::categoriesFailed, this, &CUploadGoodsDlg::OnCategoriesFailed);
    const auto catalogue = GetMainLanguage();
    // For user type 1 the space label is hidden and the status bar announces the category query.
    // Other types see the space query announced in the label itself, which OnSpaceInfoReady or
    // OnSpaceInfoFailed later overwrites.
    if (m_userType == 1) {
        m_spaceLabel->hide();
        SetStatus(catalogue->Strings.GetCategoryInfo);
    } else {
        m_spaceLabel->setText(catalogue->Strings.GetSpaceInfo);
    }
    m_probe->Start(m_userType);
}

CUploadGoodsDlg::~CUploadGoodsDlg() {
    // Does nothing unless a run left the host marked busy; in that case the host's list is
    // released and reloaded before the dialog goes.
    SetBusy(false);
    // The probe's threads end on their own; its destructor waits for them.
    m_probe.reset();
}

void CUploadGoodsDlg::BuildControls(const std::set<int64_t>& unreadable) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    const auto gui = GetGuiConfig();
    setWindowTitle(strings.UploadDlg);

    m_spaceLabel = new QLabel(this);
    SetControlId(m_spaceLabel, kSpaceLabelId);
    m_spaceLabel->setWordWrap(true);
    m_orderLink = new QLabel(this);
    SetControlId(m_orderLink, kOrderLinkId);
    m_orderLink->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2\">订购图片空间</a>")
                             .arg(GetNetworkCfg()->ZOPServer.UpSpaceUrl.toHtmlEscaped(), kLinkColour.name()));
    m_orderLink->setTextFormat(Qt::RichText);
    m_orderLink->setOpenExternalLinks(false);
    connect(m_orderLink, &QLabel::linkActivated, this, [](const QString& link) { OpenUrlInBrowser(link); });
    m_orderLink->hide();

    m_categoryLabel = new QLabel(QStringLiteral("如果宝贝描述中有本地图片，请选择存放分类："), this);
    SetControlId(m_categoryLabel, kCategoryLabelId);
    m_category = new QComboBox(this);
    SetControlId(m_category, kCategoryComboId);
    // The first entry carries id 0, meaning no category. It stays selected when the categories
    // never arrive, so OnOK can read the combo box without checking whether it was filled.
    m_category->addItem(strings.PicMoveNotCatagory, QVariant::fromValue<qlonglong>(0));
    m_category->setCurrentIndex(0);
    m_categoryLabel->setBuddy(m_category);
    m_categoryLabel->hide();
    m_category->hide();
    m_category->setEnabled(false);

    const sync_dialog::SParts parts = sync_dialog::AddParts(
        this, sync_dialog::LookOf(gui->UploadGoodsDlg),
        {strings.UploadErrorColumnNO, strings.UploadErrorColumnTitle, strings.UploadErrorColumnMsg});
    m_progress = parts.Progress;
    m_list = parts.List;
    m_statusBar = parts.StatusBar;
    // A goods on a damaged page has no title to show: its row says why from the start.
    for (const SGoodsUploadStruct& record : m_run->Records())
        m_list->AddRow(record.Title, unreadable.count(record.RowId) ? StoreFaultText(EStoreFault::Damaged) : QString(),
                       SyncRowNoBox);
    m_list->scrollToTop();
    // The header takes three values here: -1 when there is nothing to tick, 1 when a click will
    // tick all refused rows, and 2 when a click will untick them. OnHeaderBoxClicked ignores -1.
    m_list->SetHeaderCheck(-1);
    connect(m_list, &CSyncResultList::rowBoxClicked, this, &CUploadGoodsDlg::OnRowBoxClicked);
    connect(m_list, &CSyncResultList::headerBoxClicked, this, &CUploadGoodsDlg::OnHeaderBoxClicked);

    m_force = new QCheckBox(strings.ForceUpload, this);
    SetControlId(m_force, kForceCheckId);
    // The list shows every goods, but a long one does not say how many: the seller reads it before OK.
    m_count =
        new QLabel(FormatMessageText(&SMessageTexts::UploadGoodsToTake, {int32_t(m_run->Records().size())}), this);
    SetControlId(m_count, kCountLabelId);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    SetControlId(m_ok, kOkId);
    m_ok->setDefault(true);
    // OK and Close both start disabled, and PictureSpaceEnded enables them together once the probe
    // has given its last answer.
    m_ok->setEnabled(false);
    m_close = new QPushButton(strings.CloseBtn, this);
    SetControlId(m_close, kCloseId);
    m_close->setEnabled(false);

    auto* space = new QHBoxLayout;
    space->addWidget(m_spaceLabel, 1);
    space->addWidget(m_orderLink);
    auto* category = new QHBoxLayout;
    category->addWidget(m_categoryLabel);
    category->addWidget(m_category, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_force);
    buttons->addSpacing(16);
    buttons->addWidget(m_count);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    QVBoxLayout* body = sync_dialog::LayOut(this, parts, buttons);
    // The shared layout already holds the list and buttons, so these two rows are inserted at
    // index 0 and 1 to stand above them, space first and category second.
    body->insertLayout(0, space);
    body->insertLayout(1, category);
    resize(640, 440);

    connect(m_ok, &QPushButton::clicked, this, &CUploadGoodsDlg::OnOK);
    connect(m_close, &QPushButton::clicked, this, &CUploadGoodsDlg::reject);

    // A language pack's title, font and control texts; the picture-space label gets its text from the
    // phase that follows.
    ApplyDialogTexts(this, catalogue->UpLoadGoodsDlg, m_font);

    InitToolTip(m_toolTip, this, gui->TooltipCtrl);
    const STooltipTexts& tips = catalogue->Tooltips;
    m_toolTip.AddTool(m_progress, tips.UpProgress);
    m_toolTip.AddTool(m_ok, tips.UpOKBtn);
    m_toolTip.AddTool(m_close, tips.UpCloseBtn);
    m_toolTip.AddTool(m_list, tips.UpErrorList);
    m_toolTip.AddTool(m_force, tips.ForceUploadCheckBox);
}

bool CUploadGoodsDlg::InPictureSpacePhase() const { return !m_spacePhaseEnded; }

// The phase ends in slots of this dialog, so the loop must keep dispatching events, at most 20 ms
// at a time, or the flag would not change. The flag is read once more at the end, so a phase that
// finishes in the last slice still counts. A timeout of 0 dispatches nothing and just reports the
// flag.
bool CUploadGoodsDlg::WaitForPictureSpace(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!m_spacePhaseEnded && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_spacePhaseEnded;
}

QString CUploadGoodsDlg::StatusText() const { return m_statusBar->GetPaneText(0); }

QColor CUploadGoodsDlg::StatusColor() const { return m_statusBar->GetPaneTextColor(0); }

void CUploadGoodsDlg::SetStatus(const QString& text, const QColor& colour) {
    m_statusBar->SetColoredPaneText(0, text, colour);
}

void CUploadGoodsDlg::OnSpaceInfoReady() {
    // The probe's figures are divided by 1024 * 1024 before display: 524288000 becomes 500.
    constexpr double kMegabyte = 1048576.0;
    m_spaceLabel->setText(FormatStringText(&SStringTexts::UpLoadGoodsSpaceInfo, {double(m_probe->Total()) / kMegabyte,
                                                                                 double(m_probe->Left()) / kMegabyte}));
    // This does not end the phase. OK stays disabled until the category query succeeds or fails,
    // or the space query fails.
    m_spaceLabel->show();
}

void CUploadGoodsDlg::OnSpaceInfoFailed(int failureNumber) {
    const SStringTexts& strings = GetMainLanguage()->Strings;
    // These two numbers are the ones an order can cure, so only they bring up the order link. Any
    // other number gets the general failure text.
    if (failureNumber == kSpaceNotOrdered || failureNumber == kSpaceExpired) {
        m_spaceLabel->setText(strings.UpLoadGoodsLockSpace);
        m_orderLink->show();
    } else {
        m_spaceLabel->setText(strings.UpLoadGoodsGetSpaceFailed);
    }
    m_spaceLabel->show();
    // A failed space query ends the phase without categories. The upload is still possible, with
    // the combo box hidden and its id at 0.
    PictureSpaceEnded();
}

void CUploadGoodsDlg::OnCategoriesReady() {
    m_categoryLabel->show();
    m_category->show();
    m_category->setEnabled(true);
    for (const ZopPictureCategoryRecord& category : m_probe->Categories())
        m_category->addItem(category.picture_category_name,
                            QVariant::fromValue<qlonglong>(category.picture_category_id));
    // The status is set before PictureSpaceEnded because the adult check in there may replace it
    // with a notice. In the opposite order the notice would be overwritten at once.
    SetStatus(GetMainLanguage()->Strings.GetCategoryInfoSucc);
    PictureSpaceEnded();
    // Focus comes last, since Qt gives no focus to a disabled button and OK is enabled only by the
    // call above.
    m_ok->setFocus();
}

void CUploadGoodsDlg::OnCategoriesFailed() {
    SetStatus(GetMainLanguage()->Strings.GetCategoryInfoFailed);
    PictureSpaceEnded();
}

// The common end of the three ways the probe can finish: categories ready, categories failed,
// space failed. The flag is what OnOK, reject and WaitForPictureSpace test, and nothing sets it
// back, so the phase runs once per dialog.
void CUploadGoodsDlg::PictureSpaceEnded() {
    m_spacePhaseEnded = true;
    m_ok->setEnabled(true);
    m_close->setEnabled(true);
    CheckAdultGoods();
}

void CUploadGoodsDlg::CheckAdultGoods() {
    // Only a notice, yet a store that cannot answer is told as it is: a failed read is never taken for goods
    // without an adult category.
    try {
        std::vector<int64_t> rowIds;
        m_user.GetToUploadGoods(rowIds);
        if (rowIds.empty())
            return;
        CUserDB* store = m_user.GetUserDB();
        if (!store)
            return;
        // The search starts from the one adult category and collects the ids found under it. The
        // goods are then compared with that set, and an empty set skips the comparison.
        QString parents = QString::number(kAdultCategoryId);
        std::set<int64_t> below;
        store->GetAllChildCategoryIds(parents, below);
        if (!below.empty() && store->CheckGoodsDetailsInfo(rowIds, below))
            SetStatus(GetMainLanguage()->Strings.HaveAdultGoods, kAdultNoticeColour);
    } catch (const CXException& failure) {
        SetStatus(FormatMessageText(&SMessageTexts::AdultGoodsCheckFailed, {StoreFailureReason(failure)}),
                  kFailureColour);
    }
}

// Runs in three parts: gather the ticked rows, switch the window into its running look, then
// restore it from the results. The call blocks until the worker has ended, yet the window must
// keep handling events meanwhile, because the worker waits for the UI thread to show its rows and
// questions.
void CUploadGoodsDlg::OnOK() {
    // The method can be called without a click, so the button's state is tested too. It keeps a
    // finished upload from starting again when no refused row is ticked.
    if (m_running || !m_spacePhaseEnded || !m_ok->isEnabled())
        return;
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;

    // The goods of a re-upload: the refused rows the seller ticked.
    std::vector<int32_t> positions;
    if (m_reupload) {
        const std::vector<int32_t>& states = m_run->RowStates();
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i] == UploadRowChosen)
                positions.push_back(int32_t(i));
        // An empty list of positions is what the first upload passes to take all the goods. A
        // re-upload with nothing ticked must therefore stop here, or it would send the whole list.
        if (positions.empty())
            return;
    }

    // Begin.
    m_spaceLabel->hide();
    m_orderLink->hide();
    m_ok->setEnabled(false);
    m_category->setEnabled(false);
    m_force->hide();
    m_count->hide();  // the list's results say the rest
    m_progress->show();
    m_close->setText(strings.CancelBtn);
    m_toolTip.AddTool(m_close, catalogue->Tooltips.UpCancelBtn);
    SUploadSpace space;
    space.CategoryId = m_category->currentData().toLongLong();
    space.UserType = m_userType;
    space.Total = m_probe->Total();
    space.Left = m_probe->Left();
    // A Cancel confirmed in an earlier run, even one confirmed just as that run was ending, would
    // otherwise stop this one at its start.
    m_run->Cancel = false;
    m_running = true;
    // Only the rows being sent again lose their box and go back to waiting. Refused rows left
    // unticked keep their state: with rows 0, 2 and 5 refused and only 2 ticked, 0 and 5 can still
    // be ticked after this run.
    for (int32_t position : positions) {
        m_run->RowStates()[size_t(position)] = UploadRowWaiting;
        m_list->SetRowBox(position, SyncRowNoBox);
    }
    m_list->SetHeaderCheck(-1);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_timer->start();
    SetBusy(true);

    // Space and positions are copied into the job, so the worker shares no locals with this
    // method.
    RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [this, space, positions] { m_run->Run(space, positions); });
    emit CAppNotifier::Instance().reloadGroupView();

    // Finish.
    QCoreApplication::sendPostedEvents(this);
    // One last refresh by hand: the timer fires every 200 ms, so the run's final progress and
    // status may not have been shown yet.
    OnProgressTimer();
    m_close->setText(strings.CloseBtn);
    m_toolTip.AddTool(m_close, catalogue->Tooltips.UpCloseBtn);
    m_progress->hide();
    m_running = false;
    m_timer->stop();
    NotifyAllGoodsChanged(nullptr);
    if (!m_run->EndMessage().isEmpty())
        ShowMessageBox(this, m_run->EndMessage(), strings.UploadDlg, EMsgButtons::Ok, EMsgIcon::Information);
    SetStatus(strings.Ready);
    // Decides what the next OK means. If rows were refused, OK turns into the forced upload of the
    // ticked ones; otherwise the dialog has nothing left to send and OK stays disabled.
    m_reupload = m_run->Refused();
    m_ok->setEnabled(false);
    const std::vector<int32_t>& states = m_run->RowStates();
    for (size_t i = 0; i < states.size(); ++i)
        m_list->SetRowBox(int(i), RowBoxOf(states[i]));
    if (m_reupload) {
        m_ok->setText(strings.ForceUpload);
        m_list->SetHeaderCheck(1);
    } else {
        m_ok->setText(strings.UploadBtn);
        m_list->SetHeaderCheck(-1);
    }
    // Comes after the message box and the row updates, so the host reloads its goods list only
    // when this dialog has settled.
    SetBusy(false);
}

void CUploadGoodsDlg::OnProgressTimer() {
    const CUploadRun::SProgress progress = m_run->Progress();
    sync_dialog::ShowProgress(m_progress, progress.Total, progress.Current);
    // An empty status leaves the last text standing, and an unchanged one is not set again on each
    // tick.
    if (!progress.Status.isEmpty() && StatusText() != progress.Status)
        SetStatus(progress.Status);
}

void CUploadGoodsDlg::ShowRow(int32_t position, const QString& text) {
    if (position < 0 || position >= m_list->rowCount())
        return;
    // Column 1, the title, is written back as it is; only the message changes.
    m_list->SetRowTexts(position, m_list->RowText(position, 1), text);
    m_list->scrollToItem(m_list->item(position, 0));
}

// A click swaps refused and chosen. The state is changed in the run's own vector, the one OnOK
// later searches for chosen rows, and the box is redrawn from it.
void CUploadGoodsDlg::OnRowBoxClicked(int row) {
    if (m_running || row < 0 || size_t(row) >= m_run->RowStates().size())
        return;
    int32_t& state = m_run->RowStates()[size_t(row)];
    if (state == UploadRowRefused)
        state = UploadRowChosen;
    else if (state == UploadRowChosen)
        state = UploadRowRefused;
    else
        return;
    m_list->SetRowBox(row, RowBoxOf(state));
    UpdateOkForChosen();
}

void CUploadGoodsDlg::OnHeaderBoxClicked() {
    if (m_running)
        return;
    const int32_t header = m_list->HeaderCheck();
    if (header != 1 && header != 2)
        return;
    // Header 1 turns refused rows into chosen ones and header 2 does the reverse. With states
    // refused, chosen and waiting under header 1, the first becomes chosen, the second already is,
    // the third is left alone, and the header moves to 2.
    const int32_t from = header == 1 ? UploadRowRefused : UploadRowChosen;
    const int32_t to = header == 1 ? UploadRowChosen : UploadRowRefused;
    std::vector<int32_t>& states = m_run->RowStates();
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i] == from) {
            states[i] = to;
            m_list->SetRowBox(int(i), RowBoxOf(to));
        }
    m_list->SetHeaderCheck(header == 1 ? 2 : 1);
    UpdateOkForChosen();
}

void CUploadGoodsDlg::UpdateOkForChosen() {
    // Outside re-upload mode the button belongs to PictureSpaceEnded and OnOK, and ticks must not
    // enable it.
    if (!m_reupload)
        return;
    bool chosen = false;
    for (int32_t state : m_run->RowStates())
        chosen = chosen || state == UploadRowChosen;
    m_ok->setEnabled(chosen);
}

void CUploadGoodsDlg::SetBusy(bool busy) {
    // Repeated calls with the same value are dropped, so OnOK and the destructor can both release
    // the host and the list is reloaded once per run.
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (m_host) {
        m_host->SetGoodsListBusy(busy);
        if (!busy)
            m_host->ReloadGoodsList();
    }
}

void CUploadGoodsDlg::reject() {
    if (!m_spacePhaseEnded)
        return;  // the picture-space threads still write into the dialog
    if (m_running) {
        const SStringTexts& strings = GetMainLanguage()->Strings;
        // Yes only raises a flag for the worker. The window closes on a later request, after OnOK
        // has cleared the running state.
        if (ShowMessageBox(this, strings.ConfirmCancellingUploading, strings.UploadDlg, EMsgButtons::YesNo,
                           EMsgIcon::Question) == EMsgAnswer::Yes)
            m_run->Cancel = true;
        return;  // the dialog stays until the run has ended
    }
    QDialog::reject();
}

void CUploadGoodsDlg::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window itself, so the close box obeys the same
    // conditions as the Close button.
    event->ignore();
    reject();
}

bool ShowUploadGoodsDlg(bool show, IWorkspaceHost* host) {
    if (!show)
        return false;
    const std::optional<sync_dialog::SMarkedGoods> marked =
        sync_dialog::FindMarkedGoods(&ILoginedUser::GetToUploadGoods);
    if (!marked)
        return false;
    // Ticks stay on goods the list does not show: the seller hears of them before anything starts.
    if (!ConfirmGoodsOutsideView(marked->RowIds, host, &SMessageTexts::UploadTicksOutsideView,
                                 GetMainLanguage()->Strings.UploadDlg))
        return true;
    // The dialog lives on this stack frame. Leaving the function destroys it, and that waits for
    // the probe's threads.
    CUploadGoodsDlg dialog(*marked->User, *marked->Goods, ReadUploadList(*marked->User, marked->RowIds), host,
                           host ? host->GetParentWindow() : nullptr);
    dialog.exec();
    return true;
}
