// The trade manager's windows offscreen against the stand-in marketplace on a pinned clock: the order
// download window from start to result, and the manager over the member's real trade store (the first
// load downloading, the tabs' counts, the filters, the checks, the sort, the menu, the download result
// and the settings written at close).

#include "tests/trademanager_live/TradeClockFixture.h"
#include "tests/trademanager_live/TradeScreens.h"

#include "TradeManager/TradeListCtrlConfig.h"
#include "TradeManager/widgets/KeyWordEdit.h"
#include "TradeManager/widgets/OrderDownloadDlg.h"
#include "TradeManager/widgets/TradeDetailPages.h"
#include "TradeManager/widgets/TradeListView.h"
#include "TradeManager/widgets/TradeManager.h"
#include "TradeManager/widgets/TradeManagerFeature.h"
#include "TradeManager/widgets/TradeOrderPage.h"
#include "TradeManager/widgets/TradePrintCommands.h"
#include "TradeManager/widgets/TradeShippingPage.h"
#include "app/core/TradeGrouping.h"
#include "app/core/UserConfig.h"
#include "app/widgets/ListCtrlExt.h"
#include "app/widgets/PreviewPicDlg.h"
#include "app/widgets/PreviewScroll.h"
#include "common/AppPathes.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/PageScroll.h"
#include "common/widgets/PropertyPageScrollable.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowScrollBars.h"
#include "dbcommon/Sqlite3Database.h"
#include "printing/LayoutUnits.h"
#include "printing/PrintConfiguration.h"
#include "printing/TemplateConfiguration.h"
#include "printing/TemplateFiles.h"
#include "printing/widgets/ExpressagePrintDlgEx.h"
#include "printing/widgets/InvoicePrintDlgEx.h"
#include "printing/widgets/PrintJob.h"
#include "printing/widgets/PrintPreviewDlg.h"
#include "printing/widgets/PrintProgressDlg.h"
#include "printing/widgets/PrinterChoices.h"
#include "printing/widgets/TemplateDesignDlg.h"
#include "printing/widgets/TemplatePicDlg.h"
#include "support/ScopedHooks.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/database/DamagedStorePages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace live {

namespace {

// Lets the event loop run until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
    // The condition is tested before the clock, so one that already holds returns true without
    // running a single event. processEvents comes back as soon as the queue is empty, so the loop
    // keeps turning until the timers it waits for are due.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for the whole time, whatever happens in it. Tests use it where WaitFor
// cannot help: to show that something does not happen, such as a second query after the first.
void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Delivers the key straight to the widget and returns after it was handled, so the effect can be
// checked on the next line. It sends the press alone, with no release.
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

// Closes the order download window once it shows its result, and keeps the text.
void CloseDownloadWhenDone(QStringList* shown) {
    // The caller goes on to open the dialog and blocks in it, so the closing has to come from a
    // timer that runs inside the dialog's own event loop. The timer lives on the heap because this
    // function returns before the dialog appears.
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll, shown] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<COrderDownloadDlg*>(window);
            if (dialog && dialog->isVisible() && dialog->IsFinished()) {
                // The text is read before the button is pressed, as the dialog may be gone
                // afterwards. The poll then stops and deletes itself, so one call closes one
                // dialog; a further download needs a further call.
                shown->append(dialog->GetResultText());
                dialog->OnCancelButton();
                poll->stop();
                poll->deleteLater();
                return;
            }
        }
    });
    poll->start(20);
}

// Prepares what the windows read from process-wide places: the session check, the column
// vocabulary, the list settings and the message box service. TearDown puts defaults back, so a
// test may change the settings freely. Windows are opened through OpenManager, and a test then
// waits for QueryCount to leave zero before it looks at the lists.
class TradeWindowsTest : public TradeClockTest {
protected:
    void SetUp() override {
        TradeClockTest::SetUp();
        UseSettings(30, 30);
        installedValidator.emplace([] { return true; });
        // Every column of the vocabulary, the layout a shipped installation has.
        auto* gui = new CGuiConfig(*GetGuiConfig());
        const char* names[] = {"Title",
                               "BuyerNick",
                               "ReceiverName",
                               "PayTime",
                               "ConsignTime",
                               "EndTime",
                               "Quantity",
                               "OrdersCount",
                               "TotalPrice",
                               "PostFree",
                               "Type",
                               "CompanyName",
                               "ExpressPrintStatus",
                               "InvoicePrintStatus",
                               "OutSid",
                               "ReceiverAddress",
                               "ReceiverZip",
                               "ShippingType"};
        // The position in names becomes the cell number, Title 0 up to ShippingType 17, so the
        // order of the array matters and the 18 has to follow its length.
        for (int cell = 0; cell < 18; ++cell)
            gui->TradeListColunms[QString::fromLatin1(names[cell])] = cell;
        CAutoLoadConfigIni<CGuiConfig>::instance().Reset(gui);
        auto* settings = new CTradeListCtrlConfig();
        for (const char* name : {"BuyerNick", "ReceiverName", "Title", "PayTime", "TotalPrice", "ReceiverAddress"}) {
            STradeListColumnSetting column;
            column.ColumnField = QString::fromLatin1(name);
            // The column is not yet in the list, so size() is its own position: BuyerNick gets 0
            // and ReceiverAddress 5. Order and Width hold one value per trade list, which is why
            // three are given; the closing test reads Width[0] and Width[1] for the first two
            // lists.
            column.Order = {int32_t(settings->Columns.size()), int32_t(settings->Columns.size()),
                            int32_t(settings->Columns.size())};
            column.Width = {110, 110, 110};
            settings->Columns.push_back(column);
        }
        CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Reset(settings);
    }
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        // Undone in the reverse order of SetUp, the base class last. The settings objects are
        // shared by the process, and without the two resets the next test would start with this
        // one's columns.
        installedValidator.reset();
        CAutoLoadConfigIni<CGuiConfig>::instance().Reset(new CGuiConfig());
        CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Reset(new CTradeListCtrlConfig());
        TradeClockTest::TearDown();
    }

    // A manager whose downloads run the real order download window, closed when it shows its result; opened
    // on a screen of the given available area, when one is given, as the program opens it on its screen.
    std::unique_ptr<CTradeManager> OpenManager(STradeManagerCommands commands = {}, const QRect& screen = {}) {
        // A download command given by the test is kept; otherwise the real dialog is used. The
        // poll must be started first, because ShowOrderDownloadDlg returns after the dialog has
        // closed. The lambda holds the fixture's address, so a manager must not outlive the test.
        if (!commands.orderDownload)
            commands.orderDownload = [this](QWidget* parent, bool& changed) {
                CloseDownloadWhenDone(&downloads);
                return ShowOrderDownloadDlg(parent, changed);
            };
        auto manager = std::make_unique<CTradeManager>(*user, std::move(commands));
        if (screen.isValid())
            manager->FitToScreen(screen);
        manager->show();
        return manager;
    }

    test::CRecordingUiServices ui;
    // Declared after the recorder it points to, so it is destroyed first and the service is taken
    // back while the recorder still exists.
    CScopedUiServices scopedUi{&ui};
    QStringList downloads;
};

TEST_F(TradeWindowsTest, TheOrderDownloadWindowShowsItsProgressThenTheResultAndClosesOnlyThen) {
    COrderDownloadDlg dialog;
    std::vector<int> positions;
    bool sawProgress = false;
    QTimer watch;
    // exec blocks, so the checks run from a timer inside its loop. While the job runs, each tick
    // sends Escape and expects the dialog to stay; once it has finished, the button reads 确定 and
    // the same key closes it, which lets exec return.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (dialog.IsProgressVisible())
            sawProgress = true;
        if (!dialog.IsFinished()) {
            // Escape while it runs does not close it.
            PressKey(&dialog, Qt::Key_Escape);
            return;
        }
        EXPECT_FALSE(dialog.IsProgressVisible());
        EXPECT_EQ(dialog.GetButtonText(), QStringLiteral("确定"));
        PressKey(&dialog, Qt::Key_Escape);
    });
    watch.start(5);
    dialog.exec();
    watch.stop();
    EXPECT_TRUE(dialog.IsFinished());
    // The first Escape cancelled the store's download: the result says so.
    EXPECT_EQ(dialog.GetResultText(), QStringLiteral("检测没有完成，下载被取消！"));
    EXPECT_FALSE(sawProgress);

    // The second dialog is left to run to its end, with no Escape sent. It therefore reports
    // changes and a result with the number of updates, where the first one reported the cancelled
    // download.
    COrderDownloadDlg second;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (second.IsProgressVisible())
            sawProgress = true;
        if (second.IsFinished())
            second.OnCancelButton();
    });
    closer.start(1);
    second.exec();
    EXPECT_TRUE(second.IsChanged());
    EXPECT_TRUE(second.GetResultText().startsWith(QStringLiteral("一共更新了")));
    EXPECT_EQ(second.GetProgressMaximum(), second.Job().Total());
}

TEST_F(TradeWindowsTest, TheFirstOpeningDownloadsThenShowsTheTabsWithTheirCounts) {
    const auto manager = OpenManager();
    EXPECT_EQ(manager->minimumSize(), QSize(744, 595));
    EXPECT_EQ(manager->TabCount(), 3);
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    ASSERT_EQ(downloads.size(), 1) << "never downloaded: the first load downloads first";
    const auto stored = StoredTrades();
    // The expected numbers are counted from the stored trades: status 20 belongs to the first tab
    // and status 30 to the second. With 7 trades of status 20, the first caption has to be 待发货(7).
    int waiting = 0;
    int shipped = 0;
    for (const auto& [tid, trade] : stored) {
        waiting += trade.status == 20 ? 1 : 0;
        shipped += trade.status == 30 ? 1 : 0;
    }
    ASSERT_GT(waiting, 0);
    // The tabs count what the time filter lets through; "all time" lets every trade through.
    manager->TimeFilter().setCurrentIndex(5);
    EXPECT_EQ(manager->TabText(0), QStringLiteral("待发货(%1)").arg(waiting));
    EXPECT_EQ(manager->TabText(1), QStringLiteral("已发货(%1)").arg(shipped));
    EXPECT_TRUE(manager->TabText(2).startsWith(QStringLiteral("待评价(")));
    // The chosen filter goes into the shared settings at once, without waiting for the window to
    // close.
    EXPECT_EQ(CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Get()->IndexTimeFliter, 5);
    EXPECT_TRUE(manager->StatusLine().startsWith(QStringLiteral("最近一次下载时间：")));
    EXPECT_EQ(user->GetUserConfig().Updater.newUpdate, 0);

    // A second opening within the window does not download again.
    const auto again = OpenManager();
    ASSERT_TRUE(WaitFor([&] { return again->QueryCount() > 0; }));
    EXPECT_EQ(downloads.size(), 1);
}

TEST_F(TradeWindowsTest, ASellerOfUserTypeOneSeesTwoTabs) {
    // Set before the window is opened, since the number of tabs is checked straight after
    // construction.
    UseMallSeller(true);
    const auto manager = OpenManager();
    EXPECT_EQ(manager->TabCount(), 2);
    // isVisibleTo asks whether the button itself was hidden, whatever the state of the windows
    // around it, so the check does not depend on when the window reaches the screen.
    EXPECT_FALSE(manager->ToolBar().Button(trade_manager_command::kBatchRate)->isVisibleTo(manager.get()));
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    EXPECT_TRUE(manager->TabText(1).startsWith(QStringLiteral("已发货(")));
}

TEST_F(TradeWindowsTest, TheKeywordQueriesOnce2000MsAfterTheLastKeyAndAtOnceOnEnter) {
    const auto manager = OpenManager();
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    Pause(100);
    const int loaded = manager->QueryCount();
    CKeyWordEdit& edit = manager->KeywordEdit();
    // The texts come 100 ms apart. After the last one 100 and then 1500 ms pass, so the count is
    // checked 1600 ms after it, still short of the 2000 ms, and the query is due about 400 ms
    // later.
    for (const char* text : {"a", "ab", "abc"}) {
        edit.setText(QString::fromLatin1(text));
        Pause(100);
    }
    EXPECT_EQ(manager->QueryCount(), loaded);
    Pause(1500);
    EXPECT_EQ(manager->QueryCount(), loaded) << "2000 ms after the last key, not before";
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() == loaded + 1; }, 3000));
    // If each text had started a timer of its own, they would fire 2000, 2100 and 2200 ms after
    // the first text. WaitFor would return at the first of them, and these 300 ms let the other
    // two show up.
    Pause(300);
    EXPECT_EQ(manager->QueryCount(), loaded + 1) << "once";

    edit.setText(QStringLiteral("买家"));
    // The count is compared without any waiting, so the query must run inside the key handling.
    // setText had started the delay again; the pause of 2300 ms outlasts it and shows that Enter
    // called it off.
    PressKey(&edit, Qt::Key_Return);
    EXPECT_EQ(manager->QueryCount(), loaded + 2) << "Enter queries at once";
    Pause(2300);
    EXPECT_EQ(manager->QueryCount(), loaded + 2) << "and not again";
    EXPECT_TRUE(manager->isVisible()) << "Enter does not close the window";
    PressKey(manager.get(), Qt::Key_Escape);
    EXPECT_FALSE(manager->isVisible()) << "Escape does, as the close box";
}

TEST_F(TradeWindowsTest, ADownloadResultWithTradesWaitingBlinksTheStatusLineUntilNoneWait) {
    const auto manager = OpenManager();
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    // The arguments say that no stored trade changed and that three wait for download. The waiting
    // count shows in the button's caption and in the status line.
    manager->ShowDownloadResult(false, 3);
    EXPECT_EQ(manager->ToolBar().Button(trade_manager_command::kDownload)->text(), QStringLiteral("下载(3)"));
    EXPECT_TRUE(manager->IsBlinking());
    EXPECT_TRUE(manager->StatusLine().contains(QStringLiteral("您有3条新的交易信息可以下载")));
    int hidden = 0;
    // Sixteen ticks at one hidden tick in eight should give two. The test accepts one to three,
    // because its pauses and the window's blink timer are not in step and a sample can fall just
    // before or after a change.
    for (int tick = 0; tick < 16; ++tick) {
        Pause(CTradeManager::kBlinkMs);
        hidden += manager->IsStatusLineVisible() ? 0 : 1;
    }
    EXPECT_GE(hidden, 1);
    EXPECT_LE(hidden, 3) << "hidden one tick in eight";
    const int queries = manager->QueryCount();
    // Now trades have changed and none wait. The count has to rise by one before the call returns,
    // and the status line must end up visible even if the blinking stopped in a hidden tick.
    manager->ShowDownloadResult(true, 0);
    EXPECT_FALSE(manager->IsBlinking());
    EXPECT_TRUE(manager->IsStatusLineVisible());
    EXPECT_EQ(manager->ToolBar().Button(trade_manager_command::kDownload)->text(), QStringLiteral("下载订单"));
    EXPECT_EQ(manager->QueryCount(), queries + 1) << "changed trades are queried again";
}

TEST_F(TradeWindowsTest, ChecksSortAndMenuOfATradeList) {
    // Two commands are supplied and the rest left empty. The menu checks below depend on it: an
    // entry without a command stays disabled, whatever is checked or selected.
    STradeManagerCommands commands;
    commands.batchConsign = [](CTradeManager&) {};
    commands.printExpress = [](CTradeManager&) {};
    const auto manager = OpenManager(commands);
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    manager->TimeFilter().setCurrentIndex(5);
    CTradeListView& list = manager->List(TradeTabToBeShipped);
    CTradeListModel& model = list.Model();
    ASSERT_GE(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("买家"))
        << "a catalogue without headings: the built-in ones";
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Ctrl+A selects every row without naming a trade.
    int announced = 0;
    // tradeSelected is what announces a single trade. Selecting the whole list must leave this
    // counter at zero, or the detail pages would be asked for a trade nobody picked.
    QObject::connect(&list, &CTradeListView::tradeSelected, [&announced] { ++announced; });
    PressKey(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(int(list.GetSelectedRowIds().size()), model.rowCount());
    EXPECT_EQ(announced, 0);

    // With nothing checked the batch consign is disabled; checked rows enable it.
    const auto enabled = [&](QMenu& menu, int command) {
        for (QAction* action : menu.findChildren<QAction*>())
            if (action->property("ctrlId").toInt() == command)
                return action->isEnabled();
        return false;
    };
    {
        const auto menu = list.BuildContextMenu();
        EXPECT_FALSE(enabled(*menu, trade_list_command::kBatchConsign));
        EXPECT_TRUE(enabled(*menu, trade_list_command::kPrintExpress));
        EXPECT_FALSE(enabled(*menu, trade_list_command::kPrintInvoice)) << "no such command yet";
        EXPECT_FALSE(enabled(*menu, trade_list_command::kBatchRate));
    }
    // Space acts on the selection, which still covers the whole list after Ctrl+A, so the checked
    // rows must equal the row count.
    PressKey(&list, Qt::Key_Space);
    EXPECT_EQ(int(model.GetCheckedRowIds().size()), model.rowCount());
    {
        const auto menu = list.BuildContextMenu();
        EXPECT_TRUE(enabled(*menu, trade_list_command::kBatchConsign));
    }

    // A sort keeps the checks and selects the same trade again, wherever it lands.
    list.clearSelection();
    list.selectRow(0);
    const int64_t chosen = list.GetFirstSelectedRowId();
    // With true as the second argument the given ids replace the former checks: the whole list was
    // checked a moment ago, and the loop below expects just this one.
    model.SetChecks({chosen}, true);
    for (int column = 0; column < model.columnCount(); ++column) {
        list.OnHeaderClicked(column);
        EXPECT_EQ(list.GetFirstSelectedRowId(), chosen) << column;
        EXPECT_EQ(model.GetCheckedRowIds(), std::vector<int64_t>{chosen});
    }
    // Every selected trade is selected again by its key.
    list.selectionModel()->select(model.index(model.rowCount() - 1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::vector<int64_t> both = list.GetSelectedRowIds();
    ASSERT_EQ(both.size(), 2u);
    // The selected ids may come back in another order once the rows have moved, so both lists are
    // sorted before they are compared; what counts is which trades are selected.
    std::sort(both.begin(), both.end());
    for (int column = 0; column < model.columnCount(); ++column) {
        list.OnHeaderClicked(column);
        std::vector<int64_t> after = list.GetSelectedRowIds();
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, both) << column;
    }
    // A header click stores the sort for its list at once. Index 0 is the first tab's list, and
    // the stored entry and direction are compared with what the model reports after the click.
    list.OnHeaderClicked(0);
    EXPECT_EQ(CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Get()->SortIndex[0], model.GetSortEntry());
    EXPECT_EQ(CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Get()->SortAscending[0],
              model.IsAscending() ? 1 : 0);

    // The print marks go into the store and the cell shows them.
    list.RunCommand(trade_list_command::kExpressPrinted);
    // The position of the print column depends on the layout, so it is searched for: TableIndexOf
    // turns a view column into an index of the column table, whose Cell tells what it shows. A
    // result of -1 means no such column, and the ASSERT stops the test.
    const int printColumn = [&] {
        for (int column = 0; column < model.columnCount(); ++column)
            if (model.GetColumnTable()[size_t(model.TableIndexOf(column))].Cell == CellExpressPrintStatus)
                return column;
        return -1;
    }();
    ASSERT_GE(printColumn, 0);
    // The sorts have moved the rows, so the row is looked up again from the trade's id. The cell
    // shows the mark with the time of the pinned clock in brackets.
    const int row = model.RowOf(chosen);
    EXPECT_EQ(model.data(model.index(row, printColumn), Qt::DisplayRole).toString(),
              QStringLiteral("已打印(%1)").arg(now));
}

TEST_F(TradeWindowsTest, ClosingWritesTheListSettings) {
    const QString path = GetTradeListSettingsPath();
    // An older file would satisfy the checks below even if closing wrote nothing, so it is removed
    // first.
    QFile::remove(path);
    {
        const auto manager = OpenManager();
        ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
        CTradeListView& list = manager->List(TradeTabShipped);
        // Three pixels is below the limit of five, so the shipped list saves 80 for this column as
        // Width[1]. The first list was not touched and keeps the 110 that SetUp gave it as
        // Width[0].
        list.setColumnWidth(0, 3);
        manager->close();
        EXPECT_FALSE(manager->isVisible());
    }
    CTradeListCtrlConfig written;
    ASSERT_TRUE(LoadTradeListSettings(path, written));
    // SetUp supplied six columns, but the saved file has 18, one for every name of the vocabulary.
    // BuyerNick still comes first, as the settings ordered it.
    ASSERT_EQ(written.Columns.size(), 18u);
    EXPECT_EQ(written.Columns[0].ColumnField, QStringLiteral("BuyerNick"));
    EXPECT_EQ(written.Columns[0].Width[0], 110);
    EXPECT_EQ(written.Columns[0].Width[1], 80) << "a column narrower than 5 pixels is kept 80 wide";
    EXPECT_TRUE(CTradeStoreWarmUp::Instance().HasRun());
}

// Without a window manager there is no close box: the window's own button and the keyboard leave it, and
// the list settings are written as at any close. Enter in a field runs what the field does, never a close.
TEST_F(TradeWindowsTest, TheManagerIsLeftByItsCloseButtonOrTheKeyboardAndEnterInAFieldKeepsItOpen) {
    // The four ways share one loop. The settings file is removed at the start of each pass, so its
    // existence afterwards tells whether the closing code ran, beside the window being hidden.
    enum EWay { kCloseButton, kEscape, kEnterOnCloseButton, kEnterInKeyword };
    const struct {
        const char* what;
        EWay way;
        bool closes;
    } cases[] = {{"its close button", kCloseButton, true},
                 {"Esc", kEscape, true},
                 {"Enter on the focused close button", kEnterOnCloseButton, true},
                 {"Enter in the keyword field", kEnterInKeyword, false}};
    const QString path = GetTradeListSettingsPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        const auto manager = OpenManager();
        ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
        QPushButton* close = nullptr;
        // The button is recognised by its caption 关闭, so a changed caption makes the ASSERT below
        // fail although the button is there.
        for (QPushButton* button : manager->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("关闭"))
                close = button;
        ASSERT_NE(close, nullptr) << "the window has a button of its own to close it";
        EXPECT_TRUE(close->isVisible());
        switch (c.way) {
        case kCloseButton:
            close->click();
            break;
        case kEscape:
            manager->List(TradeTabToBeShipped).setFocus();
            // The key goes to the list's viewport and not to the window, as it would with the
            // focus in the list. The list has to let Escape pass on to the window for this case to
            // close it.
            PressKey(manager->List(TradeTabToBeShipped).viewport(), Qt::Key_Escape);
            break;
        case kEnterOnCloseButton:
            close->setFocus();
            PressKey(close, Qt::Key_Return);
            break;
        case kEnterInKeyword:
            manager->KeywordEdit().setFocus();
            PressKey(&manager->KeywordEdit(), Qt::Key_Return);
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(manager->isVisible(), !c.closes);
        EXPECT_EQ(QFile::exists(path), c.closes) << "the list settings are written at the close";
        // The keyword case leaves the window open. It is closed after the check of the file,
        // because this close writes the settings and would make the file appear.
        manager->close();
    }
}

TEST_F(TradeWindowsTest, TheTemplateCommandOpensTheTemplateManagerWithTheShippedTemplates) {
    // The shipped templates beside the program, as the build puts them there.
    const QString shipped = QStringLiteral(QUILLMATE_SYSTEM_TEMPLATES_DIR "/");
    const QString beside = CAppPathes::instance().SystemTemplatesFolder;
    ASSERT_TRUE(QDir().mkpath(beside));
    for (const QString& file : QDir(shipped).entryList(QDir::Files))
        ASSERT_TRUE(CopyFileReplacing(shipped + file, beside + file)) << file.toStdString();
    // The names are read from the shipped folder, not from the place the dialog lists, so they are
    // an independent expectation. Both lists are sorted before comparing, since the order in the
    // tree is not at issue.
    QStringList names = ListTemplateNames(shipped);
    ASSERT_GE(names.size(), 2);
    names.sort();

    // The program's own entries: the template command is offered, the later ones not yet.
    const auto manager = OpenManager(GetTradeManagerCommands());
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    QToolButton* button = manager->ToolBar().Button(trade_manager_command::kTemplates);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(manager->ToolBar().Button(trade_manager_command::kPrintExpress)->isEnabled());

    // What the template manager shows while it runs, then closed as the seller closes it.
    QStringList listed;
    QString selected;
    bool hadPicture = false;
    bool overTheManager = false;
    bool maximized = false;
    QTimer watch;
    // The click on the template button returns when the dialog has closed, so the dialog is
    // inspected from a timer running in its loop. The values are copied into locals, as the dialog
    // cannot be asked once the click has returned.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CTemplateDesignDlg*>(window);
            if (!dialog || !dialog->isVisible())
                continue;
            // Stopped at the first sight of the dialog, so a later tick cannot add the names to
            // listed a second time.
            watch.stop();
            for (int i = 0; i < dialog->Tree()->topLevelItemCount(); ++i)
                listed << dialog->Tree()->topLevelItem(i)->text(0);
            selected = dialog->SelectedName();
            hadPicture = dialog->Canvas()->HasPicture();
            overTheManager = dialog->parentWidget() == manager.get();
            maximized = dialog->isMaximized();
            dialog->reject();
            return;
        }
    });
    // Taken before the dialog opens: closing it unchanged must leave the number of message boxes
    // as it was.
    const qsizetype asked = ui.messageBoxes.size();
    watch.start(10);
    button->click();
    watch.stop();
    // The manager installed the desktop's resolution; the other tests measure at the fixed 96.
    InstallScreenDpi({});

    listed.sort();
    EXPECT_EQ(listed, names);
    EXPECT_TRUE(names.contains(selected)) << selected.toStdString();
    EXPECT_TRUE(hadPicture) << "the selected template's form is on the canvas";
    EXPECT_TRUE(overTheManager);
    EXPECT_TRUE(maximized);
    // The shipped templates were copied into the seller's template folder, pictures too.
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo::exists(TemplatePicturePath(name))) << name.toStdString();
    EXPECT_EQ(ui.messageBoxes.size(), asked) << "nothing changed: closing asks nothing";
    EXPECT_TRUE(manager->isVisible()) << "the trade manager stays open";
}

// Stub commands count their calls or record their rows, which shows whether the manager got past
// its own checks. The steps build on one another: the same three trades are changed in type,
// merged and checked in new combinations, so moving a step changes what the later ones meet.
TEST_F(TradeWindowsTest, CommandsRefuseOrAskBeforeTheirDialogsAndKeepTheChecks) {
    int printed = 0;
    int consigned = 0;
    std::vector<int64_t> edited;
    STradeManagerCommands commands;
    commands.printExpress = [&printed](CTradeManager&) { ++printed; };
    commands.batchConsign = [&consigned](CTradeManager&) { ++consigned; };
    commands.batchEdit = [&edited](CTradeManager& manager) { edited = manager.GetBatchEditRowIds(); };
    const auto manager = OpenManager(commands);
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    manager->TimeFilter().setCurrentIndex(5);
    CTradeListView& list = manager->List(TradeTabToBeShipped);
    CTradeListModel& model = list.Model();
    ASSERT_GE(model.rowCount(), 3);
    CTradeDB& store = *user->GetTradeDB();
    const auto lastText = [this] { return ui.messageBoxes.isEmpty() ? QString() : ui.messageBoxes.last().text; };

    // Nothing checked.
    manager->OnCommand(trade_manager_command::kPrintExpress);
    EXPECT_EQ(lastText(), QStringLiteral("当前栏目下没有选中任何订单！"));
    EXPECT_EQ(printed, 0);

    // A virtual trade among the checked ones: its count.
    const std::vector<int64_t> three = {model.RowIdAt(0), model.RowIdAt(1), model.RowIdAt(2)};
    // The demo trades as ordinary paid-in-advance express trades first.
    CTradeInfo ordinary;
    ordinary.shipping = shipping_type::kExpress;
    ordinary.type = QStringLiteral("fixed");
    for (int64_t rowId : three)
        store.UpdateTradeFields(rowId, ordinary, {QStringLiteral("shipping"), QStringLiteral("type")});
    CTradeInfo virtualGoods;
    virtualGoods.shipping = shipping_type::kVirtual;
    // One of the three becomes a virtual trade, hence the 1 in the message. The refusal covers the
    // whole command: the two ordinary trades are not printed either.
    store.UpdateTradeFields(three[2], virtualGoods, {QStringLiteral("shipping")});
    model.SetChecks(three, true);
    manager->OnCommand(trade_manager_command::kPrintExpress);
    EXPECT_EQ(lastText(), QStringLiteral("无法完成打印操作，选中的订单中有 1 条是虚拟物品订单。"));
    EXPECT_EQ(printed, 0);

    // Half of a merge group: Cancel prints nothing and keeps the checks; OK prints.
    store.MergeTrades({three[0], three[1]}, false);
    model.SetChecks({three[0]}, true);
    // The answer is queued before the command, because the question is asked and answered inside
    // OnCommand.
    ui.messageBoxAnswers.push_back(EMsgAnswer::Cancel);
    manager->OnCommand(trade_manager_command::kPrintExpress);
    EXPECT_TRUE(lastText().contains(QStringLiteral("打印吗")));
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(model.GetCheckedRowIds(), std::vector<int64_t>{three[0]});
    ui.messageBoxAnswers.push_back(EMsgAnswer::Ok);
    manager->OnCommand(trade_manager_command::kPrintExpress);
    EXPECT_EQ(printed, 1);

    // Consigning cash-on-delivery trades, and from another tab.
    CTradeInfo cod;
    cod.type = QStringLiteral("cod");
    for (int64_t rowId : {three[0], three[1]})
        store.UpdateTradeFields(rowId, cod, {QStringLiteral("type")});
    // The whole group is checked, so no question about a half group comes up and the refusal is
    // about the type: two trades, hence the 2 in the text.
    model.SetChecks({three[0], three[1]}, true);
    manager->OnCommand(trade_manager_command::kBatchConsign);
    EXPECT_EQ(lastText(), QStringLiteral("无法完成批量发货功能，选中的订单中有2条订单是货到付款或分销订单"));
    // From the shipped tab the same command is refused for the page, with another message. The
    // checks belong to the first list and have to survive both refusals, so two trades are still
    // checked.
    manager->SetCurrentTab(TradeTabShipped);
    manager->OnCommand(trade_manager_command::kBatchConsign);
    EXPECT_EQ(lastText(), QStringLiteral("当前页面不是“待发货”页面，请选择“待发货”页面。"));
    EXPECT_EQ(consigned, 0);
    EXPECT_EQ(model.GetCheckedRowIds().size(), 2u);

    // The batch edit takes the checked rows, whatever the right click selected: the whole merge group is
    // checked, there is nothing to ask.
    manager->SetCurrentTab(TradeTabToBeShipped);
    list.clearSelection();
    list.selectRow(model.RowOf(three[1]));
    int boxes = int(ui.messageBoxes.size());
    manager->OnCommand(trade_manager_command::kBatchEdit);
    EXPECT_EQ(int(ui.messageBoxes.size()), boxes);
    std::sort(edited.begin(), edited.end());
    std::vector<int64_t> group = {three[0], three[1]};
    std::sort(group.begin(), group.end());
    EXPECT_EQ(edited, group);
    // Half of the group checked: asked first.
    model.SetChecks({three[1]}, true);
    // The checked and the selected row differ on purpose: three[1] is checked and three[2]
    // selected. The edit has to receive three[1], which shows that checks come before the
    // selection.
    list.selectRow(model.RowOf(three[2]));
    boxes = int(ui.messageBoxes.size());
    ui.messageBoxAnswers.push_back(EMsgAnswer::Ok);
    manager->OnCommand(trade_manager_command::kBatchEdit);
    ASSERT_EQ(int(ui.messageBoxes.size()), boxes + 1);
    EXPECT_TRUE(lastText().contains(QStringLiteral("确定要合并吗")));
    EXPECT_EQ(edited, std::vector<int64_t>{three[1]});
    // Nothing checked: the selected rows.
    model.SetChecks({}, true);
    list.clearSelection();
    list.selectRow(model.RowOf(three[1]));
    boxes = int(ui.messageBoxes.size());
    // With no checks the selected row is used. It is half of the merge group as well, so the
    // question comes up again and needs an answer in the queue.
    ui.messageBoxAnswers.push_back(EMsgAnswer::Ok);
    manager->OnCommand(trade_manager_command::kBatchEdit);
    ASSERT_EQ(int(ui.messageBoxes.size()), boxes + 1);
    EXPECT_EQ(edited, std::vector<int64_t>{three[1]});
}

// Another connection holds the member's trade store past the window's short wait: a click on another trade,
// a sort, the list's cells and a command each end in the catalogue's message, never the raw error; the
// detail pages then show no trade (nothing to save to the wrong one) until a click on the selected trade
// reads it once the store is free.
TEST_F(TradeWindowsTest, ABusyStoreOnReadingEndsInTheCataloguesMessageAndThePagesNeverShowAnotherTrade) {
    STradeManagerCommands commands;
    commands.printExpress = [](CTradeManager&) {};
    const auto manager = OpenManager(commands);
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    manager->TimeFilter().setCurrentIndex(5);
    CTradeListView& list = manager->List(TradeTabToBeShipped);
    CTradeListModel& model = list.Model();
    ASSERT_GE(model.rowCount(), 2);
    CTradeDetailPages& details = manager->Details();
    CTradeShippingPage& shipping = details.ShippingPage();
    QLineEdit* receiver = shipping.Edit(CTradeShippingPage::kNameId);
    // Sends a real press and release to the list's viewport, at the centre of a cell in column 1.
    // Calling selectRow would not do, because the last part of the test clicks a row that is
    // already selected, where the selection does not change.
    const auto click = [&list](int row, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint at = list.visualRect(list.model()->index(row, 1)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &release);
    };
    click(0);
    const int64_t first = model.RowIdAt(0);
    const int64_t second = model.RowIdAt(1);
    ASSERT_EQ(details.ShownRowId(), first);
    std::vector<CTradeInfo> trades;
    // The receiver's name is read before the store is locked, as the expected value for the end.
    // It must not be empty, or the filled page could not be told from the cleared one.
    user->GetTradeDB()->GetTradesDetails({second}, trades);
    ASSERT_EQ(trades.size(), 1u);
    const QString secondReceiver = trades[0].receiver_name;
    ASSERT_FALSE(secondReceiver.isEmpty());

    std::promise<void> locked;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The holder keeps the store locked through several reads that each wait for it, so its
    // deadline is 60 seconds. Between here and the join there are just EXPECTs and caught
    // exceptions: leaving the function with the thread still joinable would end the process.
    std::thread holder([&] {
        sqlite3xx::SQLite3Database other(user->GetTradeDB()->GetPath(), 3000, 10);
        other.Exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        locked.set_value();
        released.wait_for(std::chrono::seconds(60));
        other.Exec(QStringLiteral("ROLLBACK;"));
    });
    locked.get_future().wait();
    const QString busy = GetMainLanguage()->Messages.TradeStoreReadBusy;
    // Counts the boxes with the busy text alone, so a raw error or any other message does not pass
    // for the expected one.
    const auto busyBoxes = [&] {
        int count = 0;
        for (const auto& box : ui.messageBoxes)
            count += box.text == busy ? 1 : 0;
        return count;
    };
    int boxes = int(ui.messageBoxes.size());
    bool raised = false;
    try {
        click(1);
    } catch (const CXException&) {
        raised = true;
    }
    EXPECT_FALSE(raised) << "the busy store reached the application's raw error report";
    EXPECT_EQ(int(ui.messageBoxes.size()), boxes + 1) << "one click, one message";
    EXPECT_EQ(busyBoxes(), 1);
    // The list moves to the second trade although it could not be read. The pages must not keep
    // the first one, since a save would then go to a trade other than the selected one; -1 stands
    // for no trade shown.
    EXPECT_EQ(list.GetSelectedRowIds(), std::vector<int64_t>{second});
    EXPECT_EQ(details.ShownRowId(), -1) << "the pages do not stay on the trade the list left";
    EXPECT_EQ(receiver->text(), QString());
    EXPECT_FALSE(shipping.SaveButton()->isEnabled());
    EXPECT_EQ(details.OrderPage().Box(CTradeOrderPage::kTidId)->text(), QString());

    // A sort, the cells of the list and a command's checks.
    const std::function<void()> steps[] = {
        [&] { list.OnHeaderClicked(1); },
        [&] {
            // Refresh makes the model read its cells anew. With the store locked a cell comes back
            // empty instead of throwing, and the message follows from the event loop, which is why
            // the step waits for it.
            model.Refresh();
            EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QString());
            const int before = busyBoxes();
            EXPECT_TRUE(WaitFor([&] { return busyBoxes() > before; }, 5000));
            // The cells do not ask the busy store again at every repaint.
            Pause(300);
            EXPECT_TRUE(model.AreReadsHeld());
        },
        [&] {
            model.SetChecks({first}, true);
            manager->OnCommand(trade_manager_command::kPrintExpress);
        },
    };
    for (const auto& step : steps) {
        // The count is taken anew for every step, and each has to add exactly one message. For the
        // cells this includes the 300 ms pause, in which repaints could have asked the store
        // again.
        const int before = busyBoxes();
        raised = false;
        try {
            step();
        } catch (const CXException&) {
            raised = true;
        }
        EXPECT_FALSE(raised);
        EXPECT_EQ(busyBoxes(), before + 1);
    }
    const int allBusy = busyBoxes();

    release.set_value();
    holder.join();
    boxes = int(ui.messageBoxes.size());
    // The second row has been selected since the failed click, so this one changes no selection
    // and still has to read the trade. It also lifts the hold on the cells, and no further busy
    // message may come.
    click(1);
    EXPECT_EQ(int(ui.messageBoxes.size()), boxes);
    EXPECT_EQ(details.ShownRowId(), second) << "a click on the selected trade reads it once the store is free";
    EXPECT_EQ(receiver->text(), secondReceiver);
    EXPECT_EQ(shipping.SaveButton()->isEnabled(), trades[0].shipping != shipping_type::kVirtual);
    EXPECT_FALSE(model.AreReadsHeld()) << "the click read the cells again";
    QApplication::processEvents();
    EXPECT_FALSE(model.data(model.index(model.RowOf(second), 1), Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(busyBoxes(), allBusy);
}

// Every page of the trade store's trades fails its checksum: the manager's reads end in one kind of box, the
// damaged store's own words, which name the repair (never the developer's report with its error code and
// source path), none reaches the application as a raw error, and the manager stays open.
TEST_F(TradeWindowsTest, ADamagedTradeStoreIsToldInTheSellersWordsNamingTheRepair) {
    {
        // The first manager downloads the trades, so the store has pages to damage. The block
        // closes it again before the file is touched.
        const auto first = OpenManager();
        ASSERT_TRUE(WaitFor([&] { return first->QueryCount() > 0; }));
    }
    ASSERT_EQ(downloads.size(), 1);
    const QString path = user->GetTradeDB()->GetPath();
    std::vector<int64_t> leaves;
    int64_t pageSize = 0;
    {
        // The page numbers and the page size are read while the file is still sound, and the block
        // ends this connection before the bits are flipped.
        sqlite3xx::SQLite3Database trades(path);
        leaves = test::StorePagesOf(trades, QStringLiteral("Trades"), QStringLiteral("leaf"));
        pageSize = test::StorePageBytes(trades);
    }
    ASSERT_FALSE(leaves.empty());
    // The store is closed before its file is changed, so that nothing stays cached from the sound
    // pages. Opening it again must succeed: the damage lies in the leaf pages of the Trades table
    // and is met when trades are read.
    user->CloseUserData();
    for (const int64_t leaf : leaves)
        test::FlipBitInStorePage(leaf, pageSize, path);
    ASSERT_GE(user->OpenUserData(), 0);
    // Emptied so that every box looked at below was raised by the damaged store.
    ui.messageBoxes.clear();

    const QString damaged = QString::fromUtf16(kDamagedStoreText);
    bool raised = false;
    std::unique_ptr<CTradeManager> manager;
    try {
        manager = OpenManager();
        // QueryCount rises for a query that ended in the message too, so it serves as the sign
        // that the load is over. A CXException that gets through is caught and reported by the
        // check after the block.
        ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
        manager->TimeFilter().setCurrentIndex(5);
    } catch (const CXException&) {
        raised = true;
    }
    EXPECT_FALSE(raised) << "the damaged store reached the application's raw error report";
    ASSERT_FALSE(ui.messageBoxes.isEmpty()) << "the damaged store was not told";
    for (const auto& box : ui.messageBoxes) {
        EXPECT_EQ(box.text, damaged);
        EXPECT_EQ(box.caption, manager->windowTitle());
        EXPECT_EQ(box.icon, EMsgIcon::Error);
    }
    EXPECT_TRUE(damaged.contains(QStringLiteral("Mendora")));
    // The one download is the first manager's. A store that cannot be read must not be taken for
    // one that was never filled, which would start a download into it.
    EXPECT_EQ(downloads.size(), 1) << "a store that cannot be read was downloaded into";
    EXPECT_TRUE(manager->isVisible());
}

// While the first download of a member runs, the status line says so, not that none ever ran.
TEST_F(TradeWindowsTest, TheStatusLineSaysTheDownloadRunsWhileItRuns) {
    QString during;
    STradeManagerCommands commands;
    // The command has to ask the manager for its status line, but the commands are handed over
    // before the manager exists. The pointer is filled in after construction and is null until
    // then, which the command checks.
    CTradeManager* opened = nullptr;
    commands.orderDownload = [&](QWidget* parent, bool& changed) {
        if (opened)
            during = opened->StatusLine();
        CloseDownloadWhenDone(&downloads);
        return ShowOrderDownloadDlg(parent, changed);
    };
    // Built directly and not through OpenManager, which would show the window at once: the text
    // for a member without any download has to be read before show starts the first load.
    auto manager = std::make_unique<CTradeManager>(*user, std::move(commands));
    opened = manager.get();
    EXPECT_EQ(manager->StatusLine(), QStringLiteral("您从未下载过订单，请点击工具栏“下载订单”按钮。"));
    manager->show();
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(during, GetMainLanguage()->Messages.TradeDownloadRunning);
    EXPECT_TRUE(manager->StatusLine().startsWith(QStringLiteral("最近一次下载时间：")));
}

// At the size the manager opens with, the order page under the lists shows its whole table: every column
// of the order lines within the table's width, and the table within the page, none of it scrolled away.
TEST_F(TradeWindowsTest, TheOrderPageShowsItsWholeTableAtTheManagersSize) {
    const auto manager = OpenManager();
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    manager->TimeFilter().setCurrentIndex(5);
    CTradeListView& list = manager->List(TradeTabToBeShipped);
    ASSERT_GE(list.Model().rowCount(), 1);
    // Selecting the row is what fills the detail pages; without it the order table would have no
    // lines to measure.
    list.selectRow(0);
    CTradeDetailPages& details = manager->Details();
    details.setCurrentIndex(0);
    QApplication::processEvents();
    CTradeOrderPage& page = details.OrderPage();
    CListCtrlExt* lines = page.List();
    ASSERT_GT(lines->rowCount(), 0);
    EXPECT_TRUE(page.rect().contains(lines->geometry()))
        << "the table " << lines->geometry().width() << "x" << lines->geometry().height() << "+"
        << lines->geometry().x() << "+" << lines->geometry().y() << " lies outside the page's " << page.width() << "x"
        << page.height();
    int columns = 0;
    // A hidden column takes no room and counts as zero. The sum is compared with the viewport, not
    // with the table, because the viewport leaves out the frame and a scroll bar.
    for (int column = 0; column < lines->columnCount(); ++column)
        columns += lines->isColumnHidden(column) ? 0 : lines->columnWidth(column);
    EXPECT_LE(columns, lines->viewport()->width()) << "columns out of sight to the right";
    // Every heading still shows whole.
    QHeaderView* header = lines->horizontalHeader();
    for (int column = 0; column < lines->columnCount(); ++column) {
        if (!lines->isColumnHidden(column)) {
            // The columns must not be made to fit by squeezing them: each has to keep at least the
            // width its heading asks for.
            EXPECT_GE(lines->columnWidth(column), header->sectionSizeHint(column))
                << lines->horizontalHeaderItem(column)->text().toStdString();
        }
    }
    const QRect lastRow = lines->visualRect(lines->model()->index(lines->rowCount() - 1, 1));
    EXPECT_LE(lastRow.bottom(), lines->viewport()->height()) << "the bottom row is cut";
}

}  // namespace

}  // namespace live

namespace live {

namespace {

// Adds the font for the pictures to the fixture above, after the base SetUp and before any window
// is made. The tests of the base fixture are not run again for this class.
class TradeWindowsScreens : public TradeWindowsTest {
protected:
    void SetUp() override {
        TradeWindowsTest::SetUp();
        UseTradeScreensFont();
    }
};

TEST_F(TradeWindowsScreens, TheOrderDownloadRunningAndEnded) {
    // Each trade's details come slowly enough to be seen.
    Sandbox().AddFault({{"kind", "delay"}, {"ms", 60}, {"method", "zanvel.trade.fullinfo.get"}, {"count", -1}});
    COrderDownloadDlg dialog;
    bool running = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The picture is taken once, with the bar at two or more so that progress can be seen in
        // it. The running flag keeps later ticks from saving it again and tells the test
        // afterwards that the state was met.
        if (!running && dialog.IsProgressVisible() && dialog.GetProgressValue() >= 2) {
            running = true;
            SaveTradeScreen(dialog, QStringLiteral("trades_order_download_running"));
        }
        if (dialog.IsFinished()) {
            // The timer stops before the picture is saved, so a tick that comes in meanwhile
            // cannot save or close a second time.
            watch.stop();
            SaveTradeScreen(dialog, QStringLiteral("trades_order_download_ended"));
            dialog.OnCancelButton();
        }
    });
    watch.start(10);
    dialog.exec();
    EXPECT_TRUE(running);
    Sandbox().ClearFaults();
}

TEST_F(TradeWindowsScreens, TheManagerWithTheDemoTrades) {
    const auto manager = OpenManager();
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    manager->TimeFilter().setCurrentIndex(5);
    // Two trades of one buyer merged into one shipment.
    CTradeDB& store = *user->GetTradeDB();
    CTradeListView& list = manager->List(TradeTabToBeShipped);
    CTradeListModel& model = list.Model();
    ASSERT_GE(model.rowCount(), 3);
    // The ids are taken down first, since the query after the merge may put the rows in another
    // order. The row to select is found again from pair[0].
    const std::vector<int64_t> pair = {model.RowIdAt(0), model.RowIdAt(1)};
    store.MergeTrades(pair, false);
    std::vector<int64_t> rowIds;
    // The nick orders are worked out from the list headers of the stored trades, so the headers
    // are read after the merge, and the query runs last to let the list show both.
    store.GetAllTradeRowIds(rowIds);
    std::vector<STradeListRow> rows;
    store.GetTMListHeaders(rowIds, rows);
    GenerateNickOrders(store, rowIds, rows);
    manager->RunQuery();
    model.SetChecks({model.RowIdAt(0), model.RowIdAt(2)}, true);
    list.selectRow(model.RowOf(pair[0]));
    model.SetMergedRows(pair);
    manager->resize(960, 640);
    SaveTradeScreen(*manager, QStringLiteral("trades_manager"));
    manager->ShowDownloadResult(false, 3);
    SaveTradeScreen(*manager, QStringLiteral("trades_manager_waiting"));
}

// The controls of a page that never show whole in its client area, however far the seller scrolls it with
// the page's own bar: none where the page is whole, none either where it is smaller and scrolls. The page is
// scrolled back to its top.
QStringList ControlsNeverWhole(CPropertyPageScrollable& page) {
    // Direct children that can be seen are collected once, without the page's own bars, which do
    // not scroll with the content.
    std::vector<QWidget*> controls;
    for (QWidget* control : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control->isVisible() && !IsWindowScrollBar(control))
            controls.push_back(control);
    }
    QScrollBar* bar = GetWindowScrollBar(&page, Qt::Vertical);
    const bool scrolls = bar != nullptr && bar->isVisible();
    std::set<QWidget*> whole;
    // Each pass notes the controls lying wholly inside the client area and then moves the page one
    // step. It ends when the position no longer changes: at the bottom, or after the first pass on
    // a page that does not scroll. The limit of 100 ends the loop in any case.
    for (int step = 0; step < 100; ++step) {
        QApplication::processEvents();
        const QRect client(QPoint(), GetClientSize(&page));
        for (QWidget* control : controls) {
            if (client.contains(control->geometry()))
                whole.insert(control);
        }
        const int before = page.GetScroller().PosY();
        if (scrolls)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (page.GetScroller().PosY() == before)
            break;
    }
    // Callers compare geometry with the page after this, and geometry includes the scroll offset,
    // so the page is brought back to its top.
    for (int step = 0; scrolls && page.GetScroller().PosY() > 0 && step < 100; ++step)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QApplication::processEvents();
    QStringList never;
    for (QWidget* control : controls) {
        // What is left was not whole at any position. An empty list is therefore the good result,
        // and an entry names the class and the control id to look for.
        if (whole.count(control) == 0)
            never << QStringLiteral("%1 %2")
                         .arg(QString::fromLatin1(control->metaObject()->className()))
                         .arg(GetControlId(control));
    }
    return never;
}

// The manager opens as large as the screen allows. Where the screen leaves room, its detail pages show
// whole under the lists and the lists take every pixel a larger screen gives; on a small screen the lists
// keep six whole rows and the pages scroll in what is left. No control of a page is ever out of reach.
// Pictures of each for the seller's eye.
TEST_F(TradeWindowsScreens, TheManagerFitsTheScreenKeepingSixRowsAndEveryControlOfItsPagesWithinReach) {
    // The smallest screen is the one where the pages may be cut and have to scroll. The two larger
    // ones must show them whole, and their heights serve the comparison after the loop.
    const struct {
        QRect screen;
        bool pagesWhole;
        const char* name;
    } cases[] = {{QRect(0, 0, 960, 640), false, "trades_manager_960x640"},
                 {QRect(0, 0, 1024, 768), true, "trades_manager_1024x768"},
                 {QRect(0, 0, 1920, 1080), true, "trades_manager_1920x1080"}};
    std::map<std::string, int> listHeights;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto manager = OpenManager({}, c.screen);
        ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
        manager->TimeFilter().setCurrentIndex(5);
        CTradeListView& list = manager->List(TradeTabToBeShipped);
        ASSERT_GE(list.Model().rowCount(), 1);
        list.selectRow(0);
        QApplication::processEvents();
        EXPECT_TRUE(c.screen.contains(manager->geometry()))
            << manager->width() << "x" << manager->height() << "+" << manager->x() << "+" << manager->y();
        const int rowHeight = list.verticalHeader()->defaultSectionSize();
        ASSERT_GT(rowHeight, 0);
        // The division drops a row that is cut: with rows of 20 pixels, 120 pixels hold six and
        // 119 hold five.
        EXPECT_GE(list.viewport()->height() / rowHeight, 6)
            << "the list's " << list.viewport()->height() << " pixels for rows of " << rowHeight;
        // The shipping page first, as a seller may open it first: it shows first in a pane lower than itself.
        CTradeDetailPages& details = manager->Details();
        for (int tab : {1, 0}) {
            details.setCurrentIndex(tab);
            QApplication::processEvents();
            // The cast is unchecked, so the pages behind both tabs have to derive from
            // CPropertyPageScrollable; a tab of another kind would need its own handling here.
            auto* page = static_cast<CPropertyPageScrollable*>(details.currentWidget());
            ASSERT_GT(page->height(), 0);
            EXPECT_EQ(ControlsNeverWhole(*page), QStringList()) << "page " << tab;
            if (c.pagesWhole) {
                for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (control->isVisible() && !IsWindowScrollBar(control)) {
                        EXPECT_TRUE(page->rect().contains(control->geometry()))
                            << "page " << tab << ": " << control->metaObject()->className() << " "
                            << GetControlId(control) << " is cut";
                    }
                }
            }
        }
        // The picture and the list height are taken with the shipping page in front for each
        // screen, so the heights can be compared with one another.
        details.setCurrentIndex(1);
        listHeights[c.name] = list.height();
        SaveTradeScreen(*manager, QString::fromLatin1(c.name));
        manager->close();
    }
    // The two screens differ by 312 pixels in height, and the list has to be taller by exactly
    // that: the pages already show whole at 768 and need nothing more.
    EXPECT_EQ(listHeights["trades_manager_1920x1080"] - listHeights["trades_manager_1024x768"], 1080 - 768)
        << "the taller screen's height goes to the lists";
}

// Opened on a wider screen and then narrowed to its least width, the window still shows the detail pages'
// whole width: no page scrolls sideways.
TEST_F(TradeWindowsScreens, AtTheLeastWidthNoDetailPageScrollsSideways) {
    const auto manager = OpenManager({}, QRect(0, 0, 960, 640));
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    // The least width is the larger of the layout's hint and the set minimum, as expandedTo picks
    // the greater value. With a hint of 700 and a minimum of 744 the window becomes 744 wide; its
    // height stays.
    manager->resize(manager->minimumSizeHint().expandedTo(manager->minimumSize()).width(), manager->height());
    CTradeDetailPages& details = manager->Details();
    for (int tab : {1, 0}) {
        details.setCurrentIndex(tab);
        QApplication::processEvents();
        QWidget* page = details.currentWidget();
        QScrollBar* sideways = GetWindowScrollBar(page, Qt::Horizontal);
        // A page without a sideways bar passes as well as one whose bar is hidden.
        EXPECT_TRUE(sideways == nullptr || !sideways->isVisible())
            << "page " << tab << " is " << page->width() << " wide in a window of " << manager->width();
    }
}

// At the size the manager opens with, the shipping page under the lists shows its two buttons.
TEST_F(TradeWindowsScreens, TheShippingPageShowsItsButtonsAtTheManagersSize) {
    const auto manager = OpenManager();
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    manager->TimeFilter().setCurrentIndex(5);
    CTradeListView& list = manager->List(TradeTabToBeShipped);
    ASSERT_GE(list.Model().rowCount(), 1);
    list.selectRow(0);
    CTradeDetailPages& details = manager->Details();
    details.setCurrentIndex(1);
    QApplication::processEvents();
    CTradeShippingPage& page = details.ShippingPage();
    // isVisible does not notice a button that lies beyond the page's edge, so its rectangle is
    // compared with the page too.
    for (QPushButton* button : {page.SaveButton(), page.RedownloadButton()}) {
        EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
        EXPECT_TRUE(page.rect().contains(button->geometry()))
            << button->text().toStdString() << " lies outside the page's " << page.width() << "x" << page.height();
    }
    SaveTradeScreen(*manager, QStringLiteral("trades_manager_shipping_page"));
}

// One printer writing a PDF file, as the print dialogs see it.
class CPdfOnlyChoices : public IPrinterChoices {
public:
    QString DefaultPrinter() override { return QStringLiteral("PDF"); }
    bool PrinterExists(const QString& name) override { return name == QStringLiteral("PDF"); }
    QString ChoosePrinter(QWidget*, const QString&, SPrinterPaper*) override { return QString(); }
    SPrinterPaper DefaultPaper(const QString&) override { return {9, QStringLiteral("A4"), {{"A4", {210, 297}}}}; }
};

// Sends printing into a PDF file in a temporary folder, so the print commands run without a
// printer. SetUp installs the printer list and the factory, copies one shipped template as the
// seller's own, and fills in the sender; the tests start from a configuration that already names
// the printer and the template.
class TradePrintScreens : public TradeWindowsScreens {
protected:
    void SetUp() override {
        TradeWindowsScreens::SetUp();
        InstallPrinterChoices(&choices);
        pdf = test::NewTempFolder() + QStringLiteral("print.pdf");
        // The requested printer name is ignored, and each printer made here writes to the same
        // file. The lambda reads pdf from the fixture, which is why TearDown has to remove it.
        InstallPrinterFactory([this](const QString&) -> std::unique_ptr<QPrinter> {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        });
        QDir().mkpath(CAppPathes::instance().TemplateConfigFolder);
        // The shipped form and layout of 之江速递, as the seller's own template: labels in the form's boxes.
        const QString shipped = QStringLiteral(QUILLMATE_SYSTEM_TEMPLATES_DIR "/系统-之江速递");
        ASSERT_TRUE(
            CopyFileReplacing(shipped + QStringLiteral(".jpg"), TemplatePicturePath(QStringLiteral("之江速递"))));
        ASSERT_TRUE(
            CopyFileReplacing(shipped + QStringLiteral(".ini"), TemplateSettingsPath(QStringLiteral("之江速递"))));
        // The present configuration is copied, changed and installed as a whole, so the settings
        // not named here keep their values.
        auto* print = new CPrintConfiguration(*CAutoLoadConfigIni<CPrintConfiguration>::instance().Get());
        print->Expressage.CurrentExpressageName = QStringLiteral("之江速递");
        print->Expressage.CurrentPrintName = QStringLiteral("PDF");
        print->Invoice.CurrentPrintName = QStringLiteral("PDF");
        CAutoLoadConfigIni<CPrintConfiguration>::instance().Reset(print);
        auto& sender = user->GetUserConfig().SenderInfo;
        sender.SenderName = QStringLiteral("王小明");
        sender.CoperationName = QStringLiteral("杭州之江贸易有限公司");
        sender.Code = QStringLiteral("0571");
        sender.Number = QStringLiteral("88886666");
        sender.Cell = QStringLiteral("13900001111");
        sender.StartAddress = QStringLiteral("浙江杭州");
        sender.Zip = QStringLiteral("310012");
        sender.DetailAddress = QStringLiteral("西湖区文三路 <100> 号");
    }
    void TearDown() override {
        // The factory and the choices refer to members of this fixture and are taken out before it
        // is destroyed; otherwise the next printing would use dead objects.
        InstallPrinterFactory({});
        InstallPrinterChoices(nullptr);
        QFile::remove(pdf);
        TradeWindowsScreens::TearDown();
    }
    CPdfOnlyChoices choices;
    QString pdf;
};

TEST_F(TradePrintScreens, PrintingWaybillsFromTheManagerMarksNumbersAndKeepsThePrintedRowsChecked) {
    const auto manager = OpenManager(WithPrintCommands({}));
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    manager->TimeFilter().setCurrentIndex(5);
    manager->RunQuery();
    CTradeListView& list = manager->List(TradeTabToBeShipped);
    CTradeListModel& model = list.Model();
    ASSERT_GE(model.rowCount(), 3);
    const std::vector<int64_t> printed = {model.RowIdAt(0), model.RowIdAt(2)};
    // Three rows are checked and the middle one is unchecked again, so the printed rows are not
    // neighbours and a row between them must stay untouched.
    model.SetChecks({model.RowIdAt(0), model.RowIdAt(1), model.RowIdAt(2)}, true);
    model.SetChecked({model.RowIdAt(1)}, false);
    bool sawDialog = false;
    // Queued before the command, because OnCommand blocks while the dialog is open; the call runs
    // in the dialog's loop and finds it as the active modal window. sawDialog proves afterwards
    // that this happened.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CExpressagePrintDlgEx*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sawDialog = true;
        dialog->OneByOneRadio()->click();
        dialog->StartNumberEdit()->setText(QStringLiteral("ZJ20240001"));
        SaveTradeScreen(*dialog, QStringLiteral("print_waybill_dialog"));
        dialog->PrintButton()->click();
    });
    manager->OnCommand(trade_manager_command::kPrintExpress);
    EXPECT_TRUE(sawDialog);
    std::vector<CTradeInfo> trades;
    user->GetTradeDB()->GetTradesDetails(printed, trades);
    ASSERT_EQ(trades.size(), 2u);
    QStringList numbers;
    for (const CTradeInfo& trade : trades) {
        EXPECT_EQ(trade.express_print_status, QStringLiteral("已打印"));
        EXPECT_EQ(trade.company_name, QStringLiteral("之江速递"));
        numbers << trade.out_sid;
    }
    // The numbers count up from the typed one, so two trades get ZJ20240001 and ZJ20240002.
    // Sorting leaves open which trade got which.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("ZJ20240001"), QStringLiteral("ZJ20240002")}));
    std::vector<int64_t> checked = model.GetCheckedRowIds();
    std::sort(checked.begin(), checked.end());
    std::vector<int64_t> expected = printed;
    std::sort(expected.begin(), expected.end());
    // Printing must not clear the checks: the same two rows are still checked, and the one taken
    // out beforehand has not come back.
    EXPECT_EQ(checked, expected);

    // Nothing checked: the entry says so and opens nothing.
    model.SetChecks({}, true);
    ui.messageBoxes.clear();
    manager->OnCommand(trade_manager_command::kPrintInvoice);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("当前栏目下没有选中任何订单！"));
}

TEST_F(TradePrintScreens, TheNoteDialogThePreviewsAndTheProgressWindow) {
    const auto manager = OpenManager();
    ASSERT_TRUE(WaitFor([&] { return manager->QueryCount() > 0; }));
    manager->TimeFilter().setCurrentIndex(5);
    manager->RunQuery();
    CTradeListModel& model = manager->List(TradeTabToBeShipped).Model();
    ASSERT_GE(model.rowCount(), 3);
    const std::vector<int64_t> ids = {model.RowIdAt(0), model.RowIdAt(1), model.RowIdAt(2)};
    {
        CInvoicePrintDlgEx notes(ids, nullptr);
        notes.show();
        SaveTradeScreen(notes, QStringLiteral("print_note_dialog"));
    }
    {
        // An inner list is one group of trades. Here two groups hold a trade each; the notes below
        // put the first two trades into one group and the third into another.
        CPrintPreviewDlg waybill({{ids[0]}, {ids[1]}}, kPrintWaybills, 1, nullptr);
        waybill.show();
        QCoreApplication::processEvents();
        SaveTradeScreen(waybill, QStringLiteral("print_preview_waybill"));
    }
    {
        CPrintPreviewDlg notes({{ids[0], ids[1]}, {ids[2]}}, kPrintInvoices, 1, nullptr);
        notes.resize(1000, 900);
        notes.show();
        QCoreApplication::processEvents();
        notes.FitButton()->click();
        QCoreApplication::processEvents();
        SaveTradeScreen(notes, QStringLiteral("print_preview_notes"));
    }
    {
        // A trade of many order lines runs over two pages: at the window's opening size and the actual
        // size, the view scrolled to where the pages meet.
        CTradeInfo big;
        big.tid = QStringLiteral("5209999999");
        big.status = 20;
        big.type = QStringLiteral("fixed");
        big.buyer_nick = QStringLiteral("大客户老张");
        big.receiver_name = QStringLiteral("张大山");
        big.receiver_state = QStringLiteral("浙江省");
        big.receiver_city = QStringLiteral("杭州市");
        big.receiver_address = QStringLiteral("文一西路 969 号");
        // Sixty lines are meant to overflow one page. The remainders vary them: amounts of 1 to 3,
        // prices of 39 to 43, and codes padded to three digits, MUG-001 to MUG-060.
        for (int i = 0; i < 60; ++i) {
            COrderInfo order;
            order.tid = big.tid + QStringLiteral("-%1").arg(i);
            order.parent_tid = big.tid;
            order.title = QStringLiteral("手绘陶瓷马克杯 大容量 款式%1").arg(i + 1);
            order.num = 1 + i % 3;
            order.price = 39 + i % 5;
            order.status = 20;
            order.refund_status = 70;
            order.seller_code = QStringLiteral("MUG-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            big.orders.push_back(order);
        }
        // The count is stored beside the lines themselves and is taken from the list, so the two
        // agree.
        big.child_orders_count = int32_t(big.orders.size());
        CTradeDB& store = *user->GetTradeDB();
        ASSERT_EQ(store.InsertTrades(big), 1);
        std::vector<int64_t> rowIds;
        store.GetAllTradeRowIds(rowIds);
        std::vector<int64_t> tids;
        QStringList found;
        store.GetTidByRowid({rowIds.back()}, found);
        // The new trade is expected as the last row id. The tid is looked up to make sure, because
        // the preview would otherwise show another trade; value(0) gives an empty text if nothing
        // was found.
        ASSERT_EQ(found.value(0), big.tid);
        CPrintPreviewDlg notes({{rowIds.back()}}, kPrintInvoices, 1, nullptr);
        notes.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(notes.size(), QSize(1000, 660));
        notes.ActualSizeButton()->click();
        QCoreApplication::processEvents();
        CPreviewPicDlg& page = *notes.Preview();
        ASSERT_GE(page.GetPageCount(), 2);
        // Scrolling to 300 pixels short of the page height puts the end of the first page 300
        // pixels below the top of the view, so the picture shows the place where the two pages
        // meet.
        page.Scroll(int(EPreviewScroll::Thumb), int(notes.PageSize().height()) - 300);
        QCoreApplication::processEvents();
        SaveTradeScreen(notes, QStringLiteral("print_preview_notes_two_pages"));
    }
    CPrintProgressDlg progress(nullptr);
    // The window is driven by hand, without a print job: one of three steps done, so the bar
    // stands partway in the picture. Finish ends what Start began.
    progress.Start(3);
    progress.SetProgress(1);
    QCoreApplication::processEvents();
    SaveTradeScreen(progress, QStringLiteral("print_progress"));
    progress.Finish();
}

}  // namespace

}  // namespace live
