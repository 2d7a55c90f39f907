// The synchronisation dialogs offscreen over the real runs against the stand-in: the download dialog's
// criteria (the time window, a reversed range, the histories), a run followed through its timer, conflict
// mode with ticked rows and a forced download; the reference-data update's dialog with both captions; the
// update of selected goods. Each state the seller sees is rendered into build/screens/ to be looked at.

#include "tests/goodssync_live/SyncFixture.h"
#include "tests/goodssync_widgets_live/ListHost.h"

#include "app/core/UserCategoriesMgr.h"
#include "app/core/UserConfig.h"
#include "app/widgets/MainFrameFeatures.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "goodssync/widgets/DownloadGoodsDlg.h"
#include "goodssync/widgets/GoodsSyncFeature.h"
#include "goodssync/widgets/SyncResultList.h"
#include "goodssync/widgets/UpdateDataDlg.h"
#include "goodssync/widgets/UpdateSelectedItemsDlg.h"
#include "support/ScreensFolder.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFontDatabase>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <utility>

namespace live {

namespace {

// Draws the window as the seller sees it into build/screens/<name>.png.
void RenderScreen(QWidget& window, const QString& name) {
    const QString folder = test::ScreensFolder();
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_TRUE(picture.save(folder + name + QStringLiteral(".png"))) << name.toStdString();
}

class SyncDialogsTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        SetSyncPauses({0, 0});
        // The CJK font the program relies on: without it Chinese prints as boxes.
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
    }

    // The whole shop, whenever its goods changed, through both pickers ticked.
    static void WholeWindow(CDownloadGoodsDlg& dialog) {
        TickPickers(dialog);
        dialog.TimeFromEdit()->setDate(QDate(2000, 1, 1));
        dialog.TimeToEdit()->setDate(QDate(2055, 12, 31));
    }
    static void TickPickers(CDownloadGoodsDlg& dialog, bool from = true, bool to = true) {
        dialog.TimeFromCheck()->setChecked(from);
        dialog.TimeToCheck()->setChecked(to);
    }
    // The start_date and end_date of the first list request since the requests were last cleared.
    std::pair<std::string, std::string> ListedWindow() {
        const std::vector<nlohmann::json> requests = MethodRequests("zanvel.items.download");
        if (requests.empty())
            return {"no request", "no request"};
        const nlohmann::json params = requests.front().value("params", nlohmann::json::object());
        return {params.value("start_date", std::string("absent")), params.value("end_date", std::string("absent"))};
    }

    test::CRecordingUiServices ui;
    CScopedUiServices scoped{&ui};
};

TEST_F(SyncDialogsTest, ALongTitleGetsTheRoomOfTheResultList) {
    CDownloadGoodsDlg dialog(*user, nullptr);
    dialog.show();
    CSyncResultList& list = *dialog.ResultList();
    const QString title = QStringLiteral("夏季新款纯棉宽松短袖T恤男士圆领半袖打底衫");
    list.AddRow(title, CMainLanguage::BuiltIn().Strings.LocalGoodsChanged, SyncRowUnticked);
    QApplication::processEvents();
    const int titleWidth = list.columnWidth(1);
    EXPECT_GT(titleWidth, GetGuiConfig()->DownloadGoodsDlg.ErrorListColumnTitleWidth);
    EXPECT_GE(titleWidth, list.fontMetrics().horizontalAdvance(title) + 8) << titleWidth;
    EXPECT_GT(titleWidth, list.columnWidth(2));
    // Nothing runs beyond the right edge, and a wider window gives the room to the title.
    EXPECT_LE(list.columnWidth(0) + titleWidth + list.columnWidth(2), list.viewport()->width());
    RenderScreen(dialog, QStringLiteral("goodssync-download-longtitle"));
    dialog.resize(dialog.width() + 300, dialog.height());
    QApplication::processEvents();
    EXPECT_GE(list.columnWidth(1), titleWidth + 150);
    EXPECT_LE(list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2), list.viewport()->width());
}

TEST_F(SyncDialogsTest, TheTimeWindowIsClampedToItsYearsAndWholeDays) {
    UseShop(2);
    CDownloadGoodsDlg dialog(*user, nullptr);
    RenderScreen(dialog, QStringLiteral("goodssync-download-idle"));
    TickPickers(dialog);
    dialog.TimeFromEdit()->setDate(QDate(1999, 6, 1));
    dialog.TimeToEdit()->setDate(QDate(2060, 1, 1));
    dialog.OnOK();
    const SDownloadCriteria& criteria = dialog.Run().Criteria;
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(criteria.TimeFrom), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(criteria.TimeTo), QDateTime(QDate(2056, 1, 1), QTime(23, 59, 59)));
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(user->GetOnlineSellingGroup()->GetGoodsCount() + user->GetOnlineStorageGroup()->GetGoodsCount(), 2);
}

TEST_F(SyncDialogsTest, AReversedRangeShowsTheBalloonAndStartsNothing) {
    CDownloadGoodsDlg dialog(*user, nullptr);
    dialog.show();
    TickPickers(dialog);
    dialog.TimeFromEdit()->setDate(QDate(2024, 3, 2));
    dialog.TimeToEdit()->setDate(QDate(2024, 3, 1));
    Sandbox().ClearRequests();
    dialog.OnOK();
    ASSERT_EQ(ui.balloons.size(), 1);
    EXPECT_EQ(ui.balloons[0].control, dialog.TimeFromEdit());
    EXPECT_EQ(ui.balloons[0].text, CMainLanguage::BuiltIn().Messages.TimeSetError);
    EXPECT_TRUE(ListedPositions().empty());
    EXPECT_TRUE(dialog.Button(1)->isEnabled());
}

TEST_F(SyncDialogsTest, TheFirstStateDownloadsTheWholeShopWithBothPickersUnticked) {
    UseShop(2);
    // Goods changed long before today: a window of today alone would find none of them.
    QString code;
    for (const ZopItemIdRecord& item : ListShop(code))
        ChangeItem(item.num_iid, {{"modified", "2009-05-06 07:08:09"}});
    CDownloadGoodsDlg dialog(*user, nullptr);
    EXPECT_FALSE(dialog.TimeFromCheck()->isChecked());
    EXPECT_FALSE(dialog.TimeToCheck()->isChecked());
    EXPECT_FALSE(dialog.TimeFromEdit()->isEnabled());
    EXPECT_FALSE(dialog.TimeToEdit()->isEnabled());
    Sandbox().ClearRequests();
    dialog.OnOK();
    EXPECT_EQ(dialog.Run().Criteria.TimeFrom, kNoTimeBound);
    EXPECT_EQ(dialog.Run().Criteria.TimeTo, kNoTimeBound);
    EXPECT_EQ(ListedWindow(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(user->GetOnlineSellingGroup()->GetGoodsCount() + user->GetOnlineStorageGroup()->GetGoodsCount(), 2);
}

TEST_F(SyncDialogsTest, AnUntickedPickerLeavesItsEndOpenAndATickedOneBoundsIt) {
    struct Case {
        bool from, to;
        std::string start, end;
    };
    UseShop(1);
    const Case cases[] = {
        {true, false, "2009-05-01 00:00:00", ""}, {false, true, "", "2009-05-31 23:59:59"}, {false, false, "", ""}};
    for (const Case& c : cases) {
        CDownloadGoodsDlg dialog(*user, nullptr);
        TickPickers(dialog, c.from, c.to);
        EXPECT_EQ(dialog.TimeFromEdit()->isEnabled(), c.from);
        EXPECT_EQ(dialog.TimeToEdit()->isEnabled(), c.to);
        dialog.TimeFromEdit()->setDate(QDate(2009, 5, 1));
        dialog.TimeToEdit()->setDate(QDate(2009, 5, 31));
        Sandbox().ClearRequests();
        dialog.OnOK();
        EXPECT_EQ(ListedWindow(), std::make_pair(c.start, c.end)) << c.from << c.to;
        // Once a run ends the criteria open again, the pickers only where ticked.
        EXPECT_EQ(dialog.TimeFromEdit()->isEnabled(), c.from);
        EXPECT_TRUE(dialog.TimeFromCheck()->isEnabled());
    }
}

TEST_F(SyncDialogsTest, KeywordsAndCategoriesGoToTheFrontOfTheirHistoriesCutAtTheLimit) {
    const int32_t limit = GetGuiConfig()->GoodsEditDlg.MaxHistoryOpCount;
    CUserConfig& config = user->GetUserConfig();
    config.HistoryOp.KeyWord.clear();
    for (int32_t i = 0; i < limit; ++i)
        config.HistoryOp.KeyWord << QStringLiteral("旧词%1").arg(i);
    CDownloadGoodsDlg dialog(*user, nullptr);
    EXPECT_EQ(dialog.KeywordCombo()->count(), limit + 1);  // an empty entry first
    // A keyword of blanks only is sent empty and kept out of the history.
    dialog.KeywordCombo()->setEditText(QStringLiteral("   "));
    dialog.OnOK();
    EXPECT_EQ(dialog.Run().Criteria.Keyword, QString());
    EXPECT_EQ(config.HistoryOp.KeyWord.size(), limit);
    dialog.KeywordCombo()->setEditText(QStringLiteral("  情侣对杯 "));
    dialog.OnOK();
    EXPECT_EQ(dialog.Run().Criteria.Keyword, QStringLiteral("情侣对杯"));
    ASSERT_EQ(config.HistoryOp.KeyWord.size(), limit);
    EXPECT_EQ(config.HistoryOp.KeyWord.front(), QStringLiteral("情侣对杯"));
    EXPECT_EQ(config.HistoryOp.KeyWord.back(), QStringLiteral("旧词%1").arg(limit - 2));
    EXPECT_EQ(dialog.KeywordCombo()->itemText(1), QStringLiteral("情侣对杯"));

    config.HistoryOp.Categories.clear();
    dialog.UseChosenCategory(50011999, QStringLiteral("数码配件>>手机配件"));
    dialog.UseChosenCategory(50012000, QStringLiteral("数码配件>>手机壳"));
    EXPECT_EQ(config.HistoryOp.Categories, (std::vector<int64_t>{50012000, 50011999}));
    EXPECT_EQ(dialog.CategoryCombo()->currentText(), QStringLiteral("数码配件>>手机壳"));
    // A path already listed is only selected.
    dialog.UseChosenCategory(50011999, QStringLiteral("数码配件>>手机配件"));
    EXPECT_EQ(config.HistoryOp.Categories.size(), 2u);
    EXPECT_EQ(dialog.CategoryCombo()->currentText(), QStringLiteral("数码配件>>手机配件"));
}

TEST_F(SyncDialogsTest, ARunIsFollowedByItsTimerAndConflictsAreTickedAndForced) {
    UseShop(6);
    QString code;
    const std::vector<ZopItemIdRecord> items = ListShop(code);
    ASSERT_EQ(items.size(), 6u);
    std::vector<int64_t> conflicts;
    for (size_t i = 0; i < 2; ++i) {
        const QString older = QDateTime::fromString(items[i].modified, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  .addSecs(-30)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        conflicts.push_back(AddLocalGoods(*user->GetStockGroup(), items[i].iid, items[i].num_iid, older, 200,
                                          QStringLiteral("本地改过的宝贝%1").arg(i)));
    }
    AddFault({{"kind", "delay"}, {"method", "zanvel.item.get"}, {"ms", 150}, {"count", -1}});
    CDownloadGoodsDlg dialog(*user, nullptr);
    WholeWindow(dialog);
    dialog.show();
    bool seenRunning = false;
    QTimer::singleShot(400, [&] {
        dialog.OnProgressTimer();
        seenRunning = dialog.IsRunning() && !dialog.Button(1)->isEnabled() &&
                      dialog.Button(2)->text() == CMainLanguage::BuiltIn().Strings.CancelBtn;
        RenderScreen(dialog, QStringLiteral("goodssync-download-running"));
    });
    dialog.OnOK();
    EXPECT_TRUE(seenRunning);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("下载宝贝完成，共成功下载4个宝贝，失败2个。"));

    // Conflict mode: the rows have boxes, the header too; forcing waits for a tick.
    ASSERT_TRUE(dialog.InConflictMode());
    CSyncResultList& list = *dialog.ResultList();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.RowText(0, 0), QStringLiteral("  1"));
    EXPECT_TRUE(list.RowText(0, 1).startsWith(QStringLiteral("本地改过的宝贝")));
    EXPECT_EQ(list.RowText(1, 0), QStringLiteral("  2"));
    EXPECT_EQ(list.RowText(0, 2), CMainLanguage::BuiltIn().Strings.LocalGoodsChanged);
    EXPECT_EQ(list.HeaderCheck(), DownloadHeaderUnchecked);
    EXPECT_FALSE(dialog.Button(3)->isEnabled());
    list.ClickRowBox(0);
    EXPECT_EQ(list.RowBox(0), SyncRowTicked);
    EXPECT_TRUE(dialog.Button(3)->isEnabled());
    list.ClickRowBox(0);
    EXPECT_FALSE(dialog.Button(3)->isEnabled());
    list.ClickHeaderBox();
    EXPECT_EQ(list.RowBox(0), SyncRowTicked);
    EXPECT_EQ(list.RowBox(1), SyncRowTicked);
    EXPECT_EQ(list.HeaderCheck(), DownloadHeaderChecked);
    RenderScreen(dialog, QStringLiteral("goodssync-download-conflicts"));

    // Forced: both are the marketplace's now and the dialog is idle again.
    dialog.OnForceDownload();
    EXPECT_FALSE(dialog.InConflictMode());
    EXPECT_TRUE(dialog.Button(1)->isVisible());
    EXPECT_EQ(list.RowText(0, 2), CMainLanguage::BuiltIn().Strings.DownloadSuccessful);
    EXPECT_EQ(list.RowBox(0), SyncRowNoBox);
    for (const int64_t rowId : conflicts)
        EXPECT_EQ(StoredGoods(rowId).UploadStatus, 100);
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].text, QStringLiteral("下载宝贝完成，共成功下载2个宝贝，失败0个。"));
}

// Message boxes that stay open a while, as a seller reads them; `whileOpen` runs before the answer.
class CSlowReader : public test::CRecordingUiServices {
public:
    std::function<void()> whileOpen;
    EMsgAnswer ShowMessageBox(const SMessageBox& box) override {
        if (whileOpen)
            std::exchange(whileOpen, {})();
        return CRecordingUiServices::ShowMessageBox(box);
    }
};

void WaitWithEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST_F(SyncDialogsTest, TheRunShowsTheTimeLeftHoldsWhileTheCancelQuestionIsOpenAndSaysItWasCancelled) {
    UseShop(30);
    AddFault({{"kind", "delay"}, {"method", "zanvel.item.get"}, {"ms", 60}, {"count", -1}});
    CSlowReader reader;
    CScopedUiServices slow{&reader};
    CDownloadGoodsDlg dialog(*user, nullptr);
    WholeWindow(dialog);
    dialog.show();
    QString status;
    int32_t openProcessed = -1, laterProcessed = -2;
    size_t openRequests = 0, laterRequests = 1;
    // Driven by the run's own events, not the clock: the time left is read once a goods is done (the
    // estimate's first figure), the counts once the open question's hold stands, and again after a
    // stretch in which an unheld run would fetch several goods.
    bool stood = false;
    reader.whileOpen = [&] {
        // The goods being fetched when the question came may end.
        stood = WaitUntilTheHoldStands(dialog.Run(), 60);
        openProcessed = dialog.Run().Processed;
        openRequests = ItemRequests();
        WaitWithEvents(700);
        laterProcessed = dialog.Run().Processed;
        laterRequests = ItemRequests();
    };
    bool estimated = false;
    QTimer::singleShot(0, [&] {
        estimated = WaitUntil([&] { return dialog.Run().SecondsLeft() >= 0; });
        dialog.OnProgressTimer();
        status = dialog.StatusText();
        RenderScreen(dialog, QStringLiteral("goodssync-download-time-left"));
        dialog.reject();
    });
    dialog.OnOK();
    EXPECT_TRUE(estimated) << "no goods was done";
    EXPECT_TRUE(stood) << "the question's hold never stood";
    EXPECT_TRUE(status.contains(QStringLiteral("预计还需"))) << status.toStdString();
    EXPECT_GT(openProcessed, 0);
    EXPECT_EQ(laterProcessed, openProcessed) << "nothing is stored while the question is open";
    EXPECT_EQ(laterRequests, openRequests) << "nothing is fetched while the question is open";
    EXPECT_EQ(ItemRequests(), laterRequests) << "the answer cancels before the next goods";
    const CDownloadRun& run = dialog.Run();
    EXPECT_LT(run.Processed.load(), 30);
    ASSERT_EQ(reader.messageBoxes.size(), 2);
    EXPECT_EQ(reader.messageBoxes[0].text, CMainLanguage::BuiltIn().Strings.ConfirmCancellingDownloading);
    EXPECT_EQ(reader.messageBoxes[1].text,
              FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::DownloadCancelled,
                                {run.Stored.load(), run.Failed.load(), 30 - run.Processed.load()}));
    EXPECT_TRUE(reader.messageBoxes[1].text.startsWith(QStringLiteral("下载已取消")));
    EXPECT_FALSE(dialog.IsRunning());
}

// The time left is paced by the time the run worked: while the cancel question holds the run, it stands
// still, whatever time the seller takes to answer, and the window shows the same figure after the answer.
TEST_F(SyncDialogsTest, TheTimeLeftStandsStillWhileTheCancelQuestionHoldsTheRun) {
    UseShop(30);
    AddFault({{"kind", "delay"}, {"method", "zanvel.item.get"}, {"ms", 60}, {"count", -1}});
    CSlowReader reader;
    CScopedUiServices slow{&reader};
    reader.messageBoxAnswers = {EMsgAnswer::Cancel};  // the seller goes on with the download
    CDownloadGoodsDlg dialog(*user, nullptr);
    WholeWindow(dialog);
    dialog.show();
    int32_t heldLeft = -2, laterLeft = -3, answeredLeft = -4;
    bool stood = false;
    reader.whileOpen = [&] {
        stood = WaitUntilTheHoldStands(dialog.Run(), 60);
        heldLeft = dialog.Run().SecondsLeft();
        // Long enough for several goods' worth of seconds to show, had the clock gone on.
        WaitWithEvents(1500);
        laterLeft = dialog.Run().SecondsLeft();
        dialog.OnProgressTimer();
        RenderScreen(dialog, QStringLiteral("goodssync-download-time-left-held"));
    };
    bool estimated = false;
    QTimer::singleShot(0, [&] {
        estimated = WaitUntil([&] { return dialog.Run().Processed >= 3 && dialog.Run().SecondsLeft() >= 0; });
        dialog.reject();  // asks whether to cancel, and the run holds while it is asked
        answeredLeft = dialog.Run().SecondsLeft();
        dialog.Run().Cancel = true;
    });
    dialog.OnOK();
    ASSERT_TRUE(estimated) << "no goods was done";
    ASSERT_TRUE(stood) << "the question's hold never stood";
    EXPECT_GT(heldLeft, 0);
    EXPECT_EQ(laterLeft, heldLeft);
    // The answer given, the clock goes on from where it stood, not from where the wall clock is.
    EXPECT_LE(answeredLeft, heldLeft);
}

// How a run ended is what its status line says while the seller reads the summary and after it, never
// the goods fetched last; a run cancelled while the goods were still being listed says that none was
// downloaded, not that 0 of them were left out.
TEST_F(SyncDialogsTest, TheStatusLineTellsHowTheRunEndedAndACancelBeforeTheCountSaysNothingWasDownloaded) {
    UseShop(5);
    {
        CSlowReader reader;
        CScopedUiServices slow{&reader};
        CDownloadGoodsDlg dialog(*user, nullptr);
        WholeWindow(dialog);
        dialog.show();
        QString statusWhileRead;
        reader.whileOpen = [&] {
            WaitWithEvents(700);  // the progress timer's turns come and go while the summary is read
            statusWhileRead = dialog.StatusText();
        };
        dialog.OnOK();
        ASSERT_EQ(reader.messageBoxes.size(), 1);
        const QString summary = QStringLiteral("下载宝贝完成，共成功下载5个宝贝，失败0个。");
        EXPECT_EQ(reader.messageBoxes[0].text, summary);
        EXPECT_EQ(statusWhileRead, summary);
        EXPECT_EQ(dialog.StatusText(), summary);
        EXPECT_FALSE(dialog.StatusText().contains(QStringLiteral("正在下载")));
        RenderScreen(dialog, QStringLiteral("goodssync-download-finished"));
    }
    {
        AddFault({{"kind", "delay"}, {"method", "zanvel.items.download"}, {"ms", 1500}, {"count", 1}});
        CDownloadGoodsDlg dialog(*user, nullptr);
        WholeWindow(dialog);
        dialog.show();
        ui.messageBoxes.clear();
        QTimer::singleShot(300, [&] { dialog.reject(); });
        dialog.OnOK();
        ASSERT_EQ(ui.messageBoxes.size(), 2);
        EXPECT_EQ(ui.messageBoxes[0].text, CMainLanguage::BuiltIn().Strings.ConfirmCancellingDownloading);
        const QString cancelled =
            FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::DownloadCancelledBeforeCount, {});
        EXPECT_EQ(ui.messageBoxes[1].text, cancelled);
        EXPECT_FALSE(ui.messageBoxes[1].text.contains(QStringLiteral("0个宝贝没有下载")));
        EXPECT_EQ(dialog.StatusText(), cancelled);
        EXPECT_EQ(dialog.Run().Processed.load(), 0);
    }
}

TEST_F(SyncDialogsTest, LeavingConflictModeAsksEmptiesTheListAndReturnsToIdle) {
    UseShop(2);
    QString code;
    const std::vector<ZopItemIdRecord> items = ListShop(code);
    AddLocalGoods(*user->GetStockGroup(), items[0].iid, items[0].num_iid, QStringLiteral("2000-01-01 00:00:00"), 300);
    CDownloadGoodsDlg dialog(*user, nullptr);
    WholeWindow(dialog);
    dialog.OnOK();
    ASSERT_TRUE(dialog.InConflictMode());
    ui.messageBoxAnswers = {EMsgAnswer::Cancel};
    dialog.OnCancelConflicts();
    EXPECT_TRUE(dialog.InConflictMode());
    ui.messageBoxAnswers = {EMsgAnswer::Ok};
    dialog.OnCancelConflicts();
    EXPECT_FALSE(dialog.InConflictMode());
    EXPECT_EQ(dialog.ResultList()->rowCount(), 0);
    EXPECT_EQ(ui.messageBoxes.back().text, CMainLanguage::BuiltIn().Strings.ExitForceDownload);
}

TEST_F(SyncDialogsTest, TheUpdateDataDialogRunsTheUpdateAndNamesASingleCategoryInItsCaption) {
    UseShop(2);
    QString code;
    const int64_t category = MarketItem(ListShop(code).front().num_iid).cid;
    // Slow enough to be seen at work.
    AddFault({{"kind", "delay"}, {"method", "zanvel.itemcats.get"}, {"ms", 400}});
    AddFault({{"kind", "delay"}, {"method", "zanvel.itemprops.get"}, {"ms", 400}});
    {
        CUpdateDataDlg dialog(*webKiss, false, 0, nullptr);
        dialog.SetStartDelay(0);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("更新数据"));
        QTimer::singleShot(200, [&] {
            dialog.OnCreep();
            EXPECT_EQ(dialog.StatusText(), CMainLanguage::BuiltIn().Strings.ProgressUpdatingCategories);
            RenderScreen(dialog, QStringLiteral("goodssync-updatedata"));
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.ProgressValue(), 1000);
    }
    {
        CUpdateDataDlg dialog(*webKiss, false, category, nullptr);
        dialog.SetStartDelay(0);
        EXPECT_EQ(dialog.windowTitle(), CMainLanguage::BuiltIn().Strings.FetchCategoryProperty);
        QTimer::singleShot(200, [&] {
            dialog.OnCreep();
            EXPECT_EQ(dialog.StatusText(), CMainLanguage::BuiltIn().Strings.ProgressUpdatingCategoryProperty);
            RenderScreen(dialog, QStringLiteral("goodssync-updatedata-category"));
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    }
}

TEST_F(SyncDialogsTest, AFailingUpdateEndsWithCancelAndTheServicesTextAndTheForcedQuestionAnsweredNoStartsNothing) {
    AddFault({{"kind", "error_answer"}, {"method", "zanvel.itemcats.get"}, {"code", 7}, {"sub_msg", "类目服务暂停"}});
    EXPECT_FALSE(ShowUpdateDataDlg(false, 0, nullptr));
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text,
              CMainLanguage::BuiltIn().Strings.UpdatingFailMsg + QStringLiteral("类目服务暂停"));

    Sandbox().ClearRequests();
    ui.messageBoxAnswers = {EMsgAnswer::No};
    EXPECT_FALSE(AskAndShowUpdateDataDlg(true, 0, nullptr));
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].caption, CMainLanguage::BuiltIn().Messages.SureForceUpdate);
    EXPECT_TRUE(MethodRequests("zanvel.itemcats.get").empty());
}

TEST_F(SyncDialogsTest, TheUpdateOfSelectedGoodsShowsItsProgressAndItsOutcome) {
    UseShop(3);
    QString code;
    const std::vector<ZopItemIdRecord> items = ListShop(code);
    std::vector<int64_t> rowIds;
    for (const ZopItemIdRecord& item : items)
        rowIds.push_back(AddLocalGoods(*user->GetOnlineStorageGroup(), item.iid, item.num_iid, item.modified, 100));
    DeleteItem(items[2].num_iid, "deleted");
    {
        CUpdateSelectedItemsDlg dialog(*user, *webKiss, rowIds);
        QTimer::singleShot(0, [&] { RenderScreen(dialog, QStringLiteral("goodssync-updateselected")); });
        EXPECT_EQ(dialog.RunModal(), UpdateSelectedSomeFailed);
        EXPECT_EQ(dialog.ProgressValue(), 100);
        EXPECT_EQ(dialog.StatusText(), QStringLiteral("本次共有3个宝贝要更新，已经更新了3个，还有0个未更新。"));
    }
    std::vector<int64_t> deleted;
    UpdateSelectedItems({rowIds[0]}, deleted, nullptr);
    EXPECT_TRUE(deleted.empty());
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("宝贝更新结束，共1条，成功1条，失败0条。"));
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
}

TEST_F(SyncDialogsTest, ACategoryTheSellerStartsUsingHasItsPropertiesReadAloneAndAFailureIsTold) {
    UseShop(2);
    QString code;
    const int64_t category = MarketItem(ListShop(code).front().num_iid).cid;
    SListHost host;
    SMainFrameFeatures features;
    InstallGoodsSync(features, host);
    EXPECT_TRUE(features.downloadGoods && features.updateData && features.updateGoods);
    DestroyUserCategoriesMgr();
    Sandbox().ClearRequests();
    GetUserCategoriesMgr()->AddCategory(category);
    // Only the properties and values of that one category, without the general steps.
    EXPECT_TRUE(MethodRequests("zanvel.itemcats.get").empty());
    const auto properties = MethodRequests("zanvel.itemprops.get");
    ASSERT_FALSE(properties.empty());
    EXPECT_EQ(properties.front().value("params", nlohmann::json::object()).value("cid", std::string()),
              std::to_string(category));
    EXPECT_FALSE(MethodRequests("zanvel.itempropvalues.get").empty());
    EXPECT_TRUE(ui.messageBoxes.isEmpty());

    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.itemprops.get"},
              {"code", 7},
              {"sub_msg", "属性下载失败"},
              {"count", -1}});
    GetUserCategoriesMgr()->AddCategory(category + 1);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text,
              CMainLanguage::BuiltIn().Strings.UpdatingFailMsg + QStringLiteral("属性下载失败"));
    CUserCategoriesMgr::InstallCategoryDownloader(nullptr);
    DestroyUserCategoriesMgr();
}

}  // namespace

}  // namespace live
