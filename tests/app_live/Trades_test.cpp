// The trades of the demo shop through the data service: the changed-trades download into the member's own
// trade store, one trade in full, the logistics companies, consignment of every kind and rating, each
// checked against what the stand-in recorded and what it holds afterwards.

#include "DataServiceFixture.h"

#include "app/core/UserConfig.h"
#include "database/TradeDB.h"

#include <map>
#include <set>

namespace live {

namespace {

// The window of a whole download. The text form has a fixed width with the largest unit first, so
// comparing two such strings compares the times.
const QString kTradesFrom = QStringLiteral("2000-01-01 00:00:00");
const QString kTradesTo = QStringLiteral("2037-12-31 23:59:59");

// The helpers give three views of the same trades to hold against each other: the summaries of a
// download, the full trade read from the marketplace, and the rows of the member's trade store.
class TradesTest : public DataServiceTest {
protected:
    // The pointer is used unchecked, so the member must be logged in and the trade store must be
    // open before a test calls this.
    CTradeDB& TradeStore() { return *user->GetTradeDB(); }

    // A failed download also returns a list, an empty one, so the caller has to look at code
    // before relying on the result.
    std::vector<STradeSummary> DownloadAll(QString& code, QString& message) {
        std::vector<STradeSummary> trades;
        WebKiss().DownloadTrades(kTradesFrom, kTradesTo, trades, code, message);
        return trades;
    }

    // Uses EXPECT because the ASSERT macros of GoogleTest return without a value and cannot stand
    // in a function that returns one. After a failure the test goes on with whatever the trade
    // then holds.
    CTradeInfo FullTrade(const QString& tid) {
        CTradeInfo trade;
        QString code, message;
        WebKiss().GetTradeFullInfo(tid, trade, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << tid.toStdString() << " " << message.toStdString();
        return trade;
    }

    // Every trade of the shop in full, stored in the member's trade store with the refund states of its
    // order lines cleared; the refund states the marketplace holds, by order id.
    std::map<QString, int32_t> StoreEveryTradeWithoutRefundStates(const std::vector<STradeSummary>& summaries) {
        std::map<QString, int32_t> refunds;
        for (const STradeSummary& summary : summaries) {
            CTradeInfo trade = FullTrade(summary.tid);
            for (COrderInfo& order : trade.orders) {
                refunds[order.tid] = order.refund_status;
                order.refund_status = -1;
            }
            trade.download_fullinfo = 0;
            // The count of 1 shows that the trade was really stored; otherwise the later
            // comparisons of refund states would run on fewer rows than the shop has.
            EXPECT_EQ(TradeStore().InsertTrades(trade), 1);
        }
        return refunds;
    }

    // The refund state of every stored order line, by order id.
    std::map<QString, int32_t> StoredRefundStates() {
        // The store is read in two steps, the row ids first and then the records of those rows, so
        // what comes back is what was written and not a copy kept by the test.
        std::vector<int64_t> rowIds;
        TradeStore().GetAllTradeRowIds(rowIds);
        std::vector<CTradeInfo> trades;
        TradeStore().GetTradesDetails(rowIds, trades);
        std::map<QString, int32_t> refunds;
        for (const CTradeInfo& trade : trades)
            for (const COrderInfo& order : trade.orders)
                refunds[order.tid] = order.refund_status;
        return refunds;
    }

    // The first summary of that status and trade type.
    static QString FindTrade(const std::vector<STradeSummary>& summaries, int32_t status, const QString& type,
                             const QString& except = QString()) {
        // Takes the first match in the order of the download and gives an empty string when there
        // is none, which callers must check. The default except shuts out no trade that has an id.
        for (const STradeSummary& summary : summaries)
            if (summary.status == status && summary.type == type && summary.tid != except)
                return summary.tid;
        return QString();
    }

    // The row of the member's trade store that holds the trade; 0 when none does.
    int64_t StoredRowId(const QString& tid) {
        std::vector<int64_t> rowIds;
        TradeStore().GetAllTradeRowIds(rowIds);
        QStringList tids;
        // The two lists are matched by index, so this relies on the tids coming back in the order
        // of rowIds. The size check in the loop keeps a shorter or longer answer from reading past
        // either list.
        TradeStore().GetTidByRowid(rowIds, tids);
        for (qsizetype i = 0; i < tids.size() && size_t(i) < rowIds.size(); ++i)
            if (tids[i] == tid)
                return rowIds[size_t(i)];
        return 0;
    }

    // The marker tells a parameter that was not sent from one sent empty, which reads as an empty
    // string. The parameter must be text: for another JSON type, value() throws instead of giving
    // the default.
    static QString Param(const nlohmann::json& request, const char* name) {
        const nlohmann::json params = request.value("params", nlohmann::json::object());
        return QString::fromStdString(params.value(name, std::string("<absent>")));
    }
};

TEST_F(TradesTest, AWholeDownloadConvertsEveryTradeAndWritesTheRefundStatesOfItsOrders) {
    QString code, message;
    const std::vector<STradeSummary> summaries = DownloadAll(code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    // More trades than one page holds: every page of the window is read.
    ASSERT_GT(summaries.size(), 50u);
    // Rounds up to whole pages of 50: 51 trades make (51 + 49) / 50 = 2 requests, 100 also make 2,
    // and 101 make 3. A further request after a full last page would fail this.
    EXPECT_EQ(MethodRequests("zanvel.trades.sold.increment.get").size(), (summaries.size() + 49) / 50);

    // The store is filled after the first download and before the second, so the refund states
    // found at the end can come from the second one alone.
    const std::map<QString, int32_t> marketRefunds = StoreEveryTradeWithoutRefundStates(summaries);
    std::set<int32_t> statuses;
    std::set<int32_t> refundCodes;
    std::set<QString> types;
    std::set<int32_t> shippings;
    for (const STradeSummary& summary : summaries) {
        // The summary comes from the list answer and this record from the answer for a single
        // trade, so the comparisons below check the two conversions against each other.
        const CTradeInfo full = FullTrade(summary.tid);
        EXPECT_EQ(summary.status, full.status) << summary.tid.toStdString();
        EXPECT_EQ(summary.type, full.type);
        EXPECT_EQ(summary.modified, full.modified);
        EXPECT_EQ(summary.consign_time, full.consign_time);
        EXPECT_EQ(summary.end_time, full.end_time);
        EXPECT_EQ(summary.seller_rate, full.seller_rate);
        // The number of items of the trade, never the 0 of a field left unread.
        EXPECT_GT(summary.num, 0) << summary.tid.toStdString();
        EXPECT_EQ(summary.num, full.num) << summary.tid.toStdString();
        statuses.insert(summary.status);
        types.insert(summary.type);
        shippings.insert(full.shipping);
    }
    for (const auto& [oid, refund] : marketRefunds)
        refundCodes.insert(refund);
    // The sets are compared whole, so a missing code fails as much as an unexpected one. The
    // refund codes contain no -1, which is what lets -1 mark a cleared state in the store.
    EXPECT_EQ(statuses, (std::set<int32_t>{-1, 10, 20, 30, 40, 50, 60, 70, 71}));
    EXPECT_EQ(refundCodes, (std::set<int32_t>{10, 20, 30, 40, 50, 60, 70}));
    EXPECT_TRUE(types.count(QStringLiteral("cod")));
    EXPECT_TRUE(shippings.count(shipping_type::kVirtual));

    // The store's order lines had no refund states; the download writes the marketplace's.
    const std::map<QString, int32_t> stored = StoredRefundStates();
    // Both maps are keyed by order line, so equal sizes mean that no line was lost on its way
    // through the store.
    ASSERT_EQ(stored.size(), marketRefunds.size());
    std::set<int32_t> storedCodes;
    for (const auto& [oid, refund] : stored)
        storedCodes.insert(refund);
    // Makes sure that the starting point is really cleared; without this the last comparison could
    // pass although the download wrote nothing.
    EXPECT_EQ(storedCodes, std::set<int32_t>{-1});
    std::vector<STradeSummary> again = DownloadAll(code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(again.size(), summaries.size());
    // Compares line by line, so a right state written to the wrong order line fails as well.
    EXPECT_EQ(StoredRefundStates(), marketRefunds);
}

TEST_F(TradesTest, AnIncrementalWindowGivesTheTradesModifiedInsideIt) {
    QString code, message;
    const std::vector<STradeSummary> all = DownloadAll(code, message);
    ASSERT_GT(all.size(), 20u);
    // The bounds are the times of real trades, so the window also tests its ends: a trade changed
    // exactly at from or to belongs to it.
    const QString from = all[10].modified;
    const QString to = all[19].modified;
    std::vector<STradeSummary> window(1);  // what the caller held stays in front
    WebKiss().DownloadTrades(from, to, window, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    // Counted from the whole list and not taken as the ten trades from 10 to 19, because others
    // may share the time at either end and then fall inside the window too.
    size_t expected = 0;
    for (const STradeSummary& summary : all)
        expected += summary.modified >= from && summary.modified <= to;
    ASSERT_EQ(window.size(), 1 + expected);
    // The entry the caller held is an empty summary. It must still be first, and for that reason
    // the loop below starts at 1.
    EXPECT_TRUE(window[0].tid.isEmpty());
    for (size_t i = 1; i < window.size(); ++i) {
        EXPECT_GE(window[i].modified, from);
        EXPECT_LE(window[i].modified, to);
    }
}

// A page that fails ends the download with its code: nothing is appended and no refund state is written,
// although the first page had been read.
TEST_F(TradesTest, AFailedPageWritesNothingAndReportsItsCode) {
    QString code, message;
    const std::vector<STradeSummary> all = DownloadAll(code, message);
    ASSERT_GT(all.size(), 50u);
    // With the stored states at -1, a refund state written from the first page would show as a
    // difference from before.
    StoreEveryTradeWithoutRefundStates(all);
    const std::map<QString, int32_t> before = StoredRefundStates();

    // Bound to page 2, so page 1 is still answered; the check for more than 50 trades ensures that
    // there is a page 2 to ask for. The count of -1 keeps the fault up, so asking for the page
    // again fails too.
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"method", "zanvel.trades.sold.increment.get"},
                        {"page_no", 2},
                        {"code", 7},
                        {"msg", "App Call Limited"},
                        {"count", -1}});
    // One entry stands for what the caller held, and a size of 1 afterwards shows that the rows of
    // page 1 were not handed over.
    std::vector<STradeSummary> trades(1);
    WebKiss().DownloadTrades(kTradesFrom, kTradesTo, trades, code, message);
    // Only the start is compared: the code text carries more after the comma.
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
    EXPECT_EQ(message, QStringLiteral("App Call Limited"));
    EXPECT_EQ(trades.size(), 1u);
    EXPECT_EQ(StoredRefundStates(), before);
}

TEST_F(TradesTest, AFullTradeIsConvertedWithItsTitlesShippingAndOrderLines) {
    // A trade with two order lines. Its title is made from both, in the order of the lines, joined
    // by " + " behind a mark for several goods, and its num of 2 covers the whole trade.
    const CTradeInfo several = FullTrade(QStringLiteral("5200000003"));
    EXPECT_EQ(several.status, trade_status::kTradeClosedByZanvel);
    EXPECT_EQ(several.shipping, shipping_type::kPost);
    EXPECT_EQ(several.goods_titles, QStringLiteral("[多件]手绘陶瓷马克杯 大容量 送勺 + 明前春 西湖龙井 250g"));
    EXPECT_EQ(several.num, 2);
    EXPECT_EQ(several.receiver_distrinct, QStringLiteral("天河区"));
    ASSERT_EQ(several.orders.size(), 2u);
    // The line has an id of its own and names its trade in parent_tid; the refund state belongs to
    // the line, so the two lines of one trade can differ.
    EXPECT_EQ(several.orders[0].tid, QStringLiteral("52000000031"));
    EXPECT_EQ(several.orders[0].parent_tid, QStringLiteral("5200000003"));
    EXPECT_EQ(several.orders[0].refund_status, refund_status::kWaitBuyerReturnGoods);
    EXPECT_EQ(several.orders[0].numid, 4100000001LL);
    EXPECT_EQ(several.orders[0].seller_code, QStringLiteral("MUG-001"));
    EXPECT_EQ(several.orders[0].outer_sku_id, QStringLiteral("MUG-001-W"));
    EXPECT_EQ(several.orders[1].refund_status, refund_status::kClosed);

    // Here the title stands without the mark and the joining sign. The company code is the one the
    // consignment test sends for goods that need no shipping.
    const CTradeInfo virtualGoods = FullTrade(QStringLiteral("5200000006"));
    EXPECT_EQ(virtualGoods.shipping, shipping_type::kVirtual);
    EXPECT_EQ(virtualGoods.company_code, QStringLiteral("@WUXUWULIU"));
    EXPECT_EQ(virtualGoods.company_name, QStringLiteral("无需物流"));
    EXPECT_EQ(virtualGoods.goods_titles, QStringLiteral("明前春 西湖龙井 电子礼券"));

    // An unknown trade: the marketplace's code, and the record as it was.
    CTradeInfo untouched;
    // A value the marketplace would not give, so finding it afterwards shows that the failed call
    // did not reset or replace the record.
    untouched.tid = QStringLiteral("mine");
    QString code, message;
    WebKiss().GetTradeFullInfo(QStringLiteral("5200000099"), untouched, code, message);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:41,"))) << code.toStdString();
    EXPECT_EQ(untouched.tid, QStringLiteral("mine"));
    EXPECT_TRUE(untouched.orders.empty());
}

TEST_F(TradesTest, TheLogisticsCompaniesAreTheRecommendedOnesThenTheOthers) {
    std::vector<LogisticsCompanyRecord> companies;
    QString code, message;
    WebKiss().GetLogisticsCompanies(companies, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    const std::vector<nlohmann::json> requests = MethodRequests("zanvel.logistics.companies.get");
    // The list is put together from two requests, and their order decides the order of the
    // companies: the recommended ones come first.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Param(requests[0], "is_recommended"), QStringLiteral("true"));
    EXPECT_EQ(Param(requests[1], "is_recommended"), QStringLiteral("false"));
    ASSERT_GE(companies.size(), 2u);
    std::set<QString> codes;
    for (const LogisticsCompanyRecord& company : companies) {
        EXPECT_FALSE(company.company_id.isEmpty());
        EXPECT_NE(company.company_id, QStringLiteral("0"));
        EXPECT_FALSE(company.company_name.isEmpty());
        // insert reports false in second for a code already in the set, so a company that appears
        // twice in the joined list fails here.
        EXPECT_TRUE(codes.insert(company.company_code).second) << company.company_code.toStdString();
    }

    // A failure adds nothing to what the caller holds.
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.logistics.companies.get"}, {"code", 7}});
    std::vector<LogisticsCompanyRecord> kept(1);
    WebKiss().GetLogisticsCompanies(kept, code, message);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
    EXPECT_EQ(kept.size(), 1u);
}

// Each kind of consignment sends the member's sender settings and the kind the trade needs; the trade
// then waits for the buyer's confirmation and cannot be consigned twice.
TEST_F(TradesTest, EachKindOfConsignmentSendsItsParametersAndMovesTheTradeOn) {
    // Taken by reference: the settings are changed in the member's own configuration. They are not
    // passed to SendTradeOnce, so they must be in place before the first consignment below.
    CUserConfig& config = user->GetUserConfig();
    config.SenderInfo.SenderName = QStringLiteral("张店长");
    config.SenderInfo.Area_Id = QStringLiteral("330106");
    config.SenderInfo.DetailAddress = QStringLiteral("文一西路 8 号");
    config.SenderInfo.Zip = QStringLiteral("310013");
    // Area code, number and extension are kept apart here and sent as one seller_phone, joined by
    // hyphens: 0571, 86001234 and 8 become 0571-86001234-8.
    config.SenderInfo.Code = QStringLiteral("0571");
    config.SenderInfo.Number = QStringLiteral("86001234");
    config.SenderInfo.Branch = QStringLiteral("8");
    config.SenderInfo.Cell = QStringLiteral("13900001111");

    QString code, message;
    const std::vector<STradeSummary> all = DownloadAll(code, message);
    std::vector<LogisticsCompanyRecord> companies;
    WebKiss().GetLogisticsCompanies(companies, code, message);
    ASSERT_FALSE(companies.empty());
    // The first company of the list, where the recommended ones stand.
    const QString company = companies.front().company_code;

    // tid, companyCode and outSid go into the change. method and orderType do not: they are what
    // the service is expected to choose by itself from the trade and the company.
    struct SCase {
        QString tid;
        QString companyCode;
        QString outSid;
        const char* method;
        const char* orderType;
    };
    // The first search leaves out 5200000006 because the second case consigns that trade. A trade
    // can be consigned once, so using it in both would make the later case start from the wrong
    // status.
    const SCase cases[] = {
        {FindTrade(all, trade_status::kWaitSellerSendGoods, QStringLiteral("fixed"), QStringLiteral("5200000006")),
         company, QStringLiteral("SF20110310001"), "zanvel.delivery.send", "delivery_needed"},
        {QStringLiteral("5200000006"), QStringLiteral("@WUXUWULIU"), QString(), "zanvel.delivery.send",
         "virtual_goods"},
        {FindTrade(all, trade_status::kWaitSellerSendGoods, QStringLiteral("cod")), company, QString(),
         "zanvel.delivery.cod.send", "cod"},
    };
    for (const SCase& c : cases) {
        // Adds the order type to the failure messages of this round, since the cases share the
        // same checks.
        SCOPED_TRACE(c.orderType);
        ASSERT_FALSE(c.tid.isEmpty());
        CTradeInfo trade = FullTrade(c.tid);
        trade.area_id = QStringLiteral("440106");  // set by the trade views from the region table
        ASSERT_EQ(trade.status, trade_status::kWaitSellerSendGoods);
        // The trade must be in the store before StoredRowId can find its row, and the full record
        // read above is what gets stored.
        ASSERT_EQ(TradeStore().InsertTrades(trade), 1);
        STradeChange change;
        change.Tid = c.tid;
        change.RowId = StoredRowId(c.tid);
        ASSERT_NE(change.RowId, 0);
        change.CompanyCode = c.companyCode;
        change.OutSid = c.outSid;
        change.Memo = QStringLiteral("轻拿轻放");
        // change points at the local trade and does not own it, so trade has to live until the
        // second send at the end of this round.
        change.Trade = &trade;
        // Two of the cases use the same method, and without clearing the log the count of 1 below
        // would include the consignment of the round before.
        Sandbox().ClearRequests();
        const STradeSent done = WebKiss().SendTradeOnce(change, false, {});
        ASSERT_EQ(done.Outcome, STradeSent::EOutcome::Done) << done.Message.toStdString();
        // Sending and storing are separate calls: the outcome with its time is handed over here,
        // and the stored row is checked against it further down.
        WebKiss().StoreTradeDone(change, done);

        const std::vector<nlohmann::json> sent = MethodRequests(c.method);
        ASSERT_EQ(sent.size(), 1u);
        const nlohmann::json& request = sent.front();
        EXPECT_EQ(Param(request, "tid"), c.tid);
        EXPECT_EQ(Param(request, "order_type"), QString::fromLatin1(c.orderType));
        EXPECT_EQ(Param(request, "company_code"), c.companyCode);
        EXPECT_EQ(Param(request, "seller_name"), QStringLiteral("张店长"));
        EXPECT_EQ(Param(request, "seller_area_id"), QStringLiteral("330106"));
        EXPECT_EQ(Param(request, "seller_address"), QStringLiteral("文一西路 8 号"));
        EXPECT_EQ(Param(request, "seller_zip"), QStringLiteral("310013"));
        EXPECT_EQ(Param(request, "seller_phone"), QStringLiteral("0571-86001234-8"));
        EXPECT_EQ(Param(request, "seller_mobile"), QStringLiteral("13900001111"));
        // Cash on delivery sends the receiver's details as the fetcher and no waybill number. The
        // other two kinds send the number and the memo and leave the fetcher out.
        if (QLatin1String(c.orderType) == QLatin1String("cod")) {
            EXPECT_EQ(Param(request, "fetcher_name"), trade.receiver_name);
            EXPECT_EQ(Param(request, "fetcher_area_id"), QStringLiteral("440106"));
            EXPECT_EQ(Param(request, "fetcher_address"), trade.receiver_address);
            EXPECT_EQ(Param(request, "fetcher_zip"), trade.receiver_zip);
            EXPECT_EQ(Param(request, "fetcher_mobile"), trade.receiver_mobile);
            EXPECT_EQ(Param(request, "out_sid"), QStringLiteral("<absent>"));
        } else {
            // For virtual goods the number is empty but still sent: the parameter reads as an
            // empty string, not as the absent marker.
            EXPECT_EQ(Param(request, "out_sid"), c.outSid);
            EXPECT_EQ(Param(request, "memo"), QStringLiteral("轻拿轻放"));
            EXPECT_EQ(Param(request, "fetcher_name"), QStringLiteral("<absent>"));
        }

        // Read again from the marketplace, since the local trade still holds the status from
        // before the consignment.
        const CTradeInfo after = FullTrade(c.tid);
        EXPECT_EQ(after.status, trade_status::kWaitBuyerConfirmGoods);
        EXPECT_FALSE(after.consign_time.isEmpty());
        std::vector<CTradeInfo> stored;
        TradeStore().GetTradesDetails({change.RowId}, stored);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].status, trade_status::kWaitBuyerConfirmGoods);
        // The stored time is the one the outcome carried, so the store and the outcome cannot
        // drift apart.
        EXPECT_EQ(stored[0].consign_time, done.DoneTime);

        // Once: the marketplace refuses a second consign, which therefore counts as done and changes
        // nothing there.
        change.Memo.clear();
        // The second request does go out, as the count of 2 shows: the refusal comes from the
        // marketplace and not from a check on this side. The consign time compared afterwards
        // proves that nothing was consigned anew.
        const STradeSent again = WebKiss().SendTradeOnce(change, false, {});
        EXPECT_EQ(again.Outcome, STradeSent::EOutcome::Done) << again.Message.toStdString();
        EXPECT_EQ(MethodRequests(c.method).size(), 2u);
        EXPECT_EQ(FullTrade(c.tid).consign_time, after.consign_time);
    }
}

TEST_F(TradesTest, TheSellerRatesABuyerOnceAsGoodAndNotAnonymously) {
    QString code, message;
    const std::vector<STradeSummary> all = DownloadAll(code, message);
    QString tid;
    // Runs to the end without a break, so the last finished trade not yet rated is taken. If the
    // shop has none, tid stays empty and the check below ends the test.
    for (const STradeSummary& summary : all)
        if (summary.status == trade_status::kTradeFinished && summary.seller_rate == 0)
            tid = summary.tid;
    ASSERT_FALSE(tid.isEmpty());

    STradeChange change;
    // Turns the change into a rating. The trade is not put into the store in this test, so RowId
    // and Trade are left as the struct sets them.
    change.Consign = false;
    change.Tid = tid;
    // The ampersand and the full-width comma check the encoding of the parameters: the text has to
    // reach the marketplace unchanged, not cut at the ampersand.
    change.RatingText = QStringLiteral("好买家，付款爽快 & 谢谢");
    const STradeSent rated = WebKiss().SendTradeOnce(change, false, {});
    ASSERT_EQ(rated.Outcome, STradeSent::EOutcome::Done) << rated.Message.toStdString();
    WebKiss().StoreTradeDone(change, rated);
    // The time of the outcome is the marketplace's time of the rating, which is also the trade's change.
    const CTradeInfo after = FullTrade(tid);
    EXPECT_FALSE(rated.DoneTime.isEmpty());
    EXPECT_EQ(rated.DoneTime, after.modified);
    const std::vector<nlohmann::json> sent = MethodRequests("zanvel.traderate.list.add");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Param(sent[0], "tid"), tid);
    EXPECT_EQ(Param(sent[0], "content"), QStringLiteral("好买家，付款爽快 & 谢谢"));
    // The change names no result, anonymity or role; the service adds these three to the rating
    // itself.
    EXPECT_EQ(Param(sent[0], "result"), QStringLiteral("good"));
    EXPECT_EQ(Param(sent[0], "anony"), QStringLiteral("false"));
    EXPECT_EQ(Param(sent[0], "role"), QStringLiteral("seller"));
    EXPECT_EQ(after.seller_rate, 1);

    // Once: the second rating is refused, which counts as done, and leaves the rating's time as it was.
    change.RatingText = QStringLiteral("再评");
    // As with a second consignment, the request is sent and refused. The unchanged modified time
    // afterwards shows that the new text did not replace the first rating.
    const STradeSent again = WebKiss().SendTradeOnce(change, false, {});
    EXPECT_EQ(again.Outcome, STradeSent::EOutcome::Done) << again.Message.toStdString();
    EXPECT_EQ(MethodRequests("zanvel.traderate.list.add").size(), 2u);
    EXPECT_EQ(FullTrade(tid).modified, after.modified);
}

}  // namespace

}  // namespace live
