// 10,000 tunnelled requests over loopback through the product-server client, one after the other as
// the request operation sends them: with the compress-and-encrypt framing (every request and answer
// above 100 bytes, so both are compressed) beside the plain length-prefix framing, in the same run.
// Read requests per second of each and their ratio.

#include "zvclient/ZVClientConfig.h"
#include "zvclient/ZVLog.h"
#include "zvclient/ZVQClient.h"

#include "sandbox/ProductServer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

constexpr int kRequests = 10000;

// Turns the client's callbacks into counters that the benchmark thread can wait on. Signal makes
// each change under the lock and Wait tests its predicate under the same lock.
class CWaitingSink : public IZVQClientSink {
public:
    void OnLogin(int result) override {
        Signal([&] { login = result; });
    }
    void OnKeepAlive(uint32_t) override {}
    void OnAppData(int, const std::string& msg) override {
        Signal([&] { ++answers, lastAnswerSize = msg.size(); });
    }
    void OnZopNotify(const std::string&) override {}
    void OnDisconnect() override {
        Signal([&] { ++losses; });
    }

    // Returns true as soon as the predicate holds, or false if it still fails after 30 seconds.
    // The predicate is tested before sleeping, so an answer that came before the call is not
    // missed. It runs with the lock held and must not call Signal or Wait.
    template <class Predicate>
    bool Wait(Predicate done) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30), done);
    }

    std::mutex lock;
    std::condition_variable changed;
    int login = -1;
    int answers = 0;
    std::size_t lastAnswerSize = 0;
    int losses = 0;

private:
    // The change is made under the lock so that it cannot fall between a waiter's test and its
    // sleep, which would lose the wake-up.
    template <class Change>
    void Signal(Change change) {
        std::lock_guard<std::mutex> guard(lock);
        change();
        changed.notify_all();
    }
};

productserver::ProductServer* g_server = nullptr;
// Filled by CRateReporter during the run and read by main afterwards, keyed by benchmark function
// name.
std::map<std::string, double> g_rates;

std::string Request() {
    std::string body =
        "method=zanvel.trades.sold.get&fields=tid,status,buyer_nick,receiver_name,receiver_address,"
        "orders.title,orders.price,orders.num&start_created=2024-01-01%2000%3A00%3A00&page_no=1"
        "&page_size=40&session=6102a17f0c9cb0b0e4c5c6bc0a9c54c1&timestamp=2024-03-09%2016%3A30%3A00";
    return body;
}

void TunnelledRequests(benchmark::State& state, bool plain) {
    CWaitingSink sink;
    IZVQClient* client = GetZVQClientInstance();
    const std::string address = "127.0.0.1:" + std::to_string(g_server->Port());
    // The order matters: login is tried only after Initialize returns 0, and the wait starts only
    // if Login also returns 0. All this stays outside the timed loop.
    if (client->Initialize(&sink, address, plain, false) != 0 || client->Login("bench", "bench") != 0 ||
        !sink.Wait([&] { return sink.login == 0; })) {
        state.SkipWithError("could not log in to the stand-in product server");
        DestroyZVQClientInstance();
        return;
    }
    const std::string request = Request();
    int sent = 0;
    for (auto _ : state) {
        client->ZopRequest(request);
        ++sent;
        // Both counts run on from the start, so the third request waits for answers to reach 3 and
        // only one request is under way at a time. A lost connection ends the wait at once instead
        // of after 30 seconds.
        if (!sink.Wait([&] { return sink.answers == sent || sink.losses > 0; }) || sink.losses > 0) {
            state.SkipWithError("an answer did not come");
            break;
        }
    }
    // kIsRate divides the count by the elapsed time: 10000 requests in 2 seconds give 5000.
    state.counters["requests/s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
    // Doubled to count the way out and the way back, taking an answer to be as long as its
    // request.
    state.SetBytesProcessed(int64_t(sent) * int64_t(request.size()) * 2);
    // The client was given a pointer to the local sink, so it goes before the sink does.
    DestroyZVQClientInstance();
}

void BM_PlainLengthPrefix(benchmark::State& state) { TunnelledRequests(state, true); }
void BM_CompressedEncrypted(benchmark::State& state) { TunnelledRequests(state, false); }

// A fixed iteration count gives both cases the same load. Real time is used because the thread
// mostly sleeps while waiting, which CPU time would leave out.
BENCHMARK(BM_PlainLengthPrefix)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CompressedEncrypted)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keeps each case's rate for the ratio printed at the end.
class CRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A run that carries no such counter leaves no entry, and main then reads its rate as
            // 0.
            const auto rate = run.counters.find("requests/s");
            if (rate != run.counters.end())
                g_rates[run.run_name.function_name] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The framework's lines cost their formatting as in the program, but are not printed here.
    zvlog::SetObserver([](EZVLogLevel, const std::string&) {});
    auto* config = new CZVClientConfig();
    config->ProductServer.StartPauseMs = 0;
    config->ProductServer.ReadyPollMs = 5;
    CAutoLoadConfigIni<CZVClientConfig>::instance().Reset(config);

    productserver::ProductServer server{productserver::Options()};
    if (server.Start(0) == 0) {
        std::fprintf(stderr, "the stand-in product server could not listen\n");
        return 1;
    }
    g_server = &server;

    CRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    server.Stop();

    const double plain = g_rates["BM_PlainLengthPrefix"];
    const double encrypted = g_rates["BM_CompressedEncrypted"];
    // A case that was filtered out on the command line or failed has rate 0, so no ratio is
    // printed and nothing is divided by zero.
    if (plain > 0 && encrypted > 0) {
        std::printf("\n%d tunnelled requests each, %zu-byte requests and answers\n", kRequests, Request().size());
        std::printf("plain length prefix     : %10.0f requests/s\n", plain);
        std::printf("compressed and encrypted: %10.0f requests/s\n", encrypted);
        std::printf("ratio (encrypted / plain): %.3f\n", encrypted / plain);
    }
    zvlog::SetObserver(nullptr);
    return 0;
}
