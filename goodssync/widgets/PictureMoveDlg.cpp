/*
 * Runs the modal dialog that moves the pictures of marked goods into the seller's picture space,
 * with an optional size estimate before it. A probe first delivers the space figures and the
 * categories by signal; until a handler sets m_ready, the OK and estimate handlers and reject() do
 * nothing. After that m_phase goes from 0 (idle) through 1 (moving) to 2 (only closing is left),
 * while m_estimating marks a running estimate. The engine's start calls return when the run has
 * ended; clicks and timer ticks are served meanwhile, so the button handlers are entered again to
 * cancel. A close agreed to during a run waits in m_closeRequested until that run has returned.
 */
#include "goodssync/widgets/PictureMoveDlg.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/core/WebKissPictures.h"
#include "app/widgets/GradientProgressBar.h"
#include "app/widgets/WorkspaceHost.h"
#include "app/widgets/XStatusBar.h"
#include "common/ExceptionReport.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HeldKeys.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "database/UserDB.h"
#include "goodssync/SyncWorker.h"
#include "goodssync/widgets/PictureSpaceProbe.h"
#include "goodssync/widgets/SyncDialogParts.h"
#include "goodssync/widgets/TickedGoods.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Ids attached to the controls through SetControlId; kOkId serves the OK button of both dialogs in
// this file.
constexpr int kOkId = 1;
constexpr int kCategoryId = 1235;
constexpr int kAdultId = 1142;
constexpr int kEstimateId = 1291;
constexpr int kDetailsId = 1287;
constexpr int kUpgradeLinkId = 1292;
constexpr int kTopLabelId = 1289;
constexpr int kProgressId = 1084;
constexpr int kLogId = 1104;
constexpr int kLogBoxId = 1474;
constexpr int kProgressLabelId = 1290;
constexpr int kStatusBarId = 1008;
constexpr int kLackLinkId = 1293;
// These two failure numbers of the space query make OnSpaceInfoFailed offer the order page and
// close the dialog; any other number leaves it open with the failure shown.
constexpr int kSpaceNotOrdered = 2001;
constexpr int kSpaceExpired = 2006;
// Bytes in a megabyte: the space figures are kept in bytes and divided only for display, so
// 5242880 is shown as 5.
constexpr double kMegabyte = 1048576.0;
const QColor kHintColour(0, 0, 255);
// A check that could not be made (red).
const QColor kFailureColour(0xC0, 0, 0);
const QColor kLinkColour(0x00, 0x44, 0xDD);

QLabel* MakeLink(const QString& text, const QString& address, QWidget* parent) {
    auto* link = new QLabel(parent);
    link->setTextFormat(Qt::RichText);
    // Address and text are escaped because the label parses them as markup. The three-argument
    // arg() fills all places in one pass, so a "%20" inside the address is not taken for a place
    // marker.
    link->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                      .arg(address.toHtmlEscaped(), kLinkColour.name(), text.toHtmlEscaped()));
    // With external opening on, QLabel would open the link itself and not emit linkActivated, and
    // the handler below would not run.
    link->setOpenExternalLinks(false);
    QObject::connect(link, &QLabel::linkActivated, link, [](const QString& url) { OpenUrlInBrowser(url); });
    return link;
}

}  // namespace

// ---- the space-lack notice ------------------------------------------------------------------------------

CPicSpaceLackDlg::CPicSpaceLackDlg(const QString& linkAddress, QWidget* parent) : QDialog(parent) {
    SetControlId(this, kDialogId);
    setWindowTitle(GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("图片搬家失败！原因:用户图片空间容量不足。\n详细信息请查看日志信息"), this);
    text->setTextFormat(Qt::PlainText);
    m_link = MakeLink(QStringLiteral("马上升级空间容量"), linkAddress, this);
    SetControlId(m_link, kLackLinkId);
    auto* ok = new QPushButton(GetMainLanguage()->Strings.PicMoveOKBtn, this);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(text);
    texts->addWidget(m_link);
    row->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

// ---- the dialog ----------------------------------------------------------------------------------------

CPictureMoveDlg::CPictureMoveDlg(ILoginedUser& user, std::unique_ptr<IPictureMoveEngine> engine,
                                 std::vector<int64_t> rowIds, std::function<void()> done, QWidget* parent)
    : QDialog(parent),
      m_user(user),
      m_engine(std::move(engine)),
      m_probe(std::make_unique<CPictureSpaceProbe>()),
      m_rowIds(std::move(rowIds)),
      m_goodsCount(int32_t(m_rowIds.size())),
      m_done(std::move(done)) {
    // m_goodsCount is taken from m_rowIds, not from the parameter that was moved from. Members are
    // initialised in the order of their declaration, so m_rowIds has to stay declared before
    // m_goodsCount.
    SetControlId(this, kDialogId);
    // It opens from the main window's menu, whose Enter or Esc may still be held: the repeats would start the
    // move through the focused OK button or close the dialog.
    GuardAgainstHeldKeys(this);
    m_userType = user.GetUserInfo().UserType;
    m_userName = user.GetUserInfo().UserName;
    // Only picks the wording of the top text. The comparison is strict: a count equal to
    // PicMoveMoreNum still gets the ordinary text.
    m_manyGoods = m_goodsCount > GetNetworkCfg()->HttpOption.PicMoveMoreNum;
    BuildControls();

    // Two timers of the same interval, one for each kind of run; each is started by its Begin
    // method and stopped by the button handler once the engine has returned.
    m_moveTimer = new QTimer(this);
    m_moveTimer->setInterval(kTimerMs);
    connect(m_moveTimer, &QTimer::timeout, this, &CPictureMoveDlg::RefreshMove);
    m_estimateTimer = new QTimer(this);
    m_estimateTimer->setInterval(kTimerMs);
    connect(m_estimateTimer, &QTimer::timeout, this, &CPictureMoveDlg::RefreshEstimate);

    // Needs the controls, since it writes to the log and sets the check box, so it comes after
    // BuildControls.
    CheckAdultGoods();
    // Connected before Start, so that no answer of the probe can come before its handler is in
    // place.
    connect(m_probe.get(), &CPictureSpaceProbe::spaceInfoReady, this, &CPictureMoveDlg::OnSpaceInfoReady);
    connect(m_probe.get(), &CPictureSpaceProbe::spaceInfoFailed, this, &CPictureMoveDlg::OnSpaceInfoFailed);
    connect(m_probe.get(), &CPictureSpaceProbe::categoriesReady, this, &CPictureMoveDlg::OnCategoriesReady);
    connect(m_probe.get(), &CPictureSpaceProbe::categoriesFailed, this, &CPictureMoveDlg::OnCategoriesFailed);
    const auto catalogue = GetMainLanguage();
    // For user type 1 no space figures are shown: the top text carries only the goods count, the
    // upgrade link is hidden, and the adult check box is opened here instead of in
    // OnSpaceInfoReady.
    if (m_userType == 1) {
        m_adult->setEnabled(true);
        SetTopRich(FormatStringText(
            m_manyGoods ? &SStringTexts::PicMoveBSellerTopMoreInfo : &SStringTexts::PicMoveBSellerTopInfo,
            {m_goodsCount}));
        m_upgradeLink->hide();
        SetStatus(catalogue->Strings.GetCategoryInfo);
    }
    m_probe->Start(m_userType);
}

// The probe goes first, while the controls and members its signals reach still exist; left to the
// order of the members, it could outlive some of them.
CPictureMoveDlg::~CPictureMoveDlg() { m_probe.reset(); }

// Builds the controls in their waiting state: OK, estimate, category and the adult check are
// disabled until the probe's handlers open them.
void CPictureMoveDlg::BuildControls() {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    const STooltipTexts& tips = catalogue->Tooltips;
    const auto gui = GetGuiConfig();
    setWindowTitle(QStringLiteral("图片搬家"));

    m_top = new QLabel(this);
    SetControlId(m_top, kTopLabelId);
    m_top->setWordWrap(true);
    m_top->setMinimumHeight(40);
    SetTopPlain(strings.GetSpaceInfo);

    auto* categoryLabel = new QLabel(QStringLiteral("选择图片存放分类："), this);
    m_category = new QComboBox(this);
    SetControlId(m_category, kCategoryId);
    // Row 0 carries id 0 and stays first, as OnCategoriesReady only appends. OnOK therefore finds
    // a valid id even when no category was loaded.
    m_category->addItem(strings.PicMoveNotCatagory, QVariant::fromValue<qlonglong>(0));
    m_category->setEnabled(false);
    categoryLabel->setBuddy(m_category);
    m_upgradeLink = MakeLink(QStringLiteral("马上升级空间容量"), GetNetworkCfg()->ZOPServer.UpSpaceUrl, this);
    SetControlId(m_upgradeLink, kUpgradeLinkId);

    m_adult = new QCheckBox(QStringLiteral("删除成人用品宝贝描述的无效图片"), this);
    SetControlId(m_adult, kAdultId);
    m_adult->setEnabled(false);
    connect(m_adult, &QCheckBox::toggled, this, &CPictureMoveDlg::OnAdultToggled);

    m_progressLabel = new QLabel(strings.PicMoveProgressText, this);
    SetControlId(m_progressLabel, kProgressLabelId);
    m_progressLabel->hide();
    m_progress = new CGradientProgressBar(this);
    SetControlId(m_progress, kProgressId);
    // The progress bar takes its colours from the settings of the upload dialog.
    const sync_dialog::SLook look = sync_dialog::LookOf(gui->UploadGoodsDlg);
    m_progress->SetColors(look.ProgressBack, look.ProgressStart, look.ProgressEnd, look.ProgressText);
    m_progress->setTextVisible(look.ShowProgressText);
    m_progress->setAlignment(Qt::AlignCenter);
    // An empty bar needs a maximum above 0: Qt shows a range of 0 to 0 as a busy indicator.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    m_logBox = new QGroupBox(QStringLiteral("信息列表"), this);
    SetControlId(m_logBox, kLogBoxId);
    m_log = new QListWidget(m_logBox);
    SetControlId(m_log, kLogId);
    m_log->setWordWrap(true);
    auto* logLayout = new QVBoxLayout(m_logBox);
    logLayout->addWidget(m_log);

    m_ok = new QPushButton(QStringLiteral("马上搬家"), this);
    SetControlId(m_ok, kOkId);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    m_estimate = new QPushButton(strings.PicMoveCountSizeBtn, this);
    SetControlId(m_estimate, kEstimateId);
    m_estimate->setEnabled(false);
    m_details = new QPushButton(strings.PicMoveUnShowInfoBtn, this);
    SetControlId(m_details, kDetailsId);

    m_statusBar = new CXStatusBar(this);
    SetControlId(m_statusBar, kStatusBarId);
    // The pane with index 0, which SetStatus and StatusText use; it has to exist before the first
    // SetStatus below.
    m_statusBar->AddPane(0, true);
    m_statusBar->setSizeGripEnabled(false);
    SetStatus(strings.PicMoveWelcomMsg);

    auto* top = new QHBoxLayout;
    top->addWidget(m_top, 1);
    top->addWidget(m_upgradeLink, 0, Qt::AlignTop);
    auto* category = new QHBoxLayout;
    category->addWidget(categoryLabel);
    category->addWidget(m_category, 1);
    category->addSpacing(12);
    category->addWidget(m_adult);
    auto* progress = new QHBoxLayout;
    progress->addWidget(m_progressLabel);
    progress->addWidget(m_progress, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_details);
    buttons->addStretch(1);
    buttons->addWidget(m_estimate);
    buttons->addWidget(m_ok);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 6);
    body->addLayout(top);
    body->addLayout(category);
    body->addLayout(progress);
    body->addWidget(m_logBox, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(m_statusBar);
    resize(640, 420);

    connect(m_ok, &QPushButton::clicked, this, &CPictureMoveDlg::OnOK);
    connect(m_estimate, &QPushButton::clicked, this, &CPictureMoveDlg::OnEstimate);
    connect(m_details, &QPushButton::clicked, this, &CPictureMoveDlg::OnDetails);

    InitToolTip(m_toolTip, this, gui->TooltipCtrl);
    m_toolTip.AddTool(m_details, tips.PicMoveUnShowInfo);
    m_toolTip.AddTool(m_log, tips.PicMoveInfoList);
    m_toolTip.AddTool(m_ok, tips.PicMoveStart);
    m_toolTip.AddTool(m_upgradeLink, tips.PicMoveUpSpaceLink);
    m_toolTip.AddTool(m_estimate, tips.PicMoveCountSpaceBtn);
    // Comes last because it touches the log box, the details button and the tooltips. From here on
    // m_showDetailsNext holds what the next click will do, the opposite of what is shown now.
    ShowDetails(m_showDetailsNext);
    m_showDetailsNext = !m_showDetailsNext;
}

// Decides whether the adult check box is offered: only when the store names adult categories and
// finds some of the chosen goods in them. The category list is kept for the engine's filter in
// BeginMove.
void CPictureMoveDlg::CheckAdultGoods() {
    bool found = false;
    try {
        if (CUserDB* store = m_user.GetUserDB()) {
            QString parents = QString::number(kAdultCategoryId);
            store->GetAllChildCategoryIds(parents, m_adultCategories);
            found = !m_adultCategories.empty() && store->CheckGoodsDetailsInfo(m_rowIds, m_adultCategories);
        }
    } catch (const CXException& failure) {
        // A store that cannot answer is told as it is, never taken for goods without an adult category.
        found = false;
        AddLogLine(FormatMessageText(&SMessageTexts::AdultGoodsCheckFailed, {StoreFailureReason(failure)}),
                   kFailureColour);
    }
    m_adult->setVisible(found);
    // Ticking runs OnAdultToggled, which returns at once for a ticked box. With nothing found the
    // box is already unticked, so no signal comes and the warning does not appear while the dialog
    // is being built.
    m_adult->setChecked(found);
    if (found) {
        const SStringTexts& strings = GetMainLanguage()->Strings;
        AddLogLine(strings.PicMoveAdultCategoryHint1, kHintColour);
        AddLogLine(strings.PicMoveAdultCategoryHint2, kHintColour);
    }
}

// ---- texts ---------------------------------------------------------------------------------------------

int CPictureMoveDlg::AddLogLine(const QString& text, const QColor& colour) {
    // Appends the line and makes it current so that the view follows the newest entry. The
    // returned row number stays valid because lines are only appended here, never removed or
    // reordered.
    auto* item = new QListWidgetItem(text);
    item->setForeground(colour);
    m_log->addItem(item);
    m_log->clearSelection();
    m_log->setCurrentItem(item);
    return m_log->count() - 1;
}

void CPictureMoveDlg::ReplaceLogLine(int index, const QString& text) {
    // item() gives null for a row outside the list, in which case nothing happens.
    if (QListWidgetItem* item = m_log->item(index)) {
        item->setText(text);
        m_log->setCurrentItem(item);
    }
}

void CPictureMoveDlg::SetStatus(const QString& text) { m_statusBar->SetPaneText(0, text); }

QString CPictureMoveDlg::StatusText() const { return m_statusBar->GetPaneText(0); }

// For texts with markup. Whatever foreign text a caller puts in must be escaped first, as
// FinishMove does with the failure text.
void CPictureMoveDlg::SetTopRich(const QString& text) {
    m_top->setTextFormat(Qt::RichText);
    m_top->setText(text);
}

// Sets the format along with the text, since an earlier SetTopRich leaves the label parsing
// markup.
void CPictureMoveDlg::SetTopPlain(const QString& text) {
    m_top->setTextFormat(Qt::PlainText);
    m_top->setText(text);
}

QString CPictureMoveDlg::SpaceTopText(uint64_t total, uint64_t remaining) const {
    // Both wordings take the same three values in this order: goods count, total megabytes,
    // remaining megabytes. A remaining space of 1572864 bytes is passed as 1.5.
    return FormatStringText(m_manyGoods ? &SStringTexts::PicMoveTopInfo : &SStringTexts::PicMoveUserSpaceMsg,
                            {m_goodsCount, double(total) / kMegabyte, double(remaining) / kMegabyte});
}

void CPictureMoveDlg::ShowDetails(bool show) {
    const auto catalogue = GetMainLanguage();
    m_logBox->setVisible(show);
    m_details->setText(show ? catalogue->Strings.PicMoveUnShowInfoBtn : catalogue->Strings.PicMoveShowInfoBtn);
    m_toolTip.AddTool(m_details, show ? catalogue->Tooltips.PicMoveUnShowInfo : catalogue->Tooltips.PicMoveShowInfo);
    // BuildControls calls this before the dialog is shown, when the initial size from resize() has
    // to stand.
    if (isVisible())
        adjustSize();
}

void CPictureMoveDlg::OnDetails() {
    ShowDetails(m_showDetailsNext);
    m_showDetailsNext = !m_showDetailsNext;
    // The flag has just been flipped, so true means the log is now hidden: the height shrinks to
    // the minimum. Otherwise it returns to 420, the height the dialog opens with.
    if (m_showDetailsNext)
        resize(width(), minimumSizeHint().height());
    else
        resize(width(), 420);
}

void CPictureMoveDlg::OnAdultToggled(bool checked) {
    // Only unticking is warned about; the box stays unticked whatever follows, as the message has
    // just an OK button.
    if (checked)
        return;
    const auto catalogue = GetMainLanguage();
    ShowMessageBox(this, catalogue->Messages.PicMoveAdultCategoryMessage,
                   catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok, EMsgIcon::Warning);
}

// ---- the picture-space phase ---------------------------------------------------------------------------

bool CPictureMoveDlg::WaitForPictureSpace(int timeoutMs) {
    // Keeps serving events while it waits, because m_ready is set by handlers of the probe's
    // signals. Returns false when the time ran out first; a timeout of -1 never runs out.
    QDeadlineTimer deadline(timeoutMs);
    while (!m_ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_ready;
}

// Takes over the space figures but leaves m_ready false, since the categories are still to come.
// The user name is read again here, and InitEngine later hands this value to the engine.
void CPictureMoveDlg::OnSpaceInfoReady() {
    const SStringTexts& strings = GetMainLanguage()->Strings;
    m_adult->setEnabled(true);
    m_total = m_probe->Total();
    m_remaining = m_probe->Left();
    SetTopRich(SpaceTopText(m_total, m_remaining));
    SetStatus(strings.GetSpaceInfoSucc);
    m_userName = m_user.GetUserInfo().UserName;
    SetStatus(strings.GetCategoryInfo);
}

void CPictureMoveDlg::OnSpaceInfoFailed(int failureNumber) {
    // Set before anything else because reject() ignores the seller while it is false; without it
    // the dialog could not be closed after a failure.
    m_ready = true;
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    // For these two numbers the dialog closes whatever the seller answers; Yes opens the order
    // page first.
    if (failureNumber == kSpaceNotOrdered || failureNumber == kSpaceExpired) {
        hide();
        if (ShowMessageBox(this, strings.PicMoveNoSapce, strings.TxtDescr_MainPage_MainAppName, EMsgButtons::YesNo,
                           EMsgIcon::Warning) == EMsgAnswer::Yes)
            OpenUrlInBrowser(GetNetworkCfg()->ZOPServer.OrderPicSpaceUrl);
        QDialog::accept();
        return;
    }
    AddLogLine(strings.GetSpaceInfoFailed);
    SetTopPlain(strings.GetSpaceInfoFailed);
    SetStatus(strings.GetSpaceInfoFailed);
    m_ok->setText(strings.PicMoveOKBtn);
    m_toolTip.AddTool(m_ok, catalogue->Tooltips.PicMoveClose);
    m_ok->setEnabled(true);
    m_estimate->setEnabled(false);
    // Phase 2 turns OK into a plain close button, matching its new text, and makes OnEstimate
    // return at once.
    m_phase = 2;
}

void CPictureMoveDlg::OnCategoriesReady() {
    m_ready = true;
    m_category->setEnabled(true);
    m_ok->setEnabled(true);
    m_estimate->setEnabled(true);
    SetStatus(GetMainLanguage()->Strings.GetCategoryInfoSucc);
    // Appended behind the row "no category". The id travels as item data, so OnOK does not depend
    // on names, which may repeat.
    for (const ZopPictureCategoryRecord& category : m_probe->Categories())
        m_category->addItem(category.picture_category_name,
                            QVariant::fromValue<qlonglong>(category.picture_category_id));
    m_ok->setFocus();
}

// A missing category list does not prevent the move: the combo stays disabled on its first row, so
// the uploads run with category id 0.
void CPictureMoveDlg::OnCategoriesFailed() {
    m_ready = true;
    m_ok->setEnabled(true);
    m_estimate->setEnabled(true);
    const auto catalogue = GetMainLanguage();
    SetStatus(catalogue->Strings.GetCategoryInfoFailed);
    ShowMessageBox(this, catalogue->Strings.GetCategoryInfoFailed, catalogue->Strings.TxtDescr_MainPage_MainAppName,
                   EMsgButtons::Ok, EMsgIcon::Information);
}

// ---- the estimate --------------------------------------------------------------------------------------

void CPictureMoveDlg::InitEngine() { m_engine->Init(m_rowIds, m_total, m_remaining, m_userType, m_userName); }

void CPictureMoveDlg::OnEstimate() {
    // An estimate is possible only before the move; in phases 1 and 2 this does nothing.
    if (!m_ready || m_phase != 0)
        return;
    // Reached when the button, now reading "cancel", is clicked while the outer call of this
    // method still waits in StartEstimate. It only asks the engine to stop; the outer call
    // restores the buttons in FinishEstimate.
    if (m_estimating) {
        m_showResults = false;
        m_estimate->setEnabled(false);
        m_ok->setEnabled(false);
        m_engine->Cancel();
        return;
    }
    // Set before the start, so that a click served during the run is taken as a cancel and not as
    // a second start.
    m_estimating = true;
    BeginEstimate();
    const int32_t state = m_engine->StartEstimate();
    // The timer stops before the last refresh, which collects what came after its final tick.
    // Without that refresh FinishEstimate could print an older size than the one reached.
    m_estimateTimer->stop();
    RefreshEstimate();
    FinishEstimate(state);
}

void CPictureMoveDlg::BeginEstimate() {
    const auto catalogue = GetMainLanguage();
    // Matches the 0.0 in the log line added below; RefreshEstimate rewrites that line only when
    // the engine's figure differs from this one.
    m_estimatedBytes = 0;
    m_estimate->setText(catalogue->Strings.PicMoveCancelBtn);
    m_toolTip.AddTool(m_estimate, catalogue->Tooltips.PicMoveStopCount);
    m_progressLabel->setText(catalogue->Strings.PicMoveCountSizeText);
    m_progressLabel->show();
    m_ok->setEnabled(false);
    // Each goods item counts for 100 steps, so 7 goods give a range of 0 to 700. The lower limit
    // of 1 keeps an empty list from turning into a busy indicator.
    m_progress->setRange(0, std::max(1, m_goodsCount * 100));
    m_progress->setValue(0);
    m_estimateTimer->start();
    // The row is remembered so that the growing size and the final result replace this one line
    // instead of adding new ones.
    m_estimateLine = AddLogLine(FormatStringText(&SStringTexts::CountImgSizeText, {0.0}));
    InitEngine();
}

void CPictureMoveDlg::RefreshEstimate() {
    const SPicMoveProgress progress = m_engine->TakeProgress();
    // Capped so that a figure above the range shows as a full bar.
    const int value = std::min(progress.Progress, m_progress->maximum());
    if (m_progress->value() != value)
        m_progress->setValue(value);
    // Once the seller has cancelled, m_showResults is false and late engine texts no longer
    // overwrite the closing message in the status bar.
    if (m_showResults && !progress.Status.isEmpty() && StatusText() != progress.Status)
        SetStatus(progress.Status);
    // Lines are appended without comparing them to earlier ones, so TakeProgress has to hand out
    // each line only once.
    for (const QString& line : progress.Log)
        AddLogLine(line);
    if (progress.EstimatedBytes != m_estimatedBytes) {
        m_estimatedBytes = progress.EstimatedBytes;
        ReplaceLogLine(m_estimateLine,
                       FormatStringText(&SStringTexts::CountImgSizeText, {double(m_estimatedBytes) / kMegabyte}));
    }
}

void CPictureMoveDlg::FinishEstimate(int32_t state) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    const double needed = double(m_estimatedBytes) / kMegabyte;
    // User type 1 is told only the needed size; the others see it next to the remaining space,
    // both in megabytes.
    if (state == PicMoveEstimated)
        ReplaceLogLine(m_estimateLine, m_userType == 1
                                           ? FormatStringText(&SStringTexts::PicMoveBSellerCountSizeSucc, {needed})
                                           : FormatStringText(&SStringTexts::PicMoveCountSizeSucc,
                                                              {needed, double(m_remaining) / kMegabyte}));
    else
        ReplaceLogLine(m_estimateLine, strings.PicMoveCountSizeCancel);
    SetStatus(strings.PicMoveWelcomMsg);
    m_estimate->setText(strings.PicMoveCountSizeBtn);
    m_toolTip.AddTool(m_estimate, catalogue->Tooltips.PicMoveCountSpaceBtn);
    m_ok->setEnabled(true);
    m_estimate->setEnabled(true);
    // A cancel had muted the results; they must be on again for the next estimate or for the move.
    m_showResults = true;
    m_estimating = false;
    // Carries out a close agreed to during the estimate, when reject() could only cancel the run
    // and note the wish.
    if (m_closeRequested)
        QDialog::reject();
}

// ---- the move ------------------------------------------------------------------------------------------

void CPictureMoveDlg::OnOK() {
    // During an estimate OK is also disabled; this check covers a call that comes some other way
    // than by a click.
    if (!m_ready || m_estimating)
        return;
    // Phase 1 holds while StartMove is still running further up the call stack, so this entry is
    // the seller pressing the button as "cancel".
    if (m_phase == 1) {
        ConfirmStop();
        return;
    }
    if (m_phase == 2) {
        QDialog::accept();
        return;
    }
    // The choices are frozen for the run; a disabled combo still returns its current data below.
    m_category->setEnabled(false);
    m_adult->setEnabled(false);
    BeginMove();
    m_phase = 1;
    // The uploads go into the category chosen now, also after an estimate.
    const int64_t categoryId = m_category->currentData().toLongLong();
    const int32_t state = m_engine->StartMove(categoryId);
    // Only now, with the run returned, is its state the end state.
    m_moveTimer->stop();
    // Takes over the progress and log lines that arrived after the last tick, before the end state
    // is reported and the summary follows.
    RefreshMove();
    OnMoveEnded(state);
}

void CPictureMoveDlg::BeginMove() {
    const auto catalogue = GetMainLanguage();
    SetStatus(catalogue->Strings.PicMovePrepareMsg);
    // A move counts 101 steps for each goods item, one more than the estimate: 7 goods give a
    // range of 0 to 707.
    m_progress->setRange(0, std::max(1, m_goodsCount * 101));
    m_progress->setValue(0);
    m_estimate->setEnabled(false);
    m_ok->setText(catalogue->Strings.PicMoveCancelBtn);
    m_toolTip.AddTool(m_ok, catalogue->Tooltips.PicMoveCanceBtn);
    m_progressLabel->setText(catalogue->Strings.PicMoveProgressText);
    m_progressLabel->show();
    m_moveTimer->start();
    // Set up anew for each run, so a move after an estimate starts with the present space figures
    // and the full list of goods.
    InitEngine();
    // The filter is on only when adult goods were found, which is what makes the box visible, and
    // the seller left it ticked.
    m_engine->SetAdultFilter(m_adult->isVisible() && m_adult->isChecked(), m_adultCategories);
}

void CPictureMoveDlg::RefreshMove() {
    const SPicMoveProgress progress = m_engine->TakeProgress();
    const int value = std::min(progress.Progress, m_progress->maximum());
    if (m_progress->value() != value)
        m_progress->setValue(value);
    // A Total of 0 is taken as "no space figures yet"; without this check the top text would fall
    // to 0 remaining. User type 1 is not shown any space.
    if (m_userType != 1 && progress.Remaining != m_remaining && progress.Total != 0) {
        m_remaining = progress.Remaining;
        SetTopRich(SpaceTopText(m_total, m_remaining));
    }
    if (m_showResults && !progress.Status.isEmpty() && StatusText() != progress.Status)
        SetStatus(progress.Status);
    for (const QString& line : progress.Log)
        AddLogLine(line);
}

void CPictureMoveDlg::OnMoveEnded(int32_t state) {
    const auto catalogue = GetMainLanguage();
    // After a cancel m_showResults is false and the seller gets no failure notice for a run he
    // stopped himself; the summary in FinishMove still follows.
    if (m_showResults) {
        if (state == PicMoveSpaceFull) {
            // open() returns at once, so the summary is written while the notice stands. For that
            // reason it is allocated and deletes itself on closing, whereas the message box below
            // is answered first.
            m_lackNotice = new CPicSpaceLackDlg(GetNetworkCfg()->ZOPServer.UpSpaceUrl, this);
            m_lackNotice->setAttribute(Qt::WA_DeleteOnClose);
            m_lackNotice->open();
        } else if (state == PicMoveUploadsFailed || state == PicMoveUpdatesFailed) {
            ShowMessageBox(this,
                           state == PicMoveUploadsFailed ? catalogue->Strings.PicMoveFaildMessageBox2
                                                         : catalogue->Strings.PicMoveFaildMessageBox3,
                           catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok, EMsgIcon::Error);
        }
    }
    FinishMove(state);
}

// Runs after every move, cancelled or not: it settles the space figures, writes the summary,
// unmarks the moved goods and brings the dialog to phase 2.
void CPictureMoveDlg::FinishMove(int32_t state) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    const SPicMoveResult result = m_engine->GetMoveResult();
    m_progress->setValue(std::min(result.Progress, m_progress->maximum()));

    // The space as the marketplace counts it now, asked on a worker: a slow answer must not freeze the
    // window. Asking to stop meanwhile has nothing left to stop.
    // A space that could not be asked is not known: the summary names the failure instead of a figure.
    QString spaceFailure;
    if (m_userType != 1) {
        if (IWebKissPictures* pictures = GetWebKissPictures()) {
            // The button still reads "cancel" here, and the run is already over; it is enabled
            // again below with its closing text.
            m_ok->setEnabled(false);
            uint64_t total = 0, remaining = 0;
            // The worker fills local variables by reference, and they are read right after the
            // call, so this relies on the call returning only when the work is done.
            RunSyncWorker(QStringLiteral("PictureMoveDlg"), [&] {
                try {
                    int64_t totalBytes = 0, leftBytes = 0;
                    QString code, message;
                    pictures->GetPictureSpaceInfo(QStringLiteral("total_num,left_num"), totalBytes, leftBytes, code,
                                                  message);
                    if (pictures->IsSuccessCode(code)) {
                        // Negative answers become 0 before the conversion; -1 would otherwise turn
                        // into 18446744073709551615 bytes.
                        total = uint64_t(std::max<int64_t>(totalBytes, 0));
                        remaining = uint64_t(std::max<int64_t>(leftBytes, 0));
                    } else {
                        spaceFailure = message.isEmpty() ? code : message;
                    }
                } catch (...) {
                    // Caught inside the worker and kept as text, so a query that throws ends up in
                    // the summary like a refused one and the steps below still run.
                    spaceFailure = ExceptionMessageText(std::current_exception());
                }
            });
            // The figures are taken over only from a successful answer; otherwise the last known
            // ones stay and are left out of the summary.
            if (spaceFailure.isEmpty()) {
                m_total = total;
                m_remaining = remaining;
            }
        }
    }

    const int32_t moved = int32_t(result.MovedRowIds.size());
    const int32_t partly = result.Partly;
    // Whatever was neither moved wholly nor partly counts as failed, including goods a cancelled
    // run did not reach: of 10 goods with 6 moved and 1 partly, 3 are failed.
    const int32_t failed = std::max(0, m_goodsCount - moved - partly);
    const int32_t pictures = result.Replaced;
    const double remainingMb = double(m_remaining) / kMegabyte;
    QString top, line;
    // The texts without a space figure serve user type 1 and also the other users whose space
    // could not be asked. Each set has its own wording for finished, cancelled and any other end
    // state.
    if (m_userType == 1 || !spaceFailure.isEmpty()) {
        const XArgs args = {moved, partly, failed, pictures};
        if (state == PicMoveFinished) {
            top = FormatStringText(&SStringTexts::PicMoveBSellerucceedTopMsg, args);
            line = FormatStringText(&SStringTexts::PicMoveBSellerSucceedListMsg, args);
        } else if (state == PicMoveCancelled) {
            top = FormatStringText(&SStringTexts::PicMoveBSellerCancelTopInfo, args);
            line = FormatStringText(&SStringTexts::PicMoveBSellerCancelListInfo, args);
        } else {
            top = FormatStringText(&SStringTexts::PicMoveBSellerFaildTopMsg, args);
            line = FormatStringText(&SStringTexts::PicMoveBSellerFaildListMsg, args);
        }
    } else {
        const XArgs args = {moved, partly, failed, pictures, remainingMb};
        if (state == PicMoveFinished) {
            top = FormatStringText(&SStringTexts::PicMoveSucceedTopMsg, args);
            line = FormatStringText(&SStringTexts::PicMoveSucceedListMsg, args);
        } else if (state == PicMoveCancelled) {
            top = FormatStringText(&SStringTexts::PicMoveCancelTopInfo, args);
            line = FormatStringText(&SStringTexts::PicMoveCancelListInfo, args);
        } else {
            top = FormatStringText(&SStringTexts::PicMoveFaildTopMsg, args);
            line = FormatStringText(&SStringTexts::PicMoveFaildListMsg, args);
        }
    }
    if (!spaceFailure.isEmpty()) {
        const QString unknown = FormatMessageText(&SMessageTexts::PicMoveSpaceUnknown, {spaceFailure});
        // The top label parses markup, so the failure text is escaped there; the log shows plain
        // text and takes it as it is.
        top += unknown.toHtmlEscaped();
        line += unknown;
    }
    SetTopRich(top);
    AddLogLine(line);
    // Partly moved goods count here too: the extra line appears unless every item was moved
    // wholly.
    if (moved < m_goodsCount)
        AddLogLine(strings.PicMoveCompleteMsg);
    m_ok->setText(strings.PicMoveOKBtn);
    m_toolTip.AddTool(m_ok, catalogue->Tooltips.PicMoveClose);
    SetStatus(strings.PicMoveWelcomMsg);
    m_ok->setEnabled(true);

    // Goods moved wholly lose their mark, also when the seller asked to close meanwhile.
    m_rowIds = result.MovedRowIds;
    if (moved > 0) {
        if (CUserDB* store = m_user.GetUserDB())
            store->SetGoodsSyncStatus(result.MovedRowIds, 0);
    }
    // Called after the marks were cleared, so the callback already finds the new state in the
    // store.
    if (m_done)
        m_done();
    // Only now is the move over for the dialog; until here closing still asks the question of a
    // running move.
    m_phase = 2;
    // A close agreed to during the move or the space query is carried out here, after the marks
    // and the callback are done.
    if (m_closeRequested)
        QDialog::reject();
}

// ---- stopping and closing ------------------------------------------------------------------------------

void CPictureMoveDlg::ConfirmStop() {
    const auto catalogue = GetMainLanguage();
    // The phase is read again after the answer: if the move has ended by then, there is nothing to
    // cancel and the summary must not be overwritten by the cancelling text.
    if (ShowMessageBox(this, catalogue->Strings.PicMoveSureCancel, catalogue->Strings.TxtDescr_MainPage_MainAppName,
                       EMsgButtons::YesNo, EMsgIcon::Warning) != EMsgAnswer::Yes ||
        m_phase == 2)
        return;
    m_ok->setEnabled(false);
    SetStatus(catalogue->Strings.PicMoveCancelMsg);
    // Mutes late status texts and the failure notices. The phase stays 1 until the engine returns
    // and FinishMove has run.
    m_showResults = false;
    m_engine->Cancel();
}

// Closing goes through here from Escape and the close box. Without a run it closes at once; during
// one it asks, cancels the engine and leaves the actual closing to FinishMove or FinishEstimate.
void CPictureMoveDlg::reject() {
    if (!m_ready)
        return;  // the picture-space threads still write into the dialog
    if (m_phase != 1 && !m_estimating) {
        QDialog::reject();
        return;
    }
    const auto catalogue = GetMainLanguage();
    const QString question =
        m_phase == 1 ? catalogue->Strings.PicMoveSureClose : catalogue->Strings.PicMoveCountSizeMsg;
    if (ShowMessageBox(this, question, catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::YesNo,
                       EMsgIcon::Warning) != EMsgAnswer::Yes)
        return;
    // If the move has ended by the time the question is answered, no run is left to carry out the
    // wish later, so the dialog closes now.
    if (m_phase == 2) {
        QDialog::reject();
        return;
    }
    m_ok->setEnabled(false);
    m_estimate->setEnabled(false);
    SetStatus(catalogue->Strings.PicMoveCloseMsg);
    m_showResults = false;
    m_engine->Cancel();
    // The dialog closes once the run has returned.
    m_closeRequested = true;
}

void CPictureMoveDlg::closeEvent(QCloseEvent* event) {
    // Qt must not close the window by itself; reject() decides, and it may refuse or put the
    // closing off.
    event->ignore();
    reject();
}

void CPictureMoveDlg::keyPressEvent(QKeyEvent* event) {
    // Swallowed while the probe works. Later QDialog turns Escape into reject(), with the same
    // questions as the close box.
    if (event->key() == Qt::Key_Escape && !m_ready) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns false only when no marked goods were found. A seller who declines the question about
// goods outside the view still gives true, as does a dialog that was shown and closed. Without a
// host the dialog has no parent window.
bool ShowPictureMoveDlg(std::function<void()> done, IWorkspaceHost* host) {
    std::optional<sync_dialog::SMarkedGoods> marked = sync_dialog::FindMarkedGoods(&ILoginedUser::GetToPicMoveGoods);
    if (!marked)
        return false;
    // Ticks stay on goods the list does not show: the seller hears of them before anything starts.
    if (!ConfirmGoodsOutsideView(marked->RowIds, host, &SMessageTexts::PictureMoveTicksOutsideView,
                                 GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName))
        return true;
    CPictureMoveDlg dialog(*marked->User, std::make_unique<CPictureMove>(*marked->User, *marked->Goods),
                           std::move(marked->RowIds), std::move(done),
                           host != nullptr ? host->GetParentWindow() : nullptr);
    // Blocks until the dialog is closed, so the engine and the callback, both owned by the dialog,
    // live as long as the run needs them.
    dialog.exec();
    return true;
}
