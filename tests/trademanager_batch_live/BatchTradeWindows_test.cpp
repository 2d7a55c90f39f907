// The windows of batch consign and batch rating offscreen against the stand-in marketplace: the sender
// dialog's prompt and its cancel, the progress windows running the real runs to their summaries, the
// stop by Esc and the close box, the rating text dialog with its length check and saved text, and the
// trade manager's entries with the lists, checks and merge groups afterwards.

#include "tests/trademanager_live/BatchTradeFixture.h"
#include "tests/trademanager_live/TradeScreens.h"

#include "TradeManager/TradeListCtrlConfig.h"
#include "TradeManager/widgets/BatchTradeCommands.h"
#include "TradeManager/widgets/BatchTradeDlgs.h"
#include "TradeManager/widgets/TradeBatEditExpressPage.h"
#include "TradeManager/widgets/TradeBatEditMainDlg.h"
#include "TradeManager/widgets/TradeListModel.h"
#include "TradeManager/widgets/TradeListView.h"
#include "TradeManager/widgets/TradeManager.h"
#include "TradeManager/widgets/TradeManagerToolBar.h"
#include "app/core/UserConfig.h"
#include "app/widgets/SenderDlg.h"
#include "common/GuiConfig.h"
#include "common/widgets/UiServices.h"
#include "support/widgets/RecordingUiServices.h"
#include "support/widgets/ShownWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace live {

namespace {

// Answers the windows of a batch run as they come up: the sender dialog, the rating text dialog and the
// progress window (closed once it shows its summary, which is kept); any other modal window fails the test.
struct SBatchAnswers {
    bool acceptSender = true;
    QString senderPrompt;
    int senderShown = 0;
    QString ratingText;  // typed into the rating text dialog; empty: the dialog is cancelled
    QString summary;
    bool sawProgress = false;
    // Called while the progress window runs.
    std::function<void(CBatchTradeProgressDlg&)> whileRunning;
    // Called once the summary shows, before the window is closed.
    std::function<void(CBatchTradeProgressDlg&)> atSummary;
    // Called on the sender or the rating text dialog in place of its answer; it closes the dialog itself.
    std::function<void(QDialog&)> closeDialog;
    // Looks for the windows until the answers end.
    QTimer poll;
};

void AnswerBatchWindows(SBatchAnswers* answers) {
    QTimer* poll = &answers->poll;
    QObject::connect(poll, &QTimer::timeout, [poll, answers] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            if (auto* sender = qobject_cast<CSenderDlg*>(window)) {
                ++answers->senderShown;
                answers->senderPrompt = sender->PromptText();
                if (answers->closeDialog) {
                    answers->closeDialog(*sender);
                    poll->stop();
                    return;
                }
                // Past the field checks: the member's sender details are the test's least concern.
                sender->done(answers->acceptSender ? QDialog::Accepted : QDialog::Rejected);
                return;
            }
            if (auto* text = qobject_cast<CEvaluationDlg*>(window)) {
                if (answers->closeDialog) {
                    answers->closeDialog(*text);
                    poll->stop();
                    return;
                }
                if (answers->ratingText.isEmpty()) {
                    text->reject();
                    poll->stop();
                    return;
                }
                text->TextEdit()->setPlainText(answers->ratingText);
                text->OnConfirm();
                return;
            }
            if (auto* progress = qobject_cast<CBatchTradeProgressDlg*>(window)) {
                if (!progress->IsFinished()) {
                    answers->sawProgress = answers->sawProgress || progress->IsProgressVisible();
                    if (answers->whileRunning)
                        answers->whileRunning(*progress);
                    return;
                }
                answers->summary = progress->GetSummaryText();
                if (answers->atSummary)
                    answers->atSummary(*progress);
                progress->OnCancelButton();
                poll->stop();
                return;
            }
            // Any other window would wait for an answer that never comes.
            if (test::RefuseUnexpectedWindow(window))
                return;
        }
    });
    poll->start(10);
}

// The summary as the window shows it: one line a row.
QString ShownSummary(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

class BatchWindowsTest : public BatchTradeTest {
protected:
    void SetUp() override {
        BatchTradeTest::SetUp();
        // A seller who has opened the trade manager since the program was updated: a new member's settings
        // say "just updated", and the manager's first load (300 ms after it is shown, which a loaded
        // machine reaches inside a case) would then download the whole window in a modal window.
        user->GetUserConfig().Updater.newUpdate = 0;
        auto* settings = new CTradeListCtrlConfig();
        for (const char* name : {"BuyerNick", "ReceiverName", "Title", "CompanyName", "OutSid"}) {
            STradeListColumnSetting column;
            column.ColumnField = QString::fromLatin1(name);
            column.Order = {int32_t(settings->Columns.size()), int32_t(settings->Columns.size()),
                            int32_t(settings->Columns.size())};
            column.Width = {110, 110, 110};
            settings->Columns.push_back(column);
        }
        CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Reset(settings);
    }
    void TearDown() override {
        CAutoLoadConfigIni<CTradeListCtrlConfig>::instance().Reset(new CTradeListCtrlConfig());
        BatchTradeTest::TearDown();
    }

    // The three trades of the consign case: an ordinary one with company and number, a cash-on-delivery
    // one with a company only, and one without company.
    std::vector<int64_t> ThreeConsignTrades() {
        const std::vector<int64_t> keys = SeedTrades(12, "WAIT_SELLER_SEND_GOODS");
        int64_t ordinary = 0;
        int64_t cod = 0;
        int64_t bare = 0;
        for (const int64_t key : keys) {
            const bool isCod = Stored(key).type == QStringLiteral("cod");
            if (isCod && cod == 0)
                cod = key;
            else if (!isCod && ordinary == 0)
                ordinary = key;
            else if (!isCod && bare == 0)
                bare = key;
        }
        SetLogistics(ordinary, QStringLiteral("SF"), QStringLiteral("SF1001"));
        SetLogistics(cod, QStringLiteral("EMS"), QString());
        SetLogistics(bare, QString(), QString());
        return {ordinary, cod, bare};
    }

    // The trades' details have come, so the manager's lists show them.
    void MarkDetailsDownloaded(const std::vector<int64_t>& keys) {
        for (const int64_t key : keys) {
            CTradeInfo detailed = Stored(key);
            detailed.download_fullinfo = 0;
            Store().UpdateTradeFields(key, detailed, {QStringLiteral("download_fullinfo")});
        }
    }

    // The manager shown with the trades of every time in its lists.
    static void ShowEveryTime(CTradeManager& manager) {
        manager.show();
        manager.TimeFilter().setCurrentIndex(5);
        manager.RunQuery();
    }

    // `count` trades waiting to be sent with their details come: what a seller consigns from the manager.
    std::vector<int64_t> TradesToConsign(int count) {
        const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), count);
        MarkDetailsDownloaded(keys);
        return keys;
    }

    // The manager shown on its first list with `keys` checked, as a seller leaves it before a batch command.
    static void ShowWithChecked(CTradeManager& manager, const std::vector<int64_t>& keys) {
        ShowEveryTime(manager);
        manager.SetCurrentTab(TradeTabToBeShipped);
        manager.List(TradeTabToBeShipped).Model().SetChecks(keys, true);
    }

    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

TEST_F(BatchWindowsTest, ConsignAsksForTheSenderWithTheSkippedCountAndACancelThereSendsNothing) {
    const std::vector<int64_t> three = ThreeConsignTrades();
    const QString prompt = BatchText(&SStringTexts::UploadTradesError, {1});
    const struct {
        bool accept;
        int result;
        std::vector<int64_t> left;
        size_t sent;
    } cases[] = {{false, 0, three, 0}, {true, 1, {three[2]}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept ? "sender confirmed" : "sender cancelled");
        SBatchAnswers answers;
        answers.acceptSender = c.accept;
        AnswerBatchWindows(&answers);
        std::vector<int64_t> keys = three;
        EXPECT_EQ(RunBatchConsign(*user, keys, nullptr), c.result);
        EXPECT_EQ(answers.senderShown, 1);
        EXPECT_EQ(answers.senderPrompt, prompt);
        EXPECT_EQ(keys, c.left);
        EXPECT_EQ(Consignments().size(), c.sent);
        if (c.accept) {
            EXPECT_EQ(answers.summary,
                      ShownSummary(BatchText(&SStringTexts::UploadInfo, {3, 2, 1}) + QStringLiteral("\n") +
                                   BatchText(&SStringTexts::UploadTradesIllegl, {1}) + QStringLiteral("\n")));
            EXPECT_EQ(Stored(three[0]).status, trade_status::kWaitBuyerConfirmGoods);
        }
    }
}

TEST_F(BatchWindowsTest, TheProgressWindowStaysOpenWhileItRunsAndEscOrTheCloseBoxStopIt) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Esc");
        const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 5);
        // Each consignment comes slowly enough to stop the run in the middle.
        Sandbox().AddFault({{"kind", "delay"}, {"ms", 80}, {"method", "zanvel.delivery.send"}, {"count", -1}});
        std::vector<int64_t> rowKeys = keys;
        std::vector<SConsignItem> items;
        CheckConsignItems(Store(), rowKeys, items);
        CUploadTradesProgressDlg dialog(items, 0);
        bool asked = false;
        bool stillOpen = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!dialog.IsFinished()) {
                if (!asked && dialog.GetProgressValue() >= 1) {
                    asked = true;
                    if (closeBox) {
                        dialog.close();
                    } else {
                        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(&dialog, &escape);
                    }
                    stillOpen = dialog.isVisible();
                }
                return;
            }
            watch.stop();
            EXPECT_FALSE(dialog.IsProgressVisible());
            EXPECT_TRUE(dialog.IsSummaryVisible());
            EXPECT_EQ(dialog.GetButtonText(), QStringLiteral("确定"));
            dialog.close();
        });
        watch.start(5);
        dialog.exec();
        Sandbox().ClearFaults();
        EXPECT_TRUE(asked);
        EXPECT_TRUE(stillOpen) << "a running window does not close";
        EXPECT_TRUE(dialog.Run().Cancelled());
        const int32_t done = dialog.Run().Succeeded();
        EXPECT_LT(done, 5);
        EXPECT_EQ(dialog.GetSummaryText(), BatchText(&SStringTexts::UploadCancel, {done}));
        EXPECT_EQ(int32_t(dialog.Run().Unfinished().size()), 5 - done) << "the trades not reached come back";
    }
}

// The stand-in's faults for a consign run: none; every send slowed, so that the seller can stop the run; or the
// second send's answer lost with its connection closed while every look-up of a trade is refused (its outcome
// not known yet).
enum class EConsignFaults { None, SlowSends, SecondAnswerLost };

void AddConsignFaults(EConsignFaults faults) {
    if (faults == EConsignFaults::SlowSends) {
        Sandbox().AddFault({{"kind", "delay"}, {"ms", 300}, {"method", "zanvel.delivery.send"}, {"count", -1}});
    } else if (faults == EConsignFaults::SecondAnswerLost) {
        Sandbox().AddFault(
            {{"kind", "hold_answer"}, {"close", true}, {"method", "zanvel.delivery.send"}, {"after", 2}});
        Sandbox().AddFault({{"kind", "error_answer"},
                            {"code", 15},
                            {"msg", "Remote service error"},
                            {"method", "zanvel.trade.fullinfo.get"},
                            {"count", -1}});
    }
}

// A consign whose end the seller must read stays open on its summary until the seller closes it: one
// whose answer was lost while the trade could not be looked up (its result not known yet), and one the
// seller cancelled. Run from the trade manager's command, as the seller runs it.
TEST_F(BatchWindowsTest, AnUndecidedOrCancelledConsignStaysOpenOnItsSummary) {
    // The cancelled run goes first: the undecided trade the lost answer leaves waits for its late outcome,
    // and would stand in the cancelled run's summary as one not sent yet.
    const struct {
        const char* what;
        bool cancel;
    } cases[] = {{"cancelled", true}, {"answer lost, look-up refused", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int64_t> keys = TradesToConsign(3);
        CTradeManager manager(*user, WithBatchTradeCommands({}));
        ShowWithChecked(manager, keys);
        AddConsignFaults(c.cancel ? EConsignFaults::SlowSends : EConsignFaults::SecondAnswerLost);
        SBatchAnswers answers;
        bool cancelled = false;
        answers.whileRunning = [&](CBatchTradeProgressDlg& dialog) {
            if (c.cancel && !cancelled && dialog.GetProgressValue() >= 1) {
                cancelled = true;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&dialog, &escape);
            }
        };
        bool openAtSummary = false;
        answers.atSummary = [&](CBatchTradeProgressDlg& dialog) {
            openAtSummary = dialog.isVisible() && dialog.IsSummaryVisible();
        };
        AnswerBatchWindows(&answers);
        manager.OnCommand(trade_manager_command::kBatchConsign);
        answers.poll.stop();
        Sandbox().ClearFaults();
        for (const SMessageBox& box : ui.messageBoxes)
            ADD_FAILURE() << box.text.toStdString();
        ui.messageBoxes.clear();
        EXPECT_EQ(answers.senderShown, 1);
        EXPECT_TRUE(openAtSummary) << "the window showed its summary and waited for the seller";
        const std::vector<int64_t> left = manager.List(TradeTabToBeShipped).Model().GetCheckedRowIds();
        if (c.cancel) {
            EXPECT_TRUE(cancelled);
            const int32_t done = 3 - int32_t(left.size());
            EXPECT_LT(done, 3);
            EXPECT_EQ(answers.summary, QStringLiteral("您取消了此次操作，有%1个订单完成了操作。").arg(done));
        } else {
            EXPECT_EQ(answers.summary,
                      QStringLiteral("共有3条订单进行操作，2条订单操作成功，0条订单操作失败，1条订单结果未确定。\n"
                                     "1 个订单的结果还不能确认，下次操作前会先查询。\n"));
            EXPECT_EQ(left, std::vector<int64_t>{keys[1]}) << "the undecided trade stays checked";
        }
        manager.close();
    }
}

// A key the seller still holds down when the summary comes does not close it: the Esc that stopped the run, and
// the Enter that accepted the sender details, held while a run whose answer was lost and whose trade could not
// be looked up ends. Their repeats reach the window while it runs and after the summary, through its focus
// widget (the default button, which clicks itself on Enter), as presses marked as repeats or, as an X server
// sends them when the toolkit does not pair them, as a release and a press of the same moment. A release and a
// new press of the key close it.
TEST_F(BatchWindowsTest, AKeyHeldDownWhenTheSummaryComesLeavesItOpenUntilANewPress) {
    // The run whose answer was lost goes last: its undecided trade waits for its late outcome.
    const struct {
        const char* what;
        Qt::Key key;
        bool cancel;
        bool lose;   // the second answer lost and the trade not found when looked up
        bool pairs;  // each repeat a release and a press of one moment, neither marked
    } cases[] = {
        {"Esc held down from the stop", Qt::Key_Escape, true, false, false},
        {"Esc held down from the stop, repeats as release and press", Qt::Key_Escape, true, false, true},
        {"Enter held down from the sender details, repeats as release and press", Qt::Key_Return, false, false, true},
        {"Enter held down from the sender details, answer lost", Qt::Key_Return, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int64_t> keys = TradesToConsign(3);
        CTradeManager manager(*user, WithBatchTradeCommands({}));
        ShowWithChecked(manager, keys);
        AddConsignFaults(c.cancel ? EConsignFaults::SlowSends
                         : c.lose ? EConsignFaults::SecondAnswerLost
                                  : EConsignFaults::None);
        // The keyboard's time: a repeat every 40 ms, a hand's release and new press 300 ms apart.
        quint64 clock = 1000;
        const auto send = [&c](QWidget& target, QEvent::Type type, bool marked, quint64 time) {
            QKeyEvent event(type, c.key, Qt::NoModifier, QString(), marked);
            event.setTimestamp(time);
            QApplication::sendEvent(&target, &event);
        };
        const auto repeat = [&](QWidget& target) {
            clock += 40;
            if (c.pairs)
                send(target, QEvent::KeyRelease, false, clock);
            send(target, QEvent::KeyPress, !c.pairs, clock);
        };
        const auto newPress = [&](QWidget& target) {
            send(target, QEvent::KeyRelease, false, clock += 40);
            send(target, QEvent::KeyPress, false, clock += 300);
        };
        // The keys go where the keyboard's go: to the window's focus widget, else to the window.
        const auto focused = [](CBatchTradeProgressDlg& dialog) -> QWidget& {
            return dialog.focusWidget() != nullptr ? *dialog.focusWidget() : dialog;
        };
        SBatchAnswers answers;
        bool stopped = false;
        int repeatsWhileRunning = 0;
        answers.whileRunning = [&](CBatchTradeProgressDlg& dialog) {
            // The Esc goes down once the first trade is out and stays down; the Enter is down from the start.
            if (c.cancel && !stopped) {
                if (dialog.GetProgressValue() < 1)
                    return;
                stopped = true;
                send(focused(dialog), QEvent::KeyPress, false, clock += 300);
                return;
            }
            repeat(focused(dialog));
            ++repeatsWhileRunning;
        };
        bool openThroughRepeats = false;
        bool closedByNewPress = false;
        answers.atSummary = [&](CBatchTradeProgressDlg& dialog) {
            auto* button = dialog.findChild<QPushButton*>();
            ASSERT_NE(button, nullptr);
            for (int times = 0; times < 3; ++times) {
                repeat(focused(dialog));
                repeat(*button);
                repeat(dialog);
            }
            openThroughRepeats = dialog.isVisible() && dialog.IsSummaryVisible();
            newPress(focused(dialog));
            closedByNewPress = !dialog.isVisible();
        };
        AnswerBatchWindows(&answers);
        manager.OnCommand(trade_manager_command::kBatchConsign);
        answers.poll.stop();
        Sandbox().ClearFaults();
        for (const SMessageBox& box : ui.messageBoxes)
            ADD_FAILURE() << box.text.toStdString();
        ui.messageBoxes.clear();
        EXPECT_GT(repeatsWhileRunning, 0) << "the key was held while the run worked";
        EXPECT_TRUE(openThroughRepeats) << "the summary stayed while the key was held";
        EXPECT_TRUE(closedByNewPress) << "a new press closed it";
        const std::vector<int64_t> left = manager.List(TradeTabToBeShipped).Model().GetCheckedRowIds();
        if (c.cancel) {
            EXPECT_TRUE(stopped);
            EXPECT_EQ(answers.summary,
                      QStringLiteral("您取消了此次操作，有%1个订单完成了操作。").arg(3 - int(left.size())));
        } else if (c.lose) {
            EXPECT_EQ(answers.summary,
                      QStringLiteral("共有3条订单进行操作，2条订单操作成功，0条订单操作失败，1条订单结果未确定。\n"
                                     "1 个订单的结果还不能确认，下次操作前会先查询。\n"));
        } else {
            EXPECT_EQ(answers.summary, QStringLiteral("共有3条订单进行操作，3条订单操作成功，0条订单操作失败。\n"));
        }
        manager.close();
    }
}

// The Esc that closes the sender dialog or the rating text dialog may stay down a moment: its repeats, marked as
// repeats or sent as a release and a press of one moment, go on to the trade manager under it, through its
// focused widget or to the window, and leave it open; a release and a new press of Esc close it.
TEST_F(BatchWindowsTest, AnEscHeldFromTheSenderOrRatingTextDialogLeavesTheManagerOpenUntilANewPress) {
    const struct {
        const char* what;
        int command;
        ETradeTab tab;
        const char* status;
        bool pairs;  // each repeat a release and a press of one moment, neither marked
    } cases[] = {{"sender dialog, repeats marked", trade_manager_command::kBatchConsign, TradeTabToBeShipped,
                  "WAIT_SELLER_SEND_GOODS", false},
                 {"sender dialog, repeats as release and press", trade_manager_command::kBatchConsign,
                  TradeTabToBeShipped, "WAIT_SELLER_SEND_GOODS", true},
                 {"rating text dialog, repeats marked", trade_manager_command::kBatchRate, TradeTabToBeRated,
                  "TRADE_FINISHED", false},
                 {"rating text dialog, repeats as release and press", trade_manager_command::kBatchRate,
                  TradeTabToBeRated, "TRADE_FINISHED", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Trades the manager's checks pass: no cash on delivery, a company and number to consign with.
        const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, c.status), 2);
        MarkDetailsDownloaded(keys);
        CTradeManager manager(*user, WithBatchTradeCommands({}));
        ShowEveryTime(manager);
        manager.SetCurrentTab(c.tab);
        manager.List(c.tab).Model().SetChecks(keys, true);
        ASSERT_EQ(manager.List(c.tab).Model().GetCheckedRowIds().size(), keys.size());
        // The keyboard's time: a repeat every 40 ms, a hand's release and new press 300 ms apart.
        quint64 clock = 1000;
        const auto send = [](QWidget& target, QEvent::Type type, bool marked, quint64 time) {
            QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), marked);
            event.setTimestamp(time);
            QApplication::sendEvent(&target, &event);
        };
        // The keys go where the keyboard's go: to the window's focus widget, else to the window.
        const auto focused = [](QWidget& window) -> QWidget& {
            return window.focusWidget() != nullptr ? *window.focusWidget() : window;
        };
        SBatchAnswers answers;
        bool dialogShown = false;
        answers.closeDialog = [&](QDialog& dialog) {
            dialogShown = true;
            send(focused(dialog), QEvent::KeyPress, false, clock += 300);
        };
        AnswerBatchWindows(&answers);
        manager.OnCommand(c.command);
        answers.poll.stop();
        for (const SMessageBox& box : ui.messageBoxes)
            ADD_FAILURE() << box.text.toStdString();
        ui.messageBoxes.clear();
        ASSERT_TRUE(dialogShown);
        EXPECT_TRUE(Consignments().empty()) << "the Esc cancelled the dialog";
        EXPECT_TRUE(MethodRequests("zanvel.traderate.list.add").empty());
        ASSERT_TRUE(manager.isVisible());
        for (int times = 0; times < 3; ++times) {
            for (QWidget* target : {&focused(manager), static_cast<QWidget*>(&manager)}) {
                clock += 40;
                if (c.pairs)
                    send(*target, QEvent::KeyRelease, false, clock);
                send(*target, QEvent::KeyPress, !c.pairs, clock);
            }
        }
        EXPECT_TRUE(manager.isVisible()) << "the held Esc's repeats left the manager open";
        send(focused(manager), QEvent::KeyRelease, false, clock += 40);
        send(focused(manager), QEvent::KeyPress, false, clock += 300);
        EXPECT_FALSE(manager.isVisible()) << "a new press closed it";
        manager.close();
    }
}

// A consign that the marketplace refuses says so in its own word, without gaps before the counts.
TEST_F(BatchWindowsTest, TheConsignSummaryCallsARefusedConsignAFailedConsign) {
    const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 2);
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"sub_msg", "物流公司暂停服务"},
                        {"method", "zanvel.delivery.send"},
                        {"after", 2}});
    SBatchAnswers answers;
    AnswerBatchWindows(&answers);
    std::vector<int64_t> left = keys;
    RunBatchConsign(*user, left, nullptr);
    Sandbox().ClearFaults();
    EXPECT_EQ(answers.summary, QStringLiteral("共有2条订单进行操作，1条订单操作成功，1条订单操作失败。\n"
                                              "有1个订单因物流公司暂停服务而发货失败。\n"));
}

TEST_F(BatchWindowsTest, TheRatingTextIsHeldTo250CharactersAndSavedOnlyWhenTheRunStarts) {
    user->GetUserConfig().Evaluation.SenderEvaluation = QStringLiteral("上次的好评");
    {
        CEvaluationDlg dialog(*user);
        EXPECT_EQ(dialog.TextEdit()->toPlainText(), QStringLiteral("上次的好评"));
        const struct {
            int length;
            EMsgAnswer confirm;
            bool accepted;
            int boxes;
        } cases[] = {
            {251, EMsgAnswer::Ok, false, 2}, {250, EMsgAnswer::Cancel, false, 1}, {250, EMsgAnswer::Ok, true, 1}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.length);
            ui.messageBoxes.clear();
            ui.messageBoxAnswers = {c.confirm};
            dialog.setResult(QDialog::Rejected);
            dialog.TextEdit()->setPlainText(QString(c.length, QChar(u'好')));
            dialog.OnConfirm();
            EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
            ASSERT_EQ(ui.messageBoxes.size(), c.boxes);
            EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("确定要批量好评？"));
            if (c.boxes == 2) {
                EXPECT_EQ(ui.messageBoxes[1].text, QStringLiteral("好评文字不能超过250个字。"));
            }
        }
        EXPECT_EQ(dialog.GetText().size(), 250);
    }

    const std::vector<int64_t> trades = SeedTrades(2, "TRADE_FINISHED");
    // A cancelled text dialog rates nothing and keeps the saved text.
    SBatchAnswers cancelled;
    AnswerBatchWindows(&cancelled);
    std::vector<int64_t> keys = trades;
    EXPECT_EQ(RunBatchRating(*user, keys, nullptr), 0);
    EXPECT_EQ(keys, trades);
    EXPECT_EQ(user->GetUserConfig().Evaluation.SenderEvaluation, QStringLiteral("上次的好评"));
    EXPECT_TRUE(MethodRequests("zanvel.traderate.list.add").empty());

    SBatchAnswers rated;
    rated.ratingText = QStringLiteral("物美价廉，\"五星\"\n下次再来");
    AnswerBatchWindows(&rated);
    EXPECT_EQ(RunBatchRating(*user, keys, nullptr), 1);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(user->GetUserConfig().Evaluation.SenderEvaluation, rated.ratingText);
    EXPECT_EQ(rated.summary, BatchText(&SStringTexts::UploadInfo, {2, 2, 0}));
    EXPECT_EQ(MethodRequests("zanvel.traderate.list.add").size(), 2u);
}

TEST_F(BatchWindowsTest, TheManagerConsignsTheCheckedTradesAndTheConsignedOnesLeaveTheirMergeGroups) {
    const std::vector<int64_t> three = ThreeConsignTrades();
    // The ordinary trade and the one without company ship together.
    Store().MergeTrades({three[0], three[2]}, false);
    // The lists show the trades whose details have come.
    MarkDetailsDownloaded(three);
    CTradeManager manager(*user, WithBatchTradeCommands({}));
    ShowEveryTime(manager);
    EXPECT_TRUE(manager.ToolBar().Button(trade_manager_command::kBatchConsign)->isEnabled());
    EXPECT_TRUE(manager.ToolBar().Button(trade_manager_command::kBatchRate)->isEnabled());
    manager.SetCurrentTab(TradeTabToBeShipped);
    CTradeListModel& model = manager.List(TradeTabToBeShipped).Model();
    // Cash on delivery is refused by the manager's checks: the ordinary trade and the one without company.
    model.SetChecks({three[0], three[2]}, true);
    SBatchAnswers answers;
    AnswerBatchWindows(&answers);
    ASSERT_EQ(model.GetCheckedRowIds().size(), 2u);
    manager.OnCommand(trade_manager_command::kBatchConsign);
    for (const SMessageBox& box : ui.messageBoxes)
        ADD_FAILURE() << box.text.toStdString();
    EXPECT_EQ(answers.senderShown, 1);
    EXPECT_EQ(answers.summary, ShownSummary(BatchText(&SStringTexts::UploadInfo, {2, 1, 1}) + QStringLiteral("\n") +
                                            BatchText(&SStringTexts::UploadTradesIllegl, {1}) + QStringLiteral("\n")));
    EXPECT_EQ(Stored(three[0]).merge_num, 0) << "consigned: ships alone";
    EXPECT_NE(Stored(three[2]).merge_num, 0) << "not consigned: keeps its group";
    EXPECT_EQ(model.GetCheckedRowIds(), std::vector<int64_t>{three[2]});
    EXPECT_EQ(model.RowOf(three[0]), -1) << "consigned trades left the tab";
    EXPECT_NE(manager.List(TradeTabShipped).Model().RowOf(three[0]), -1) << "and show under 已发货";
}

TEST_F(BatchWindowsTest, TheListMenusBatchEditNumbersTheSelectedTradesAndTheListShowsThem) {
    const std::vector<int64_t> three = ThreeConsignTrades();
    MarkDetailsDownloaded(three);
    CTradeManager manager(*user, WithBatchTradeCommands({}));
    ShowEveryTime(manager);
    manager.SetCurrentTab(TradeTabToBeShipped);
    manager.List(TradeTabToBeShipped).SelectAllRows();
    ASSERT_EQ(manager.GetSelectedRowIds().size(), 3u);
    int shown = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CTradeBatEditMainDlg*>(window); dialog && dialog->isVisible()) {
                ++shown;
                dialog->ExpressPage().SinglyButton()->click();
                dialog->ExpressPage().StartEdit()->setText(QStringLiteral("ZJS0001"));
                dialog->OnSave();
            } else {
                test::RefuseUnexpectedWindow(window);
            }
    });
    answer.start(10);
    manager.OnCommand(trade_manager_command::kBatchEdit);
    answer.stop();
    EXPECT_EQ(shown, 1);
    QStringList numbers;
    for (const int64_t key : manager.GetSelectedRowIds())
        numbers << Stored(key).out_sid;
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"ZJS0001", "ZJS0002", "ZJS0003"}));
}

// The seller checks the trades of a batch and right-clicks one of them, which selects that one only: the
// menu's batch edit takes the checked trades, as printing and consigning do. With nothing checked it takes
// the selected ones.
TEST_F(BatchWindowsTest, TheListMenusBatchEditTakesTheCheckedTradesNotTheRightClickedOne) {
    // Ordinary express trades with their details, as the list shows them: the dialog leaves none of them out.
    for (const int64_t key : SeedTrades(6, "WAIT_SELLER_SEND_GOODS")) {
        CTradeInfo ordinary = Stored(key);
        ordinary.shipping = shipping_type::kExpress;
        ordinary.type = QStringLiteral("fixed");
        ordinary.download_fullinfo = 0;
        Store().UpdateTradeFields(
            key, ordinary, {QStringLiteral("shipping"), QStringLiteral("type"), QStringLiteral("download_fullinfo")});
    }
    CTradeManager manager(*user, WithBatchTradeCommands({}));
    ShowEveryTime(manager);
    manager.SetCurrentTab(TradeTabToBeShipped);
    CTradeListView& list = manager.List(TradeTabToBeShipped);
    CTradeListModel& model = list.Model();
    ASSERT_GE(model.rowCount(), 4);
    const std::vector<int64_t> checked = {model.RowIdAt(0), model.RowIdAt(2), model.RowIdAt(3)};
    const struct {
        const char* what;
        std::vector<int64_t> checks;
        int selectedRow;
        std::vector<int64_t> edited;
    } cases[] = {
        {"three checked, one of them right-clicked", checked, 2, checked},
        {"three checked, another right-clicked", checked, 1, checked},
        {"nothing checked", {}, 1, {model.RowIdAt(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.SetChecks(c.checks, true);
        list.clearSelection();
        list.selectRow(c.selectedRow);
        std::vector<int64_t> shown;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<CTradeBatEditMainDlg*>(window); dialog && dialog->isVisible()) {
                    shown = dialog->RowIds();
                    dialog->reject();
                } else {
                    test::RefuseUnexpectedWindow(window);
                }
        });
        answer.start(10);
        const auto menu = list.BuildContextMenu();
        bool offered = false;
        for (QAction* action : menu->findChildren<QAction*>())
            if (action->property("ctrlId").toInt() == trade_list_command::kBatchEdit)
                offered = action->isEnabled();
        EXPECT_TRUE(offered);
        list.RunCommand(trade_list_command::kBatchEdit);
        answer.stop();
        std::sort(shown.begin(), shown.end());
        std::vector<int64_t> expected = c.edited;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }
}

class BatchWindowsScreens : public BatchWindowsTest {
protected:
    void SetUp() override {
        BatchWindowsTest::SetUp();
        UseTradeScreensFont();
    }

    // Runs the window to its summary, taking its picture once while it runs and once at the end.
    void RunAndShoot(CBatchTradeProgressDlg& dialog, const QString& name) {
        bool running = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!running && dialog.IsProgressVisible() && dialog.GetProgressValue() >= 2) {
                running = true;
                SaveTradeScreen(dialog, name + QStringLiteral("_running"));
            }
            if (dialog.IsFinished()) {
                watch.stop();
                SaveTradeScreen(dialog, name + QStringLiteral("_summary"));
                dialog.OnCancelButton();
            }
        });
        watch.start(10);
        dialog.exec();
        EXPECT_TRUE(running);
    }
};

TEST_F(BatchWindowsScreens, TheConsignAndRatingWindowsRunningAndWithTheirSummaries) {
    std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 4);
    Sandbox().AddFault({{"kind", "delay"}, {"ms", 60}, {"method", "zanvel.delivery.send"}, {"count", -1}});
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"sub_msg", "物流公司暂停服务"},
                        {"method", "zanvel.delivery.send"},
                        {"after", 4}});
    std::vector<SConsignItem> items;
    CheckConsignItems(Store(), keys, items);
    CUploadTradesProgressDlg consign(items, 1);
    RunAndShoot(consign, QStringLiteral("trades_batch_consign"));
    Sandbox().ClearFaults();

    const std::vector<int64_t> finished = SeedTrades(4, "TRADE_FINISHED");
    Sandbox().AddFault({{"kind", "delay"}, {"ms", 60}, {"method", "zanvel.traderate.list.add"}, {"count", -1}});
    CEvalProcessDlg rating(QStringLiteral("好评"), finished);
    RunAndShoot(rating, QStringLiteral("trades_batch_rating"));
    Sandbox().ClearFaults();

    user->GetUserConfig().Evaluation.SenderEvaluation = QStringLiteral("宝贝很好，发货及时，欢迎再来！");
    CEvaluationDlg text(*user);
    text.show();
    SaveTradeScreen(text, QStringLiteral("trades_batch_rating_text"));
}

// The line names the trade whose request is out, with the counts of those before it; a cancel while it is
// out says at once that the cancel is taken and that this trade still finishes, and it does.
TEST_F(BatchWindowsScreens, TheProgressNamesTheTradeBeingSentAndACancelSaysAtOnceThatItFinishes) {
    const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 5);
    // The third consignment stays out long enough to be seen and cancelled.
    Sandbox().AddFault({{"kind", "delay"}, {"ms", 1500}, {"method", "zanvel.delivery.send"}, {"after", 3}});
    std::vector<int64_t> rowKeys = keys;
    std::vector<SConsignItem> items;
    CheckConsignItems(Store(), rowKeys, items);
    CUploadTradesProgressDlg dialog(items, 0);
    const QString third = BatchText(&SStringTexts::ProgressUploadOrders, {3, 5, 2, 0});
    const QString cancelling = FormatMessageText(&SMessageTexts::TradeRunCancelling, {3});
    bool cancelled = false;
    QString afterCancel;
    bool buttonAfterCancel = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!dialog.IsFinished()) {
            if (!cancelled && dialog.GetStatusText() == third) {
                cancelled = true;
                dialog.findChild<QPushButton*>()->click();
                afterCancel = dialog.GetStatusText();
                buttonAfterCancel = dialog.findChild<QPushButton*>()->isEnabled();
                SaveTradeScreen(dialog, QStringLiteral("trades_batch_consign_cancelling"));
            }
            return;
        }
        watch.stop();
        dialog.OnCancelButton();
    });
    watch.start(5);
    dialog.exec();
    Sandbox().ClearFaults();
    ASSERT_TRUE(cancelled) << "the third trade was never named while it was sent";
    EXPECT_EQ(afterCancel, cancelling) << "at once, before the trade out has its answer";
    EXPECT_FALSE(buttonAfterCancel);
    EXPECT_TRUE(dialog.Run().Cancelled());
    EXPECT_EQ(dialog.Run().Succeeded(), 3) << "the trade named when the cancel came finished";
    EXPECT_EQ(Consignments().size(), 3u);
    EXPECT_EQ(dialog.GetSummaryText(), BatchText(&SStringTexts::UploadCancel, {3}));
    EXPECT_EQ(dialog.Run().Unfinished(), (std::vector<int64_t>{keys[3], keys[4]}));
}

TEST_F(BatchWindowsScreens, TheBatchEditInBothModesWithAPreview) {
    const std::vector<int64_t> keys = SeedTrades(6, "WAIT_SELLER_SEND_GOODS");
    std::vector<LogisticsCompanyRecord> companies{
        {QStringLiteral("1"), QStringLiteral("POST"), QStringLiteral("中国邮政")},
        {QStringLiteral("2"), QStringLiteral("ZJS"), QStringLiteral("之江速递")}};
    Store().SetLogisticCompanyInfo(companies);
    // Three buyers, the first two with two trades each to one address.
    const char* buyers[] = {"茶客老王", "茶客老王", "爱喝茶小兔", "爱喝茶小兔", "星星阿福", "糖果悠悠"};
    const char* titles[] = {"西湖龙井 250g 礼盒装", "[多件]紫砂壶 + 茶杯四只", "安吉白茶 100g",
                            "青瓷茶具套装",         "碧螺春 明前特级 200g",    "普洱茶饼 357g"};
    for (size_t i = 0; i < keys.size() && i < 6; ++i) {
        CTradeInfo trade = Stored(keys[i]);
        trade.buyer_nick = QString::fromUtf8(buyers[i]);
        trade.receiver_name = trade.buyer_nick + QStringLiteral("收");
        trade.receiver_address = QStringLiteral("文三路 %1 号").arg(i / 2 + 1);
        trade.goods_titles = QString::fromUtf8(titles[i]);
        trade.company_name = i % 3 == 0 ? QStringLiteral("中国邮政") : QString();
        trade.out_sid = i % 3 == 0 ? QStringLiteral("EA%1CN").arg(100200300 + i) : QString();
        Store().UpdateTradeFields(
            keys[i], trade,
            {QStringLiteral("buyer_nick"), QStringLiteral("receiver_name"), QStringLiteral("receiver_address"),
             QStringLiteral("goods_titles"), QStringLiteral("company_name"), QStringLiteral("out_sid")});
    }
    for (const bool merged : {true, false}) {
        CTradeBatEditMainDlg dialog(Store(), keys);
        dialog.show();
        if (!merged)
            dialog.ExpressPage().SinglyButton()->click();
        dialog.ExpressPage().StartEdit()->setText(QStringLiteral("ZJS2026061500"));
        dialog.OnPreview();
        SaveTradeScreen(
            dialog, merged ? QStringLiteral("trades_batch_edit_merged") : QStringLiteral("trades_batch_edit_singly"));
    }
}

}  // namespace

}  // namespace live
