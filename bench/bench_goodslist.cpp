// The goods list over one group of 100,000 goods, through its table model and item cache, beside the raw
// SQLite C API reading the same rows' columns in the same run:
//  - the first screen: the group opened (its row ids read in title order) and the first 30 rows' cells
//    asked for, as the list does when it shows the group (raw: the ordered row ids, then the list columns
//    of the first 30 rows);
//  - the whole group scrolled page by page (30 rows a page): a hint per page and every cell of 8 columns
//    (raw: the list columns of each page's rows, read into texts and numbers).
// The ratios model / raw are printed at the end (target: at most 2), with how much the process's resident
// memory grew from opening the group to the end of the scroll (target: under 20 MB).

#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/AppPathes.h"
#include "common/GuiConfig.h"
#include "database/DatabaseCfg.h"
#include "database/StatementText.h"
#include "database/UserDB.h"
#include "shell/GoodsListCache.h"
#include "shell/GoodsListModel.h"

#include <QFile>

#include "bench/support/BenchMember.h"
#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/RawRows.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using bench::Check;

constexpr int kGoods = 100000;
constexpr int kPage = 30;
const QString kMember = QStringLiteral("listbench");
const QString kPassword = QStringLiteral("bench-pass-1");

std::unique_ptr<CUserCenter> g_center;

// The member with its data open, its Stock group filled once.
ILoginedUser* Member() {
    static ILoginedUser* member = [] {
        ILoginedUser* user = LogInBenchMember(g_center, kMember, kPassword);
        CUserDB& store = *user->GetUserDB();
        const QString group = user->GetStockGroup()->GetId();
        store.BeginTransaction();
        for (int i = 0; i < kGoods; ++i) {
            SGoodsRecord r;
            r.Title = QStringLiteral("新款 手绘 陶瓷马克杯 送礼佳品 %1 号").arg((i * 7919) % kGoods);
            r.AuctionType = QStringLiteral("b");
            r.Quantity = i % 999;
            r.Duration = 7;
            r.Price = 10 + i * 0.01;
            r.FastPostFee = 8;
            r.EMSPostFee = 20;
            r.Prov = QStringLiteral("浙江");
            r.City = QStringLiteral("杭州");
            r.ShippingOption = 1 + i % 2;
            r.SyncStatus = i % 3 == 0;
            r.UploadStatus = 100 * (1 + i % 3);
            r.SellerCode = QStringLiteral("MUG-%1").arg(i);
            store.InsertGoods(group, r);
        }
        store.CommitTransaction();
        user->ReloadGoodsGroups();
        Check(user->GetStockGroup()->GetGoodsCount() == kGoods, "fill");
        return user;
    }();
    return member;
}

// The columns the list shows: Title, Price, Quantity, City, Prov, UploadStatus, SellerCode, ApproveStatus.
const int kShownSlots[] = {20, 13, 15, 3, 14, 22, 24, 18};

// ---- the raw C API --------------------------------------------------------------------------------

struct SRawList {
    sqlite3* db = nullptr;
    ~SRawList() { sqlite3_close(db); }
};

sqlite3_stmt* PrepareRaw(sqlite3* db, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare16_v2(db, sql.utf16(), -1, &statement, nullptr) == SQLITE_OK, "prepare");
    return statement;
}

std::vector<int64_t> RawRowIds(sqlite3* db, const QString& group) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    sqlite3_stmt* list = PrepareRaw(db, FillSortColumn(*cfg, EDbText::GoodsSqls_GetGoodsIndexesInGroup,
                                                       QStringLiteral("Title"), true, {QStringLiteral("Title")}));
    sqlite3_bind_text16(list, sqlite3_bind_parameter_index(list, ":GroupId"), group.utf16(), int(group.size() * 2),
                        SQLITE_TRANSIENT);
    std::vector<int64_t> rowIds;
    rowIds.reserve(kGoods);
    while (sqlite3_step(list) == SQLITE_ROW)
        rowIds.push_back(sqlite3_column_int64(list, 0));
    sqlite3_finalize(list);
    return rowIds;
}

// Reads the list columns of the rows: every text into a QString, every number as its type.
void RawPage(sqlite3* db, const std::vector<int64_t>& rowIds) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    sqlite3_stmt* page = PrepareRaw(db, cfg->GoodsSqls.GetGoodsGeneralInfohead +
                                            FillIdList(*cfg, EDbText::GoodsSqls_GetGoodsGeneralInfoFmt, rowIds));
    ReadRawRows(page);
}

void OpenRaw(SRawList& raw) {
    Check(sqlite3_open16(Member()->GetUserDB()->GetDatabasePath().utf16(), &raw.db) == SQLITE_OK, "open");
}

void BM_Baseline_RawFirstScreen(benchmark::State& state) {
    SRawList raw;
    OpenRaw(raw);
    const QString group = Member()->GetStockGroup()->GetId();
    for (auto _ : state) {
        const std::vector<int64_t> rowIds = RawRowIds(raw.db, group);
        RawPage(raw.db, std::vector<int64_t>(rowIds.begin(), rowIds.begin() + kPage));
    }
}
BENCHMARK(BM_Baseline_RawFirstScreen)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_Baseline_RawScroll(benchmark::State& state) {
    SRawList raw;
    OpenRaw(raw);
    const QString group = Member()->GetStockGroup()->GetId();
    for (auto _ : state) {
        const std::vector<int64_t> rowIds = RawRowIds(raw.db, group);
        for (std::size_t first = 0; first < rowIds.size(); first += kPage) {
            const std::size_t last = std::min(rowIds.size(), first + kPage);
            RawPage(raw.db, std::vector<int64_t>(rowIds.begin() + first, rowIds.begin() + last));
        }
    }
}
BENCHMARK(BM_Baseline_RawScroll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// ---- the model and its cache -----------------------------------------------------------------------

// Asks for every shown cell of the rows, as painting them does.
void ModelPage(CGoodsListModel& model, int first, int columns) {
    const int last = std::min(model.rowCount(), first + kPage) - 1;
    model.Hint(first, last);
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model.index(row, column);
            benchmark::DoNotOptimize(model.data(index, Qt::DisplayRole));
            if (column == 0) {
                benchmark::DoNotOptimize(model.data(index, Qt::CheckStateRole));
                benchmark::DoNotOptimize(model.data(index, Qt::ForegroundRole));
                benchmark::DoNotOptimize(model.data(index, Qt::BackgroundRole));
            }
        }
    }
}

std::vector<SGoodsListColumn> ShownColumns() {
    std::vector<SGoodsListColumn> columns;
    for (const int slot : kShownSlots)
        columns.push_back(SGoodsListColumn{QString(), QString(), slot, int32_t(columns.size()), 80, 1});
    return columns;
}

// Opens the group as the tree does when the seller selects it: its list read afresh, a new cache.
struct SOpenedList {
    std::unique_ptr<CGoodsListCache> cache;
    CGoodsListModel model;

    SOpenedList() {
        ILoginedUser* member = Member();
        member->SetGoodsSortOrder(QStringLiteral("Title"), true);  // every group reads its list again
        IGoodsGroup* stock = member->GetStockGroup();
        cache = std::make_unique<CGoodsListCache>(stock, GetGuiConfig()->GoodsList.ListCacheSize);
        model.SetColumns(ShownColumns());
        model.SetGroup(stock, cache.get());
    }
};

int64_t g_rssGrowth = -1;

void BM_ModelFirstScreen(benchmark::State& state) {
    Member();
    for (auto _ : state) {
        SOpenedList list;
        ModelPage(list.model, 0, int(std::size(kShownSlots)));
    }
}
BENCHMARK(BM_ModelFirstScreen)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ModelScroll(benchmark::State& state) {
    Member();
    for (auto _ : state) {
        const int64_t before = ResidentBytes();
        SOpenedList list;
        Check(list.model.rowCount() == kGoods, "rows");
        for (int first = 0; first < kGoods; first += kPage)
            ModelPage(list.model, first, int(std::size(kShownSlots)));
        const int64_t growth = ResidentBytes() - before;
        g_rssGrowth = std::max(g_rssGrowth, growth);
        Check(list.cache->GetEntryCount() <= list.cache->GetCapacity(), "capacity");
    }
}
BENCHMARK(BM_ModelScroll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    const ownfolder::COwnFolder root = UseMemoryDataRoot(QStringLiteral("bench_goodslist"));
    CUserDB::BuildGoodsColumnBinders();
    Member();

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nEach case as a multiple of the raw C API (target: at most 2):\n");
    reporter.PrintRatio("BM_ModelFirstScreen", "BM_Baseline_RawFirstScreen");
    reporter.PrintRatio("BM_ModelScroll", "BM_Baseline_RawScroll");
    if (g_rssGrowth >= 0)
        std::printf(
            "Resident memory grown from opening the group to the end of the scroll: %.1f MB (target: under "
            "20 MB)\n",
            double(g_rssGrowth) / (1024.0 * 1024.0));
    StopBenchMember(g_center);
    return 0;
}
