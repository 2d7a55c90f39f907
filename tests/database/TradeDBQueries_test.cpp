// The trade store's queries for the trade views on a real Trade.db: the list search by status, pay time,
// keyword and sort order, list rows, full trades with their order lines, delivery data, ids and counts.

#include "TradeStoreFixture.h"

#include <algorithm>

using namespace test;
using sqlite3xx::SQLite3Database;

namespace {

// One line of the table below, with the fields the searches look at. Tid and payTime are read as
// Latin-1 and must stay ASCII; buyer, receiver and titles are read as UTF-8. An empty payTime
// marks an unpaid trade.
struct STradeRow {
    const char* tid;
    int32_t status;
    int32_t sellerRate;
    int32_t fullinfo;
    const char* payTime;
    const char* buyer;
    const char* receiver;
    const char* titles;
    double payment;
    double postFee;
};

// Row ids follow the order of this table (1 to 10).
const STradeRow kTrades[] = {
    {"ship-1", 20, 0, 0, "2012-05-03 00:00:00", "alice", "张三", "红色 T恤", 100, 10},
    {"ship-2", 20, 0, 0, "2012-05-01 00:00:00", "bob", "李四", "折扣 50% 外套", 80, 0},
    {"ship-3", 20, 0, 0, "", "carol", "王五", "a_b 帽子", 60, 5},
    {"ship-old", 20, 0, 0, "2011-01-01 00:00:00", "dave", "赵六", "旧货", 30, 0},
    {"ship-details", 20, 0, 1, "2012-05-04 00:00:00", "erin", "孙七", "没下载完", 20, 0},
    {"sent-1", 30, 0, 0, "2012-05-02 00:00:00", "frank", "周八", "axb 围巾", 50, 8},
    {"done-1", 40, 0, 0, "2012-04-02 00:00:00", "grace", "吴九", "500 元 鞋", 90, 12},
    {"rated-1", 40, 1, 0, "2012-04-03 00:00:00", "heidi", "郑十", "a\\b 袜子", 15, 3},
    {"closed-1", 50, 0, 0, "2012-04-04 00:00:00", "ivan", "钱一", "关闭", 10, 0},
    {"ship-4", 20, 0, 0, "2012-05-05 00:00:00", "Alice2", "张三", "蓝色 T恤", 100, 30},
};

// The default limit of Search. It lies between ship-old, paid in 2011, and the other paid trades,
// so just that one falls out.
const QString kSince = QStringLiteral("2012-01-01 00:00:00");

// Each test gets a store of its own filled with kTrades, so a test may change trades freely and
// still name them by row ids 1 to 10.
class TradeDBQueries : public testing::Test {
protected:
    void SetUp() override {
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
        for (const STradeRow& r : kTrades) {
            CTradeInfo trade = MakeTrade(QString::fromLatin1(r.tid), 2);
            trade.status = r.status;
            trade.seller_rate = r.sellerRate;
            trade.download_fullinfo = r.fullinfo;
            trade.pay_time = QString::fromLatin1(r.payTime);
            trade.buyer_nick = QString::fromUtf8(r.buyer);
            trade.receiver_name = QString::fromUtf8(r.receiver);
            trade.goods_titles = QString::fromUtf8(r.titles);
            trade.payment = r.payment;
            trade.post_fee = r.postFee;
            // A trade that was not inserted would shift the row ids of those after it. A fatal
            // failure in SetUp also keeps the test body from running on such a store.
            ASSERT_EQ(store->InsertTrades(trade), 1);
        }
    }

    // The tids a search lists, in the order it lists them.
    QStringList Search(const QString& keyword, int32_t kind, const QStringList& sort = {QStringLiteral("pay_time")},
                       bool ascending = true, const QString& since = kSince) {
        // Searches in two steps, row ids first and then the tid of each. The second call answers
        // in the order of the ids it is given, so the result keeps the order of the search.
        std::vector<int64_t> rows;
        store->GetTradesRowIds(keyword, kind, since, sort, ascending, rows);
        QStringList tids;
        store->GetTidByRowid(rows, tids);
        return tids;
    }

    std::unique_ptr<CTradeDB> store;
};

// ---- the list search ----

TEST_F(TradeDBQueries, EachListKindListsItsStatusAndRating) {
    struct SCase {
        int32_t kind;
        QStringList tids;
    };
    // Kind 0 takes status 20 and kind 1 status 30. Kinds 2 and 3 share status 40 and are told
    // apart by seller_rate, 0 for done-1 and 1 for rated-1. The order is by pay time, where the
    // empty one of ship-3 sorts before any date. Closed-1 with status 50 is in none of the lists.
    const SCase cases[] = {
        {0, {"ship-3", "ship-2", "ship-1", "ship-4"}},
        {1, {"sent-1"}},
        {2, {"done-1"}},
        {3, {"rated-1"}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Search(QString(), c.kind), c.tids) << c.kind;
}

TEST_F(TradeDBQueries, AnotherListKindListsNothingAndAppendsNothing) {
    for (const int32_t kind : {4, -1, 99}) {
        // The 42 put in beforehand shows that the caller's vector is neither cleared nor extended
        // for an unknown kind.
        std::vector<int64_t> rows{42};
        store->GetTradesRowIds(QString(), kind, kSince, {QStringLiteral("pay_time")}, true, rows);
        EXPECT_EQ(rows, std::vector<int64_t>{42}) << kind;
    }
}

TEST_F(TradeDBQueries, ThePayTimeLimitKeepsUnpaidTradesAndDropsOlderOnes) {
    EXPECT_TRUE(Search(QString(), 0).contains(QStringLiteral("ship-3")));
    EXPECT_FALSE(Search(QString(), 0).contains(QStringLiteral("ship-old")));
    // An empty limit switches the filter off, and the trade of 2011 comes back.
    EXPECT_TRUE(
        Search(QString(), 0, {QStringLiteral("pay_time")}, true, QString()).contains(QStringLiteral("ship-old")));
    // Ship-2, paid on 1 May, falls below this limit, while the unpaid ship-3 passes although its
    // empty pay time is less than any date.
    EXPECT_EQ(Search(QString(), 0, {QStringLiteral("pay_time")}, true, QStringLiteral("2012-05-02 00:00:00")),
              (QStringList{QStringLiteral("ship-3"), QStringLiteral("ship-1"), QStringLiteral("ship-4")}));
}

TEST_F(TradeDBQueries, ATradeWhoseDetailsAreNotDownloadedIsNeverListed) {
    // Ship-details has status 20 and a pay time inside the limit, so only its download_fullinfo of
    // 1 holds it back. It is tried without a keyword and with its own buyer's name, because a
    // keyword adds a further condition to the query.
    for (const QString& keyword : {QString(), QStringLiteral("erin")})
        EXPECT_FALSE(Search(keyword, 0).contains(QStringLiteral("ship-details")));
}

TEST_F(TradeDBQueries, AKeywordMatchesBuyerReceiverOrGoodsTitlesAndOnlyItself) {
    struct SCase {
        const char* keyword;
        int32_t kind;
        QStringList tids;
    };
    // The cases with no result are chosen so that a wildcard would find something: as a pattern
    // "50%" would match "500 元 鞋" of done-1, "a_b" would match "axb 围巾" of sent-1, and a single
    // "_" would match any text that is not empty.
    const SCase cases[] = {
        {"alice", 0, {"ship-1", "ship-4"}},  // buyer, ASCII letters in any case
        {"张三", 0, {"ship-1", "ship-4"}},   // receiver
        {"T恤", 0, {"ship-1", "ship-4"}},    // goods titles
        {"50%", 0, {"ship-2"}},              // a literal percent sign
        {"%", 0, {"ship-2"}},                //
        {"50%", 2, {}},                      // not "500"
        {"a_b", 0, {"ship-3"}},              // the underscore is no wildcard: not "axb"
        {"a_b", 1, {}},                      //
        {"_", 2, {}},                        //
        {"a\\b", 3, {"rated-1"}},            // the escape character itself
        {"\\", 0, {}},                       //
        {"nobody", 0, {}},                   //
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Search(QString::fromUtf8(c.keyword), c.kind), c.tids) << c.keyword;
}

TEST_F(TradeDBQueries, TheSortFollowsTheChosenExpressionsAndDirection) {
    // The payments less postage are 55 for ship-3, 70 for ship-4, 80 for ship-2 and 90 for ship-1.
    // Payment alone would leave ship-1 and ship-4 level at 100.
    EXPECT_EQ(Search(QString(), 0, {QStringLiteral("payment - post_fee")}, true),
              (QStringList{QStringLiteral("ship-3"), QStringLiteral("ship-4"), QStringLiteral("ship-2"),
                           QStringLiteral("ship-1")}));
    // Every expression takes the direction: receivers descending (王五, 李四, 张三), then the pay times of
    // 张三's two trades descending too.
    EXPECT_EQ(Search(QString(), 0, {QStringLiteral("receiver_name"), QStringLiteral("pay_time")}, false),
              (QStringList{QStringLiteral("ship-3"), QStringLiteral("ship-2"), QStringLiteral("ship-4"),
                           QStringLiteral("ship-1")}))
        << "the direction applies to every expression";
    EXPECT_EQ(Search(QString(), 0, {QStringLiteral("receiver_name"), QStringLiteral("pay_time")}, true),
              (QStringList{QStringLiteral("ship-1"), QStringLiteral("ship-4"), QStringLiteral("ship-2"),
                           QStringLiteral("ship-3")}));
    // One entry of the sort list may itself hold two columns and a direction, so entries are not
    // plain column names. Here it counts that the query runs and still lists the four trades.
    EXPECT_EQ(Search(QString(), 0, {QStringLiteral("express_print_status DESC , express_last_print_time")}).size(), 4);
    EXPECT_EQ(Search(QString(), 0, {}).size(), 4) << "no expression: listed unsorted";
}

// Rows 1, 2, 3 and 10 are ship-1 to ship-4, the four trades that list kind 0 shows. Their
// nick_order values are set so that the merged order would not come last without the collation's
// own rule.
TEST_F(TradeDBQueries, TheBuyerSortUsesTheCollationRegisteredOnTheCallingThread) {
    CTradeInfo nick;
    for (const auto& [row, text] : {std::pair{1, u"[多单]a"}, {2, u"c"}, {3, u"b"}, {10, u"a"}}) {
        nick.nick_order = QString::fromUtf16(text);
        // Only the fields named in the list are written, which is why one otherwise unfilled
        // CTradeInfo can serve for all four rows.
        store->UpdateTradeFields(row, nick, {QStringLiteral("nick_order")});
    }
    // Merged orders last, the others by their text.
    static const auto mergedLast = [](void*, int leftBytes, const void* left, int rightBytes, const void* right) {
        // SQLite hands over lengths in bytes and no terminating zero, so the length is halved to
        // UTF-16 units and passed along.
        const QString a = QString::fromUtf16(static_cast<const char16_t*>(left), leftBytes / 2);
        const QString b = QString::fromUtf16(static_cast<const char16_t*>(right), rightBytes / 2);
        const bool am = a.startsWith(QStringLiteral("[多单]"));
        const bool bm = b.startsWith(QStringLiteral("[多单]"));
        // When just one side is merged, that side is the greater whichever way round the two
        // arrive. A collation has to be consistent in this, or the sort order is undefined.
        if (am != bm)
            return am ? 1 : -1;
        return a < b ? -1 : a > b ? 1 : 0;
    };
    // Must come before the search: SQLite refuses to prepare a query naming a collation its
    // connection does not know.
    ASSERT_EQ(store->CreateCollation16(QStringLiteral("multi_order"), SQLITE_UTF16, nullptr, mergedLast), SQLITE_OK);
    // Gives a, b, c and then the merged one.
    EXPECT_EQ(Search(QString(), 0, {QStringLiteral("nick_order collate multi_order")}, true),
              (QStringList{QStringLiteral("ship-4"), QStringLiteral("ship-3"), QStringLiteral("ship-2"),
                           QStringLiteral("ship-1")}));
}

// An expression has to equal one of the trade list's choices exactly. PAY_TIME would be a valid
// column for SQLite and is still refused for its case, and an empty expression is refused although
// an empty list of them is accepted.
TEST_F(TradeDBQueries, SortExpressionsOutsideTheTradeListsChoiceAreRefused) {
    for (const QString& expression :
         {QStringLiteral("pay_time; DROP TABLE Trades"), QStringLiteral("(SELECT tid FROM Trades)"),
          QStringLiteral("PAY_TIME"), QString()}) {
        std::vector<int64_t> rows;
        EXPECT_EQ(RaisedCode([&] { store->GetTradesRowIds(QString(), 0, kSince, {expression}, true, rows); }),
                  QStringLiteral("DBERR_DATABASE_PREPARING"))
            << expression.toStdString();
        EXPECT_TRUE(rows.empty());
    }
}

// ---- reading by row id ----

TEST_F(TradeDBQueries, ListRowsComeInTheGivenOrderWithTheGoodsAmount) {
    // Starts with one row already in the vector, so the results of the three ids stand at 1 to 3.
    std::vector<STradeListRow> rows(1);
    store->GetTMListHeaders({10, 1, 999}, rows);
    ASSERT_EQ(rows.size(), 4u) << "appended";
    EXPECT_EQ(rows[1].buyer_nick, QStringLiteral("Alice2"));
    // The total is the payment without the postage: 100 less 30 here, and 100 less 10 for the
    // trade of row 1 below.
    EXPECT_EQ(rows[1].total_price, 70.0);
    EXPECT_EQ(rows[1].shipping, shipping_type::kExpress);
    EXPECT_EQ(rows[1].num, 4);
    EXPECT_EQ(rows[2].buyer_nick, QStringLiteral("alice"));
    EXPECT_EQ(rows[2].total_price, 90.0);
    EXPECT_EQ(rows[2].receiver_name, QStringLiteral("张三"));
    EXPECT_TRUE(rows[2].express_print.isEmpty());

    // An id without a trade still gets a row, holding default values, so that results and ids can
    // be paired by position.
    const STradeListRow& missing = rows[3];
    EXPECT_EQ(missing.shipping, -1);
    EXPECT_EQ(missing.num, 0);
    EXPECT_EQ(missing.total_price, 0.0);
    EXPECT_TRUE(missing.buyer_nick.isEmpty());

    store->GetTMListHeaders({}, rows);
    EXPECT_EQ(rows.size(), 4u);
}

TEST_F(TradeDBQueries, FullTradesComeWithExactlyTheirOrderLinesInOrder) {
    CTradeInfo extra = MakeTrade(QStringLiteral("ship-1"));
    extra.orders = {MakeOrder(QStringLiteral("ship-1"), QStringLiteral("ship-1-0"), 1001)};
    store->UpdateLogiAndExpressNum(extra);
    store->InsertNumid(1001);
    store->UpdateItemShortName(QStringLiteral("短名"), 1001);

    // Three trades are in the vector beforehand and four come back: this read replaces the
    // content, where GetTMListHeaders appends to it.
    std::vector<CTradeInfo> trades(3);
    // Row 2 is asked for twice and is delivered twice, each time at its own position; 999 has no
    // trade and leaves an empty one with status -1 between them.
    store->GetTradesDetails({2, 1, 999, 2}, trades);
    ASSERT_EQ(trades.size(), 4u);
    EXPECT_EQ(trades[0].tid, QStringLiteral("ship-2"));
    EXPECT_EQ(trades[3].tid, QStringLiteral("ship-2"));
    EXPECT_EQ(trades[1].tid, QStringLiteral("ship-1"));
    ASSERT_EQ(trades[1].orders.size(), 3u);
    EXPECT_EQ(trades[1].orders[0].tid, QStringLiteral("ship-1-0"));
    EXPECT_EQ(trades[1].orders[1].tid, QStringLiteral("ship-1-1"));
    EXPECT_EQ(trades[1].orders[0].item_short_name, QStringLiteral("短名"));
    EXPECT_EQ(trades[1].orders[1].item_short_name, QStringLiteral("短名")) << "the line of item 1001";
    EXPECT_TRUE(trades[1].orders[2].item_short_name.isEmpty());
    // The order lines of several trades are read in one call, so each must end up with the trade
    // it belongs to.
    for (const COrderInfo& line : trades[0].orders)
        EXPECT_EQ(line.parent_tid, QStringLiteral("ship-2"));
    EXPECT_TRUE(trades[2].tid.isEmpty());
    EXPECT_TRUE(trades[2].orders.empty());
    EXPECT_EQ(trades[2].status, -1);

    // No ids empty the vector rather than leaving the earlier trades in it.
    store->GetTradesDetails({}, trades);
    EXPECT_TRUE(trades.empty());
}

TEST_F(TradeDBQueries, DeliveryDataAndTradeIdsFollowTheGivenRowIds) {
    CTradeInfo sent;
    sent.out_sid = QStringLiteral("SF100");
    sent.company_code = QStringLiteral("SF");
    sent.shipping = shipping_type::kVirtual;
    store->UpdateTradeFields(6, sent,
                             {QStringLiteral("out_sid"), QStringLiteral("company_code"), QStringLiteral("shipping")});

    std::vector<SDeliveryInfo> deliveries(2);
    store->GetDeliveryInformation({6, 404}, deliveries);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].tid, QStringLiteral("sent-1"));
    EXPECT_EQ(deliveries[0].out_sid, QStringLiteral("SF100"));
    EXPECT_EQ(deliveries[0].company_code, QStringLiteral("SF"));
    EXPECT_EQ(deliveries[0].shipping, shipping_type::kVirtual);
    // The type was not among the fields named in the update, so it is still the one the trade was
    // inserted with.
    EXPECT_EQ(deliveries[0].type, QStringLiteral("fixed"));
    EXPECT_TRUE(deliveries[1].tid.isEmpty());
    EXPECT_EQ(deliveries[1].shipping, -1);

    QStringList tids{QStringLiteral("stale")};
    // The old entry is dropped, the unknown id 404 gives an empty tid at its place, and the
    // repeated id is answered twice.
    store->GetTidByRowid({3, 404, 3}, tids);
    EXPECT_EQ(tids, (QStringList{QStringLiteral("ship-3"), QString(""), QStringLiteral("ship-3")}));
    store->GetTidByRowid({}, tids);
    EXPECT_TRUE(tids.isEmpty());
}

// ---- ids and counts ----

TEST_F(TradeDBQueries, AllRowIdsAndTheTradesStillToDownload) {
    // The entry put in first stays at the front and the ten trades follow it: row ids are appended
    // here, while the list of tids below is replaced.
    std::vector<int64_t> rows{0};
    store->GetAllTradeRowIds(rows);
    EXPECT_EQ(rows.size(), std::size(kTrades) + 1);
    EXPECT_EQ(rows.front(), 0);

    QStringList tids{QStringLiteral("stale")};
    store->GetDownloadFullinfoFlag(tids);
    EXPECT_EQ(tids, QStringList{QStringLiteral("ship-details")});
    EXPECT_EQ(store->GetTradesCountNeedDownload(), 1);
}

TEST_F(TradeDBQueries, VirtualAndCashOnDeliveryTradesAreCountedAmongTheGivenOnes) {
    CTradeInfo change;
    change.shipping = shipping_type::kVirtual;
    store->UpdateTradeFields(1, change, {QStringLiteral("shipping")});
    store->UpdateTradeFields(2, change, {QStringLiteral("shipping")});
    // The same object still carries the virtual shipping, but only the type is named, so row 3
    // does not become a virtual trade; the count of 0 for it below depends on that.
    for (const auto& [row, type] : {std::pair{3, "cod"}, {4, "distribution"}, {5, "auto_delivery"}, {6, "codx"}}) {
        change.type = QString::fromLatin1(type);
        store->UpdateTradeFields(row, change, {QStringLiteral("type")});
    }
    // Rows 1 and 2 were made virtual and row 3 was not.
    EXPECT_EQ(store->GetVistualTradesCount({1, 2, 3}), 2);
    EXPECT_EQ(store->GetVistualTradesCount({3}), 0);
    // Five ids give three: cod, distribution and auto_delivery on rows 3 to 5 count. Row 1 still
    // has its inserted type, and codx on row 6 merely begins like cod.
    EXPECT_EQ(store->GetCodTradesCount({1, 3, 4, 5, 6}), 3);
    EXPECT_EQ(store->GetVistualTradesCount({}), 0);
    EXPECT_EQ(store->GetCodTradesCount({}), 0);
}

}  // namespace
