#include "TradeManager/widgets/TradeManager.h"

#include "TradeManager/TradeCommandChecks.h"
#include "TradeManager/TradeListColumns.h"
#include "TradeManager/TradeListCtrlConfig.h"
#include "TradeManager/widgets/KeyWordEdit.h"
#include "TradeManager/widgets/OrderDownloadDlg.h"
#include "TradeManager/widgets/TradeDetailPages.h"
#include "TradeManager/widgets/TradeListModel.h"
#include "TradeManager/widgets/TradeListView.h"
#include "TradeManager/widgets/TradeShippingPage.h"
#include "TradeManager/widgets/TradeStoreBusy.h"
#include "app/core/TradeGrouping.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/DateTime.h"
#include "common/ExactlyTime.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HeldKeys.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "database/TradeDB.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int64_t kDaySeconds = 86400;
// The time filter's entries in days; the last one is all time.
constexpr int kFilterDays[] = {1, 3, 7, 15, 30};
const QString kNeverDownloaded = QStringLiteral("1980-01-01 00:00:00");
const QString kTradesUpdateName = QStringLiteral("Trades");
constexpr qint64 kWarmUpBlock = 1024 * 1024;

using namespace trade_manager_command;

// The manager's command of a list menu's command.
int ManagerCommandOf(int listCommand) {
    switch (listCommand) {
    case trade_list_command::kPrintExpress:
        return kPrintExpress;
    case trade_list_command::kPrintInvoice:
        return kPrintInvoice;
    case trade_list_command::kBatchConsign:
        return kBatchConsign;
    case trade_list_command::kBatchRate:
        return kBatchRate;
    case trade_list_command::kBatchEdit:
        return kBatchEdit;
    default:
        return 0;
    }
}

int64_t DownloadWindowSeconds() {
    return int64_t(GetCommonConfigHolder().Get()->TradesCheck.TradesCheckFrequence) * kDaySeconds;
}

// The height at which a list shows the manager's least rows whole under its heading, with room left for a
// horizontal scroll bar, which narrow windows show.
int LeastListHeight(const CTradeListView& list) {
    return CTradeManager::kLeastListRows * list.verticalHeader()->defaultSectionSize() +
           list.horizontalHeader()->sizeHint().height() + list.horizontalScrollBar()->sizeHint().height() +
           2 * list.frameWidth();
}

CTime ServerTime() {
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    return now;
}

}  // namespace

CTradeManager::CTradeManager(ILoginedUser& user, STradeManagerCommands commands, QWidget* parent)
    : QDialog(parent), m_user(user), m_store(*user.GetTradeDB()), m_commands(std::move(commands)) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("交易管理"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The Esc or Enter that closed the sender, rating or progress window over it may still be held: its
    // repeats would close the manager or press its focused button.
    GuardAgainstHeldKeys(this);
    StartWarmUp();
    m_mall = user.GetUserInfo().UserType == 1;
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 0, 5, 2);
    m_toolBar = new CTradeManagerToolBar([this](int command) { return IsCommandAvailable(command); }, m_mall, this);
    connect(m_toolBar, &CTradeManagerToolBar::commandClicked, this, &CTradeManager::OnCommand);
    layout->addWidget(m_toolBar);

    auto* group = new QGroupBox(QStringLiteral("订单查询"), this);
    SetControlId(group, 1413);
    auto* groupLayout = new QVBoxLayout(group);
    auto* filters = new QHBoxLayout();
    auto* keywordLabel = new QLabel(QStringLiteral("关键字过滤："), group);
    SetControlId(keywordLabel, 1483);
    m_keyword = new CKeyWordEdit(group);
    auto* timeLabel = new QLabel(QStringLiteral("时间过滤："), group);
    SetControlId(timeLabel, 1284);
    m_timeFilter = new QComboBox(group);
    SetControlId(m_timeFilter, 1235);
    for (const QString* text : {&strings.TimeOneDay, &strings.TimeThreeDay, &strings.TimeOneWeek,
                                &strings.TimeHalfMonth, &strings.TimeOneMonth, &strings.TimeAll})
        m_timeFilter->addItem(*text);
    m_timeFilter->setCurrentIndex(CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Get()->IndexTimeFliter);
    filters->addWidget(keywordLabel);
    filters->addWidget(m_keyword, 1);
    filters->addSpacing(20);
    filters->addWidget(timeLabel);
    filters->addWidget(m_timeFilter);
    filters->addStretch(1);
    groupLayout->addLayout(filters);

    m_tabs = new QTabWidget(group);
    SetControlId(m_tabs, 1131);
    const QString* tabTexts[] = {&strings.TabWaitForSendGoods, &strings.TabWaitForConfirmGoods,
                                 &strings.TabWaitForRate};
    for (int tab = 0; tab < kTradeTabCount; ++tab) {
        auto* list = new CTradeListView(m_store, tab, m_tabs);
        list->SetCommandAvailable([this](int command) { return IsCommandAvailable(ManagerCommandOf(command)); });
        list->ApplyColumns();
        m_lists[size_t(tab)] = list;
        connect(list, &CTradeListView::tradeSelected, this, &CTradeManager::tradeSelected);
        // A click on the selected trade whose pages could not be read (the store was busy) reads them again.
        connect(list, &CTradeListView::selectedTradeClicked, this, [this](qint64 rowId) {
            if (m_details->ShownRowId() != rowId)
                m_details->ShowTrade(rowId);
        });
        connect(list, &CTradeListView::commandRequested, this,
                [this](int command) { OnCommand(ManagerCommandOf(command)); });
        // Sellers of user type 1 keep no finished trades: there is nothing to rate.
        if (tab != TradeTabToBeRated || !m_mall)
            m_tabs->addTab(list, *tabTexts[tab]);
        else
            list->hide();
    }
    groupLayout->addWidget(m_tabs, 1);
    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setChildrenCollapsible(false);
    m_split->addWidget(group);
    m_details = new CTradeDetailPages(m_store, m_split);
    m_split->addWidget(m_details);
    // The pages never grow past their whole size: a taller window gives its height to the lists. In less
    // height than whole the pages scroll (each page has its own bars) rather than squeeze the lists.
    const QSize wholePages = m_details->WholePagesSize();
    m_details->setMinimumWidth(wholePages.width());
    m_details->setMaximumHeight(wholePages.height());
    m_details->setMinimumHeight(std::min(wholePages.height(), kLeastPagesHeight));
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    layout->addWidget(m_split, 1);
    connect(this, &CTradeManager::tradeSelected, m_details, &CTradeDetailPages::ShowTrade);
    connect(m_details, &CTradeDetailPages::tradeChanged, this, &CTradeManager::RefreshCurrentList);
    connect(m_details, &CTradeDetailPages::statusText, this, &CTradeManager::SetStatusLine);

    m_statusLine = new QLabel(this);
    SetControlId(m_statusLine, 1310);
    // The window's own way out, for a desktop that draws no close box: Esc does the same.
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    SetControlId(m_close, kCloseId);
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(m_statusLine, 1);
    bottom->addWidget(m_close);
    layout->addLayout(bottom);

    CUserConfig& config = m_user.GetUserConfig();
    const QString& latest = config.LatestDownload.LatestDownload;
    m_statusText = latest == kNeverDownloaded ? strings.StatusNoDownload
                                              : FormatStringText(*catalogue, &SStringTexts::StatusInfo, {latest});
    m_statusLine->setText(m_statusText);

    // After an update of the program the stored trades count as older than the window: the next download
    // takes the whole window again.
    if (config.Updater.newUpdate == 1) {
        m_store.SetLastUpdateTime(kTradesUpdateName, FormatTime(GetNetworkCfg()->AuctionWSServer.DateTimeFormat,
                                                                ServerTime() - DownloadWindowSeconds()));
        config.Updater.newUpdate = 0;
    }

    connect(m_keyword, &CKeyWordEdit::queryRequested, this, &CTradeManager::RunQuery);
    connect(m_keyword, &CKeyWordEdit::firstLoadRequested, this, &CTradeManager::OnFirstLoad);
    connect(m_timeFilter, &QComboBox::currentIndexChanged, this, [this](int index) {
        auto* settings = new CTradeListCtrlConfig(*CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Get());
        settings->IndexTimeFliter = index;
        CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Reset(settings);
        RunQuery();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this] { emit tradeSelected(m_lists[size_t(CurrentTab())]->GetFirstSelectedRowId()); });
    m_blink.setInterval(kBlinkMs);
    connect(&m_blink, &QTimer::timeout, this, &CTradeManager::OnBlink);

    ApplyDialogTexts(this, catalogue->TradeManagerDlg, m_font);
    // Measured after the texts, which may have changed the font and with it the rows' height.
    for (CTradeListView* list : m_lists)
        list->setMinimumHeight(LeastListHeight(*list));
    // The texts may have changed the keyword; either way the first load comes once, shortly after opening.
    m_keyword->ScheduleFirstLoad();
    if (const QScreen* shown = parent != nullptr && parent->screen() != nullptr ? parent->screen() : screen())
        FitToScreen(shown->availableGeometry());
}

void CTradeManager::FitToScreen(const QRect& available) {
    // Room for a window manager's frame and title; without one the window simply stands a little in.
    const QSize room = available.size() - QSize(kFrameAllowance, kTitleAllowance);
    // As high as the screen allows, for the most trades in the lists; no wider than a list needs.
    const QSize size = QSize(std::min(room.width(), kWidestStart), room.height()).expandedTo(minimumSizeHint());
    resize(size);
    move(available.x() + std::max(0, (available.width() - size.width()) / 2),
         available.y() + std::max(0, (available.height() - size.height() - kTitleAllowance) / 2));
    SplitListsAndPages();
}

void CTradeManager::SplitListsAndPages() {
    // A hidden window gets its resize event only when shown: the layout is placed anew here so that the
    // splitter has the height the window was just given. The pages stay out of it meanwhile: a page takes
    // the first size it gets for its own, and that is to be the pane's height, not the splitter's guess.
    m_details->hide();
    // The lists' least height may have changed since the group's layout last measured it.
    m_split->widget(0)->layout()->invalidate();
    layout()->invalidate();
    layout()->activate();
    const int height = m_split->height();
    const int lists = m_split->widget(0)->minimumSizeHint().height();
    // The pages whole where the lists keep their least rows beside them, else what the lists leave.
    const int pages =
        std::clamp(height - m_split->handleWidth() - lists, m_details->minimumHeight(), m_details->maximumHeight());
    m_details->show();
    m_split->setSizes({height - m_split->handleWidth() - pages, pages});
}

CTradeManager::~CTradeManager() { CTradeStoreWarmUp::Instance().Stop(); }

bool CTradeManager::IsCommandAvailable(int command) const {
    switch (command) {
    case kDownload:
        return true;
    case kSender:
        return bool(m_commands.sender);
    case kTemplates:
        return bool(m_commands.templates);
    case kPrintExpress:
        return bool(m_commands.printExpress);
    case kPrintInvoice:
        return bool(m_commands.printInvoice);
    case kBatchConsign:
        return bool(m_commands.batchConsign);
    case kBatchRate:
        return bool(m_commands.batchRate);
    case kBatchEdit:
        return bool(m_commands.batchEdit);
    default:
        return false;
    }
}

int CTradeManager::TabCount() const { return m_tabs->count(); }
QString CTradeManager::TabText(int tab) const { return m_tabs->tabText(tab); }
ETradeTab CTradeManager::CurrentTab() const { return ETradeTab(m_tabs->currentIndex()); }
void CTradeManager::SetCurrentTab(ETradeTab tab) { m_tabs->setCurrentIndex(tab); }
QString CTradeManager::StatusLine() const { return m_statusLine->text(); }
bool CTradeManager::IsStatusLineVisible() const { return !m_statusLine->isHidden(); }

std::vector<int64_t> CTradeManager::GetSelectedRowIds() const {
    return m_lists[size_t(CurrentTab())]->GetSelectedRowIds();
}

std::vector<int64_t> CTradeManager::GetBatchEditRowIds() const {
    // The checks are what the seller marked for a batch, as for printing and consigning; a right click
    // selects the clicked row only, and must not narrow the batch to it.
    std::vector<int64_t> rowIds = m_lists[size_t(CurrentTab())]->Model().GetCheckedRowIds();
    return rowIds.empty() ? GetSelectedRowIds() : rowIds;
}

void CTradeManager::SetStatusLine(const QString& text) { m_statusLine->setText(text); }

QString CTradeManager::TimeFilterText(int entry) const {
    if (entry < 0 || entry >= int(std::size(kFilterDays)))
        return kNeverDownloaded;
    return FormatTime(QStringLiteral("%Y-%m-%d %H:%M:%S"), ServerTime() - kFilterDays[entry] * kDaySeconds);
}

void CTradeManager::RunQuery() {
    ++m_queries;
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    m_statusLine->setText(catalogue->Strings.StatusSearchDB);
    m_statusLine->repaint();
    const QString keyword = m_keyword->text().trimmed();
    const QString time = TimeFilterText(m_timeFilter->currentIndex());
    QString SStringTexts::*const formats[] = {&SStringTexts::TabWaitForSendGoodsFmt,
                                              &SStringTexts::TabWaitForConfirmGoodsFmt,
                                              &SStringTexts::TabWaitForRateFmt};
    // A busy store ends the query where it met it: the tabs read so far show their new rows, the others
    // keep theirs.
    RunTradeStoreStep(this, [&] {
        for (int tab = 0; tab < TabCount(); ++tab) {
            const int count = m_lists[size_t(tab)]->LoadRows(keyword, time);
            m_tabs->setTabText(tab, FormatStringText(*catalogue, formats[tab], {count}));
        }
    });
    emit tradeSelected(m_lists[size_t(CurrentTab())]->GetFirstSelectedRowId());
    m_statusLine->setText(m_statusText);
}

void CTradeManager::OnFirstLoad() {
    QString last;
    if (!RunTradeStoreStep(this, [&] { m_store.GetLastUpdateTime(kTradesUpdateName, last); }))
        return;
    // Never downloaded, or not within the window: the trades come first.
    if (last.isEmpty() || ServerTime() >= ParseDateTime(last) + DownloadWindowSeconds())
        DownloadTrades();
    RunQuery();
}

void CTradeManager::OnCommand(int command) {
    // A command's windows read and write the store on this thread: a busy store ends the command in the
    // catalogue's message.
    const auto run = [this](const std::function<void(CTradeManager&)>& entry) {
        if (entry)
            RunTradeStoreStep(this, [&] { entry(*this); });
    };
    switch (command) {
    case kDownload:
        DownloadTrades();
        break;
    case kSender:
        run(m_commands.sender);
        break;
    case kTemplates:
        run(m_commands.templates);
        break;
    case kPrintExpress:
    case kPrintInvoice:
    case kBatchConsign:
    case kBatchRate:
    case kBatchEdit:
        if (IsCommandAvailable(command) && PassCommandChecksOrBusy(command))
            run(command == kPrintExpress   ? m_commands.printExpress
                : command == kPrintInvoice ? m_commands.printInvoice
                : command == kBatchConsign ? m_commands.batchConsign
                : command == kBatchRate    ? m_commands.batchRate
                                           : m_commands.batchEdit);
        break;
    default:
        break;
    }
}

void CTradeManager::DownloadTrades() {
    QString now;
    CExactlyTime::instance()->GetTimeText(now);
    m_user.GetUserConfig().LatestDownload.LatestDownload = now;
    // The first download of a member runs while the line still says none ever ran: it says what runs now.
    m_statusLine->setText(GetMainLanguage()->Messages.TradeDownloadRunning);
    m_statusLine->repaint();
    bool changed = false;
    const int waiting =
        m_commands.orderDownload ? m_commands.orderDownload(this, changed) : ShowOrderDownloadDlg(this, changed);
    // The merged-order marks follow the trades as they now stand.
    RunTradeStoreStep(this, [&] {
        std::vector<int64_t> rowIds;
        m_store.GetAllTradeRowIds(rowIds);
        std::vector<STradeListRow> rows;
        m_store.GetTMListHeaders(rowIds, rows);
        GenerateNickOrders(m_store, rowIds, rows);
    });
    m_details->ShippingPage().FillCompanies();
    m_statusText = FormatStringText(&SStringTexts::StatusInfo, {now});
    ShowDownloadResult(changed, waiting);
}

void CTradeManager::ShowDownloadResult(bool changed, int waiting) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    if (waiting != 0) {
        m_toolBar->SetDownloadCaption(
            FormatStringText(*catalogue, &SStringTexts::ToolBarTitleDownloadOrdersFmt, {waiting}));
        m_statusText = FormatStringText(*catalogue, &SStringTexts::StatusInfoForDownload,
                                        {m_user.GetUserConfig().LatestDownload.LatestDownload, waiting});
        m_blink.start();
    } else {
        m_blink.stop();
        m_statusLine->show();
        m_toolBar->SetDownloadCaption(catalogue->Strings.ToolBarTitleDownloadOrders);
    }
    m_statusLine->setText(m_statusText);
    m_statusLine->repaint();
    if (changed) {
        RunQuery();
        return;
    }
    for (int tab = 0; tab < TabCount(); ++tab)
        m_lists[size_t(tab)]->Refresh();
    emit tradeSelected(m_lists[size_t(CurrentTab())]->GetFirstSelectedRowId());
}

void CTradeManager::RefreshCurrentList() { m_lists[size_t(CurrentTab())]->Refresh(); }

void CTradeManager::OnBlink() {
    // Hidden for one tick in eight.
    if (m_blinkCount % 8 == 0) {
        m_statusLine->hide();
        m_blinkCount = 1;
    } else {
        m_statusLine->show();
        ++m_blinkCount;
    }
}

void CTradeManager::SaveListSettings() {
    std::array<TradeListColumnTable, kTradeTabCount> tables;
    for (int tab = 0; tab < kTradeTabCount; ++tab)
        tables[size_t(tab)] = m_lists[size_t(tab)]->CollectColumnState();
    CAutoLoadConfigIni<CTradeListCtrlConfig>& holder = CAutoLoadConfigIni<CTradeListCtrlConfig>::instance();
    auto* settings = new CTradeListCtrlConfig(*holder.Get());
    settings->Columns = CollectTradeListColumns(tables);
    holder.Reset(settings);
    holder.SaveToFile(GetTradeListSettingsPath());
}

void CTradeManager::closeEvent(QCloseEvent* event) {
    SaveListSettings();
    m_closing = true;
    QDialog::done(QDialog::Accepted);
    event->accept();
}

void CTradeManager::done(int result) {
    // A dialog's own ends (its default button, reject) pass here: the window ends only through its close,
    // which saves the lists' settings first.
    if (m_closing)
        QDialog::done(result);
}

void CTradeManager::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the button that has the focus, the close button too; in a field it presses no
        // button the seller cannot see chosen (the page's save, say).
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button != nullptr && button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTradeManager::StartWarmUp() { CTradeStoreWarmUp::Instance().Start(m_store.GetPath()); }

void ShowTradeManager(QWidget* parent, const STradeManagerCommands& commands) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center != nullptr ? center->GetLoginedUser() : nullptr;
    if (user == nullptr || user->GetTradeDB() == nullptr)
        return;
    CTradeManager manager(*user, commands, parent);
    manager.exec();
}

CTradeStoreWarmUp& CTradeStoreWarmUp::Instance() {
    static CTradeStoreWarmUp warmUp;
    return warmUp;
}

CTradeStoreWarmUp::~CTradeStoreWarmUp() { Stop(); }

void CTradeStoreWarmUp::Start(const QString& path) {
    if (m_started)
        return;
    m_started = true;
    m_stop = false;
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, [] { CTradeStoreWarmUp::Instance().Stop(); });
    m_thread = std::thread([this, path] {
        // Only brings the file into the system's cache; any failure just ends the reading.
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.size() == 0)
            return;
        QByteArray block(kWarmUpBlock, Qt::Uninitialized);
        while (!m_stop) {
            const qint64 read = file.read(block.data(), kWarmUpBlock);
            if (read <= 0)
                break;
            m_bytes += read;
            if (m_bytes >= file.size())
                break;
        }
    });
}

void CTradeStoreWarmUp::Stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool CTradeManager::PassCommandChecksOrBusy(int command) {
    bool passed = false;
    RunTradeStoreStep(this, [&] { passed = PassCommandChecks(command); });
    return passed;
}

bool CTradeManager::PassCommandChecks(int command) {
    const auto catalogue = GetMainLanguage();
    const ETradeTab tab = CurrentTab();
    const std::vector<int64_t> checked = m_lists[size_t(tab)]->Model().GetCheckedRowIds();
    TradeCommandSteps steps;
    switch (command) {
    case kPrintExpress:
    case kPrintInvoice:
        steps = CheckPrintCommand(m_store, checked, *catalogue);
        break;
    case kBatchConsign:
        steps = CheckConsignCommand(m_store, tab, checked, *catalogue);
        break;
    case kBatchRate:
        steps = CheckRateCommand(tab, checked, *catalogue);
        break;
    default:
        steps = CheckBatchEditCommand(m_store, GetBatchEditRowIds(), *catalogue);
        break;
    }
    // A refusal or a Cancel leaves the lists and their checks as they are.
    for (const STradeCommandStep& step : steps) {
        if (!step.Question) {
            ShowMessageBox(this, step.Text, catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok,
                           EMsgIcon::Information);
            return false;
        }
        if (ShowMessageBox(this, step.Text, windowTitle(), EMsgButtons::OkCancel, EMsgIcon::Question) != EMsgAnswer::Ok)
            return false;
    }
    return true;
}
