/*
 * Lets the seller pick which goods to download from the shop, runs the download and then settles
 * its conflicts. The criteria controls are copied into the run object, which a worker carries out
 * while a timer on the UI thread shows its counts and status. The run reports result rows back
 * through the view methods, which cross to the UI thread and make the caller wait. A run that
 * leaves conflicts puts the dialog into a second mode, where ticked rows can be downloaded by
 * force or the conflicts dropped. From the start of a run until the dialog is idle again, the
 * workspace's goods list is held busy. Closing during a run only asks to cancel it.
 */
#include "goodssync/widgets/DownloadGoodsDlg.h"

#include "app/core/AppNotifier.h"
#include "app/core/Categories.h"
#include "app/core/ShopCategories.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/WebKissGoods.h"
#include "app/core/WebKissReference.h"
#include "app/widgets/CategoryChooseDlg.h"
#include "app/widgets/GradientProgressBar.h"
#include "app/widgets/WorkspaceHost.h"
#include "app/widgets/XStatusBar.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "goodssync/SyncWorker.h"
#include "goodssync/widgets/SyncDialogParts.h"
#include "goodssync/widgets/SyncResultList.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kPositionGroupId = 1085;
constexpr int kCategoryComboId = 1235;
constexpr int kShopCategoryComboId = 1236;
constexpr int kPositionComboId = 1237;
constexpr int kKeywordComboId = 1095;
constexpr int kTimeFromId = 1091;
constexpr int kTimeToId = 1092;
constexpr int kChooseCategoryId = 1260;
constexpr int kForceCheckId = 1142;
constexpr int kOkId = 1;
constexpr int kCloseId = 2;
constexpr int kForceDownloadId = 3;
constexpr int kLeaveConflictsId = 6;
// The category combos are narrow; their lists show whole category paths.
constexpr int kComboListWidth = 450;

// Midnight at the start of the date in local time, as seconds since 1970. At UTC+8, 2 January 1970
// gives 86400 - 28800 = 57600; as the pickers' earliest date it stays above zero even at UTC+14.
CTime ToTime(const QDate& date) { return QDateTime(date, QTime(0, 0)).toSecsSinceEpoch(); }

}  // namespace

// The run exists before any control does, because the slots connected in BuildControls use it
// without a null check. The combos can be filled only once BuildControls has made them. The timer
// is only prepared here and first ticks when a run starts.
CDownloadGoodsDlg::CDownloadGoodsDlg(ILoginedUser& user, IWorkspaceHost* host, QWidget* parent)
    : QDialog(parent), m_user(user), m_host(host) {
    // ShowDownloadGoodsDlg opens the dialog only with a data service installed.
    m_run = std::make_unique<CDownloadRun>(user, *GetWebKissGoods(), *GetWebKissReference());
    m_run->SetView(this);
    SetControlId(this, kDialogId);
    BuildControls();
    FillCriteriaCombos();
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, &CDownloadGoodsDlg::OnProgressTimer);
}

// The run is told to forget this view before the dialog's members go, and a goods list still held
// busy is released.
CDownloadGoodsDlg::~CDownloadGoodsDlg() {
    m_run->SetView(nullptr);
    SetBusy(false);
}

// Maps a control id to its button; an id that belongs to none of the four gives nullptr, so
// callers have to check.
QPushButton* CDownloadGoodsDlg::Button(int id) const {
    switch (id) {
    case kOkId:
        return m_ok;
    case kCloseId:
        return m_close;
    case kForceDownloadId:
        return m_forceDownload;
    case kLeaveConflictsId:
        return m_leaveConflicts;
    default:
        return nullptr;
    }
}

// Builds the controls from top to bottom, and connects and lays them out. The tooltips come last
// because each is attached to a control that must already exist.
void CDownloadGoodsDlg::BuildControls() {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    const auto gui = GetGuiConfig();
    setWindowTitle(strings.DownloadDlg);

    auto* criteria = new QGroupBox(QStringLiteral("您希望下载哪里的宝贝？"), this);
    SetControlId(criteria, kPositionGroupId);
    auto* grid = new QGridLayout(criteria);
    m_positionLabel = new QLabel(QStringLiteral("宝贝位置(&P)"), criteria);
    m_position = new QComboBox(criteria);
    SetControlId(m_position, kPositionComboId);
    m_positionLabel->setBuddy(m_position);
    grid->addWidget(m_positionLabel, 0, 0);
    grid->addWidget(m_position, 0, 1, 1, 3);

    auto* categoryLabel = new QLabel(QStringLiteral("宝贝类目(&L)"), criteria);
    m_category = new QComboBox(criteria);
    SetControlId(m_category, kCategoryComboId);
    categoryLabel->setBuddy(m_category);
    m_chooseCategory = new QPushButton(QStringLiteral("..."), criteria);
    SetControlId(m_chooseCategory, kChooseCategoryId);
    m_chooseCategory->setFixedWidth(32);
    grid->addWidget(categoryLabel, 1, 0);
    grid->addWidget(m_category, 1, 1, 1, 2);
    grid->addWidget(m_chooseCategory, 1, 3);

    auto* shopLabel = new QLabel(QStringLiteral("店铺类目(&S)"), criteria);
    m_shopCategory = new QComboBox(criteria);
    SetControlId(m_shopCategory, kShopCategoryComboId);
    shopLabel->setBuddy(m_shopCategory);
    grid->addWidget(shopLabel, 2, 0);
    grid->addWidget(m_shopCategory, 2, 1, 1, 3);

    auto* fromLabel = new QLabel(QStringLiteral("从(&F)"), criteria);
    SetControlId(fromLabel, 1093);
    m_timeFrom = new QDateEdit(QDate::currentDate(), criteria);
    SetControlId(m_timeFrom, kTimeFromId);
    auto* toLabel = new QLabel(QStringLiteral("到(&T)"), criteria);
    SetControlId(toLabel, 1094);
    m_timeTo = new QDateEdit(QDate::currentDate(), criteria);
    SetControlId(m_timeTo, kTimeToId);
    for (QDateEdit* edit : {m_timeFrom, m_timeTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Wider than the window a run takes: the run clamps what the seller picks.
        edit->setMinimumDate(QDate(1970, 1, 2));
        edit->setMaximumDate(QDate(2099, 12, 31));
    }
    fromLabel->setBuddy(m_timeFrom);
    toLabel->setBuddy(m_timeTo);
    auto* times = new QHBoxLayout;
    // The pickers' check: an unticked end filters nothing, and both start unticked, so the dialog's first
    // state downloads the whole shop.
    m_timeFromOn = new QCheckBox(criteria);
    m_timeToOn = new QCheckBox(criteria);
    for (QCheckBox* box : {m_timeFromOn, m_timeToOn})
        connect(box, &QCheckBox::toggled, this, &CDownloadGoodsDlg::EnableTimePickers);
    // Both boxes start unticked, so no toggled signal has come yet; without this call the two date
    // fields would start enabled beside unticked boxes.
    EnableTimePickers();
    times->addWidget(m_timeFromOn);
    times->addWidget(m_timeFrom, 1);
    times->addWidget(toLabel);
    times->addWidget(m_timeToOn);
    times->addWidget(m_timeTo, 1);
    grid->addWidget(fromLabel, 3, 0);
    grid->addLayout(times, 3, 1, 1, 3);

    auto* keywordLabel = new QLabel(QStringLiteral("宝贝标题关键字(&W)"), criteria);
    SetControlId(keywordLabel, 1096);
    m_keyword = new QComboBox(criteria);
    SetControlId(m_keyword, kKeywordComboId);
    m_keyword->setEditable(true);
    // Pressing Enter in the field adds nothing to the list by itself; OnOK inserts the keyword,
    // trimmed and only when it is new.
    m_keyword->setInsertPolicy(QComboBox::NoInsert);
    keywordLabel->setBuddy(m_keyword);
    grid->addWidget(keywordLabel, 4, 0);
    grid->addWidget(m_keyword, 4, 1, 1, 3);

    m_force = new QCheckBox(QStringLiteral("强制下载"), criteria);
    SetControlId(m_force, kForceCheckId);
    grid->addWidget(m_force, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    const sync_dialog::SParts parts = sync_dialog::AddParts(
        this, sync_dialog::LookOf(gui->DownloadGoodsDlg),
        {strings.DownloadErrorColumnNO, strings.DownloadErrorColumnTitle, strings.DownloadErrorColumnMsg});
    m_progress = parts.Progress;
    m_list = parts.List;
    m_statusBar = parts.StatusBar;
    connect(m_list, &CSyncResultList::rowBoxClicked, this, &CDownloadGoodsDlg::OnRowBoxClicked);
    connect(m_list, &CSyncResultList::headerBoxClicked, this, &CDownloadGoodsDlg::OnHeaderBoxClicked);

    m_ok = new QPushButton(QStringLiteral("下载(&O)"), this);
    SetControlId(m_ok, kOkId);
    m_ok->setDefault(true);
    m_close = new QPushButton(strings.CloseBtn, this);
    SetControlId(m_close, kCloseId);
    m_forceDownload = new QPushButton(QStringLiteral("强制下载"), this);
    SetControlId(m_forceDownload, kForceDownloadId);
    m_leaveConflicts = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_leaveConflicts, kLeaveConflictsId);
    // Hiding this button also sets the mode: InConflictMode takes a force button that is not
    // hidden to mean that conflicts are open.
    m_forceDownload->hide();
    m_leaveConflicts->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_forceDownload);
    buttons->addWidget(m_leaveConflicts);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    m_statusBar->SetPaneText(0, strings.Ready);

    QVBoxLayout* body = sync_dialog::LayOut(this, parts, buttons);
    body->insertWidget(0, criteria);
    resize(640, 560);

    connect(m_ok, &QPushButton::clicked, this, &CDownloadGoodsDlg::OnOK);
    // The same button serves as Close and, during a run, as Cancel. Only its text and tooltip
    // change; reject decides by the running flags what a click does.
    connect(m_close, &QPushButton::clicked, this, &CDownloadGoodsDlg::reject);
    connect(m_forceDownload, &QPushButton::clicked, this, &CDownloadGoodsDlg::OnForceDownload);
    connect(m_leaveConflicts, &QPushButton::clicked, this, &CDownloadGoodsDlg::OnCancelConflicts);
    connect(m_chooseCategory, &QPushButton::clicked, this, &CDownloadGoodsDlg::OnChooseCategory);

    ApplyDialogTexts(this, catalogue->DownloadGoodsDlg, m_font);

    InitToolTip(m_toolTip, this, gui->TooltipCtrl);
    const STooltipTexts& tips = catalogue->Tooltips;
    m_toolTip.AddTool(criteria, tips.DownPositionStatic);
    m_toolTip.AddTool(fromLabel, tips.DownTimeFromStatic);
    m_toolTip.AddTool(m_timeFrom, tips.DownTimeFromPicker);
    m_toolTip.AddTool(m_timeFromOn, tips.DownTimeFromPicker);
    m_toolTip.AddTool(toLabel, tips.DownTimeToStatic);
    m_toolTip.AddTool(m_timeTo, tips.DownTimeToPicker);
    m_toolTip.AddTool(m_timeToOn, tips.DownTimeToPicker);
    m_toolTip.AddTool(keywordLabel, tips.DownTitleKeyWordStatic);
    m_toolTip.AddTool(m_keyword, tips.DownTitleKeyWordCombo);
    m_toolTip.AddTool(m_progress, tips.DownProgress);
    m_toolTip.AddTool(m_ok, tips.DownOKBtn);
    m_toolTip.AddTool(m_close, tips.DownCloseBtn);
    m_toolTip.AddTool(m_force, tips.ForceDownloadCheckBox);
}

// Fills the four combos. Category, shop category and position rows carry their id or code as item
// data, which ReadCriteria takes instead of the visible text.
void CDownloadGoodsDlg::FillCriteriaCombos() {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;

    // The blank first row stands for no category and carries 0. UseChosenCategory inserts at row 1
    // so that this row stays on top.
    m_category->addItem(QString(), QVariant::fromValue<qlonglong>(0));
    if (ICategories* categories = m_user.GetCategories()) {
        for (const int64_t id : m_user.GetUserConfig().HistoryOp.Categories) {
            // A remembered category whose path comes back empty is left out, and a path already in
            // the combo is not added twice.
            const QString path = categories->GetCategoryPath(id);
            if (!path.isEmpty() && FindComboItem(m_category, path) < 0)
                m_category->addItem(path, QVariant::fromValue<qlonglong>(id));
        }
    }
    // The blank row carries -1 here, not 0 as in the category combo, so the two empty values must
    // not be mixed up.
    m_shopCategory->addItem(QString(), QVariant::fromValue<qlonglong>(-1));
    if (IShopCategories* shop = m_user.GetShopCategories()) {
        std::vector<ShopCategoryRecord> all;
        shop->GetAllCategories(all);
        // Lists two levels of shop categories. A top category with children appears only through
        // them: "Clothes" with "Shirts" and "Coats" gives "Clothes>>Shirts" and "Clothes>>Coats"
        // but no row "Clothes". One without children gets a row of its own.
        for (const ShopCategoryRecord& top : all) {
            if (top.ParentId != 0)
                continue;
            bool hasChild = false;
            for (const ShopCategoryRecord& child : all)
                if (child.ParentId == top.Id) {
                    hasChild = true;
                    m_shopCategory->addItem(top.Name + QStringLiteral(">>") + child.Name,
                                            QVariant::fromValue<qlonglong>(child.Id));
                }
            if (!hasChild)
                m_shopCategory->addItem(top.Name, QVariant::fromValue<qlonglong>(top.Id));
        }
    }
    for (QComboBox* combo : {m_category, m_shopCategory})
        combo->view()->setMinimumWidth(kComboListWidth);

    m_keyword->addItem(QString());
    for (const QString& word : m_user.GetUserConfig().HistoryOp.KeyWord)
        if (!word.isEmpty())
            m_keyword->addItem(word);

    m_position->addItem(strings.SellingGoods, GoodsPositionSelling);
    m_position->addItem(strings.StockGoods, GoodsPositionStorage);
    m_position->addItem(strings.UnProcessGoods, GoodsPositionHeld);
    m_position->addItem(strings.AllGoods, GoodsPositionAll);
    // Row 3 is the AllGoods row added just above; the index has to follow if the order of these
    // rows changes.
    m_position->setCurrentIndex(3);
}

// The chooser starts from the id of the selected row, and nothing changes unless it reports a
// choice.
void CDownloadGoodsDlg::OnChooseCategory() {
    int64_t id = m_category->currentData().toLongLong();
    QString path;
    if (ChooseCategory(id, path, this))
        UseChosenCategory(id, path);
}

// A path already in the combo is merely selected, and the history is left alone. A new one goes in
// below the blank row and into the seller's history, with the configured maximum passed along as
// its limit. An empty path that matches no row changes nothing.
void CDownloadGoodsDlg::UseChosenCategory(int64_t categoryId, const QString& path) {
    const int found = FindComboItem(m_category, path);
    if (found >= 0) {
        m_category->setCurrentIndex(found);
    } else if (!path.isEmpty()) {
        m_category->insertItem(1, path, QVariant::fromValue<qlonglong>(categoryId));
        m_category->setCurrentIndex(1);
        AddToHistory(m_user.GetUserConfig().HistoryOp.Categories, categoryId,
                     GetGuiConfig()->GoodsEditDlg.MaxHistoryOpCount);
    }
}

// Copies the controls into the run's criteria, except the keyword and the force flag, which OnOK
// sets itself after its checks. An unticked date box gives kNoTimeBound, whatever date its field
// shows.
void CDownloadGoodsDlg::ReadCriteria() {
    SDownloadCriteria& criteria = m_run->Criteria;
    criteria.CategoryId = m_category->currentData().toLongLong();
    criteria.CategoryName = m_category->currentText();
    criteria.ShopCategoryId = m_shopCategory->currentData().toLongLong();
    criteria.PositionCode = EGoodsPosition(m_position->currentData().toInt());
    criteria.TimeFrom = m_timeFromOn->isChecked() ? ToTime(m_timeFrom->date()) : kNoTimeBound;
    criteria.TimeTo = m_timeToOn->isChecked() ? ToTime(m_timeTo->date()) : kNoTimeBound;
}

// A date field is usable only when its box is ticked and the criteria as a whole are enabled. The
// enabled state of the first box stands for all the criteria, so EnableCriteria must switch the
// boxes before it calls this.
void CDownloadGoodsDlg::EnableTimePickers() {
    const bool criteriaOn = m_timeFromOn->isEnabled();
    m_timeFrom->setEnabled(criteriaOn && m_timeFromOn->isChecked());
    m_timeTo->setEnabled(criteriaOn && m_timeToOn->isChecked());
}

// The close button is left out on purpose of this list: it has to stay clickable as the Cancel
// button while the criteria are locked.
void CDownloadGoodsDlg::EnableCriteria(bool enable) {
    for (QWidget* control : std::initializer_list<QWidget*>{m_force, m_chooseCategory, m_category, m_shopCategory,
                                                            m_position, m_timeFromOn, m_timeToOn, m_keyword, m_ok})
        control->setEnabled(enable);
    EnableTimePickers();
}

QString CDownloadGoodsDlg::StatusText() const { return m_statusBar->GetPaneText(0); }

// Checks the criteria, locks the dialog and runs the download to its end within this one call.
// Presses during a run or while conflicts are open are ignored. A failed check shows a tip at the
// control concerned and returns before anything is locked; the next press reads the criteria
// afresh.
void CDownloadGoodsDlg::OnOK() {
    if (m_running || InConflictMode())
        return;
    ReadCriteria();
    SDownloadCriteria& criteria = m_run->Criteria;
    // The window is normalised before the checks, so the comparison of the two ends below works on
    // the values the run will get.
    NormaliseDownloadWindow(criteria.TimeFrom, criteria.TimeTo);
    const auto catalogue = GetMainLanguage();
    // With no row selected the item data is invalid and converts to 0, which this range check
    // turns away.
    if (criteria.PositionCode < 1 || criteria.PositionCode > 5) {
        ShowControlTip(m_toolTip, m_position, catalogue->Tooltips.DownPositionStatic);
        return;
    }
    // The order matters only when both ends are set; one open end is accepted, and so are two
    // equal times.
    if (criteria.TimeFrom != kNoTimeBound && criteria.TimeTo != kNoTimeBound && criteria.TimeFrom > criteria.TimeTo) {
        ShowControlTip(m_toolTip, m_timeFrom, catalogue->Messages.TimeSetError);
        return;
    }
    const QString keyword = m_keyword->currentText().trimmed();
    criteria.Keyword = keyword;
    // The search compares whole entries and minds case, so "Shirt" is added although "shirt" is
    // listed. A keyword found in the list is neither moved up nor added to the history again.
    if (!keyword.isEmpty() && m_keyword->findText(keyword, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
        m_keyword->insertItem(1, keyword);
        m_keyword->setCurrentIndex(1);
        AddToHistory(m_user.GetUserConfig().HistoryOp.KeyWord, keyword, GetGuiConfig()->GoodsEditDlg.MaxHistoryOpCount);
    }
    criteria.Force = m_force->isChecked();

    EnableCriteria(false);
    m_close->setText(catalogue->Strings.CancelBtn);
    m_toolTip.AddTool(m_close, catalogue->Tooltips.DownCancelBtn);
    m_progress->show();
    m_list->Clear();
    // PrepareDownload has to come before the progress range is set, because the range is taken
    // from the run's Total.
    m_run->PrepareDownload();
    // Set before the worker starts: the dialog goes on handling clicks during the run, and this
    // flag makes OnOK ignore them and reject ask instead of closing.
    m_running = true;
    m_progress->setRange(0, m_run->Total);
    m_progress->setValue(0);
    StartTimer();
    SetBusy(true);

    // Returns when the download has ended, so the steps after it work on a finished run. The
    // lambda uses this dialog, which therefore must not be destroyed before then; reject and
    // closeEvent keep it open.
    RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [this] { m_run->DownloadGoods(); });
    EndOfRun();
    CloseIfQuitting();
}

// Brings the dialog from a finished run to idle or into conflict mode. The result text is taken
// once at the start, and the summary box is left out when the text is empty or the dialog is about
// to close.
void CDownloadGoodsDlg::EndOfRun() {
    const auto catalogue = GetMainLanguage();
    const QString result = m_run->ResultText();
    // The status line tells how the run ended, while the summary is read and after it; the timer no
    // longer puts the last goods fetched back.
    StopTimer();
    m_statusBar->SetPaneText(0, result.isEmpty() ? catalogue->Strings.Ready : result);
    // Nothing writes the goods any more: the goods list shows them as the run left them while the summary
    // is read, not blank rows until it is closed. Conflicts keep it still for a forced download.
    if (!m_run->ConflictsPresent) {
        AfterGoodsChanged();
        SetBusy(false);
    }
    if (!result.isEmpty() && !m_quitting)
        ShowMessageBox(this, result, catalogue->Strings.DownloadDlg, EMsgButtons::Ok);
    // The flag falls only after the summary has been read, so no second download can start while
    // that box is open.
    m_running = false;
    // The timer has stopped, so the final count is set by hand.
    m_progress->setValue(m_run->Processed);
    m_progress->hide();
    if (m_run->ConflictsPresent)
        EnterConflictMode();
    else
        ReturnToIdle();
}

// Swaps the OK and Close buttons for the two conflict buttons. The criteria stay locked as the run
// left them, and the force button stays disabled until a row is ticked.
void CDownloadGoodsDlg::EnterConflictMode() {
    m_ok->hide();
    m_close->hide();
    m_forceDownload->show();
    m_forceDownload->setEnabled(false);
    m_leaveConflicts->show();
    m_run->Results.SetHeaderCheck(DownloadHeaderUnchecked);
    m_list->SetHeaderCheck(DownloadHeaderUnchecked);
    // The goods list stays still while conflicts may still be forced over its goods.
}

// Asks for the button's own hidden flag, not its visibility: isVisible would also be false
// whenever the dialog itself is not on screen.
bool CDownloadGoodsDlg::InConflictMode() const { return !m_forceDownload->isHidden(); }

// Undoes what OnOK and EnterConflictMode changed. The force box is unticked as well, so a forced
// download has to be chosen anew for each run.
void CDownloadGoodsDlg::ReturnToIdle() {
    const auto catalogue = GetMainLanguage();
    EnableCriteria(true);
    m_force->setChecked(false);
    m_ok->show();
    m_close->show();
    m_close->setText(catalogue->Strings.CloseBtn);
    m_toolTip.AddTool(m_close, catalogue->Tooltips.DownCloseBtn);
    m_forceDownload->setEnabled(false);
    m_forceDownload->hide();
    m_leaveConflicts->hide();
    m_run->Results.Clear();  // the rows stay on screen, without boxes to tick
    m_list->SetHeaderCheck(DownloadHeaderNone);
}

// Reloads the workspace's list, if there is a host, and then notifies the rest of the program that
// goods changed.
void CDownloadGoodsDlg::AfterGoodsChanged() {
    if (m_host)
        m_host->ReloadGoodsList();
    NotifyAllGoodsChanged(nullptr);
}

// The host is told only when the state really changes. That is why the destructor, reject,
// closeEvent and CloseIfQuitting can each release the list without knowing whether another has
// done so.
void CDownloadGoodsDlg::SetBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (m_host)
        m_host->SetGoodsListBusy(busy);
}

void CDownloadGoodsDlg::StartTimer() { m_timer->start(); }

void CDownloadGoodsDlg::StopTimer() { m_timer->stop(); }

// Copies the run's counts and status to the screen. A negative time left adds no text, which is
// also how a forced download shows none; 125 seconds are passed to the message as 2 and 5. The
// pane is written only when its text differs, which spares needless repaints.
void CDownloadGoodsDlg::OnProgressTimer() {
    sync_dialog::ShowProgress(m_progress, m_run->Total, m_run->Processed);
    QString status = m_run->StatusText();
    // The time left follows the count while the goods are fetched (a forced download has no estimate).
    const int32_t secondsLeft = m_forcing ? -1 : m_run->SecondsLeft();
    if (secondsLeft >= 0)
        status += FormatMessageText(&SMessageTexts::DownloadTimeLeft, {secondsLeft / 60, secondsLeft % 60});
    if (m_statusBar->GetPaneText(0) != status)
        m_statusBar->SetPaneText(0, status);
}

// Runs the fill on the UI thread and holds the caller until it is done. The UI thread must
// therefore keep handling calls while a worker runs; if it merely blocked on the worker, each
// would wait for the other for ever.
void CDownloadGoodsDlg::ShowResultList() {
    CMainThreadCallWnd::instance().Call([this] { FillResultRows(); }, kInfiniteWait);
}

void CDownloadGoodsDlg::RowChanged(int32_t key) {
    CMainThreadCallWnd::instance().Call([this, key] { UpdateRow(key); }, kInfiniteWait);
}

// Rows are added in the order of the run's Results. The click handlers depend on it, as they pass
// the list's row number straight to Results.
void CDownloadGoodsDlg::FillResultRows() {
    m_list->Clear();
    for (int32_t row = 0; row < m_run->Results.RowCount(); ++row) {
        SDownloadResultEntry entry;
        if (m_run->Results.EntryAtRow(row, entry))
            m_list->AddRow(entry.Title, entry.Message, entry.State);
    }
}

// The key names an entry, not its place in the list, so it is translated to a row before drawing.
// A key that Results does not know is ignored.
void CDownloadGoodsDlg::UpdateRow(int32_t key) {
    SDownloadResultEntry entry;
    if (!m_run->Results.EntryAt(key, entry))
        return;
    const int row = m_run->Results.RowOfKey(key);
    m_list->SetRowTexts(row, entry.Title, entry.Message);
    m_list->SetRowBox(row, entry.State);
}

// Results decides whether the row can be ticked. The box is then drawn from the stored state, so
// that the screen cannot drift from what ForceDownload will work on.
void CDownloadGoodsDlg::OnRowBoxClicked(int row) {
    if (!m_run->Results.ToggleRow(row))
        return;
    SDownloadResultEntry entry;
    if (m_run->Results.EntryAtRow(row, entry))
        m_list->SetRowBox(row, entry.State);
    // A second forced download never starts while one runs.
    m_forceDownload->setEnabled(!m_forcing && m_run->Results.TickedCount() > 0);
}

// One click on the header can change many rows, so each box is drawn again from its stored state.
void CDownloadGoodsDlg::OnHeaderBoxClicked() {
    if (!m_run->Results.ToggleHeader())
        return;
    m_list->SetHeaderCheck(m_run->Results.HeaderCheck());
    for (int32_t row = 0; row < m_run->Results.RowCount(); ++row) {
        SDownloadResultEntry entry;
        if (m_run->Results.EntryAtRow(row, entry))
            m_list->SetRowBox(row, entry.State);
    }
    m_forceDownload->setEnabled(!m_forcing && m_run->Results.TickedCount() > 0);
}

// Downloads the ticked goods over the local ones and returns when that run has ended. It has its
// own flag, m_forcing, since m_running is already false in conflict mode; reject and AskToQuit
// therefore test both.
void CDownloadGoodsDlg::OnForceDownload() {
    if (m_forcing || m_run->Results.TickedCount() == 0)
        return;
    // The total and the status text read below are those of the forced run only once this call has
    // prepared them.
    m_run->PrepareForceDownload();
    m_progress->setRange(0, m_run->Total);
    m_progress->setValue(0);
    m_progress->show();
    m_forceDownload->setEnabled(false);
    m_statusBar->SetPaneText(0, m_run->StatusText());
    m_forcing = true;
    StartTimer();
    SetBusy(true);
    RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [this] { m_run->ForceDownload(); });
    const QString summary = m_run->ResultText();
    StopTimer();
    m_statusBar->SetPaneText(0, summary.isEmpty() ? GetMainLanguage()->Strings.Ready : summary);
    if (!summary.isEmpty() && !m_quitting)
        ShowMessageBox(this, summary, GetMainLanguage()->Strings.DownloadDlg, EMsgButtons::Ok);
    m_forcing = false;
    EndOfForceDownload();
    CloseIfQuitting();
}

// Stays in conflict mode while goods are still ticked or conflicts open, otherwise unlocks the
// dialog. OnCancelConflicts uses it too, after emptying both, to take the second way.
void CDownloadGoodsDlg::EndOfForceDownload() {
    const auto catalogue = GetMainLanguage();
    if (m_run->Results.TickedCount() > 0 || m_run->OpenConflicts > 0) {
        // Ticks left over from the forced run are dropped, so the seller must tick again before
        // another one; that is why the force button is disabled below.
        m_run->Results.UntickAll();
        m_run->Results.SetHeaderCheck(DownloadHeaderUnchecked);
        m_list->SetHeaderCheck(DownloadHeaderUnchecked);
        for (int32_t row = 0; row < m_run->Results.RowCount(); ++row) {
            SDownloadResultEntry entry;
            if (m_run->Results.EntryAtRow(row, entry))
                m_list->SetRowBox(row, entry.State);
        }
        m_forceDownload->setEnabled(false);
    } else {
        EnableCriteria(true);
        m_force->setChecked(false);
        m_ok->show();
        m_close->show();
        m_close->setText(catalogue->Strings.CloseBtn);
        m_toolTip.AddTool(m_close, catalogue->Tooltips.DownCloseBtn);
        m_forceDownload->setEnabled(false);
        m_forceDownload->hide();
        m_leaveConflicts->hide();
        m_run->Results.SetHeaderCheck(DownloadHeaderNone);
        m_list->SetHeaderCheck(DownloadHeaderNone);
    }
    m_progress->setValue(m_run->Processed);
    m_progress->hide();
    // The goods lists are refreshed in both cases, since a forced run may have replaced some goods
    // even when other conflicts remain.
    AfterGoodsChanged();
    // Still in conflict mode the goods list stays still; back in idle it reloads.
    if (!InConflictMode())
        SetBusy(false);
}

// The Close button is hidden in conflict mode, so this one has two tasks: during a forced download
// it offers to cancel the run, and otherwise it gives up the open conflicts after a confirmation.
void CDownloadGoodsDlg::OnCancelConflicts() {
    const auto catalogue = GetMainLanguage();
    if (m_forcing) {
        AskToCancel(catalogue->Strings.Warning);
        return;
    }
    if (ShowMessageBox(this, catalogue->Strings.ExitForceDownload, catalogue->Strings.DownloadDlg,
                       EMsgButtons::OkCancel, EMsgIcon::Question) != EMsgAnswer::Ok)
        return;
    // The ticked rows and the conflict count must both be gone before EndOfForceDownload, or it
    // would keep the dialog in conflict mode.
    m_run->Results.Clear();
    m_run->OpenConflicts = 0;
    EndOfForceDownload();
    m_list->Clear();
}

void CDownloadGoodsDlg::AskToCancel(const QString& question) {
    // The run waits before its next goods while the seller reads the question: what it says stays true.
    m_run->SetHold(true);
    const bool cancel = ShowMessageBox(this, question, GetMainLanguage()->Strings.DownloadDlg, EMsgButtons::OkCancel,
                                       EMsgIcon::Question) == EMsgAnswer::Ok;
    // The flag is set before the hold ends, so the run finds it as soon as it goes on; the other
    // way round it could start another goods first.
    if (cancel)
        m_run->Cancel = true;
    m_run->SetHold(false);
}

// Returns true when the dialog has closed or will close by itself. During a run it cannot close at
// once: m_quitting suppresses the summary, and CloseIfQuitting closes the dialog when the worker
// has returned.
bool CDownloadGoodsDlg::AskToQuit() {
    if (!m_running && !m_forcing) {
        reject();
        return true;
    }
    AskToCancel(GetMainLanguage()->Strings.ConfirmCancellingDownloading);
    m_quitting = m_run->Cancel;
    return m_quitting;
}

void CDownloadGoodsDlg::CloseIfQuitting() {
    if (!m_quitting)
        return;
    // A run that ended with conflicts has left the goods list busy, so it is released here. The
    // base class's reject is called directly, since the decision to close has already been made.
    SetBusy(false);
    QDialog::reject();
}

// The Close button and the Escape key both end here. During a run it asks whether to cancel and
// leaves the dialog open either way; the seller closes it afterwards. In conflict mode it closes
// and releases the goods list.
void CDownloadGoodsDlg::reject() {
    if (m_running || m_forcing) {
        AskToCancel(GetMainLanguage()->Strings.ConfirmCancellingDownloading);
        return;
    }
    SetBusy(false);
    QDialog::reject();
}

// The event is ignored before the question is asked, so the window stays open whatever the seller
// answers.
void CDownloadGoodsDlg::closeEvent(QCloseEvent* event) {
    if (m_running || m_forcing) {
        event->ignore();
        reject();
        return;
    }
    SetBusy(false);
    QDialog::closeEvent(event);
}

// Opens the dialog modally and returns when it is closed. The checks matter to the constructor,
// which dereferences both services. The host may be null: the dialog then has no parent and skips
// the goods list calls.
void ShowDownloadGoodsDlg(IWorkspaceHost* host) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (!user || !GetWebKissGoods() || !GetWebKissReference())
        return;
    CDownloadGoodsDlg dialog(*user, host, host ? host->GetParentWindow() : nullptr);
    dialog.exec();
}
