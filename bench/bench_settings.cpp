// Settings reads happen on every request a worker builds: a snapshot must cost about what copying a
// shared pointer costs, and parsing a catalogue must stay linear in its size. Each case runs beside its
// baseline in the same run; read the ratio.

#include "common/IniNode.h"
#include "common/XPtr.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

namespace {

struct SSettings {
    int32_t value = 1;
};

void BM_Baseline_SharedPtrCopyUnderMutex(benchmark::State& state) {
    std::mutex lock;
    auto current = std::make_shared<SSettings>();
    for (auto _ : state) {
        std::shared_ptr<SSettings> copy;
        {
            std::lock_guard<std::mutex> guard(lock);
            copy = current;
        }
        benchmark::DoNotOptimize(copy->value);
    }
}
BENCHMARK(BM_Baseline_SharedPtrCopyUnderMutex);

void BM_DynamicPtrSnapshot(benchmark::State& state) {
    dynamic_ptr<SSettings> holder;
    holder.Reset(new SSettings());
    for (auto _ : state) {
        auto snapshot = holder.Get();
        benchmark::DoNotOptimize(snapshot->value);
    }
}
BENCHMARK(BM_DynamicPtrSnapshot);

QString CatalogueText(int keys) {
    QString text = QStringLiteral("[Strings]\r\n");
    for (int i = 0; i < keys; ++i)
        text += QStringLiteral("Key%1=Some text of a catalogue entry number %1\\; with an escape\r\n").arg(i);
    return text;
}

void BM_Baseline_SplitLines(benchmark::State& state) {
    const QString text = CatalogueText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.split(QStringLiteral("\r\n")).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Baseline_SplitLines)->Arg(100)->Arg(1000)->Complexity();

void BM_IniParse(benchmark::State& state) {
    const QString text = CatalogueText(int(state.range(0)));
    for (auto _ : state) {
        CIniNode document(text);
        benchmark::DoNotOptimize(document.FindSection(QString()));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniParse)->Arg(100)->Arg(1000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
