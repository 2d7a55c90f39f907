// Which trades ship together and how waybills are numbered, on a real Trade.db: the merged grouping by
// the merge key, the merged-order labels written in one transaction, stored merge groups cut by a
// selection, and runs of waybill numbers given to trades one by one or per group.

#include "app/core/TradeGrouping.h"

#include "common/XException.h"
#include "database/TradeDBRecords.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/TradeStoreFixture.h"

#include <memory>

using namespace test;

namespace {

// One stored trade's merge key; row ids follow the order of a table of these, from 1.
struct SKeyRow {
    const char* buyer;
    const char* name;
    const char* state;
    const char* city;
    const char* district;
    const char* address;
};

// The baseline row: cases repeat it for trades of one merge key, or change single fields of it
// through With.
const SKeyRow kHome = {"小明", "王小明", "浙江省", "杭州市", "西湖区", "文三路 1 号"};

// Takes the row by value, so kHome stays as it is. Only the pointers are copied, so the name and
// address passed in must outlive the row; string literals do.
SKeyRow With(SKeyRow row, const char* name, const char* address) {
    row.name = name;
    row.address = address;
    return row;
}

}  // namespace

// Gives each test a trade store of its own. Tests name trades by row id, which works because Store
// fills an empty table and ids then run 1, 2, 3 in the order of the rows given.
class TradeGroupingStore : public testing::Test {
protected:
    void SetUp() override {
        // A trade store an earlier test of the process filled would add its trades to this one's.
        RemoveEarlierMembers();
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
    }

    // Inserts the rows as trades G1, G2 and so on. The counter restarts with each call, so a
    // second call on the same store would repeat the trade ids; call it once per store.
    void Store(const std::vector<SKeyRow>& rows) {
        int n = 0;
        for (const SKeyRow& r : rows) {
            CTradeInfo trade = MakeTrade(QStringLiteral("G%1").arg(++n));
            trade.buyer_nick = QString::fromUtf8(r.buyer);
            trade.receiver_name = QString::fromUtf8(r.name);
            trade.receiver_state = QString::fromUtf8(r.state);
            trade.receiver_city = QString::fromUtf8(r.city);
            trade.receiver_distrinct = QString::fromUtf8(r.district);
            trade.receiver_address = QString::fromUtf8(r.address);
            // A failed ASSERT leaves only this helper, not the test that called it, so the test
            // would run on with fewer rows than its ids assume.
            ASSERT_EQ(store->InsertTrades(trade), 1);
        }
    }

    std::vector<int64_t> AllRowIds() {
        std::vector<int64_t> rowIds;
        store->GetAllTradeRowIds(rowIds);
        return rowIds;
    }

    // Labels every stored trade as the trade list does: from its list rows.
    int32_t Label() {
        // The ids and the list rows are handed over side by side, both covering the whole table.
        // The result is the number of labels written, which tests compare with the rows they
        // expect to change.
        const std::vector<int64_t> rowIds = AllRowIds();
        std::vector<STradeListRow> rows;
        store->GetTMListHeaders(rowIds, rows);
        return GenerateNickOrders(*store, rowIds, rows);
    }

    // Reads the column from the trade file with its own query instead of asking the store, ordered
    // by rowid so that position i belongs to the i-th row given to Store.
    QStringList Labels() {
        return Column(OpenTradeFile(), QStringLiteral("SELECT nick_order FROM Trades ORDER BY rowid"));
    }

    std::unique_ptr<CTradeDB> store;
};

// ---- grouping ----

TEST_F(TradeGroupingStore, TradesOfOneMergeKeyGroupInInputOrderAndLetterCaseCounts) {
    const SKeyRow other = {"小红", "李小红", "江苏省", "南京市", "鼓楼区", "中山路 2 号"};
    // Ids 3 and 9 belong to the other buyer, 1, 2 and 4 to 8 share kHome's key (row 4 is rebuilt
    // with the same texts), and 10 and 11 differ from it by an X and an x in the name.
    Store({kHome, kHome, other, With(kHome, "王小明", "文三路 1 号"), kHome, kHome, kHome, kHome, other,
           With(kHome, "王小明X", "文三路 1 号"), With(kHome, "王小明x", "文三路 1 号")});

    // Groups stand in the order of their first key, and keys keep input order inside a group. For
    // {9, 3, 1, 2}, 9 opens a group that 3 joins, then 1 opens the next and 2 joins it; nothing is
    // sorted by id.
    struct SCase {
        std::vector<int64_t> keys;
        TradeGrouping merged;
    } const cases[] = {
        {{5, 9, 7}, {{5, 7}, {9}}}, {{9, 3, 1, 2}, {{9, 3}, {1, 2}}},
        {{10, 11}, {{10}, {11}}},  // receiver names differing only in letter case
        {{4, 1}, {{4, 1}}},         {{}, {}},
    };
    for (const SCase& c : cases) {
        // The 99 put in beforehand must be gone afterwards: the result replaces what the caller's
        // grouping held, also for an empty key list.
        TradeGrouping grouping{{99}};
        GroupTradesMerged(*store, c.keys, grouping);
        EXPECT_EQ(grouping, c.merged) << testing::PrintToString(c.keys);
        // The same from the list rows the caller read.
        std::vector<STradeListRow> rows;
        // This overload gets no store, so the rows must be read for exactly these keys. Both
        // overloads have to agree on every case.
        store->GetTMListHeaders(c.keys, rows);
        grouping = {{99}};
        GroupTradesMerged(c.keys, rows, grouping);
        EXPECT_EQ(grouping, c.merged) << "from rows " << testing::PrintToString(c.keys);
    }
}

TEST_F(TradeGroupingStore, KeysWithoutAStoredTradeGroupTogether) {
    Store({kHome, kHome});
    TradeGrouping grouping;
    // No trade has id 998 or 999, so neither has a key of its own and the two fall into one group.
    // It comes first because 998 is the first key; the missing trades neither raise an error nor
    // drop out.
    GroupTradesMerged(*store, {998, 1, 999, 2}, grouping);
    EXPECT_EQ(grouping, (TradeGrouping{{998, 999}, {1, 2}}));
}

TEST(TradeGroupingRows, EveryOneOfTheSixKeyFieldsSeparatesTradesAndTheirBoundariesCount) {
    // Builds list rows in memory, so this test needs no trade store and can vary all six fields
    // freely.
    const auto row = [](const char* buyer, const char* name, const char* state, const char* city, const char* district,
                        const char* address) {
        STradeListRow r;
        r.buyer_nick = QString::fromUtf8(buyer);
        r.receiver_name = QString::fromUtf8(name);
        r.receiver_state = QString::fromUtf8(state);
        r.receiver_city = QString::fromUtf8(city);
        r.receiver_distrinct = QString::fromUtf8(district);
        r.receiver_address = QString::fromUtf8(address);
        return r;
    };
    // Joining the fields without a separator would make rows 1, 9 and 10 equal: "a" + "n" + "s",
    // "an" + "" + "s" and "a" + "ns" + "" all read "ans". They must stay three groups, so the
    // boundaries have to be part of the comparison.
    const std::vector<STradeListRow> rows = {
        row("a", "n", "s", "c", "d", "x"),  // 1
        row("b", "n", "s", "c", "d", "x"),  // 2: buyer
        row("a", "m", "s", "c", "d", "x"),  // 3: receiver name
        row("a", "n", "t", "c", "d", "x"),  // 4: province
        row("a", "n", "s", "e", "d", "x"),  // 5: city
        row("a", "n", "s", "c", "f", "x"),  // 6: district
        row("a", "n", "s", "c", "d", "y"),  // 7: street address
        row("a", "n", "s", "c", "d", "x"),  // 8: as 1
        row("an", "", "s", "c", "d", "x"),  // 9: the same letters, another split between buyer and name
        row("a", "ns", "", "c", "d", "x"),  // 10: likewise between name and province
        row("A", "n", "s", "c", "d", "x"),  // 11: letter case
        row("an", "", "s", "c", "d", "x"),  // 12: as 9
    };
    // Ids and rows are matched by position: rowIds[i] is the id of rows[i], so the two lists must
    // have the same length and order.
    const std::vector<int64_t> rowIds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TradeGrouping grouping;
    GroupTradesMerged(rowIds, rows, grouping);
    EXPECT_EQ(grouping, (TradeGrouping{{1, 8}, {2}, {3}, {4}, {5}, {6}, {7}, {9, 12}, {10}, {11}}));
}

TEST_F(TradeGroupingStore, SinglyEveryKeyIsItsOwnGroupInInputOrder) {
    TradeGrouping grouping{{99}};
    // No trades are stored here and no store is passed: the grouping depends on the ids alone, and
    // 3 stays ahead of 1.
    GroupTradesSingly({3, 1}, grouping);
    EXPECT_EQ(grouping, (TradeGrouping{{3}, {1}}));
    GroupTradesSingly({}, grouping);
    EXPECT_TRUE(grouping.empty());
}

TEST_F(TradeGroupingStore, ASelectionCutsAStoredMergeGroupOnlyWhenItMissesOneOfItsTrades) {
    // All twelve trades share one merge key, so the answers below can come only from the groups
    // stored by MergeTrades. {1, 5, 6} has the same key as the rest and still counts as whole,
    // because none of the three is in a stored group.
    Store(std::vector<SKeyRow>(12, kHome));
    store->MergeTrades({10, 11}, false);
    store->MergeTrades({2, 3, 4}, false);

    // One incomplete group is enough. In {1, 11}, trade 1 is in no group but 11 comes without 10,
    // so the answer is true; {2, 4} misses 3. The order of the keys does not matter, as {11, 10}
    // shows.
    struct SCase {
        std::vector<int64_t> keys;
        bool partly;
    } const cases[] = {
        {{10}, true},   {{10, 11}, false}, {{11, 10}, false}, {{1, 5, 6}, false}, {{1, 2, 3, 4, 10, 11}, false},
        {{2, 4}, true}, {{1, 11}, true},   {{}, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(HasPartlySelectedMergeGroup(*store, c.keys), c.partly) << testing::PrintToString(c.keys);
}

// ---- merged-order labels ----

TEST_F(TradeGroupingStore, EachBuyerIsLabelledByWhatItsTradesShare) {
    // A buyer with one trade gets the bare nick. With several, the mark tells what differs: none
    // if name and address agree, A for the address, B for the receiver, C for both. One differing
    // trade changes the mark on all of that buyer's trades, as the third of three does in the
    // street address case.
    struct SCase {
        const char* what;
        std::vector<SKeyRow> rows;
        QStringList labels;
    } const cases[] = {
        {"one trade", {kHome}, {QStringLiteral("小明")}},
        {"same name and address",
         {kHome, kHome, kHome},
         {QStringLiteral("[多单]小明"), QStringLiteral("[多单]小明"), QStringLiteral("[多单]小明")}},
        {"one other street address",
         {kHome, kHome, With(kHome, "王小明", "文三路 2 号")},
         {QStringLiteral("[多单A]小明"), QStringLiteral("[多单A]小明"), QStringLiteral("[多单A]小明")}},
        {"other receiver, same address",
         {kHome, With(kHome, "王大明", "文三路 1 号")},
         {QStringLiteral("[多单B]小明"), QStringLiteral("[多单B]小明")}},
        {"other receiver and address",
         {kHome, With(kHome, "王大明", "文三路 2 号")},
         {QStringLiteral("[多单C]小明"), QStringLiteral("[多单C]小明")}},
        {"two buyers apart",
         {kHome, {"小红", "李小红", "江苏省", "南京市", "鼓楼区", "中山路 2 号"}, kHome},
         {QStringLiteral("[多单]小明"), QStringLiteral("小红"), QStringLiteral("[多单]小明")}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The store goes first because Windows does not delete a file that is still open. The new
        // store then starts with an empty table, so row ids begin at 1 again for each case.
        store.reset();
        ASSERT_TRUE(QFile::remove(GetTradeDBPath(kTradeNick)));
        store = std::make_unique<CTradeDB>(kTradeNick);
        Store(c.rows);
        // New trades have no label yet, so every row counts as written, also those that get just
        // the nick.
        EXPECT_EQ(Label(), c.labels.size());
        EXPECT_EQ(Labels(), c.labels);
    }
}

TEST_F(TradeGroupingStore, OnlyLabelsThatChangedAreWritten) {
    Store({kHome, kHome, {"小红", "李小红", "江苏省", "南京市", "鼓楼区", "中山路 2 号"}});
    EXPECT_EQ(Label(), 3);
    // Nothing changed since the first run, so the labels worked out again equal the stored ones
    // and none is written.
    EXPECT_EQ(Label(), 0);

    // The buyer's second trade moves to another address: both of its labels change, the other buyer's not.
    CTradeInfo moved;
    // Only the field named in the list is to be taken from this otherwise blank trade; the stored
    // buyer nick has to survive, or the labels below would lose it.
    moved.receiver_address = QStringLiteral("文三路 9 号");
    store->UpdateTradeFields(2, moved, {QStringLiteral("receiver_address")});
    EXPECT_EQ(Label(), 2);
    EXPECT_EQ(Labels(),
              (QStringList{QStringLiteral("[多单A]小明"), QStringLiteral("[多单A]小明"), QStringLiteral("小红")}));
}

TEST_F(TradeGroupingStore, AFailingLabelLeavesEveryLabelAsItWas) {
    Store({kHome, kHome, {"小红", "李小红", "江苏省", "南京市", "鼓楼区", "中山路 2 号"}});
    // The trigger refuses only the third trade's buyer, so the first buyer's labels may already be
    // written when it fires. ABORT undoes just the failing statement in SQLite, so those earlier
    // updates disappear only if the whole transaction is rolled back.
    OpenTradeFile().Exec(
        QStringLiteral("CREATE TRIGGER refuse_label BEFORE UPDATE OF nick_order ON Trades "
                       "WHEN NEW.buyer_nick = '小红' BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_THROW(Label(), CXException);

    EXPECT_EQ(Labels(), (QStringList{QString(), QString(), QString()}));
    // Nothing is left open: the next transaction on the same connection goes through.
    OpenTradeFile().Exec(QStringLiteral("DROP TRIGGER refuse_label"));
    // All three count as changed again, which also shows that the failed run left no label behind.
    EXPECT_EQ(Label(), 3);
}

// ---- waybill numbers ----

TEST(WaybillNumbers, TheLastDigitRunSplitsTheText) {
    // Only the last run of digits is taken: "A12B34" gives "A12B" and "34". Without any digit the
    // whole text becomes the prefix, and digits and suffix are empty.
    struct SCase {
        const char* text;
        const char* prefix;
        const char* digits;
        const char* suffix;
    } const cases[] = {
        {"SF012345CN", "SF", "012345", "CN"},
        {"12A", "", "12", "A"},
        {"A12B34", "A12B", "34", ""},
        {"ABC", "ABC", "", ""},
        {"", "", "", ""},
        {"0", "", "0", ""},
    };
    for (const SCase& c : cases) {
        QString prefix, digits, suffix;
        SplitWaybillNumber(QString::fromLatin1(c.text), prefix, digits, suffix);
        EXPECT_EQ(prefix, QString::fromLatin1(c.prefix)) << c.text;
        EXPECT_EQ(digits, QString::fromLatin1(c.digits)) << c.text;
        EXPECT_EQ(suffix, QString::fromLatin1(c.suffix)) << c.text;
    }
}

TEST(WaybillNumbers, DecimalSumsKeepTheWidthAndGrowOnlyOnOverflow) {
    // The sum is as wide as the longer operand, with its leading zeros, until a carry needs one
    // more place: "0099" + "1" stays at four digits as "0100", while "99" + "1" grows to "100".
    // The longer operand may stand on either side.
    struct SCase {
        const char* a;
        const char* b;
        const char* sum;
    } const cases[] = {
        {"0099", "1", "0100"}, {"99", "1", "100"},     {"5", "10", "15"},     {"10", "5", "15"},
        {"0", "0", "0"},       {"999", "999", "1998"}, {"0009", "9", "0018"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(AddDecimalStrings(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), QString::fromLatin1(c.sum))
            << c.a << " + " << c.b;
}

TEST(WaybillNumbers, ARunCountsUpTheLastDigitsByTheStep) {
    // The first number is the start itself. "YT98CN" by 3 gives 98, 101 and 104 between an
    // unchanged prefix and suffix. "ABC" has no digits to count, so the same text is repeated for
    // the whole count.
    struct SCase {
        const char* start;
        const char* step;
        int32_t count;
        QStringList numbers;
    } const cases[] = {
        {"SF0098", "1", 3, {QStringLiteral("SF0098"), QStringLiteral("SF0099"), QStringLiteral("SF0100")}},
        {"9", "5", 2, {QStringLiteral("9"), QStringLiteral("14")}},
        {"ABC", "1", 2, {QStringLiteral("ABC"), QStringLiteral("ABC")}},
        {"YT98CN", "3", 3, {QStringLiteral("YT98CN"), QStringLiteral("YT101CN"), QStringLiteral("YT104CN")}},
        {"SF0098", "1", 0, {}},
    };
    for (const SCase& c : cases) {
        // The old entry must disappear, so the list is replaced and not appended to; with a count
        // of 0 it ends up empty.
        QStringList numbers{QStringLiteral("old")};
        GenerateWaybillNumbers(QString::fromLatin1(c.start), QString::fromLatin1(c.step), c.count, numbers);
        EXPECT_EQ(numbers, c.numbers) << c.start;
    }
}

TEST_F(TradeGroupingStore, NumbersGoToTradesOneByOneWithTheStoredCompanyCode) {
    // Each entry holds an id, a code and a name. The assignments below look up the name, the third
    // text, and take the code, the second.
    store->SetLogisticCompanyInfo({{QStringLiteral("1"), QStringLiteral("ZTO"), QStringLiteral("中通快递")},
                                   {QStringLiteral("2"), QStringLiteral("YTO"), QStringLiteral("圆通速递")}});
    struct SCase {
        QString company;
        QString code;
    } const cases[] = {
        {QStringLiteral("圆通速递"), QStringLiteral("YTO")},
        {QStringLiteral("不存在快递"), QString()},
        {QStringLiteral("中通"), QString()},  // names match whole
    };
    for (const SCase& c : cases) {
        // Three trades but two numbers: the numbers run out, and the third trade must keep the
        // waybill number it had. An unknown company still sets the name on the numbered trades and
        // leaves the code empty.
        std::vector<CTradeInfo> trades(3);
        trades[2].out_sid = QStringLiteral("kept");
        AssignWaybillNumbersSingly(*store, trades, c.company, {QStringLiteral("N1"), QStringLiteral("N2")});
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(trades[i].company_name, c.company);
            EXPECT_EQ(trades[i].company_code, c.code);
            EXPECT_EQ(trades[i].out_sid, QStringLiteral("N%1").arg(i + 1));
        }
        EXPECT_EQ(trades[2].out_sid, QStringLiteral("kept"));
    }
}

TEST_F(TradeGroupingStore, MergedEveryTradeTakesTheNumberOfItsGroup) {
    store->SetLogisticCompanyInfo({{QStringLiteral("1"), QStringLiteral("ZTO"), QStringLiteral("中通快递")}});
    std::vector<CTradeInfo> trades(4);
    // The last list gives the row id of each trade by position, and the i-th number belongs to the
    // i-th group. So trades 5, 9, 7 and 4 look up groups 0, 1, 0 and 1 and take A, B, A and B.
    AssignWaybillNumbersMerged(*store, trades, QStringLiteral("中通快递"), {QStringLiteral("A"), QStringLiteral("B")},
                               {{5, 7}, {9, 4}}, {5, 9, 7, 4});
    QStringList sids;
    for (const CTradeInfo& trade : trades) {
        sids << trade.out_sid;
        EXPECT_EQ(trade.company_code, QStringLiteral("ZTO"));
        EXPECT_EQ(trade.company_name, QStringLiteral("中通快递"));
    }
    EXPECT_EQ(sids, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")}));
}
