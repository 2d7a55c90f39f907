// The goods-group model beside the raw SQLite C API doing the same queries in the same run: a member's
// store holds 100,000 goods spread unevenly over ten groups under Stock; each iteration opens the tree
// (CGoodsGroupMgr::Load: every group row, then the goods count of each group) and reads the row ids of
// the largest group's goods in list order (title ascending). Raw: the same statement texts, prepared
// once, values bound by index, the group rows read by column index.
// Both read the store's own file with the same PRAGMAs, on a memory file system when there is one,
// without the page scrambler (its cost is measured in bench_sqlite). The ratio model / raw is printed at
// the end; the target is at most 1.5.

#include "app/core/groups/GoodsGroupMgr.h"
#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"
#include "database/GoodsRecords.h"
#include "database/StatementText.h"
#include "database/UserDB.h"

#include <QFileInfo>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kGoods = 100000;
constexpr int kGroups = 10;
const QString kMember = QStringLiteral("grouped");

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_groups: %s failed\n", what);
        std::abort();
    }
}

// Group k (0-based) holds k + 1 shares of the goods, so the last is the largest.
int GroupOf(int goods) {
    constexpr int kShares = kGroups * (kGroups + 1) / 2;
    int share = goods % kShares;
    for (int k = 0; k < kGroups; ++k) {
        share -= k + 1;
        if (share < 0)
            return k;
    }
    return kGroups - 1;
}

// The ten group ids, the last the largest; the store is filled once, before any clock runs.
const std::vector<QString>& GroupIds() {
    static const std::vector<QString> ids = [] {
        CUserDB store(kMember);
        const QString stock = store.GetSpecialGroupId(2);
        std::vector<QString> made;
        for (int k = 0; k < kGroups; ++k) {
            SGoodsGroupRow row;
            row.Id = QStringLiteral("%1").arg(k + 1, 32, 10, QLatin1Char('0'));
            row.ParentId = stock;
            row.Name = QStringLiteral("分组 %1").arg(k);
            row.Flags = 64;
            store.InserGroup(row);
            made.push_back(row.Id);
        }
        store.BeginTransaction();
        for (int i = 0; i < kGoods; ++i) {
            SGoodsRecord r;
            r.Title = QStringLiteral("新款 夏季 纯棉 短袖 T恤 男士 宽松 圆领 %1 号").arg((i * 7919) % kGoods);
            r.AuctionType = QStringLiteral("b");
            r.CategoryId = 50010000 + i % 300;
            r.Quantity = i % 999;
            r.Price = 10 + i * 0.01;
            r.Description = QStringLiteral("<p>宝贝描述 %1：面料舒适，做工精细。</p>").arg(i);
            store.InsertGoods(made[size_t(GroupOf(i))], r);
        }
        store.CommitTransaction();
        return made;
    }();
    return ids;
}

QString StoreFile() { return CAppPathes::instance().GetUserFolder(kMember) + QStringLiteral("User4.db"); }

// ---- the raw C API --------------------------------------------------------------------------------

sqlite3_stmt* PrepareRaw(sqlite3* db, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare16_v2(db, sql.utf16(), -1, &statement, nullptr) == SQLITE_OK, "prepare");
    return statement;
}

void BindText(sqlite3_stmt* s, int index, const QString& text) {
    sqlite3_bind_text16(s, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

QString ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(s, column) / 2) : QString();
}

int ColumnIndex(sqlite3_stmt* s, const char* name) {
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(s, i), name) == 0)
            return i;
    }
    Check(false, name);
    return -1;
}

struct SRawStatements {
    sqlite3_stmt* groups = nullptr;
    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* list = nullptr;

    explicit SRawStatements(sqlite3* db) {
        const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
        groups = PrepareRaw(db, cfg->GoodsGroupSqls.GetAllGroups);
        count = PrepareRaw(db, cfg->GoodsSqls.GetGoodsCountInGroup);
        list = PrepareRaw(db, FillSortColumn(*cfg, EDbText::GoodsSqls_GetGoodsIndexesInGroup, QStringLiteral("Title"),
                                             true, {QStringLiteral("Title")}));
    }
    ~SRawStatements() {
        sqlite3_finalize(groups);
        sqlite3_finalize(count);
        sqlite3_finalize(list);
    }
};

// The same work as the manager's: the group rows, a count per group, the largest group's row ids.
void OpenLargestRaw(const SRawStatements& s, const QString& largest, std::vector<SGoodsGroupRow>& rows,
                    std::vector<int32_t>& counts, std::vector<int64_t>& rowIds) {
    rows.clear();
    counts.clear();
    rowIds.clear();
    sqlite3_reset(s.groups);
    const int id = ColumnIndex(s.groups, "Id"), parent = ColumnIndex(s.groups, "ParentId"),
              name = ColumnIndex(s.groups, "Name"), key = ColumnIndex(s.groups, "TranslationKey"),
              extra = ColumnIndex(s.groups, "ExtraInfo"), flags = ColumnIndex(s.groups, "Flags");
    while (sqlite3_step(s.groups) == SQLITE_ROW) {
        SGoodsGroupRow row;
        row.Id = ColumnText(s.groups, id);
        row.ParentId = ColumnText(s.groups, parent);
        row.Name = ColumnText(s.groups, name);
        row.TranslationKey = ColumnText(s.groups, key);
        row.ExtraInfo = ColumnText(s.groups, extra);
        row.Flags = sqlite3_column_int(s.groups, flags);
        rows.push_back(std::move(row));
    }
    for (const SGoodsGroupRow& row : rows) {
        sqlite3_reset(s.count);
        BindText(s.count, 1, row.Id);
        Check(sqlite3_step(s.count) == SQLITE_ROW, "count");
        counts.push_back(sqlite3_column_int(s.count, 0));
    }
    sqlite3_reset(s.list);
    BindText(s.list, 1, largest);
    while (sqlite3_step(s.list) == SQLITE_ROW)
        rowIds.push_back(sqlite3_column_int64(s.list, 0));
}

void BM_Baseline_RawOpenLargestGroup(benchmark::State& state) {
    const QString largest = GroupIds().back();
    sqlite3* db = nullptr;
    Check(sqlite3_open16(StoreFile().utf16(), &db) == SQLITE_OK, "open");
    Check(sqlite3_exec(db, "PRAGMA cache_size = 65536;", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
    std::vector<SGoodsGroupRow> rows;
    std::vector<int32_t> counts;
    std::vector<int64_t> rowIds;
    {
        const SRawStatements statements(db);
        for (auto _ : state) {
            OpenLargestRaw(statements, largest, rows, counts, rowIds);
            benchmark::DoNotOptimize(rowIds.data());
        }
    }
    Check(rows.size() == 17 && rowIds.size() > size_t(kGoods / 6), "raw read");
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline_RawOpenLargestGroup)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ManagerOpenLargestGroup(benchmark::State& state) {
    const QString largest = GroupIds().back();
    CUserDB store(kMember);
    size_t listed = 0;
    for (auto _ : state) {
        CGoodsGroupMgr manager(store);
        manager.Load();
        const std::vector<int64_t>& rowIds = manager.FindGroup(largest)->RowIds();
        listed = rowIds.size();
        benchmark::DoNotOptimize(rowIds.data());
    }
    Check(listed > size_t(kGoods / 6), "manager read");
}
BENCHMARK(BM_ManagerOpenLargestGroup)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    const ownfolder::COwnFolder root = MemoryTempDir(QStringLiteral("bench_groups"));
    CAppPathes::SetDataRoot(root.Path() + QStringLiteral("/"));
    GetDatabaseCfg()->Misc.Encrypted = 0;
    CUserDB::BuildGoodsColumnBinders();
    GroupIds();

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nEach case as a multiple of the raw C API (target: at most 1.5):\n");
    reporter.PrintRatio("BM_ManagerOpenLargestGroup", "BM_Baseline_RawOpenLargestGroup");
    return 0;
}
