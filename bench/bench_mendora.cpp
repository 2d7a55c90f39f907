// The repair of a realistic damaged store beside the sqlite3 shell's `.recover` in the same run: a goods
// store of 16,000 goods with long Chinese descriptions, five pictures and four SKUs each (about 100 MB),
// damaged three ways, each repaired by the repair job and recovered by the peer sqlite3 (built from source
// by `make bench`, scripts/build-peer.sh) as `.recover` piped into a new database:
// - FirstPage: the second half of page 1 zeroed, where the schema's cells are;
// - Interior: an interior page of the goods table below its root zeroed;
// - BitFlips: one bit flipped in 1 % of the pages, page 1 spared.
// Per damage: BM_Baseline_PeerRecover/<damage> (the peer's `.recover | sqlite3 new.db`, both processes to
// their end) and BM_MendoraRepair/<damage> (the whole repair job on the plain copy, swap and backup
// included); BM_MendoraRepairScrambled/BitFlips runs the job on the scrambled twin of the same bytes.
// Each iteration works on a fresh copy of the damaged file; making it is not timed. "intact_rows" counts
// what each side brought back that equals a row of the sound store (tests/support/DamagedStores.h), and the
// end prints the rows of each side beside the sound store's. Target: the repair within 1.5 times the peer.
// Without the peer the baselines are left out and the repairs' times and rows are printed.

#include "database/DatabaseCfg.h"
#include "database/StoreSchemas.h"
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
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kGoods = 16000;
constexpr int kPicturesPerGoods = 5;
constexpr int kSkusPerGoods = 4;
constexpr int kFlippedPercent = 1;

const QString kPeer = QStringLiteral(QUILLMATE_PEER_SQLITE3);

struct SDamage {
    const char* Name;
    QString Plain;      // the damaged plain store
    QString Scrambled;  // its scrambled twin
};

QString g_folder;
std::vector<SDamage> g_damages;
qint64 g_rows = 0;  // rows of the sound store
test::StoredRows g_original;
std::map<std::string, qint64> g_intact;  // benchmark name → rows brought back intact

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

// A goods store as a seller's grows: the store's own schema, goods with long descriptions, and the
// pictures and SKUs of each goods.
QString BuildRealisticStore(const QString& folder) {
    SetPageCodec(nullptr);
    const QString path = folder + QStringLiteral("/User4.db");
    sqlite3xx::SQLite3Database db(path);
    for (const EDbText id : StoreBuildStatements(EDbStore::Goods).Texts)
        db.Exec(CDatabaseCfg::BuiltIn().Text(id));
    test::FillTable(db, QStringLiteral("Goods"), kGoods);
    test::FillTable(db, QStringLiteral("PicUnit"), kGoods * kPicturesPerGoods, false);
    test::FillTable(db, QStringLiteral("SkuUnit"), kGoods * kSkusPerGoods, false);
    db.Close();
    return path;
}

void WriteDamage(const char* name, const QByteArray& plain) {
    SDamage damage{name, g_folder + QStringLiteral("/%1-plain.db").arg(QLatin1String(name)),
                   g_folder + QStringLiteral("/%1-scrambled.db").arg(QLatin1String(name))};
    test::WriteBytes(damage.Plain, plain);
    QByteArray scrambled = plain;
    ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(scrambled.constData()),
                   reinterpret_cast<uint8_t*>(scrambled.data()), int32_t(scrambled.size()), 0);
    test::WriteBytes(damage.Scrambled, scrambled);
    g_damages.push_back(damage);
}

// The sound store and its three damaged copies, each with its scrambled twin.
void PrepareStores() {
    const QString soundFolder = g_folder + QStringLiteral("/sound");
    Check(QDir().mkpath(soundFolder), "making the sound folder");
    const QString sound = BuildRealisticStore(soundFolder);
    g_original = test::ReadStoredRows(sound, nullptr);
    g_rows = 0;
    for (const auto& [table, rows] : g_original)
        g_rows += qint64(rows.size());

    for (const auto& [name, fault] : {std::pair{"FirstPage", test::EDbFault::HalfFirstPage},
                                      std::pair{"Interior", test::EDbFault::ZeroedInterior}}) {
        const QString path = g_folder + QStringLiteral("/made.db");
        test::WriteDamagedCopy(sound, path, fault, QStringLiteral("Goods"), false);
        WriteDamage(name, test::ReadBytes(path));
        QFile::remove(path);
    }
    QByteArray file = test::ReadBytes(sound);
    const int32_t pageSize = test::PlainPageSize(file);
    const uint32_t pageCount = uint32_t(file.size() / pageSize);
    std::mt19937 random(20261216);
    std::vector<uint32_t> pages;
    for (uint32_t page = 2; page <= pageCount; ++page)
        pages.push_back(page);
    std::shuffle(pages.begin(), pages.end(), random);
    pages.resize(size_t(pageCount) * kFlippedPercent / 100);
    for (const uint32_t page : pages) {
        const qsizetype bit = qsizetype(random() % uint32_t(pageSize * 8));
        file[qsizetype(page - 1) * pageSize + bit / 8] ^= char(1 << (bit % 8));
    }
    WriteDamage("BitFlips", file);
    std::printf("store: %.1f MB, %u pages of %d bytes, %d goods, %lld rows; %zu pages with a bit flipped\n",
                double(file.size()) / 1048576, pageCount, pageSize, kGoods, static_cast<long long>(g_rows),
                pages.size());
}

// A fresh folder holding a copy of `damaged` as User4.db; its path.
QString FreshCopy(const QString& damaged, int iteration, const char* side) {
    const QString folder = g_folder + QStringLiteral("/%1-%2").arg(QLatin1String(side)).arg(iteration);
    Check(QDir().mkpath(folder), "making an iteration's folder");
    const QString path = folder + QStringLiteral("/User4.db");
    Check(QFile::copy(damaged, path), "copying the damaged store");
    return path;
}

void RunRepairs(benchmark::State& state, const std::string& name, const QString& damaged, DbPageTransform transform,
                const char* side) {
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
    g_intact[name] = intact;
}

void PeerRecover(benchmark::State& state, const std::string& name, const QString& damaged) {
    int iteration = 0;
    qint64 intact = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = FreshCopy(damaged, iteration++, "peer");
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
        // A file the peer could not read at all leaves no database behind: nothing came back.
        intact = QFileInfo::exists(target) ? IntactRows(target, nullptr) : 0;
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["intact_rows"] = benchmark::Counter(double(intact));
    g_intact[name] = intact;
}

void Configure(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3); }

std::string NameOf(const char* benchmark, const SDamage& damage) { return std::string(benchmark) + "/" + damage.Name; }

}  // namespace

int main(int argc, char** argv) {
    const QTemporaryDir root = MemoryTempDir(QStringLiteral("bench_mendora"));
    Check(root.isValid(), "making the scratch folder");
    g_folder = root.path();
    PrepareStores();

    for (const SDamage& damage : g_damages) {
        const std::string repair = NameOf("BM_MendoraRepair", damage);
        benchmark::RegisterBenchmark(repair.c_str(), [&damage, repair](benchmark::State& state) {
            RunRepairs(state, repair, damage.Plain, nullptr, "plain");
        })->Apply(Configure);
        const std::string scrambled = NameOf("BM_MendoraRepairScrambled", damage);
        if (std::string(damage.Name) == "BitFlips")
            benchmark::RegisterBenchmark(scrambled.c_str(), [&damage, scrambled](benchmark::State& state) {
                RunRepairs(state, scrambled, damage.Scrambled, ScrambleDbPage, "scrambled");
            })->Apply(Configure);
        const std::string peer = NameOf("BM_Baseline_PeerRecover", damage);
        if (PeerBuilt())
            benchmark::RegisterBenchmark(peer.c_str(), [&damage, peer](benchmark::State& state) {
                PeerRecover(state, peer, damage.Plain);
            })->Apply(Configure);
    }
    if (!PeerBuilt())
        std::printf("no peer sqlite3 at %s (`make bench` builds it): its baseline is left out\n", qPrintable(kPeer));

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nRows brought back intact, of %lld in the sound store:\n", static_cast<long long>(g_rows));
    const auto rowsOf = [](const std::string& name) {
        const auto it = g_intact.find(name);
        return it == g_intact.end() ? QStringLiteral("-") : QString::number(it->second);
    };
    for (const SDamage& damage : g_damages)
        std::printf("  %-10s repair %s, peer %s\n", damage.Name, qPrintable(rowsOf(NameOf("BM_MendoraRepair", damage))),
                    qPrintable(rowsOf(NameOf("BM_Baseline_PeerRecover", damage))));
    if (PeerBuilt()) {
        std::printf(
            "\nFastest repetition as a multiple of the peer's .recover into a new database (target: at most "
            "1.5):\n");
        for (const SDamage& damage : g_damages) {
            const std::string baseline = NameOf("BM_Baseline_PeerRecover", damage);
            reporter.PrintRatio(NameOf("BM_MendoraRepair", damage).c_str(), baseline.c_str());
            if (std::string(damage.Name) == "BitFlips")
                reporter.PrintRatio(NameOf("BM_MendoraRepairScrambled", damage).c_str(), baseline.c_str(),
                                    " (scrambled twin)");
        }
    }
    return 0;
}
