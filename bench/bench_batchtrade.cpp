// Batch consign and batch rating of 1,000 trades against zvsandbox, each beside a bare libcurl loop posting
// the same signed requests in the same run. Before every iteration (outside the clock) the stand-in's
// seller gets 1,000 fresh trades in the state the run needs and the member's trade store downloads them;
// the consign run then sends each trade's delivery and stores its new status, the rating run rates each
// buyer and removes the trade, and both end with the download of what changed, as the windows run them.
// The closing download finds nothing new on the stand-in's pinned clock, so the bare loops post each trade's
// request only, with the parameters the data service sends (for a consignment the member's sender and, cash
// on delivery, the buyer's side). The fair floors post the same requests and make the durable writes a run
// must: each trade's intent row committed before its request, its new state with the close of the row
// after. The ratios run / bare loop and run / fair floor are printed at the end; the target is at most 1.5
// each.

#include "Network/NetworkController.h"
#include "TradeManager/BatchTradeRun.h"
#include "TradeManager/TradeSync.h"
#include "app/core/UserCenter.h"
#include "app/core/dataservice/TradeConversion.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/CommonConfiguration.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "database/TradeDB.h"

#include "bench/support/BareCurl.h"
#include "bench/support/FloorStore.h"
#include "bench/support/SandboxMember.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kName[] = "bench_batchtrade";
constexpr int kTrades = 1000;
constexpr int64_t kFirstTid = 5300000001;
const QString kSeller = QStringLiteral("demoseller");
const QString kSellerPassword = QStringLiteral("demo1234");
const QString kAppKey = QStringLiteral("BENCH_BATCHTRADE_KEY");
const QString kAppSecret = QStringLiteral("{BE4C7AD0BA7C00DE3333444455556666}");
// Finished trades end at the clock, so that none is too old to be kept.
constexpr char kClock[] = "2037-06-01 00:00:00";
const QString kRating = QStringLiteral("宝贝很好，发货及时，欢迎再来！");

void Check(bool ok, const char* what) { CheckBenchStep(kName, ok, what); }

SSandboxMember& Member() {
    static SSandboxMember member;
    return member;
}

void StartUp() {
    StartSandboxMember(Member(), kName, kAppKey, kAppSecret, kSeller, kSellerPassword,
                       [](test::SandboxProcess& sandbox) {
                           // The trades run on past the stand-in's clock; changed trades take its time.
                           sandbox.ControlPost("/__control/clock", {{"now", kClock}});
                       });
    auto* common = new CCommonConfiguration();
    common->TradesCheck.TradesCheckFrequence = 20000;
    common->TradesCheck.DownloadPerTime = 20000;
    GetCommonConfigHolder().Reset(common);
    InstallSessionValidator([] { return true; });
}

void ShutDown() {
    InstallSessionValidator(nullptr);
    StopSandboxMember(Member());
}

// Fresh trades at the stand-in in that state, downloaded into a new store of the member. For consigning,
// every trade gets a company and a waybill number (cash on delivery a company); the items to send, and
// when asked their trades as stored.
std::vector<SConsignItem> PrepareTrades(const char* status, std::vector<int64_t>& rowIds,
                                        std::vector<CTradeInfo>* consigned = nullptr) {
    SSandboxMember& member = Member();
    member.sandbox.ControlPost("/__control/trades",
                               {{"nick", kSeller.toStdString()}, {"trades", kTrades}, {"orders", 1}});
    for (int i = 0; i < kTrades; ++i)
        member.sandbox.ControlPost("/__control/trade",
                                   {{"nick", kSeller.toStdString()},
                                    {"tid", kFirstTid + i},
                                    {"set", {{"status", status}, {"seller_rate", false}, {"end_time", kClock}}}});
    RestartMemberStores(*member.user, kSeller);
    CTradeDB& store = *member.user->GetTradeDB();
    CTradeSync sync;
    bool changed = false;
    sync.Sync(changed, false);
    store.GetAllTradeRowIds(rowIds);
    Check(rowIds.size() == size_t(kTrades), "the downloaded trades");
    std::vector<SConsignItem> items;
    if (std::string(status) != "WAIT_SELLER_SEND_GOODS")
        return items;
    std::vector<CTradeInfo> trades;
    store.GetTradesDetails(rowIds, trades);
    store.BeginTransaction();
    for (size_t i = 0; i < rowIds.size(); ++i) {
        CTradeInfo& trade = trades[i];
        const bool cod = trade.type == QStringLiteral("cod");
        trade.company_code = cod ? QStringLiteral("EMS") : QStringLiteral("ZJS");
        trade.out_sid = cod ? QString() : QStringLiteral("ZJS%1").arg(100000 + i);
        store.UpdateTradeFields(rowIds[i], trade, {QStringLiteral("company_code"), QStringLiteral("out_sid")});
    }
    store.CommitTransaction();
    std::vector<int64_t> keys = rowIds;
    Check(CheckConsignItems(store, keys, items) == 0 && items.size() == size_t(kTrades), "the consign items");
    if (consigned)
        store.GetTradesDetails(rowIds, *consigned);
    return items;
}

void BM_ConsignRun(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    int32_t consigned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int64_t> rowIds;
        std::vector<SConsignItem> items = PrepareTrades("WAIT_SELLER_SEND_GOODS", rowIds);
        state.ResumeTiming();
        CBatchTradeRun run(std::move(items), 0);
        run.Run();
        Check(!run.Error() && run.Failed() == 0, "the consign run");
        consigned = run.Succeeded();
    }
    Check(consigned == kTrades, "the consigned trades");
}
BENCHMARK(BM_ConsignRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchRepetitions());

void BM_RatingRun(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    int32_t rated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int64_t> rowIds;
        PrepareTrades("TRADE_FINISHED", rowIds);
        state.ResumeTiming();
        CBatchTradeRun run(rowIds, kRating);
        run.Run();
        Check(!run.Error() && run.Failed() == 0, "the rating run");
        rated = run.Succeeded();
    }
    Check(rated == kTrades, "the rated trades");
}
BENCHMARK(BM_RatingRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchRepetitions());

using OwnParams = std::vector<std::pair<QString, QString>>;

// The parameters of one trade's consignment as the data service sends them: the kind, the company, the
// member's sender and either the waybill number with the memo or, cash on delivery, the buyer's side.
OwnParams ConsignParams(const SConsignItem& item, const CTradeInfo& trade, const DeliverySenderRecord& sender) {
    const QString orderType = DeliveryOrderType(item.company_code, trade.type);
    OwnParams own = {{QStringLiteral("tid"), item.tid},
                     {QStringLiteral("order_type"), orderType},
                     {QStringLiteral("company_code"), item.company_code},
                     {QStringLiteral("seller_name"), sender.name},
                     {QStringLiteral("seller_area_id"), sender.areaId},
                     {QStringLiteral("seller_address"), sender.address},
                     {QStringLiteral("seller_zip"), sender.zip},
                     {QStringLiteral("seller_phone"), sender.phone},
                     {QStringLiteral("seller_mobile"), sender.mobile}};
    if (orderType == QStringLiteral("cod")) {
        const DeliveryFetcherRecord fetcher = DeliveryFetcher(trade);
        own.insert(own.end(), {{QStringLiteral("fetcher_name"), fetcher.name},
                               {QStringLiteral("fetcher_area_id"), fetcher.areaId},
                               {QStringLiteral("fetcher_address"), fetcher.address},
                               {QStringLiteral("fetcher_zip"), fetcher.zip},
                               {QStringLiteral("fetcher_phone"), fetcher.phone},
                               {QStringLiteral("fetcher_mobile"), fetcher.mobile}});
    } else {
        own.insert(own.end(), {{QStringLiteral("out_sid"), item.out_sid}, {QStringLiteral("memo"), sender.memo}});
    }
    return own;
}

// The bare loops post the run's requests with one libcurl handle and nothing else: the same parameters,
// gathered outside the clock, signed and posted. The fair floors post the same requests and make the
// durable writes a run must, with the simplest statements on the member's trade store (its own
// connection's settings): each trade's intent row committed before its request, and after the answer its
// new state with the close of the row in one commit (a consigned trade's status and time; a rated trade
// removed with its order lines).

constexpr char kTradeStoreSettings[] =
    "PRAGMA synchronous = FULL; PRAGMA cache_size = 65536; PRAGMA journal_mode = PERSIST; "
    "PRAGMA journal_size_limit = 4194304;";

// One trade's request of a loop: its key, and its post.
struct SLoopRequest {
    std::string tid;
    std::function<void(CURL*, std::string&)> post;
};

// Runs the requests of every iteration, made by `prepare` outside the clock; with `journalled`, each
// with the floor's writes: `storeOutcome` writes the trade's new state inside the commit that closes
// its row.
void RunTradeLoop(benchmark::State& state, const QString& operation, bool journalled,
                  const std::function<std::vector<SLoopRequest>(CFloorConnection*)>& prepare,
                  const std::function<void(CFloorConnection&, size_t, const std::string&)>& storeOutcome) {
    std::string body;
    CURL* curl = BareCurl(kName, body);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CFloorConnection> floor;
        std::vector<SLoopRequest> requests = prepare(nullptr);
        if (journalled) {
            floor =
                std::make_unique<CFloorConnection>(kName, Member().user->GetTradeDB()->GetPath(), kTradeStoreSettings);
            prepare(floor.get());  // the floor's statements
        }
        state.ResumeTiming();
        for (size_t i = 0; i < requests.size(); ++i) {
            const int64_t intent = floor ? floor->WriteIntent(requests[i].tid, operation) : 0;
            requests[i].post(curl, body);
            if (!floor)
                continue;
            floor->Exec("BEGIN");
            floor->SettleIntent(intent);
            storeOutcome(*floor, i, requests[i].tid);
            floor->Exec("COMMIT");
        }
        state.PauseTiming();
        floor.reset();  // the closing of the connection is outside the clock, as the run's is
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
}

void ConsignLoop(benchmark::State& state, bool journalled) {
    CNetworkController& controller = Member().webKiss->Controller();
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const std::string gateway = cfg->ZOPServer.ServerUrl.toStdString();
    std::vector<int64_t> rowIds;
    sqlite3_stmt* consigned = nullptr;
    const auto prepare = [&](CFloorConnection* floor) {
        std::vector<SLoopRequest> requests;
        if (floor) {
            consigned = floor->Prepare(
                "UPDATE Trades SET status = 'WAIT_BUYER_CONFIRM_GOODS', consign_time = ? WHERE rowid = ?");
            return requests;
        }
        rowIds.clear();
        std::vector<CTradeInfo> trades;
        const std::vector<SConsignItem> items = PrepareTrades("WAIT_SELLER_SEND_GOODS", rowIds, &trades);
        Check(trades.size() == items.size() && rowIds.size() == items.size(), "the trades to consign");
        const DeliverySenderRecord sender = DeliverySender(Member().user->GetUserConfig(), QString());
        for (size_t i = 0; i < items.size(); ++i) {
            Check(trades[i].tid == items[i].tid, "the trade of a consign item");
            const OwnParams own = ConsignParams(items[i], trades[i], sender);
            const bool cod = own[1].second == QStringLiteral("cod");
            requests.push_back(
                {items[i].tid.toStdString(), [&controller, &cfg, &gateway, own, cod](CURL* curl, std::string& body) {
                     PostSigned(kName, curl, controller, gateway,
                                cod ? cfg->ZOPServer.ZOPCodSend : cfg->ZOPServer.ZOPDeliverySend, own, body,
                                cod ? "delivery_cod_send_response" : "delivery_send_response");
                 }});
        }
        return requests;
    };
    RunTradeLoop(state, QStringLiteral("trade.consign"), journalled, prepare,
                 [&](CFloorConnection& floor, size_t i, const std::string&) {
                     sqlite3_bind_text(consigned, 1, kClock, -1, SQLITE_STATIC);
                     sqlite3_bind_int64(consigned, 2, rowIds[i]);
                     floor.Step(consigned);
                 });
}

void RatingLoop(benchmark::State& state, bool journalled) {
    CNetworkController& controller = Member().webKiss->Controller();
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const std::string gateway = cfg->ZOPServer.ServerUrl.toStdString();
    sqlite3_stmt* trade = nullptr;
    sqlite3_stmt* orders = nullptr;
    const auto prepare = [&](CFloorConnection* floor) {
        std::vector<SLoopRequest> requests;
        if (floor) {
            trade = floor->Prepare("DELETE FROM Trades WHERE tid = ?");
            orders = floor->Prepare("DELETE FROM Orders WHERE parent_tid = ?");
            return requests;
        }
        std::vector<int64_t> rowIds;
        PrepareTrades("TRADE_FINISHED", rowIds);
        QStringList tids;
        Member().user->GetTradeDB()->GetTidByRowid(rowIds, tids);
        for (const QString& tid : tids)
            requests.push_back({tid.toStdString(), [&controller, &cfg, &gateway, tid](CURL* curl, std::string& body) {
                                    PostSigned(kName, curl, controller, gateway, cfg->ZOPServer.ZOPTraderateAdd,
                                               {{QStringLiteral("tid"), tid},
                                                {QStringLiteral("content"), kRating},
                                                {QStringLiteral("result"), QStringLiteral("good")},
                                                {QStringLiteral("anony"), QStringLiteral("false")},
                                                {QStringLiteral("role"), QStringLiteral("seller")}},
                                               body, "traderate_list_add_response");
                                }});
        return requests;
    };
    RunTradeLoop(state, QStringLiteral("trade.rating"), journalled, prepare,
                 [&](CFloorConnection& floor, size_t, const std::string& tid) {
                     for (sqlite3_stmt* statement : {trade, orders}) {
                         sqlite3_bind_text(statement, 1, tid.data(), int(tid.size()), SQLITE_TRANSIENT);
                         floor.Step(statement);
                     }
                 });
}

void BM_Baseline_BareCurlLoop(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    ConsignLoop(state, false);
}
BENCHMARK(BM_Baseline_BareCurlLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchRepetitions());

void BM_Baseline_BareCurlRatingLoop(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    RatingLoop(state, false);
}
BENCHMARK(BM_Baseline_BareCurlRatingLoop)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions());

void BM_Baseline_CurlJournalledConsign(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    ConsignLoop(state, true);
}
BENCHMARK(BM_Baseline_CurlJournalledConsign)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions());

void BM_Baseline_CurlJournalledRating(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    RatingLoop(state, true);
}
BENCHMARK(BM_Baseline_CurlJournalledRating)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions());

}  // namespace

int main(int argc, char** argv) {
    return RunBareCurlComparison(argc, argv, kName, StartUp, ShutDown, "BM_ConsignRun",
                                 {{"BM_RatingRun", "BM_Baseline_BareCurlRatingLoop"},
                                  {"BM_ConsignRun", "BM_Baseline_CurlJournalledConsign"},
                                  {"BM_RatingRun", "BM_Baseline_CurlJournalledRating"}});
}
