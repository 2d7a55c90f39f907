// The trade store's writes on a real Trade.db: trades with their order lines, chosen columns, merge
// numbers, deletions, logistics companies, download times and short names.

#include "TradeStoreFixture.h"

#include "RecordFieldsExpect.h"
#include "StoreFixture.h"
#include "database/TradeDBRows.h"

#include <algorithm>
#include <barrier>
#include <set>
#include <thread>
#include <type_traits>

using namespace test;
using sqlite3xx::SQLite3Database;

namespace {

// Each test starts with a member folder and a store built anew in it; the folder has to be made
// before the store is constructed. Row, Count and OrderTids query through the store's own
// connection, so they also see what an open batch has written but not yet committed.
class TradeDBWrites : public testing::Test {
protected:
    void SetUp() override {
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
    }

    SQLite3Database& Db() { return store->GetConnection(); }
    int64_t Row(const QString& tid) { return RowIdOf(Db(), tid); }
    int64_t Count(const QString& table) { return CountRows(Db(), table); }

    // Reads through GetTradesDetails, the store's own way back from row to record, so a test
    // checks the write and the read together. When nothing is found a blank CTradeInfo comes back,
    // as front() on an empty vector is undefined.
    CTradeInfo Stored(const QString& tid) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({Row(tid)}, trades);
        return trades.empty() ? CTradeInfo() : trades.front();
    }

    // Sorted by tid, so the expected lists do not depend on the order in which the lines were
    // inserted.
    QStringList OrderTids() { return Column(Db(), QStringLiteral("SELECT tid FROM Orders ORDER BY tid")); }

    std::unique_ptr<CTradeDB> store;
};

// A value of its own for each field, so a field read from the wrong column shows.
template <class T>
T Distinct(int& n, const QString& name) {
    // The caller's counter moves on before it is used, so no two calls share a number. With n at 7
    // a string field gets its name and 值7, a bool true, an integer 7 and a double 7.25. T(0.25) is
    // 0 for integer types, so only floating fields carry the fraction, which would show a value
    // cut to an integer on its way.
    ++n;
    if constexpr (std::is_same_v<T, QString>)
        return QStringLiteral("%1 值%2").arg(name).arg(n);
    else if constexpr (std::is_same_v<T, bool>)
        return n % 2 == 1;
    else if constexpr (std::is_same_v<T, sqlite3xx::SQLite3Blob>)
        return T();  // the trade records hold no blob
    else
        return T(n) + T(0.25);
}

// Every field of the record with a value of its own.
template <class R>
void FillDistinct(const rowmap::CFieldTable<R>& table, R& record, int& n) {
    // The value arrives as a reference to the record's field, so the assignment fills the record
    // itself. remove_cvref_t strips that reference; with it left on, the is_same tests in Distinct
    // would match no type.
    rowmap::VisitFields(table, record, [&](const QString& name, auto& value) {
        value = Distinct<std::remove_cvref_t<decltype(value)>>(n, name);
    });
}

// One counter runs through the trade and its lines: the 53 trade fields take 1 to 53, the first
// line's 17 fields 54 to 70, the next 71 to 87 and the last 88 to 104. A value that turns up in
// the wrong line is therefore noticed too. The keys are then overwritten, because the lines must
// name their trade to be stored with it.
CTradeInfo FullTrade() {
    CTradeInfo t;
    int n = 0;
    FillDistinct(TradeFields(), t, n);
    t.tid = QStringLiteral("FULL");
    for (int i = 0; i < 3; ++i) {
        COrderInfo o;
        FillDistinct(OrderFields(), o, n);
        // The loop gives FULL-3, FULL-2, FULL-1, with numid 7000, 7001, 7002 in the same order, so
        // after sorting by tid the numids run downwards.
        o.tid = QStringLiteral("FULL-%1").arg(3 - i);  // stored out of order: read back by tid
        o.parent_tid = t.tid;
        o.numid = 7000 + i;
        t.orders.push_back(o);
    }
    return t;
}

// The line counts are compared first, with ASSERT, because the loop uses one index for both
// vectors. A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectSameTrade(const CTradeInfo& actual, const CTradeInfo& expected) {
    ExpectSameFields(TradeFields(), actual, expected);
    ASSERT_EQ(actual.orders.size(), expected.orders.size());
    for (size_t i = 0; i < actual.orders.size(); ++i)
        ExpectSameFields(OrderFields(), actual.orders[i], expected.orders[i], {}, QStringLiteral(" of line %1").arg(i));
}

// The print marks and local columns that the insert leaves to later updates.
const QStringList kLocalColumns{QStringLiteral("express_print_status"), QStringLiteral("express_last_print_time"),
                                QStringLiteral("invoice_print_status"), QStringLiteral("invoice_last_print_time"),
                                QStringLiteral("ori_address"),          QStringLiteral("nick_order")};

// ---- storing trades ----

TEST_F(TradeDBWrites, ATradeWrittenAndReadBackLosesNothing) {
    CTradeInfo trade = FullTrade();
    EXPECT_EQ(store->InsertTrades(trade), 1);
    // The insert does not write these columns, yet FullTrade filled them. Without this second
    // write they would come back different from the expected record.
    store->UpdateTradeFields(Row(trade.tid), trade, kLocalColumns);
    for (const COrderInfo& line : trade.orders) {
        // A line's short name is not a column of Orders; it is kept per numid in TradeLocalData.
        // The row has to be added first, since UpdateItemShortName changes nothing when the numid
        // has no row.
        store->InsertNumid(line.numid);
        store->UpdateItemShortName(QStringLiteral("短名 %1").arg(line.numid), line.numid);
    }

    // The expected record is brought into the form the read gives: lines by tid, and the short
    // names just stored in place of the ones FillDistinct made up.
    CTradeInfo expected = trade;
    std::sort(expected.orders.begin(), expected.orders.end(),
              [](const COrderInfo& a, const COrderInfo& b) { return a.tid < b.tid; });
    for (COrderInfo& line : expected.orders)
        line.item_short_name = QStringLiteral("短名 %1").arg(line.numid);
    ExpectSameTrade(Stored(trade.tid), expected);
}

TEST_F(TradeDBWrites, ATradeWithoutIdIsNeitherInsertedNorUpdated) {
    CTradeInfo trade = MakeTrade(QString(), 2);
    // The lines' parent is emptied to match the trade's empty id. They would otherwise be left out
    // as lines of another trade, and the test would not show that the missing id alone stops the
    // write.
    for (COrderInfo& line : trade.orders)
        line.parent_tid = QString();
    EXPECT_EQ(store->InsertTrades(trade), 0);
    EXPECT_EQ(store->UpdateTradesExceptModified(trade), 0);
    EXPECT_EQ(store->UpdateLogiAndExpressNum(trade), 0);
    EXPECT_EQ(store->UpdateATradeGenralInfo(STradeSummary()), 0);
    EXPECT_EQ(Count(QStringLiteral("Trades")), 0);
    EXPECT_EQ(Count(QStringLiteral("Orders")), 0);
}

// A line belongs to the trade only if its parent_tid equals the tid exactly, case included: TX is
// not Tx. The returned 1 counts the trade.
TEST_F(TradeDBWrites, OnlyTheTradesOwnOrderLinesAreWrittenWithIt) {
    CTradeInfo trade = MakeTrade(QStringLiteral("Tx"), 1);
    trade.orders.push_back(MakeOrder(QStringLiteral("TX"), QStringLiteral("other-case")));
    trade.orders.push_back(MakeOrder(QStringLiteral("Ty"), QStringLiteral("other-trade")));
    EXPECT_EQ(store->InsertTrades(trade), 1);
    EXPECT_EQ(OrderTids(), QStringList{QStringLiteral("Tx-1")});
}

// InsertTrades neither replaces nor skips a stored tid; it raises an error. A caller that may
// already hold the trade has to choose the update itself.
TEST_F(TradeDBWrites, AnInsertOfAStoredTidFailsAtTheKey) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1")));
    EXPECT_EQ(RaisedCode([&] { store->InsertTrades(MakeTrade(QStringLiteral("T1"))); }),
              QStringLiteral("DBERR_DATASET_EXECUTING"));
    EXPECT_EQ(Count(QStringLiteral("Trades")), 1);
}

// Both updates write order lines and short-name rows only once the trade's own row was found.
// Otherwise lines would be stored under a parent that does not exist.
TEST_F(TradeDBWrites, UpdatingATradeThatIsNotStoredWritesNoOrderLines) {
    CTradeInfo trade = MakeTrade(QStringLiteral("missing"), 2);
    EXPECT_EQ(store->UpdateTradesExceptModified(trade), 0);
    EXPECT_EQ(store->UpdateLogiAndExpressNum(trade), 0);
    EXPECT_EQ(Count(QStringLiteral("Orders")), 0);
    EXPECT_EQ(Count(QStringLiteral("TradeLocalData")), 0);
}

TEST_F(TradeDBWrites, TheFullUpdateKeepsTheLocalColumnsAndAddsMissingShortNameRows) {
    CTradeInfo trade = MakeTrade(QStringLiteral("T1"), 2);
    store->InsertTrades(trade);
    // This record is blank but for four fields. Only the columns named in the call are copied, so
    // its empty receiver, status and times do not wipe the stored ones.
    CTradeInfo local;
    local.nick_order = QStringLiteral("[多单]买家");
    local.user_define_1 = QStringLiteral("备注");
    local.out_sid = QStringLiteral("SF001");
    local.merge_num = 4;
    store->UpdateTradeFields(Row(QStringLiteral("T1")), local,
                             {QStringLiteral("nick_order"), QStringLiteral("user_define_1"), QStringLiteral("out_sid"),
                              QStringLiteral("merge_num")});
    store->InsertNumid(1001);
    store->UpdateItemShortName(QStringLiteral("已有短名"), 1001);

    CTradeInfo downloaded = trade;
    downloaded.modified = QStringLiteral("2099-01-01 00:00:00");
    downloaded.receiver_name = QStringLiteral("新收货人");
    downloaded.status = trade_status::kWaitBuyerConfirmGoods;
    downloaded.orders[1].title = QStringLiteral("改过的标题");
    downloaded.orders.push_back(MakeOrder(QStringLiteral("T1"), QStringLiteral("T1-3"), 1003));
    EXPECT_EQ(store->UpdateTradesExceptModified(downloaded), 1);

    const CTradeInfo stored = Stored(QStringLiteral("T1"));
    // The modified time stays as inserted, although every other downloaded change checked here
    // arrives.
    EXPECT_EQ(stored.modified, trade.modified);
    EXPECT_EQ(stored.receiver_name, QStringLiteral("新收货人"));
    EXPECT_EQ(stored.status, trade_status::kWaitBuyerConfirmGoods);
    EXPECT_EQ(stored.nick_order, QStringLiteral("[多单]买家"));
    EXPECT_EQ(stored.user_define_1, QStringLiteral("备注"));
    EXPECT_EQ(stored.out_sid, QStringLiteral("SF001"));
    EXPECT_EQ(stored.merge_num, 4);
    ASSERT_EQ(stored.orders.size(), 3u);
    EXPECT_EQ(stored.orders[1].title, QStringLiteral("改过的标题"));
    // Numid 1001 already had a named row, while 1002 and 1003 had none. Adding a row again with
    // InsertNumid would blank its name, so the update has to leave stored rows alone and add only
    // the missing ones.
    EXPECT_EQ(stored.orders[0].item_short_name, QStringLiteral("已有短名"));
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT numid FROM TradeLocalData ORDER BY numid")),
              (QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}));
}

TEST_F(TradeDBWrites, TheLogisticsUpdateWritesCompanyAndWaybillOnly) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1"), 1));
    CTradeInfo consigned = MakeTrade(QStringLiteral("T1"), 1);
    consigned.company_code = QStringLiteral("SF");
    consigned.company_name = QStringLiteral("顺丰");
    consigned.out_sid = QStringLiteral("SF123");
    consigned.buyer_nick = QStringLiteral("not written");
    // The order line's refund status is written by this update as well, besides the company and
    // waybill columns of the trade. The buyer's nick is changed only as a check that other trade
    // columns stay.
    consigned.orders[0].refund_status = refund_status::kSuccess;
    EXPECT_EQ(store->UpdateLogiAndExpressNum(consigned), 1);
    const CTradeInfo stored = Stored(QStringLiteral("T1"));
    EXPECT_EQ(stored.company_code, QStringLiteral("SF"));
    EXPECT_EQ(stored.company_name, QStringLiteral("顺丰"));
    EXPECT_EQ(stored.out_sid, QStringLiteral("SF123"));
    EXPECT_EQ(stored.buyer_nick, QStringLiteral("买家T1"));
    ASSERT_EQ(stored.orders.size(), 1u);
    EXPECT_EQ(stored.orders[0].refund_status, refund_status::kSuccess);
}

TEST_F(TradeDBWrites, TheSummaryUpdateSetsTheGeneralColumns) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1"), 1));
    STradeSummary summary;
    summary.tid = QStringLiteral("T1");
    summary.type = QStringLiteral("cod");
    summary.consign_time = QStringLiteral("2012-05-03 00:00:00");
    summary.end_time = QStringLiteral("2012-05-09 00:00:00");
    summary.modified = QStringLiteral("2012-05-09 00:00:01");
    summary.status = trade_status::kTradeFinished;
    summary.seller_rate = 1;
    summary.download_fullinfo = 1;
    EXPECT_EQ(store->UpdateATradeGenralInfo(summary), 1);
    // The row is found by the summary's tid. An unknown tid gives 0 and inserts nothing, so the
    // caller can tell from the count that the trade still has to be stored.
    summary.tid = QStringLiteral("unknown");
    EXPECT_EQ(store->UpdateATradeGenralInfo(summary), 0);

    const CTradeInfo stored = Stored(QStringLiteral("T1"));
    EXPECT_EQ(stored.type, QStringLiteral("cod"));
    EXPECT_EQ(stored.consign_time, QStringLiteral("2012-05-03 00:00:00"));
    EXPECT_EQ(stored.end_time, QStringLiteral("2012-05-09 00:00:00"));
    EXPECT_EQ(stored.modified, QStringLiteral("2012-05-09 00:00:01"));
    EXPECT_EQ(stored.status, trade_status::kTradeFinished);
    EXPECT_EQ(stored.seller_rate, 1);
    EXPECT_EQ(stored.download_fullinfo, 1);
    EXPECT_EQ(stored.buyer_nick, QStringLiteral("买家T1"));
}

// ---- chosen columns ----

TEST_F(TradeDBWrites, ChosenColumnsAreSetOnTheOneRowAndNothingElse) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1")));
    store->InsertTrades(MakeTrade(QStringLiteral("T2")));
    CTradeInfo change;
    change.status = trade_status::kWaitBuyerConfirmGoods;
    change.consign_time = QStringLiteral("2012-05-03 12:00:00");
    // Set in the record but not named in the list, so it must not reach the row.
    change.buyer_nick = QStringLiteral("not listed");
    store->UpdateTradeFields(Row(QStringLiteral("T1")), change,
                             {QStringLiteral("status"), QStringLiteral("consign_time")});

    const CTradeInfo first = Stored(QStringLiteral("T1"));
    EXPECT_EQ(first.status, trade_status::kWaitBuyerConfirmGoods);
    EXPECT_EQ(first.consign_time, QStringLiteral("2012-05-03 12:00:00"));
    EXPECT_EQ(first.buyer_nick, QStringLiteral("买家T1"));
    EXPECT_EQ(Stored(QStringLiteral("T2")).status, trade_status::kWaitSellerSendGoods);

    // An empty list is allowed and writes nothing. It needs handling of its own, because an SQL
    // UPDATE without a single assignment is a syntax error.
    store->UpdateTradeFields(Row(QStringLiteral("T2")), change, {});
    EXPECT_EQ(Stored(QStringLiteral("T2")).status, trade_status::kWaitSellerSendGoods);
}

TEST_F(TradeDBWrites, ARowIdBeyondThirtyTwoBitsIsWrittenInFull) {
    // The two ids differ by exactly 4294967296, so the low 32 bits of 6442450944 are 2147483648.
    // An id cut to 32 unsigned bits would close 'small' instead of 'big'; the expected 20 and 50
    // show that only 'big' changed.
    Db().Exec(QStringLiteral("INSERT INTO Trades (rowid, tid, status) VALUES (2147483648, 'small', 20)"));
    Db().Exec(QStringLiteral("INSERT INTO Trades (rowid, tid, status) VALUES (6442450944, 'big', 20)"));
    CTradeInfo change;
    change.status = trade_status::kTradeClosed;
    store->UpdateTradeFields(6442450944LL, change, {QStringLiteral("status")});
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT status FROM Trades ORDER BY rowid")),
              (QStringList{QStringLiteral("20"), QStringLiteral("50")}));
}

TEST_F(TradeDBWrites, ColumnNamesOutsideTheBinderListAreRefusedBeforeAnythingIsWritten) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1")));
    const int64_t row = Row(QStringLiteral("T1"));
    CTradeInfo change;
    change.status = trade_status::kTradeClosed;
    change.tid = QStringLiteral("renamed");
    change.promotion_name = QStringLiteral("促销");
    // A name has to match a binder's name exactly, so even Status is refused, though SQLite itself
    // ignores case in column names. Two entries begin with the valid status: the whole list must
    // be checked before the first write, or that column would already be changed when the second
    // name fails.
    const QStringList refused[] = {
        {QStringLiteral("status"), QStringLiteral("tid")},
        {QStringLiteral("promotion_name")},
        {QStringLiteral("Status")},
        {QStringLiteral("status=0,buyer_nick")},
        {QStringLiteral("status"), QStringLiteral("status=:status; DROP TABLE Orders; --")},
    };
    for (const QStringList& columns : refused) {
        EXPECT_EQ(RaisedCode([&] { store->UpdateTradeFields(row, change, columns); }),
                  QStringLiteral("DBERR_DATABASE_PREPARING"))
            << columns.join(u'|').toStdString();
    }
    const CTradeInfo stored = Stored(QStringLiteral("T1"));
    EXPECT_EQ(stored.status, trade_status::kWaitSellerSendGoods);
    EXPECT_EQ(stored.buyer_nick, QStringLiteral("买家T1"));
    // Orders is still among the tables, so the statement text in the last entry was never run.
    EXPECT_EQ(TableNames(Db()).size(), 6) << "five and the intent journal";
    // The 53 trade fields less tid and the three promotion fields leave 49.
    EXPECT_EQ(TradeColumnBinders().size(), 49u);
}

TEST_F(TradeDBWrites, RefundStatusIsSetOnTheOneOrderLineOfTheTrade) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1"), 2));
    store->UpdateRefundStatus(QStringLiteral("T1-2"), QStringLiteral("T1"), refund_status::kWaitSellerAgree);
    // Both ids have to match. T1-1 exists but not under T9, so it keeps the 70 it was inserted
    // with, while T1-2 has gone to 10.
    store->UpdateRefundStatus(QStringLiteral("T1-1"), QStringLiteral("T9"), refund_status::kClosed);
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT refund_status FROM Orders ORDER BY tid")),
              (QStringList{QStringLiteral("70"), QStringLiteral("10")}));
}

// ---- deletions ----

TEST_F(TradeDBWrites, DeletingATradeTakesItsOrderLinesAlsoWithoutATradeRow) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1"), 2));
    store->InsertTrades(MakeTrade(QStringLiteral("T2"), 1));
    // A line whose trade row does not exist. Deleting 'gone' returns 0, because the count is of
    // trades, and still removes this line.
    Db().Exec(QStringLiteral("INSERT INTO Orders (tid, parent_tid) VALUES ('orphan', 'gone')"));
    EXPECT_EQ(store->DeleteATrade(QStringLiteral("T1")), 1);
    EXPECT_EQ(store->DeleteATrade(QStringLiteral("gone")), 0);
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT tid FROM Trades")), QStringList{QStringLiteral("T2")});
    EXPECT_EQ(OrderTids(), QStringList{QStringLiteral("T2-1")});
}

TEST_F(TradeDBWrites, FinishedTradesBeyondTheLimitGoWithTheirOrderLines) {
    struct SRow {
        const char* tid;
        int32_t status;
        const char* end;
    };
    // A trade goes only if its status is 40 and its end lies before the limit. old-closed is early
    // enough but has status 50, and new-finished has the status but ended after the limit, so two
    // of the four are deleted.
    const SRow rows[] = {{"old-finished", 40, "2012-01-01 00:00:00"},
                         {"old-closed", 50, "2012-01-01 00:00:00"},
                         {"new-finished", 40, "2012-06-01 00:00:00"},
                         {"old-finished-2", 40, "2011-12-31 23:59:59"}};
    for (const SRow& r : rows) {
        CTradeInfo trade = MakeTrade(QString::fromLatin1(r.tid), 2);
        trade.status = r.status;
        trade.end_time = QString::fromLatin1(r.end);
        store->InsertTrades(trade);
    }
    EXPECT_EQ(store->DeleteWaitRateTradesBeyondLimit(QStringLiteral("2012-05-01 00:00:00")), 2);
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT tid FROM Trades ORDER BY tid")),
              (QStringList{QStringLiteral("new-finished"), QStringLiteral("old-closed")}));
    EXPECT_EQ(OrderTids(), (QStringList{QStringLiteral("new-finished-1"), QStringLiteral("new-finished-2"),
                                        QStringLiteral("old-closed-1"), QStringLiteral("old-closed-2")}));
}

TEST_F(TradeDBWrites, TradesNotModifiedSinceTheLimitGoWithTheirOrderLines) {
    for (const char* modified : {"2012-01-01 00:00:00", "2012-03-01 00:00:00", "2012-05-01 00:00:00"}) {
        CTradeInfo trade = MakeTrade(QString::fromLatin1(modified).left(10), 1);
        trade.modified = QString::fromLatin1(modified);
        store->InsertTrades(trade);
    }
    // The limit equals the middle trade's modified time, and that trade stays: only strictly older
    // ones are deleted.
    EXPECT_EQ(store->DeleteOldTrades(QStringLiteral("2012-03-01 00:00:00")), 1);
    EXPECT_EQ(Count(QStringLiteral("Trades")), 2);
    EXPECT_EQ(OrderTids(), (QStringList{QStringLiteral("2012-03-01-1"), QStringLiteral("2012-05-01-1")}));
}

TEST_F(TradeDBWrites, ClearingEveryTradeKeepsCompaniesTimesAndShortNames) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1"), 2));
    store->InsertTrades(MakeTrade(QStringLiteral("T2"), 1));
    store->SetLogisticCompanyInfo({{QStringLiteral("1"), QStringLiteral("SF"), QStringLiteral("顺丰")}});
    store->SetLastUpdateTime(QStringLiteral("Trades"), QStringLiteral("2012-05-01 00:00:00"));
    store->InsertNumid(1001);
    // The result counts the two trades, not their three order lines.
    EXPECT_EQ(store->ClearAll(), 2);
    EXPECT_EQ(Count(QStringLiteral("Trades")), 0);
    EXPECT_EQ(Count(QStringLiteral("Orders")), 0);
    EXPECT_EQ(Count(QStringLiteral("LogisticCompanyInfo")), 1);
    EXPECT_EQ(Count(QStringLiteral("TradesUpdateData")), 1);
    EXPECT_EQ(Count(QStringLiteral("TradeLocalData")), 1);
}

TEST_F(TradeDBWrites, ADeletionInsideTheCallersBatchIsPartOfThatBatch) {
    store->InsertTrades(MakeTrade(QStringLiteral("T1"), 1));
    store->BeginTransaction();
    store->InsertTrades(MakeTrade(QStringLiteral("T2"), 1));
    // SQLite refuses a BEGIN inside an open transaction, so the deletion has to join the caller's
    // batch. It also finds T2, which is not committed yet, hence 2. That T3 can still be inserted
    // and committed shows the batch was not ended by the deletion.
    EXPECT_EQ(store->DeleteOldTrades(QStringLiteral("2099-01-01 00:00:00")), 2);
    store->InsertTrades(MakeTrade(QStringLiteral("T3"), 1));
    store->CommitTransaction();
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT tid FROM Trades")), QStringList{QStringLiteral("T3")});
}

// ---- merge numbers ----

TEST_F(TradeDBWrites, MergedTradesShareTheNextNumberUntilCleared) {
    for (int i = 1; i <= 6; ++i)
        store->InsertTrades(MakeTrade(QStringLiteral("T%1").arg(i)));
    // The 99 shows that the output vector is emptied first. A trade with merge number 0 belongs to
    // no group; it must not be grouped with all the other zeros.
    std::vector<int64_t> merged{99};
    store->GetMergedRowIds(3, merged);
    EXPECT_TRUE(merged.empty());

    // The ids are row ids, which run from 1 to 6 here as the trades went into an empty table. With
    // false the group gets the next free number: 1 for {3, 5}, then 2 for {1, 2}, while rows 4 and
    // 6 stay at 0.
    store->MergeTrades({3, 5}, false);
    store->GetMergedRowIds(3, merged);
    EXPECT_EQ(merged, (std::vector<int64_t>{3, 5}));
    store->MergeTrades({1, 2}, false);
    store->GetMergedRowIds(2, merged);
    EXPECT_EQ(merged, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT merge_num FROM Trades ORDER BY rowid")),
              (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0"),
                           QStringLiteral("1"), QStringLiteral("0")}));

    // With true the listed rows lose their number. A row id that does not exist and an empty list
    // are both accepted without an error.
    store->MergeTrades({3, 5}, true);
    store->GetMergedRowIds(3, merged);
    EXPECT_TRUE(merged.empty());
    store->GetMergedRowIds(42, merged);
    EXPECT_TRUE(merged.empty());
    store->MergeTrades({}, false);
}

TEST_F(TradeDBWrites, MergesOnSeveralThreadsAtOnceNeverShareANumber) {
    constexpr int kThreads = 4;
    constexpr int kMergesPerThread = 5;
    for (int i = 0; i < kThreads * kMergesPerThread * 2; ++i)
        store->InsertTrades(MakeTrade(QStringLiteral("T%1").arg(i)));
    // The barrier holds the threads until all four are ready, so their merges really overlap.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop changes t while the threads run;
        // the rest is shared by reference and outlives them because of the joins below.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int m = 0; m < kMergesPerThread; ++m) {
                // Each merge takes a pair of rows of its own: thread 1 in its round 2 gets 1 + 2 *
                // 7 = 15, so rows 15 and 16. Together the 20 merges cover rows 1 to 40 once.
                const int64_t first = 1 + 2 * (t * kMergesPerThread + m);
                store->MergeTrades({first, first + 1}, false);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // In row order the two trades of a merge stand side by side. Finding the next number and
    // writing it must be one step: if two threads read the same highest number, fewer than 20
    // distinct values would be left.
    const QStringList numbers = Column(Db(), QStringLiteral("SELECT merge_num FROM Trades ORDER BY rowid"));
    std::set<QString> distinct;
    for (qsizetype i = 0; i < numbers.size(); i += 2) {
        EXPECT_EQ(numbers[i], numbers[i + 1]);
        distinct.insert(numbers[i]);
    }
    EXPECT_EQ(distinct.size(), size_t(kThreads * kMergesPerThread));
    EXPECT_EQ(distinct.count(QStringLiteral("0")), 0u);
}

// ---- companies, times, short names ----

TEST_F(TradeDBWrites, TheCompanyListIsReplacedWholeInItsOrder) {
    const std::vector<LogisticsCompanyRecord> first{
        {QStringLiteral("9"), QStringLiteral("YT"), QStringLiteral("圆通")},
        {QStringLiteral("2"), QStringLiteral("SF"), QStringLiteral("顺丰")}};
    store->SetLogisticCompanyInfo(first);
    // Company 2 is in both lists, so the old rows have to be gone before the new ones go in, or
    // its id would clash. The result keeps the given order, 5 before 2, and the stale entry in the
    // output vector is dropped.
    store->SetLogisticCompanyInfo({{QStringLiteral("5"), QStringLiteral("EMS"), QStringLiteral("邮政")}, first[1]});
    std::vector<LogisticsCompanyRecord> read{{QStringLiteral("stale"), {}, {}}};
    store->GetLogisticCompanyInfo(read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].company_code, QStringLiteral("EMS"));
    EXPECT_EQ(read[1].company_id, QStringLiteral("2"));
    EXPECT_EQ(read[1].company_name, QStringLiteral("顺丰"));
}

TEST_F(TradeDBWrites, AFailedCompanyRefreshLeavesTheOldList) {
    store->SetLogisticCompanyInfo({{QStringLiteral("1"), QStringLiteral("SF"), QStringLiteral("顺丰")}});
    // The second entry repeats id 7, so the refresh fails halfway, with the old list already due
    // for replacement. The old SF row must come back and the first new row must not remain.
    const std::vector<LogisticsCompanyRecord> duplicate{
        {QStringLiteral("7"), QStringLiteral("A"), QStringLiteral("甲")},
        {QStringLiteral("7"), QStringLiteral("B"), QStringLiteral("乙")}};
    EXPECT_EQ(RaisedCode([&] { store->SetLogisticCompanyInfo(duplicate); }), QStringLiteral("DBERR_DATASET_EXECUTING"));
    std::vector<LogisticsCompanyRecord> read;
    store->GetLogisticCompanyInfo(read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].company_code, QStringLiteral("SF"));

    // Inside the caller's own batch the failed refresh is undone alone; the batch goes on.
    store->BeginTransaction();
    store->InsertTrades(MakeTrade(QStringLiteral("T1")));
    // RaisedCode catches the error, so the batch reaches its commit. T1 was inserted before the
    // failure and is still there afterwards: only the refresh was undone, not the whole
    // transaction.
    EXPECT_FALSE(RaisedCode([&] { store->SetLogisticCompanyInfo(duplicate); }).isEmpty());
    store->CommitTransaction();
    store->GetLogisticCompanyInfo(read);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(Count(QStringLiteral("Trades")), 1);
}

TEST_F(TradeDBWrites, DownloadTimesAreKeptPerNameAndEmptyWhenNeverStored) {
    // Filled beforehand to show that a name without a stored time empties the output instead of
    // leaving it untouched.
    QString time = QStringLiteral("left over");
    store->GetLastUpdateTime(QStringLiteral("Trades"), time);
    EXPECT_TRUE(time.isEmpty());
    store->SetLastUpdateTime(QStringLiteral("Trades"), QStringLiteral("2012-05-01 00:00:00"));
    store->SetLastUpdateTime(QStringLiteral("Trades"), QStringLiteral("2012-05-02 00:00:00"));
    store->SetLastUpdateTime(QStringLiteral("Other"), QStringLiteral("x"));
    store->GetLastUpdateTime(QStringLiteral("Trades"), time);
    EXPECT_EQ(time, QStringLiteral("2012-05-02 00:00:00"));
    // Three calls leave two rows, as the second time for Trades replaced the first.
    EXPECT_EQ(Count(QStringLiteral("TradesUpdateData")), 2);
}

TEST_F(TradeDBWrites, ShortNameRowsAreAddedOnceAndNamedLater) {
    constexpr int64_t kNumid = 40000000001LL;
    // GetNumid returns true while the numid has no row yet, and false once it has one. The number
    // is above the 32-bit range, so a shortened id would show in the text read back below.
    EXPECT_TRUE(store->GetNumid(kNumid));
    store->UpdateItemShortName(QStringLiteral("没有行"), kNumid);
    EXPECT_EQ(Count(QStringLiteral("TradeLocalData")), 0);
    store->InsertNumid(kNumid);
    EXPECT_FALSE(store->GetNumid(kNumid));
    store->UpdateItemShortName(QStringLiteral("短名"), kNumid);
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT numid || ':' || item_short_name FROM TradeLocalData")),
              QStringList{QStringLiteral("40000000001:短名")});
    // Adding a stored numid again leaves one row but resets its name to NULL, which ifnull shows
    // as 'none'. Code that wants to keep a name has to ask GetNumid before it calls InsertNumid.
    store->InsertNumid(kNumid);
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT ifnull(item_short_name, 'none') FROM TradeLocalData")),
              QStringList{QStringLiteral("none")});
}

}  // namespace
