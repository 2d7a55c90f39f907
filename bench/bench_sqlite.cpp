// Writing goods rows: 100,000 goods-sized rows inserted in one transaction into a new file, through the
// raw SQLite C API (indexes looked up once, the stock file layer), through sqlite3xx as the stores use it
// (every field bound by name through the record helpers, our file layer without a transform), and the
// same with the page scrambler. All three run in the same process; read the ratios to the raw case.
// Targets: sqlite3xx within 1.25 times the raw API, the scrambler at most 1.25 times sqlite3xx.

#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Binding.h"
#include "dbcommon/Sqlite3Database.h"

#include <QFile>
#include <QFileInfo>

#include "bench/support/BenchRun.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace sqlite3xx;

constexpr int kRows = 100000;

// A goods row as the goods list keeps it: identities, counters, prices, texts and a property blob.
struct SGoodsRow {
    int64_t NumberId = 0;
    int64_t CategoryId = 0;
    int64_t ShopCategory = 0;
    int32_t Num = 0;
    int32_t SyncStatus = 1;
    int32_t UploadStatus = 200;
    int32_t ValidThru = 14;
    int32_t PostageId = 0;
    int32_t HasInvoice = 0;
    int32_t HasWarranty = 1;
    int32_t Approve = 0;
    double Price = 0;
    double ExpressFee = 0;
    double EmsFee = 0;
    QString ClientId;
    QString Title;
    QString Location;
    QString Outer;
    QString PicName;
    QString SellerCids;
    QString Desc;
    SQLite3Blob Props;
};

const char* const kCreateTable =
    "CREATE TABLE Goods(NumberId INTEGER, CategoryId INTEGER, ShopCategory INTEGER, Num INTEGER, SyncStatus INTEGER,"
    " UploadStatus INTEGER, ValidThru INTEGER, PostageId INTEGER, HasInvoice INTEGER, HasWarranty INTEGER,"
    " Approve INTEGER, Price REAL, ExpressFee REAL, EmsFee REAL, ClientId TEXT, Title TEXT, Location TEXT,"
    " Outer TEXT, PicName TEXT, SellerCids TEXT, Desc TEXT, Props BLOB);"
    "CREATE UNIQUE INDEX GoodsClientId ON Goods(ClientId)";

const char* const kInsert =
    "INSERT INTO Goods VALUES(:NumberId, :CategoryId, :ShopCategory, :Num, :SyncStatus, :UploadStatus, :ValidThru,"
    " :PostageId, :HasInvoice, :HasWarranty, :Approve, :Price, :ExpressFee, :EmsFee, :ClientId, :Title, :Location,"
    " :Outer, :PicName, :SellerCids, :Desc, :Props)";

const std::vector<SGoodsRow>& Rows() {
    static const std::vector<SGoodsRow> rows = [] {
        std::vector<SGoodsRow> made(kRows);
        static const QByteArray props(96, '\x11');
        for (int i = 0; i < kRows; ++i) {
            SGoodsRow& r = made[size_t(i)];
            r.NumberId = 10000000000LL + i;
            r.CategoryId = 50010000 + i % 300;
            r.ShopCategory = 1000 + i % 40;
            r.Num = i % 999;
            r.Price = 10 + i * 0.01;
            r.ExpressFee = 8;
            r.EmsFee = 20;
            r.ClientId = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toUpper();
            r.Title = QStringLiteral("新款 夏季 纯棉 短袖 T恤 男士 宽松 圆领 %1 号").arg(i);
            r.Location = QStringLiteral("浙江 杭州");
            r.Outer = QStringLiteral("SKU-%1").arg(i);
            r.PicName = QStringLiteral("%1").arg(i * 7, 32, 16, QLatin1Char('0')).toUpper();
            r.SellerCids = QStringLiteral(",%1,%2,").arg(1000 + i % 40).arg(2000 + i % 9);
            r.Desc =
                QStringLiteral(
                    "<p>宝贝描述 %1：面料舒适，做工精细。</p><p><img src=\"https://img.zanvel.example/i3/%1.jpg\"></p>")
                    .arg(i)
                    .repeated(4);
            r.Props.Attach(props.constData(), int32_t(props.size()), false);
        }
        return made;
    }();
    return rows;
}

QString NewFile(const ownfolder::COwnFolder& folder, int iteration) {
    return folder.Path() + QStringLiteral("/goods%1.db").arg(iteration);
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_sqlite: %s failed\n", what);
        std::abort();
    }
}

void BindText(sqlite3_stmt* statement, int index, const QString& text) {
    sqlite3_bind_text16(statement, index, text.constData(), int(text.size() * 2), SQLITE_TRANSIENT);
}

void InsertRaw(const QString& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix") ==
              SQLITE_OK,
          "open");
    // The same file encoding as the UTF-16 open of the layer.
    Check(sqlite3_exec(db, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr) == SQLITE_OK, "encoding");
    Check(sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
    Check(sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK, "create");
    Check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) == SQLITE_OK, "prepare");
    for (const SGoodsRow& r : Rows()) {
        sqlite3_reset(insert);
        int i = 1;
        sqlite3_bind_int64(insert, i++, r.NumberId);
        sqlite3_bind_int64(insert, i++, r.CategoryId);
        sqlite3_bind_int64(insert, i++, r.ShopCategory);
        sqlite3_bind_int(insert, i++, r.Num);
        sqlite3_bind_int(insert, i++, r.SyncStatus);
        sqlite3_bind_int(insert, i++, r.UploadStatus);
        sqlite3_bind_int(insert, i++, r.ValidThru);
        sqlite3_bind_int(insert, i++, r.PostageId);
        sqlite3_bind_int(insert, i++, r.HasInvoice);
        sqlite3_bind_int(insert, i++, r.HasWarranty);
        sqlite3_bind_int(insert, i++, r.Approve);
        sqlite3_bind_double(insert, i++, r.Price);
        sqlite3_bind_double(insert, i++, r.ExpressFee);
        sqlite3_bind_double(insert, i++, r.EmsFee);
        BindText(insert, i++, r.ClientId);
        BindText(insert, i++, r.Title);
        BindText(insert, i++, r.Location);
        BindText(insert, i++, r.Outer);
        BindText(insert, i++, r.PicName);
        BindText(insert, i++, r.SellerCids);
        BindText(insert, i++, r.Desc);
        sqlite3_bind_blob(insert, i++, r.Props.Data(), r.Props.Size(), SQLITE_TRANSIENT);
        Check(sqlite3_step(insert) == SQLITE_DONE, "step");
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    Check(sqlite3_close(db) == SQLITE_OK, "close");
}

void BindRow(const SQLite3Statement& s, const SGoodsRow& r) {
    BindParamIfPresent(s, {QStringLiteral("NumberId"), &r.NumberId});
    BindParamIfPresent(s, {QStringLiteral("CategoryId"), &r.CategoryId});
    BindParamIfPresent(s, {QStringLiteral("ShopCategory"), &r.ShopCategory});
    BindParamIfPresent(s, {QStringLiteral("Num"), &r.Num});
    BindParamIfPresent(s, {QStringLiteral("SyncStatus"), &r.SyncStatus});
    BindParamIfPresent(s, {QStringLiteral("UploadStatus"), &r.UploadStatus});
    BindParamIfPresent(s, {QStringLiteral("ValidThru"), &r.ValidThru});
    BindParamIfPresent(s, {QStringLiteral("PostageId"), &r.PostageId});
    BindParamIfPresent(s, {QStringLiteral("HasInvoice"), &r.HasInvoice});
    BindParamIfPresent(s, {QStringLiteral("HasWarranty"), &r.HasWarranty});
    BindParamIfPresent(s, {QStringLiteral("Approve"), &r.Approve});
    BindParamIfPresent(s, {QStringLiteral("Price"), &r.Price});
    BindParamIfPresent(s, {QStringLiteral("ExpressFee"), &r.ExpressFee});
    BindParamIfPresent(s, {QStringLiteral("EmsFee"), &r.EmsFee});
    BindParamIfPresent(s, {QStringLiteral("ClientId"), &r.ClientId});
    BindParamIfPresent(s, {QStringLiteral("Title"), &r.Title});
    BindParamIfPresent(s, {QStringLiteral("Location"), &r.Location});
    BindParamIfPresent(s, {QStringLiteral("Outer"), &r.Outer});
    BindParamIfPresent(s, {QStringLiteral("PicName"), &r.PicName});
    BindParamIfPresent(s, {QStringLiteral("SellerCids"), &r.SellerCids});
    BindParamIfPresent(s, {QStringLiteral("Desc"), &r.Desc});
    BindParamIfPresent(s, {QStringLiteral("Props"), &r.Props});
}

void InsertThroughLayer(const QString& path) {
    SQLite3Database db(path);
    db.Exec(QStringLiteral("PRAGMA synchronous = OFF"));
    db.Exec(QString::fromLatin1(kCreateTable));
    db.BeginTransaction();
    SQLite3Statement insert = db.Prepare(QString::fromLatin1(kInsert));
    for (const SGoodsRow& r : Rows()) {
        insert.Reset();
        BindRow(insert, r);
        insert.Execute();
    }
    insert = SQLite3Statement();
    db.CommitTransaction();
    db.Close();
}

double ThreadUserSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
}

template <class Insert>
void RunInserts(benchmark::State& state, Insert insert) {
    Rows();  // made before the clock runs
    ownfolder::COwnFolder folder = MemoryTempDir(QStringLiteral("bench_sqlite"));
    int iteration = 0;
    double userSeconds = 0;
    for (auto _ : state) {
        const QString path = NewFile(folder, iteration++);
        const double userBefore = ThreadUserSeconds();
        insert(path);
        userSeconds += ThreadUserSeconds() - userBefore;
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    // The process's own work without the system's file work, which is alike in all cases and varies
    // with the machine's load.
    state.counters["user_ms"] = benchmark::Counter(userSeconds * 1000 / double(state.iterations()));
}

// Several short repetitions, each reported by its fastest and its middle run: on a shared machine other
// work only ever adds time, so the fastest run is the closest to the cost itself.
void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(9)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void BM_RawCApi(benchmark::State& state) { RunInserts(state, InsertRaw); }
BENCHMARK(BM_RawCApi)->Apply(Configure);

void BM_Sqlite3xx(benchmark::State& state) {
    SetPageCodec(nullptr);
    RunInserts(state, InsertThroughLayer);
}
BENCHMARK(BM_Sqlite3xx)->Apply(Configure);

void BM_Sqlite3xxScrambled(benchmark::State& state) {
    SetPageCodec(ScrambleDbPage);
    RunInserts(state, InsertThroughLayer);
    SetPageCodec(nullptr);
}
BENCHMARK(BM_Sqlite3xxScrambled)->Apply(Configure);

}  // namespace

// The three cases alternate in random order between repetitions (the flag can be given otherwise), so
// a change in the machine's load reaches all of them alike.
int main(int argc, char** argv) { return RunInterleaved(argc, argv) ? 0 : 1; }
