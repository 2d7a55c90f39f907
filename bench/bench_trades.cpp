// The data service's trade download beside a bare libcurl loop fetching the same answers in the same run.
// zvsandbox serves the demo seller with 5,000 generated trades of three order lines each. Each iteration of
// the service reads the summaries of the whole window page by page (writing the refund state of every
// order line into the member's trade store), then every trade in full, converts it and stores it with its
// order lines in a new trade store, one transaction per trade, as the order download does. The baseline
// posts the same signed page and trade requests with one reused libcurl handle, keeping the bodies in
// memory. The order download job (the trade download in one slice over the whole window, the logistics
// companies, then every trade it keeps in full with its company and region codes) runs beside a second
// bare loop that posts the same pages, the company list and the same trades. The ratios service / bare
// loop and job / its bare loop are printed at the end; the target is at most 1.5: converting and storing
// must not dominate the network.

#include "Network/NetworkController.h"
#include "Network/ZopAppConfig.h"
#include "TradeManager/OrderDownload.h"
#include "TradeManager/TradeSync.h"
#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "platform/AnsiCodec.h"
#include "support/SandboxProcess.h"

#include <QDir>

#include "bench/support/BareCurl.h"
#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SandboxMember.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTrades = 5000;
constexpr int kOrdersPerTrade = 3;
constexpr int kPageSize = 50;  // the controller's page
const QString kSeller = QStringLiteral("demoseller");
const QString kSellerPassword = QStringLiteral("demo1234");
const QString kAppKey = QStringLiteral("BENCH_TRADES_KEY");
const QString kAppSecret = QStringLiteral("{BE4C7AD0111122223333444455556666}");
const QString kFrom = QStringLiteral("2000-01-01 00:00:00");
const QString kTo = QStringLiteral("2037-12-31 23:59:59");

const QString kSummaryFields = QStringLiteral(
    "tid, type, consign_time, end_time, modified, status, seller_rate, num, orders.oid, orders.refund_status, "
    "orders.outer_iid, orders.num_iid, orders.num");
// The full trade's fields as the controller asks for them (without its tabs: the answer is the same).
const QString kFullFields = QStringLiteral(
    "tid, title, created, pay_time, consign_time, end_time, modified, type, num, point_fee, cod_fee, payment, "
    "status, seller_rate, post_fee, buyer_nick, buyer_message, seller_memo, fundra_no, total_fee, "
    "buyer_fundra_no, buyer_email, receiver_name, receiver_state, receiver_city, receiver_district, "
    "receiver_address, receiver_zip, receiver_mobile, receiver_phone, shipping_type, invoice_name, "
    "orders.title, orders.price, orders.num, orders.iid, orders.status, orders.refund_status, orders.oid, "
    "orders.total_fee, orders.payment, orders.discount_fee, orders.adjust_fee, orders.sku_properties_name, "
    "orders.outer_iid, orders.num_iid, orders.outer_sku_id, promotion_details");

void Check(bool ok, const char* what) { CheckBenchStep("bench_trades", ok, what); }

// The stand-in, the logged-in member and the data service, set up once for the whole run.
struct SSetup : SSandboxMember {
    std::vector<QString> tids;      // the trades of the window, for the bare loop
    QStringList orderDownloadTids;  // the trades the order download fetches in full
};

// The order download over every generated trade: one slice over a window that holds them all.
void UseWholeWindow() {
    auto* common = new CCommonConfiguration();
    common->TradesCheck.TradesCheckFrequence = 20000;
    common->TradesCheck.DownloadPerTime = 20000;
    GetCommonConfigHolder().Reset(common);
    InstallSessionValidator([] { return true; });
}

SSetup& Setup() {
    static SSetup setup;
    return setup;
}

void StartUp() {
    SSetup& setup = Setup();
    StartSandboxMember(
        setup, "bench_trades", kAppKey, kAppSecret, kSeller, kSellerPassword, [](test::SandboxProcess& sandbox) {
            sandbox.ControlPost("/__control/trades",
                                {{"nick", kSeller.toStdString()}, {"trades", kTrades}, {"orders", kOrdersPerTrade}});
            // The generated trades run on past the stand-in's clock; a clock after the last of them puts
            // them all in the order download's window, which ends at the server's time.
            sandbox.ControlPost("/__control/clock", {{"now", "2037-06-01 00:00:00"}});
        });
    QString message;

    std::vector<STradeSummary> summaries;
    QString code;
    setup.webKiss->DownloadTrades(kFrom, kTo, summaries, code, message);
    Check(setup.webKiss->IsSuccessCode(code) && summaries.size() == size_t(kTrades), "the trade summaries");
    for (const STradeSummary& summary : summaries)
        setup.tids.push_back(summary.tid);

    // The trades the order download keeps (those the seller still acts on) are the ones its loop fetches.
    UseWholeWindow();
    RestartMemberStores(*setup.user, kSeller);
    bool changed = false;
    CTradeSync sync;
    sync.Sync(changed, false);
    setup.user->GetTradeDB()->GetDownloadFullinfoFlag(setup.orderDownloadTids);
    Check(sync.IsServiceOk() && !setup.orderDownloadTids.isEmpty(), "the order download's trades");
}

void ShutDown() { StopSandboxMember(Setup()); }

void BM_DataServiceTrades(benchmark::State& state) {
    SSetup& setup = Setup();
    size_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestartMemberStores(*setup.user, kSeller);
        CTradeDB& store = *setup.user->GetTradeDB();
        state.ResumeTiming();
        stored = 0;
        std::vector<STradeSummary> summaries;
        QString code, message;
        setup.webKiss->DownloadTrades(kFrom, kTo, summaries, code, message);
        Check(setup.webKiss->IsSuccessCode(code), "the download");
        for (const STradeSummary& summary : summaries) {
            CTradeInfo trade;
            setup.webKiss->GetTradeFullInfo(summary.tid, trade, code, message);
            Check(setup.webKiss->IsSuccessCode(code) && trade.orders.size() == size_t(kOrdersPerTrade), "a full trade");
            CStoreTransaction transaction(store.GetConnection());
            Check(store.InsertTrades(trade) == 1, "storing a trade");
            transaction.Commit();
            ++stored;
        }
    }
    Check(stored == size_t(kTrades), "the stored trades");
}
BENCHMARK(BM_DataServiceTrades)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_OrderDownloadJob(benchmark::State& state) {
    SSetup& setup = Setup();
    int32_t fetched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestartMemberStores(*setup.user, kSeller);
        state.ResumeTiming();
        COrderDownload job;
        job.Run();
        Check(!job.Error() && job.Failed() == 0, "the order download");
        fetched = job.Succeeded();
    }
    Check(fetched == int32_t(setup.orderDownloadTids.size()), "the trades of the order download");
}
BENCHMARK(BM_OrderDownloadJob)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Every page of the trades changed in the window, as summaries.
void PostSummaryPages(CURL* curl, CNetworkController& controller, const std::string& gateway, const CNetworkCfg& cfg,
                      std::string& body) {
    const int pages = (kTrades + kPageSize - 1) / kPageSize;
    for (int page = 1; page <= pages; ++page)
        PostSigned("bench_trades", curl, controller, gateway, cfg.ZOPServer.ZOPTradesSoldIncrementGet,
                   {{QStringLiteral("fields"), kSummaryFields},
                    {QStringLiteral("start_modified"), kFrom},
                    {QStringLiteral("end_modified"), kTo},
                    {QStringLiteral("page_no"), QString::number(page)},
                    {QStringLiteral("page_size"), QString::number(kPageSize)}},
                   body, "trades_sold_increment_get_response");
}

// The same page and trade requests with one libcurl handle and nothing else.
void BM_Baseline_BareCurlLoop(benchmark::State& state) {
    SSetup& setup = Setup();
    CNetworkController& controller = setup.webKiss->Controller();
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const std::string gateway = cfg->ZOPServer.ServerUrl.toStdString();
    std::string body;
    CURL* curl = BareCurl("bench_trades", body);
    const QString& fullFields = kFullFields;
    size_t fetched = 0;
    for (auto _ : state) {
        fetched = 0;
        PostSummaryPages(curl, controller, gateway, *cfg, body);
        for (const QString& tid : setup.tids) {
            PostSigned("bench_trades", curl, controller, gateway, cfg->ZOPServer.ZOPTradeFullinfoGet,
                       {{QStringLiteral("fields"), fullFields}, {QStringLiteral("tid"), tid}}, body,
                       "trade_fullinfo_get_response");
            ++fetched;
        }
    }
    curl_easy_cleanup(curl);
    Check(fetched == size_t(kTrades), "the fetched trades");
}
BENCHMARK(BM_Baseline_BareCurlLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// What the order download asks the marketplace for, with one libcurl handle and nothing else: the pages of
// the window, the company list and the trades it keeps.
void BM_Baseline_BareCurlOrderLoop(benchmark::State& state) {
    SSetup& setup = Setup();
    CNetworkController& controller = setup.webKiss->Controller();
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const std::string gateway = cfg->ZOPServer.ServerUrl.toStdString();
    std::string body;
    CURL* curl = BareCurl("bench_trades", body);
    size_t fetched = 0;
    for (auto _ : state) {
        fetched = 0;
        PostSummaryPages(curl, controller, gateway, *cfg, body);
        // The recommended companies, then the others.
        for (const char* recommended : {"true", "false"})
            PostSigned("bench_trades", curl, controller, gateway, cfg->ZOPServer.ZOPLogisticcompaniesGet,
                       {{QStringLiteral("fields"), QStringLiteral("id, code, name")},
                        {QStringLiteral("is_recommended"), QString::fromLatin1(recommended)}},
                       body, "logistics_companies_get_response");
        for (const QString& tid : setup.orderDownloadTids) {
            PostSigned("bench_trades", curl, controller, gateway, cfg->ZOPServer.ZOPTradeFullinfoGet,
                       {{QStringLiteral("fields"), kFullFields}, {QStringLiteral("tid"), tid}}, body,
                       "trade_fullinfo_get_response");
            ++fetched;
        }
    }
    curl_easy_cleanup(curl);
    Check(fetched == size_t(setup.orderDownloadTids.size()), "the fetched trades");
}
BENCHMARK(BM_Baseline_BareCurlOrderLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return RunBareCurlComparison(argc, argv, "bench_trades", StartUp, ShutDown, "BM_DataServiceTrades",
                                 "BM_OrderDownloadJob", "BM_Baseline_BareCurlOrderLoop");
}
