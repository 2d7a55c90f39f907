// The trade batch edit offscreen over a real Trade.db: the virtual-goods filter with its red count, a trade
// gone before the dialog shows, merged and one-by-one numbering with their merge groups, a mode switch,
// the steps, reset, a company missing from the list, no start number, odd start numbers, a trade deleted
// while the dialog is open, and a save that fails as a whole.

#include "TradeManager/widgets/TradeBatEditExpressPage.h"
#include "TradeManager/widgets/TradeBatEditMainDlg.h"

#include "common/XException.h"
#include "common/widgets/UiServices.h"
#include "database/TradeDB.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/TradeStoreFixture.h"

#include "common/MainLanguage.h"
#include "dbcommon/Sqlite3Database.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <memory>

using namespace test;

namespace {

// Drives the batch edit dialog over a trade file on disk and checks both its widgets and the rows
// read back afterwards. The tests add trades with AddTrade, build the dialog from their row ids,
// work its express page, then preview, reset or save, and Load shows what reached the store. The
// dialog decides at construction which trades it edits, so it matters whether a store change comes
// before or after that point. Message boxes go to `ui`, where the tests read them.
class TradeBatEditTest : public testing::Test {
protected:
    void SetUp() override {
        // A trade file an earlier test of the process changed (a trigger that refuses writes, say) would
        // be this test's.
        RemoveEarlierMembers();
        // The order counts: the earlier members go first, then the folder is made anew, and only
        // then is the store opened on it.
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
        store->ClearAll();
        // The tests rely on this order: index 0 of the company box is 顺达快递, index 2 is 之江速递, and
        // being the last entry it is also the fallback for an unknown company.
        store->SetLogisticCompanyInfo({{"1", "SD", "顺达快递"}, {"2", "YT", "圆通快递"}, {"3", "ZJ", "之江速递"}});
    }

    // A trade to one buyer and address; trades of the same `buyer` ship together.
    int64_t AddTrade(const QString& tid, const QString& buyer, int32_t shipping = shipping_type::kExpress) {
        CTradeInfo trade = MakeTrade(tid, 1);
        // Nick, name and address all follow from `buyer`, so two trades given the same buyer agree
        // in each of them and count as one parcel when merged.
        trade.buyer_nick = buyer;
        trade.receiver_name = QStringLiteral("收货人") + buyer;
        trade.receiver_address = QStringLiteral("地址") + buyer;
        trade.shipping = shipping;
        trade.company_name = QStringLiteral("圆通快递");
        trade.company_code = QStringLiteral("YT");
        // The old number carries the tid, so a check can tell a row that kept its number (OLD-A1)
        // from one that was written.
        trade.out_sid = QStringLiteral("OLD-") + tid;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(store->InsertTrades(trade), 1);
        // InsertTrades gives back a count, so the row id is looked up by tid over a connection
        // opened for that.
        return RowIdOf(OpenTradeFile(), tid);
    }
    // Reads the row afresh, never from a dialog's working copy. A deleted row still gives an
    // entry, one with an empty tid, which the deletion test relies on; at(0) would throw if there
    // were no entry.
    CTradeInfo Load(int64_t rowId) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({rowId}, trades);
        return trades.at(0);
    }
    // Column 3 from top to bottom: the new values, filled by a preview and emptied by a reset. The
    // current values are in column 2.
    QStringList ModifiedColumn(CTradeBatEditMainDlg& dialog) {
        QStringList texts;
        for (int row = 0; row < dialog.List().topLevelItemCount(); ++row)
            texts << dialog.List().topLevelItem(row)->text(3);
        return texts;
    }

    // Declared before scopedUi, which holds its address: members are destroyed in reverse order,
    // so the recorder outlives its registration.
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    std::unique_ptr<CTradeDB> store;
};

TEST_F(TradeBatEditTest, VirtualGoodsAreFilteredInRedAndAGoneTradeIsDroppedAndNamedBeforeTheDialogShows) {
    const int64_t a = AddTrade(QStringLiteral("A1"), QStringLiteral("甲"));
    const int64_t v = AddTrade(QStringLiteral("V1"), QStringLiteral("乙"), shipping_type::kVirtual);
    const int64_t gone = AddTrade(QStringLiteral("G1"), QStringLiteral("丙"));
    const int64_t b = AddTrade(QStringLiteral("B1"), QStringLiteral("丁"));
    // Deleted before the dialog is built, so it receives a row id that no longer leads to a trade.
    store->DeleteATrade(QStringLiteral("G1"));
    CTradeBatEditMainDlg dialog(*store, {a, v, gone, b});
    EXPECT_EQ(dialog.CurrentPageIndex(), 0) << "the express page from construction on";
    EXPECT_EQ(dialog.RowIds(), (std::vector<int64_t>{a, b}));
    ASSERT_EQ(dialog.WorkingTrades().size(), 2u);
    // Both dropped keys stood between a and b, so trades paired with keys by their old positions
    // would go wrong at this index.
    EXPECT_EQ(dialog.WorkingTrades()[1].tid, QStringLiteral("B1")) << "each key keeps its own trade";
    EXPECT_EQ(dialog.List().topLevelItemCount(), 2);
    EXPECT_EQ(dialog.List().topLevelItem(1)->text(2), QStringLiteral("圆通快递(OLD-B1)"));
    // Rows are numbered as the seller counts them, from 1.
    EXPECT_EQ(dialog.List().topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(dialog.List().topLevelItem(1)->text(0), QStringLiteral("2"));
    QLabel* filtered = dialog.ExpressPage().FilteredLabel();
    // isHidden() and not isVisible(): the dialog is not shown yet, and a child of an unshown
    // window is never visible, even when it is not hidden itself.
    EXPECT_FALSE(filtered->isHidden());
    EXPECT_EQ(filtered->text(), QStringLiteral("有 1 件虚拟商品被过滤。"));
    EXPECT_TRUE(filtered->styleSheet().contains(QStringLiteral("255, 0, 0")));
    EXPECT_EQ(dialog.GoneCount(), 1);

    // exec() blocks in its own event loop, so the reject is queued first and runs once that loop
    // turns.
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    dialog.exec();
    // The notice about the gone trade comes with showing the dialog. ASSERT, because the next
    // check reads entry 0.
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text,
              QStringLiteral("有 1 个订单已不在本地订单库中（可能已被删除或重新下载），本次不编辑它们。"));

    // Nothing left to edit: only Cancel remains.
    CTradeBatEditMainDlg none(*store, {v});
    // The only key was a virtual trade, so the filter leaves an empty list.
    EXPECT_FALSE(none.Button(CTradeBatEditMainDlg::kPreviewButtonId)->isEnabled());
    EXPECT_FALSE(none.Button(CTradeBatEditMainDlg::kResetButtonId)->isEnabled());
    EXPECT_FALSE(none.Button(CTradeBatEditMainDlg::kSaveButtonId)->isEnabled());
}

TEST_F(TradeBatEditTest, MergedAndOneByOneNumberingWriteNumbersCompaniesAndMergeGroups) {
    // P1 and P2 share a buyer and S1 stands between them, so merging has to find partners by
    // receiver and not by neighbouring rows.
    const int64_t p1 = AddTrade(QStringLiteral("P1"), QStringLiteral("甲"));
    const int64_t single = AddTrade(QStringLiteral("S1"), QStringLiteral("乙"));
    const int64_t p2 = AddTrade(QStringLiteral("P2"), QStringLiteral("甲"));
    // Gives the lone trade a merge group before any dialog opens, so that the merged save can be
    // seen to leave it alone.
    store->MergeTrades({single}, false);
    const int32_t singleGroup = Load(single).merge_num;
    ASSERT_NE(singleGroup, 0);

    // Both cases run on the same rows in this order. Merged, there are two parcels: P1 and P2 take
    // ZJ100, S1 takes ZJ101. One by one, the three trades take ZJ100 to ZJ102. The second case
    // starts from the groups the first one saved, so its zeros show that the groups were cleared.
    const struct {
        bool merged;
        QStringList numbers;  // of P1, S1, P2
        QString count;
        bool blue;
    } cases[] = {
        {true, {"ZJ100", "ZJ101", "ZJ100"}, QStringLiteral("已合并，您当前将批量编辑2个订单"), true},
        {false, {"ZJ100", "ZJ101", "ZJ102"}, QStringLiteral("您当前将批量编辑3个订单"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.merged ? "merged" : "one by one");
        CTradeBatEditMainDlg dialog(*store, {p1, single, p2});
        CTradeBatEditExpressPage& page = dialog.ExpressPage();
        EXPECT_TRUE(page.IsMerged()) << "the page starts merged";
        // Index 2 is 之江速递, while the trades were stored with 圆通快递, so the company checks below can
        // only pass through the save.
        page.CompanyBox()->setCurrentIndex(2);
        page.StartEdit()->setText(QStringLiteral("ZJ100"));
        // The preview has a line for each parcel, not for each trade: two lines for three trades.
        EXPECT_EQ(page.PreviewText(), QStringLiteral("ZJ100\nZJ101\n"));
        if (!c.merged) {
            page.SinglyButton()->click();
            EXPECT_EQ(page.PreviewText(), QStringLiteral("ZJ100\nZJ101\nZJ102\n")) << "the switch numbers anew";
        }
        EXPECT_EQ(dialog.CountText(), c.count);
        EXPECT_EQ(dialog.IsCountBlue(), c.blue);
        // Clicks the real button, so its connection to the save is covered as well; other tests
        // call OnSave directly.
        dialog.Button(CTradeBatEditMainDlg::kSaveButtonId)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const CTradeInfo first = Load(p1);
        const CTradeInfo alone = Load(single);
        const CTradeInfo second = Load(p2);
        EXPECT_EQ((QStringList{first.out_sid, alone.out_sid, second.out_sid}), c.numbers);
        for (const CTradeInfo& trade : {first, alone, second}) {
            EXPECT_EQ(trade.company_name, QStringLiteral("之江速递"));
            EXPECT_EQ(trade.company_code, QStringLiteral("ZJ"));
        }
        if (c.merged) {
            EXPECT_NE(first.merge_num, 0);
            EXPECT_EQ(first.merge_num, second.merge_num) << "the pair ships together";
            // The pair needs a group of its own; sharing the lone trade's number would ship all
            // three together.
            EXPECT_NE(first.merge_num, singleGroup);
            EXPECT_EQ(alone.merge_num, singleGroup) << "a trade alone keeps its group";
        } else {
            for (const CTradeInfo& trade : {first, alone, second})
                EXPECT_EQ(trade.merge_num, 0);
        }
    }
}

TEST_F(TradeBatEditTest, StepsResetAndTheCompanyOfTheFirstTrade) {
    const int64_t a = AddTrade(QStringLiteral("A1"), QStringLiteral("甲"));
    const int64_t b = AddTrade(QStringLiteral("B1"), QStringLiteral("乙"));
    CTradeBatEditMainDlg dialog(*store, {a, b});
    CTradeBatEditExpressPage& page = dialog.ExpressPage();
    EXPECT_EQ(page.CompanyName(), QStringLiteral("圆通快递")) << "the first trade's company";
    // The loop below takes index i as step i + 1, which holds only with nine entries counted from
    // 1.
    ASSERT_EQ(page.StepBox()->count(), 9);
    page.StartEdit()->setText(QStringLiteral("A095"));
    for (int step = 1; step <= 9; ++step) {
        page.StepBox()->setCurrentIndex(step - 1);
        // The number keeps its width of three digits while counting: step 1 gives A096 with its
        // leading zero, step 5 carries over to A100, step 9 gives A104.
        EXPECT_EQ(page.PreviewText(), QStringLiteral("A095\nA%1\n").arg(95 + step, 3, 10, QChar(u'0'))) << step;
    }

    // The loop left the step at 9, so the second trade shows A104.
    dialog.OnPreview();
    EXPECT_EQ(ModifiedColumn(dialog),
              (QStringList{QStringLiteral("圆通快递(A095)"), QStringLiteral("圆通快递(A104)")}));
    dialog.OnReset();
    EXPECT_EQ(ModifiedColumn(dialog), (QStringList{QString(), QString()}));
    // Reset goes back to the stored number in the working copy and not just to an empty column.
    EXPECT_EQ(dialog.WorkingTrades()[0].out_sid, QStringLiteral("OLD-A1"));
    EXPECT_TRUE(page.StartNumber().isEmpty());
    EXPECT_TRUE(page.PreviewText().isEmpty());
    // The list keeps one entry for each trade, now empty, so it still lines up with the rows.
    EXPECT_EQ(page.Numbers(), (QStringList{QString(), QString()}));

    // A first trade whose company is not in the list: the last company is chosen.
    CTradeInfo unknown = Load(a);
    unknown.company_name = QStringLiteral("不存在的快递");
    // Only the name is overwritten and the code stays YT. A choice by code would still find 圆通快递,
    // so the last entry shows that the name decides.
    store->UpdateTradeFields(a, unknown, {QStringLiteral("company_name")});
    CTradeBatEditMainDlg other(*store, {a, b});
    EXPECT_EQ(other.ExpressPage().CompanyName(), QStringLiteral("之江速递"));
}

// The start number is cleaned as the shipping page and printing clean a typed number: full-width
// apostrophes, trimmed, no longer than the field.
TEST_F(TradeBatEditTest, WithoutAStartNumberTheTradesKeepTheirNumbersAndStartNumbersAreCleanedAsEverywhere) {
    // A number of the greatest length the field takes, without a digit to count up.
    const QString fifty(kWaybillNumberMaxLength, QChar(u'X'));
    // The count runs on the digits at the end. Without any, both trades get the same text, as with
    // ABC. The start of 199 letters and a 1 is cut to the greatest length first, loses its digit
    // that way and gives the same number twice, while a start that just fits still counts from 1
    // to 2.
    const struct {
        QString start;
        QStringList numbers;
    } cases[] = {
        {QString(), {"OLD-A1", "OLD-B1"}},
        {QStringLiteral("   "), {"OLD-A1", "OLD-B1"}},
        {QStringLiteral("ABC"), {"ABC", "ABC"}},
        {QStringLiteral("ZJ\uFF07009"), {QStringLiteral("ZJ\uFF07009"), QStringLiteral("ZJ\uFF07010")}},
        {QStringLiteral("SF'0098"), {QStringLiteral("SF\uFF070098"), QStringLiteral("SF\uFF070099")}},
        {QStringLiteral("  SF 12 "), {"SF 12", "SF 13"}},
        {QStringLiteral("'; DROP TABLE Trades; --7"),
         {QStringLiteral("\uFF07; DROP TABLE Trades; --7"), QStringLiteral("\uFF07; DROP TABLE Trades; --8")}},
        {QString(199, QChar(u'X')) + u'1', {fifty, fifty}},
        {QString(kWaybillNumberMaxLength - 1, QChar(u'X')) + u'1',
         {QString(kWaybillNumberMaxLength - 1, QChar(u'X')) + u'1',
          QString(kWaybillNumberMaxLength - 1, QChar(u'X')) + u'2'}},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters so the very long starts do not flood a failure message.
        SCOPED_TRACE(c.start.left(20).toStdString());
        // Each case needs trades that still have their OLD- numbers, since an empty start is
        // expected to leave those in place.
        store->ClearAll();
        const int64_t a = AddTrade(QStringLiteral("A1"), QStringLiteral("甲"));
        const int64_t b = AddTrade(QStringLiteral("B1"), QStringLiteral("乙"));
        CTradeBatEditMainDlg dialog(*store, {a, b});
        dialog.ExpressPage().SinglyButton()->click();
        // Not the stored company, so the last check shows that the company is written even when
        // the numbers are kept.
        dialog.ExpressPage().CompanyBox()->setCurrentIndex(0);
        dialog.ExpressPage().StartEdit()->setText(c.start);
        dialog.OnSave();
        EXPECT_EQ((QStringList{Load(a).out_sid, Load(b).out_sid}), c.numbers);
        EXPECT_EQ(Load(b).company_name, QStringLiteral("顺达快递"));
    }
}

TEST_F(TradeBatEditTest, ATradeDeletedWhileTheDialogIsOpenIsSkippedAndAFailedSaveChangesNothing) {
    const int64_t p1 = AddTrade(QStringLiteral("P1"), QStringLiteral("甲"));
    const int64_t p2 = AddTrade(QStringLiteral("P2"), QStringLiteral("甲"));
    const int64_t c1 = AddTrade(QStringLiteral("C1"), QStringLiteral("乙"));
    {
        CTradeBatEditMainDlg dialog(*store, {p1, p2, c1});
        dialog.ExpressPage().StartEdit()->setText(QStringLiteral("N1"));
        // The dialog already holds C1 and has a number for it; the save has to pass over it and
        // still write the other two.
        store->DeleteATrade(QStringLiteral("C1"));
        dialog.OnSave();
        EXPECT_EQ(Load(p1).out_sid, QStringLiteral("N1"));
        // An empty tid also shows that the save did not put the deleted trade back.
        EXPECT_TRUE(Load(c1).tid.isEmpty());
    }
    // Kept for comparison: the pair has a group from the save above, and the failing save must
    // leave exactly this one.
    const int32_t group = Load(p1).merge_num;
    ASSERT_NE(group, 0);

    // The numbers cannot be written: the new merge group is undone with them.
    OpenTradeFile().Exec(QStringLiteral(
        "CREATE TRIGGER refuse_numbers BEFORE UPDATE OF out_sid ON Trades BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    CTradeBatEditMainDlg dialog(*store, {p1, p2});
    dialog.ExpressPage().StartEdit()->setText(QStringLiteral("N9"));
    // The store's error comes out of OnSave to the caller instead of ending in a message box,
    // unlike the busy store.
    EXPECT_THROW(dialog.OnSave(), CXException);
    EXPECT_EQ(Load(p1).merge_num, group);
    EXPECT_EQ(Load(p2).merge_num, group);
    EXPECT_EQ(Load(p1).out_sid, QStringLiteral("N1"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// A current value without a number or without anything shows what there is, never "()".
TEST_F(TradeBatEditTest, EmptyCurrentValuesShowNoEmptyBrackets) {
    const int64_t a = AddTrade(QStringLiteral("E1"), QStringLiteral("甲"));
    const int64_t b = AddTrade(QStringLiteral("E2"), QStringLiteral("乙"));
    const int64_t c = AddTrade(QStringLiteral("E3"), QStringLiteral("丙"));
    // Supplies the empty values; UpdateTradeFields writes just the columns named in its list, so
    // the rest of each row stays.
    CTradeInfo none;
    store->UpdateTradeFields(
        a, none, {QStringLiteral("company_name"), QStringLiteral("company_code"), QStringLiteral("out_sid")});
    store->UpdateTradeFields(b, none, {QStringLiteral("out_sid")});
    CTradeBatEditMainDlg dialog(*store, {a, b, c});
    ASSERT_EQ(dialog.List().topLevelItemCount(), 3);
    // The three rows cover the forms: neither company nor number, a company alone, and both, where
    // the brackets belong.
    EXPECT_EQ(dialog.List().topLevelItem(0)->text(2), QString());
    EXPECT_EQ(dialog.List().topLevelItem(1)->text(2), QStringLiteral("圆通快递"));
    EXPECT_EQ(dialog.List().topLevelItem(2)->text(2), QStringLiteral("圆通快递(OLD-E3)"));
}

// Another connection holds the store: Save gives up after a short wait, says so and keeps the dialog open
// with its edits; nothing is written.
TEST_F(TradeBatEditTest, ABusyStoreEndsTheSaveInAMessageAndKeepsTheEdits) {
    const int64_t a = AddTrade(QStringLiteral("K1"), QStringLiteral("甲"));
    CTradeBatEditMainDlg dialog(*store, {a});
    dialog.ExpressPage().SinglyButton()->click();
    dialog.ExpressPage().StartEdit()->setText(QStringLiteral("NEW1"));

    // `locked` tells the test that the other connection holds the store; `release` tells the
    // holder to let go.
    std::promise<void> locked;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&] {
        sqlite3xx::SQLite3Database other = OpenTradeFile();
        // EXCLUSIVE takes the lock at once and not at the first write, so it is held when `locked`
        // is set.
        other.Exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        locked.set_value();
        // Never longer than the deadline, so a save that waits for it cannot hang the test.
        released.wait_for(std::chrono::seconds(30));
        other.Exec(QStringLiteral("ROLLBACK;"));
    });
    // Without this wait the save could run before the lock is taken and simply succeed.
    locked.get_future().wait();
    dialog.OnSave();
    // Released and joined before the first ASSERT: that one returns from the test on failure, and
    // destroying a thread that is still joinable ends the process.
    release.set_value();
    holder.join();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.TradeStoreBusy);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ExpressPage().StartNumber(), QStringLiteral("NEW1"));
    EXPECT_EQ(Load(a).out_sid, QStringLiteral("OLD-K1"));
    // The same dialog saves again with nothing typed anew, so the edits did survive the failed
    // try.
    dialog.OnSave();
    EXPECT_EQ(Load(a).out_sid, QStringLiteral("NEW1"));
}

}  // namespace
