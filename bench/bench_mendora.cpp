// The repair of a large damaged store beside the sqlite3 shell's `.recover` in the same run: a goods store
// of about 100 MB (goods with long Chinese texts, pictures and SKUs), 5 % of its pages zeroed (the schema's
// pages spared: without them the repair refuses, as it should), repaired by the repair job and recovered by the
// peer sqlite3 (built from source by `make bench`, scripts/build-peer.sh) as `.recover` piped into a new
// database:
// - BM_Baseline_PeerRecover: the peer's `.recover | sqlite3 new.db`, both processes to their end;
// - BM_MendoraRepair: the whole repair job on the plain copy, swap and backup included;
// - BM_MendoraRepairScrambled: the same on the scrambled twin of the same damaged bytes.
// Each iteration works on a fresh copy of the damaged file; making it is not timed. "intact_rows" counts
// what each side brought back that equals a row of the sound store (tests/support/DamagedStores.h). Target: the repair
// within 1.5 times the peer. Without the peer the baseline is left out and the repairs' times are printed.

#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr qint64 kStoreBytes = 100LL * 1024 * 1024;
constexpr int kDamagedPercent = 5;

const QString kPeer = QStringLiteral(QUILLMATE_PEER_SQLITE3);

QString g_folder;
QString g_plain;      // the damaged plain store
QString g_scrambled;  // its scrambled twin
qint64 g_rows = 0;    // rows of the sound store
test::StoredRows g_original;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_mendora: %s failed\n", what);
        std::exit(1);
    }
}

bool PeerBuilt() { return QFileInfo(kPeer).isExecutable(); }

// The rows of the file equal to a row of the sound store, lost-and-found rows included.
qint64 IntactRows(const QString& path, DbPageTransform transform) {
    qint64 rows = 0;
    for (const auto& [table, count] : test::IntactRowCounts(path, g_original, transform))
        rows += count;
    return rows;
}

// A sound goods store of about kStoreBytes, then its copy with kDamagedPercent of its pages zeroed, and
// the scrambled twin of that copy.
void PrepareStores() {
    const QString probeFolder = g_folder + QStringLiteral("/probe");
    Check(QDir().mkpath(probeFolder), "making the probe folder");
    const qint64 probeBytes = QFileInfo(test::BuildFilledStore(EDbStore::Goods, 500, probeFolder)).size();
    const int rows = int(500 * kStoreBytes / probeBytes);
    const QString soundFolder = g_folder + QStringLiteral("/sound");
    Check(QDir().mkpath(soundFolder), "making the sound folder");
    const QString sound = test::BuildFilledStore(EDbStore::Goods, rows, soundFolder);
    g_original = test::ReadStoredRows(sound, nullptr);
    g_rows = 0;
    for (const auto& [table, rows] : g_original)
        g_rows += qint64(rows.size());

    QByteArray file = test::ReadBytes(sound);
    const int32_t pageSize = test::PlainPageSize(file);
    const uint32_t pageCount = uint32_t(file.size() / pageSize);
    std::mt19937 random(20261215);
    const auto kinds = test::PageKinds(sound);
    std::vector<uint32_t> pages;
    for (uint32_t page = 2; page <= pageCount; ++page) {
        const auto kind = kinds.find(page);
        if (kind == kinds.end() || !kind->second.Name.startsWith(QLatin1String("sqlite_s")))
            pages.push_back(page);
    }
    std::shuffle(pages.begin(), pages.end(), random);
    pages.resize(size_t(pageCount) * kDamagedPercent / 100);
    for (const uint32_t page : pages)
        file.replace(qsizetype(page - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
    g_plain = g_folder + QStringLiteral("/plain.db");
    test::WriteBytes(g_plain, file);
    ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(file.constData()), reinterpret_cast<uint8_t*>(file.data()),
                   int32_t(file.size()), 0);
    g_scrambled = g_folder + QStringLiteral("/scrambled.db");
    test::WriteBytes(g_scrambled, file);
    std::printf("store: %.1f MB, %u pages of %d bytes, %zu zeroed, %lld rows\n", double(file.size()) / 1048576,
                pageCount, pageSize, pages.size(), static_cast<long long>(g_rows));
}

// A fresh folder holding a copy of `damaged` as User4.db; its path.
QString FreshCopy(const QString& damaged, int iteration, const char* side) {
    const QString folder = g_folder + QStringLiteral("/%1-%2").arg(QLatin1String(side)).arg(iteration);
    Check(QDir().mkpath(folder), "making an iteration's folder");
    const QString path = folder + QStringLiteral("/User4.db");
    Check(QFile::copy(damaged, path), "copying the damaged store");
    return path;
}

void RunRepairs(benchmark::State& state, const QString& damaged, DbPageTransform transform, const char* side) {
    int iteration = 0;
    qint64 intact = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = FreshCopy(damaged, iteration++, side);
        state.ResumeTiming();
        CRepairJob job(path, {});
        const SRepairResult result = job.Run();
        state.PauseTiming();
        if (result.Outcome != ERepairOutcome::Done)
            std::fprintf(stderr, "%s\n", qPrintable(result.Message));
        Check(result.Outcome == ERepairOutcome::Done, "the repair");
        intact = IntactRows(path, transform);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["intact_rows"] = benchmark::Counter(double(intact));
}

void BM_MendoraRepair(benchmark::State& state) { RunRepairs(state, g_plain, nullptr, "plain"); }

void BM_MendoraRepairScrambled(benchmark::State& state) { RunRepairs(state, g_scrambled, ScrambleDbPage, "scrambled"); }

void BM_Baseline_PeerRecover(benchmark::State& state) {
    int iteration = 0;
    qint64 intact = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = FreshCopy(g_plain, iteration++, "peer");
        const QString target = QFileInfo(path).absolutePath() + QStringLiteral("/recovered.db");
        state.ResumeTiming();
        QProcess dump;
        QProcess load;
        dump.setStandardOutputProcess(&load);
        load.start(kPeer, {target});
        dump.start(kPeer, {path, QStringLiteral(".recover")});
        Check(dump.waitForFinished(-1) && load.waitForFinished(-1) && load.exitStatus() == QProcess::NormalExit,
              "the peer's .recover");
        state.PauseTiming();
        intact = IntactRows(target, nullptr);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["intact_rows"] = benchmark::Counter(double(intact));
}

void Configure(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3); }

}  // namespace

int main(int argc, char** argv) {
    const QTemporaryDir root = MemoryTempDir(QStringLiteral("bench_mendora"));
    Check(root.isValid(), "making the scratch folder");
    g_folder = root.path();
    PrepareStores();

    benchmark::RegisterBenchmark("BM_MendoraRepair", BM_MendoraRepair)->Apply(Configure);
    benchmark::RegisterBenchmark("BM_MendoraRepairScrambled", BM_MendoraRepairScrambled)->Apply(Configure);
    if (PeerBuilt())
        benchmark::RegisterBenchmark("BM_Baseline_PeerRecover", BM_Baseline_PeerRecover)->Apply(Configure);
    else
        std::printf("no peer sqlite3 at %s (`make bench` builds it): its baseline is left out\n", qPrintable(kPeer));

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    if (PeerBuilt()) {
        std::printf(
            "\nFastest repetition as a multiple of the peer's .recover into a new database (target: at most "
            "1.5):\n");
        reporter.PrintRatio("BM_MendoraRepair", "BM_Baseline_PeerRecover");
        reporter.PrintRatio("BM_MendoraRepairScrambled", "BM_Baseline_PeerRecover", " (scrambled twin)");
    }
    return 0;
}
