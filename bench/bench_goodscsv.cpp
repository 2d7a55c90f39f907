// The goods CSV import beside the sqlite3 command-line shell's ".import" in the same run: 10,000 goods are
// exported once from a member's store (the export is also timed on its own), then each iteration imports
// that file into a new, empty member store (every row a new goods with its SKU). Two baselines have the
// sqlite3 program import the same 10,000 goods into a new database:
// - BM_Baseline_Sqlite3CliImportGoodsSchema: the goods rows as the store holds them, as a UTF-8
//   comma-separated file, into a table made by the goods store's own statement, with its primary key and
//   27 indexes: the floor for any import that has to keep those indexes. Target: at most 1.0.
// - BM_Baseline_Sqlite3CliImport: the 46 fields of the file as a plain UTF-8 comma-separated file into a
//   table of 46 text columns without an index, for reference, and the export's baseline (target: at
//   most 2).
// Both run on a memory file system when there is one, without the page scrambler, and both include
// opening their store. Each case runs the comparison's interleaved repetitions (BenchRepetitions): the
// sqlite3 program's start varies with the machine's load, and three repetitions moved the ratios by half.

#include "app/core/groups/GoodsGroupMgr.h"
#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"
#include "database/GoodsRecords.h"
#include "database/UserDB.h"
#include "goodscsv/GoodsCsvFormat.h"
#include "goodscsv/GoodsCsvImport.h"
#include "goodscsv/GoodsCsvJob.h"
#include "goodscsv/GoodsCsvLines.h"
#include "goodscsv/GoodsCsvWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

constexpr int kGoods = 10000;
const QString kSource = QStringLiteral("csvsource");

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_goodscsv: %s failed\n", what);
        std::abort();
    }
}

QString g_folder;

QString ExportPath() { return g_folder + QStringLiteral("/goods.csv"); }
QString PlainPath() { return g_folder + QStringLiteral("/plain.csv"); }
QString GoodsRowsPath() { return g_folder + QStringLiteral("/goodsrows.csv"); }

QString Sqlite3Program() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    Check(!program.isEmpty(), "finding the sqlite3 program");
    return program;
}

// Runs the sqlite3 program with the arguments; its standard output goes to `output` when one is named.
void RunSqlite3(const QStringList& arguments, const char* what, const QString& output = QString()) {
    QProcess sqlite;
    if (!output.isEmpty())
        sqlite.setStandardOutputFile(output, QIODevice::Truncate);
    sqlite.start(Sqlite3Program(), arguments);
    const bool finished = sqlite.waitForFinished(120000);
    if (!finished || sqlite.exitCode() != 0)
        std::fprintf(stderr, "%s\n", sqlite.readAllStandardError().left(400).constData());
    Check(finished && sqlite.exitCode() == 0, what);
}

SGoodsRecord MakeGoods(int i) {
    SGoodsRecord r;
    r.Title = QStringLiteral("新款 夏季 纯棉 短袖 T恤 男士 \"宽松\" 圆领, %1 号").arg(i);
    r.AuctionType = QStringLiteral("b");
    r.CategoryId = 50010000 + i % 300;
    r.Quantity = i % 999;
    r.Price = 10 + i * 0.01;
    r.Prov = QStringLiteral("浙江");
    r.City = QStringLiteral("杭州");
    r.Description = QStringLiteral("<p>宝贝描述 %1：面料舒适，做工精细。</p>\n<p>第二段</p>").arg(i);
    r.SellerCode = QStringLiteral("SC-%1").arg(i);
    r.Rebate = 8589934592LL + i;
    return r;
}

// The source store, its 10,000 goods with one SKU each, and their export.
void PrepareSource() {
    CUserDB store(kSource);
    const QString stock = store.GetSpecialGroupId(2);
    store.BeginTransaction();
    for (int i = 0; i < kGoods; ++i) {
        SGoodsRecord r = MakeGoods(i);
        store.InsertGoods(stock, r);
        SSkuUnit sku;
        sku.GoodsId = r.ClientId;
        sku.Price = r.Price;
        sku.Quantity = 3;
        sku.Outcode = QStringLiteral("O%1").arg(i);
        sku.Properties = QStringLiteral("1627207:28320;20509:28314");
        store.UpdateOrInsertSkuUnit(sku);
    }
    store.CommitTransaction();
}

// The same rows as a plain comma-separated UTF-8 file: 46 fields, texts quoted with their quotes doubled.
void WritePlainCsv() {
    QString text;
    for (int i = 0; i < kGoods; ++i) {
        const SGoodsRecord r = MakeGoods(i);
        SSkuUnit sku;
        sku.Price = r.Price;
        sku.Quantity = 3;
        sku.Outcode = QStringLiteral("O%1").arg(i);
        sku.Properties = QStringLiteral("1627207:28320;20509:28314");
        const QString line = goodscsv::BuildGoodsCsvLine(r, {}, {}, {sku});
        // The export's line with commas: every text field is quoted, so the TABs are the separators.
        bool open = false;
        QStringList fields = goodscsv::SplitCsvRow(line, u'\t', open);
        fields.removeLast();
        text += fields.join(u',') + u'\n';
    }
    QFile file(PlainPath());
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "plain file");
    file.write(text.toUtf8());
}

bool RunExport(const QString& path) {
    CUserDB store(kSource);
    CGoodsGroupMgr manager(store);
    manager.Load();
    IGoodsGroup* stock = manager.GetBuiltinGroup(2);
    SGoodsCsvJob job;
    job.Mode = SGoodsCsvJob::kExport;
    job.Group = stock;
    job.Positions.resize(std::size_t(stock->GetGoodsCount()));
    std::iota(job.Positions.begin(), job.Positions.end(), 0);
    job.FilePath = path;
    job.Store = &store;
    job.Nick = kSource;
    return goodscsv::ExportGoodsCsv(job) && job.Exported == kGoods;
}

void BM_ExportGoodsCsv(benchmark::State& state) {
    for (auto _ : state)
        Check(RunExport(g_folder + QStringLiteral("/again.csv")), "export");
}
BENCHMARK(BM_ExportGoodsCsv)->Unit(benchmark::kMillisecond)->Repetitions(BenchRepetitions())->Iterations(1);

// User CPU seconds of the calling thread, and of the child processes waited for so far: the work itself,
// without the system's file work, which is alike in every case, and without the waits for a CPU that a
// loaded machine adds to the wall time.
double UserSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
}

void BM_ImportGoodsCsv(benchmark::State& state) {
    static int run = 0;  // every repetition calls again: each iteration gets a new file
    double userSeconds = 0;
    for (auto _ : state) {
        const QString nick = QStringLiteral("csvtarget%1").arg(run++);
        const double before = UserSeconds(RUSAGE_THREAD);
        {
            CUserDB store(nick);
            CGoodsGroupMgr manager(store);
            manager.Load();
            SGoodsCsvJob job;
            job.Mode = SGoodsCsvJob::kImport;
            job.Group = manager.GetBuiltinGroup(2);
            job.FilePath = ExportPath();
            job.Store = &store;
            job.Nick = nick;
            Check(goodscsv::ImportGoodsCsv(job) && job.Imported == kGoods, "import");
        }
        userSeconds += UserSeconds(RUSAGE_THREAD) - before;
        state.PauseTiming();
        Check(ownfolder::RemoveTree(CAppPathes::instance().GetUserFolder(nick)), "removing the member folder");
        state.ResumeTiming();
    }
    state.counters["user_ms"] = benchmark::Counter(userSeconds * 1000 / double(state.iterations()));
}
BENCHMARK(BM_ImportGoodsCsv)->Unit(benchmark::kMillisecond)->Repetitions(BenchRepetitions())->Iterations(1);

// The sqlite3 program's .import of a file into a new database made by `create`.
void RunSqlite3Import(benchmark::State& state, const QString& create, const QString& file, const QString& table) {
    static int run = 0;  // every repetition calls again: each iteration gets a new file
    double userSeconds = 0;
    for (auto _ : state) {
        const QString db = g_folder + QStringLiteral("/cli%1.db").arg(run++);
        const double before = UserSeconds(RUSAGE_CHILDREN);
        RunSqlite3({db, create, QStringLiteral(".mode csv"), QStringLiteral(".import ") + file + u' ' + table},
                   "sqlite3 .import");
        userSeconds += UserSeconds(RUSAGE_CHILDREN) - before;
        state.PauseTiming();
        QFile::remove(db);
        state.ResumeTiming();
    }
    state.counters["user_ms"] = benchmark::Counter(userSeconds * 1000 / double(state.iterations()));
}

void BM_Baseline_Sqlite3CliImport(benchmark::State& state) {
    QStringList columns;
    for (int i = 1; i <= goodscsv::kColumnCount; ++i)
        columns << QStringLiteral("c%1 TEXT").arg(i);
    RunSqlite3Import(state, QStringLiteral("CREATE TABLE goods(%1);").arg(columns.join(u',')), PlainPath(),
                     QStringLiteral("goods"));
}
BENCHMARK(BM_Baseline_Sqlite3CliImport)->Unit(benchmark::kMillisecond)->Repetitions(BenchRepetitions())->Iterations(1);

void BM_Baseline_Sqlite3CliImportGoodsSchema(benchmark::State& state) {
    RunSqlite3Import(state, GetDatabaseCfg()->GoodsSqls.CreateTable, GoodsRowsPath(), QStringLiteral("Goods"));
}
BENCHMARK(BM_Baseline_Sqlite3CliImportGoodsSchema)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(BenchRepetitions())
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const ownfolder::COwnFolder root = MemoryTempDir(QStringLiteral("bench_goodscsv"));
    CAppPathes::SetDataRoot(root.Path() + QStringLiteral("/"));
    g_folder = root.Path();
    GetDatabaseCfg()->Misc.Encrypted = 0;
    CUserDB::BuildGoodsColumnBinders();
    PrepareSource();
    Check(RunExport(ExportPath()), "first export");
    WritePlainCsv();
    // The source store's goods rows, every column in the table's order, as the goods-schema baseline's file.
    RunSqlite3({QStringLiteral("-csv"), CAppPathes::instance().GetUserFolder(kSource) + QStringLiteral("User4.db"),
                QStringLiteral("SELECT * FROM Goods;")},
               "writing the goods rows", GoodsRowsPath());

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf(
        "\nEach case as a multiple of the sqlite3 program's .import into the goods store's own "
        "table and indexes (target: at most 1.0):\n");
    reporter.PrintRatio("BM_ImportGoodsCsv", "BM_Baseline_Sqlite3CliImportGoodsSchema");
    std::printf("\nAnd of its .import into a plain table of 46 text columns, for reference:\n");
    reporter.PrintRatio("BM_ImportGoodsCsv", "BM_Baseline_Sqlite3CliImport");
    reporter.PrintRatio("BM_ExportGoodsCsv", "BM_Baseline_Sqlite3CliImport", " (export; target: at most 2)");
    return 0;
}
