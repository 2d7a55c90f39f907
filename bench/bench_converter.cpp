// Reading a page of trades must cost about what parsing its JSON costs: the converter adds the walk over
// the tree, the UTF-16 texts of the records and the UTF-8 round trip of the answer text, and should stay
// within twice the bare parse. Each case runs beside its baseline, the same text in the same run, and the
// ratios are printed at the end.

#include "Network/ZopJsonConverter.h"
#include "common/AppPathes.h"

#include <QDir>

#include "support/OwnFolder.h"

#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds the same 1,000 made-up trades in two shapes, one page holding them all and one answer
// text per trade, and times the project's readers and plain JSON parsing on them. The texts are
// made once, on first use, and shared by the cases, so a reader and its baseline work on identical
// content. Each timed reader also checks what it read and reports an error if trades or order
// lines are missing, so a fast but incomplete reading cannot count as a result. The main function
// points the data root at a temporary folder before a case can create the shared converter, then
// prints the ratios from the collected runs.
constexpr int kTrades = 1000;

// Order ids are derived from the trade id: tid 9007199254740993 gives oids 90071992547409931 and
// 90071992547409932, and the next tid starts at 90071992547409941, so no two orders share an id.
ZopJsonValue FullTrade(int64_t tid) {
    ZopJsonValue order = {{"oid", tid * 10 + 1},
                          {"iid", "0b1f2c3d4e5f60718293a4b5c6d7e8f9"},
                          {"num", 2},
                          {"title", "春季新款 纯棉T恤"},
                          {"price", "59.00"},
                          {"status", "WAIT_BUYER_CONFIRM_GOODS"},
                          {"refund_status", "NO_REFUND"},
                          {"total_fee", "118.00"},
                          {"payment", "110.00"},
                          {"discount_fee", "8.00"},
                          {"adjust_fee", "0.00"},
                          {"sku_properties_name", "颜色:黑色;尺码:M"},
                          {"num_iid", int64_t(9007199254740997)},
                          {"outer_iid", "TX-2026-001"},
                          {"outer_sku_id", "TX-B-M"}};
    // The copy is taken after all fields are set, so the second order line differs from the first
    // in its oid only.
    ZopJsonValue second = order;
    second["oid"] = tid * 10 + 2;
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string, and into an array otherwise. So {order, second} becomes an array of two
    // objects, and the extra braces around the promotion make an array of one.
    return {{"tid", tid},
            {"title", "赞维小店"},
            {"created", "2026-12-10 08:00:00"},
            {"pay_time", "2026-12-10 08:05:00"},
            {"consign_time", "2026-12-11 10:00:00"},
            {"end_time", ""},
            {"modified", "2026-12-11 10:00:01"},
            {"type", "fixed"},
            {"num", 3},
            {"buyer_message", "请尽快发货"},
            {"seller_memo", "送小礼品"},
            {"fundra_no", "2026121008050001"},
            {"point_fee", 250},
            {"cod_fee", "0.00"},
            {"payment", "228.00"},
            {"total_fee", "236.00"},
            {"status", "WAIT_BUYER_CONFIRM_GOODS"},
            {"shipping_type", "express"},
            {"invoice_name", "王小明"},
            {"seller_rate", true},
            {"post_fee", "10.00"},
            {"buyer_nick", "buyer_wang"},
            {"buyer_fundra_no", "wang@example.com"},
            {"buyer_email", "wang@example.com"},
            {"receiver_name", "王小明"},
            {"receiver_state", "浙江省"},
            {"receiver_city", "杭州市"},
            {"receiver_district", "西湖区"},
            {"receiver_address", "文三路 100 号"},
            {"receiver_zip", "310000"},
            {"receiver_mobile", "13800000000"},
            {"receiver_phone", "0571-88888888"},
            {"orders", {{"order", {order, second}}}},
            {"promotion_details",
             {{"promotion_detail",
               {{{"promotion_name", "满100减8"}, {"discount_fee", "8.00"}, {"gift_item_name", "袜子"}}}}}}};
}

// One page of 1,000 full trades, as "zanvel.trades.sold.increment.get" would carry them with every field.
const std::string& PageText() {
    static const std::string text = [] {
        // Starts as an explicit array, so the value is a JSON list from the outset and not null.
        ZopJsonValue trades = ZopJsonValue::array();
        // The ids start at 2^53 + 1, which a double cannot hold exactly; a reader that went
        // through floating point would round the first one to 9007199254740992.
        for (int i = 0; i < kTrades; ++i)
            trades.push_back(FullTrade(9007199254740993LL + i));
        return ZopJsonValue{
            {"trades_sold_increment_get_response", {{"total_results", kTrades}, {"trades", {{"trade", trades}}}}}}
            .dump();
    }();
    return text;
}

// The same 1,000 trades, each as its own "zanvel.trade.fullinfo.get" answer.
const std::vector<std::string>& FullInfoTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all;
        // Uses the same ids as the page, so both shapes carry equal trades; here each one has its
        // own response wrapper.
        for (int i = 0; i < kTrades; ++i)
            all.push_back(
                ZopJsonValue{{"trade_fullinfo_get_response", {{"trade", FullTrade(9007199254740993LL + i)}}}}.dump());
        return all;
    }();
    return texts;
}

ZopJsonConverter& Converter() {
    // Created at the first call, not at program start, because the data root must already be set
    // by then.
    static ZopJsonConverter converter;
    return converter;
}

void BM_Baseline_ParsePage(benchmark::State& state) {
    const std::string& text = PageText();
    for (auto _ : state) {
        // Declared inside the loop, so the time to free the tree is counted here as it is in the
        // reader cases.
        ZopJsonValue value = ZopJsonValue::parse(text);
        benchmark::DoNotOptimize(value);
    }
    // Lets the report show throughput as well as time, counted in UTF-8 bytes of the page.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Baseline_ParsePage)->Unit(benchmark::kMillisecond);

// Every field of every trade: the tree read with the full-trade reader, the heaviest reading there is.
void BM_ConvertPageFullTrades(benchmark::State& state) {
    // The conversion to UTF-16 happens before the loop and is not timed; ReadZopJson gets the text
    // as a QString on each iteration.
    const QString text = QString::fromStdString(PageText());
    for (auto _ : state) {
        ZopJsonValue root;
        ReadZopJson(text, root);
        std::vector<ZopTrade> trades;
        trades.reserve(kTrades);
        // On a missing key, operator[] of a non-const object inserts null, and looping over null
        // yields nothing. An answer without trades therefore ends as an empty vector, which the
        // check below catches.
        for (const ZopJsonValue& element : root["trades_sold_increment_get_response"]["trades"]["trade"]) {
            // The record is added first and filled in place, so no finished trade has to be copied
            // or moved into the vector.
            trades.emplace_back();
            ZopJsonConverter::ReadTradeFields(element, trades.back());
        }
        // The size test must come first: it short-circuits, so back() is never called on an empty
        // vector. The last trade stands for the rest, with two order lines and a promotion
        // expected.
        if (trades.size() != size_t(kTrades) || trades.back().orders.size() != 2 ||
            trades.back().promotion_names.isEmpty()) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("the page was not read whole");
            break;
        }
        benchmark::DoNotOptimize(trades);
    }
}
BENCHMARK(BM_ConvertPageFullTrades)->Unit(benchmark::kMillisecond);

// The page as its parse operation reads it (the trade summaries).
void BM_ParseTradesSoldIncrement(benchmark::State& state) {
    const QString text = QString::fromStdString(PageText());
    for (auto _ : state) {
        // A new vector for each iteration keeps trades of an earlier pass from satisfying the
        // count.
        std::vector<ZopTrade> trades;
        int32_t total = 0;
        QString code, message;
        Converter().ParseTradesSoldIncrement(text, trades, total, code, message);
        if (trades.size() != size_t(kTrades) || trades.back().orders.size() != 2) {
            state.SkipWithError("the page was not read whole");
            break;
        }
        benchmark::DoNotOptimize(trades);
    }
}
BENCHMARK(BM_ParseTradesSoldIncrement)->Unit(benchmark::kMillisecond);

// One iteration parses all 1,000 answers, the same unit of work as in the converter case, so the
// two times can be divided directly.
void BM_Baseline_Parse1000FullInfoAnswers(benchmark::State& state) {
    const std::vector<std::string>& texts = FullInfoTexts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            ZopJsonValue value = ZopJsonValue::parse(text);
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_Baseline_Parse1000FullInfoAnswers)->Unit(benchmark::kMillisecond);

void BM_ParseTradeFullInfo1000Answers(benchmark::State& state) {
    // All answers are converted to QString up front, which keeps this cost outside the timed loop.
    std::vector<QString> texts;
    for (const std::string& text : FullInfoTexts())
        texts.push_back(QString::fromStdString(text));
    for (auto _ : state) {
        for (const QString& text : texts) {
            // A fresh record for each answer: with a reused one, the two orders of the previous
            // trade could hide an answer that was not read.
            ZopTrade trade;
            QString code, message;
            Converter().ParseTradeFullInfo(text, trade, code, message);
            if (trade.orders.size() != 2) {
                state.SkipWithError("a trade was not read whole");
                // Returns, because a break would leave only the inner loop and the timing would go
                // on after the error.
                return;
            }
            benchmark::DoNotOptimize(trade);
        }
    }
}
BENCHMARK(BM_ParseTradeFullInfo1000Answers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The converter opens its log below the data root: keep it out of the working folder.
    const ownfolder::COwnFolder root =
        ownfolder::MakeFolderOrStop(QDir::tempPath(), QStringLiteral("bench_converter-XXXXXX"));
    // Has to run before the benchmarks, since the first case that calls Converter() constructs it.
    CAppPathes::SetDataRoot(root.Path() + QStringLiteral("/"));

    benchmark::Initialize(&argc, argv);
    // Passed to the run so that it receives the results, which PrintRatio then looks up by
    // benchmark name. Renaming a benchmark function means changing the strings below too.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nFastest run of each case as a multiple of the bare parse (target: at most 2):\n");
    // The case comes first and its baseline second: 12 ms against 8 ms would be a ratio of 1.5.
    reporter.PrintRatio("BM_ConvertPageFullTrades", "BM_Baseline_ParsePage");
    reporter.PrintRatio("BM_ParseTradesSoldIncrement", "BM_Baseline_ParsePage");
    // Paired with the per-answer baseline, not the page, because 1,000 separate documents are
    // parsed here.
    reporter.PrintRatio("BM_ParseTradeFullInfo1000Answers", "BM_Baseline_Parse1000FullInfoAnswers");
    // The exit code does not depend on the ratios; the target is printed for the reader, not
    // enforced.
    return 0;
}
