// The trade batch edit's save in merged mode over 10,000 trades (two in five share their buyer and address
// with another), beside the raw SQLite C API running the same UPDATEs in one transaction in the same run:
// each merge group of two or more trades gets a new common merge number (the largest stored read first),
// then every trade its company name, company code and waybill number. The ratio save / raw is printed at
// the end (target: at most 2).

#include "TradeManager/TradeBatchEditSave.h"
#include "app/core/TradeGrouping.h"
#include "common/AppPathes.h"
#include "database/TradeDB.h"

#include "bench/support/BenchMember.h"
#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::Check;

constexpr int kTrades = 10000;
const QString kMember = QStringLiteral("tradebatcheditbench");

CTradeDB& Store() {
    static std::unique_ptr<CTradeDB> store = [] {
        CAppPathes::instance().MakeSureUserFolders(kMember);
        auto made = std::make_unique<CTradeDB>(kMember);
        made->BeginTransaction();
        for (int i = 0; i < kTrades; ++i) {
            CTradeInfo trade;
            trade.tid = QString::number(5500000000LL + i);
            trade.status = 20;
            trade.type = QStringLiteral("fixed");
            // Two trades in five ship with another one to the same buyer and address.
            const int buyer = i % 5 < 2 ? i / 5 * 5 : i;
            trade.buyer_nick = QStringLiteral("买家%1").arg(buyer);
            trade.receiver_name = QStringLiteral("收货人%1").arg(buyer);
            trade.receiver_state = QStringLiteral("浙江省");
            trade.receiver_city = QStringLiteral("杭州市");
            trade.receiver_distrinct = QStringLiteral("西湖区");
            trade.receiver_address = QStringLiteral("文三路 %1 号").arg(buyer);
            trade.goods_titles = QStringLiteral("手绘陶瓷马克杯 %1").arg(i % 311);
            trade.shipping = 2;
            Check(made->InsertTrades(trade) == 1, "insert");
        }
        made->CommitTransaction();
        made->SetLogisticCompanyInfo({{QStringLiteral("1"), QStringLiteral("ZJS"), QStringLiteral("之江速递")}});
        return made;
    }();
    return *store;
}

// The edit the dialog saves: the trades in merged mode, one number per merge group.
const STradeBatchEdit& Edit() {
    static const STradeBatchEdit edit = [] {
        STradeBatchEdit made;
        Store().GetAllTradeRowIds(made.rowIds);
        Store().GetTradesDetails(made.rowIds, made.trades);
        made.merged = true;
        GroupTradesMerged(Store(), made.rowIds, made.grouping);
        QStringList numbers;
        GenerateWaybillNumbers(QStringLiteral("ZJS2026000000"), QStringLiteral("1"), int32_t(made.grouping.size()),
                               numbers);
        AssignWaybillNumbersMerged(Store(), made.trades, QStringLiteral("之江速递"), numbers, made.grouping,
                                   made.rowIds);
        Check(made.grouping.size() < made.rowIds.size(), "merge groups");
        return made;
    }();
    return edit;
}

void BM_MergedSave(benchmark::State& state) {
    const STradeBatchEdit& edit = Edit();
    for (auto _ : state)
        SaveTradeBatchEdit(Store(), edit);
}
BENCHMARK(BM_MergedSave)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

sqlite3_stmt* PrepareRaw(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, "prepare");
    return statement;
}

void BM_Baseline_RawTransaction(benchmark::State& state) {
    const STradeBatchEdit& edit = Edit();
    sqlite3* db = nullptr;
    Check(sqlite3_open16(Store().GetPath().utf16(), &db) == SQLITE_OK, "open");
    sqlite3_busy_timeout(db, 5000);
    for (auto _ : state) {
        Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
        sqlite3_stmt* largest = PrepareRaw(db, "SELECT max(merge_num) FROM Trades");
        Check(sqlite3_step(largest) == SQLITE_ROW, "largest");
        int number = sqlite3_column_int(largest, 0);
        sqlite3_finalize(largest);
        sqlite3_stmt* merge = PrepareRaw(db, "UPDATE Trades SET merge_num = ? WHERE rowid = ?");
        for (const TradeGroup& group : edit.grouping) {
            if (group.size() < 2)
                continue;
            ++number;
            for (const int64_t rowId : group) {
                sqlite3_bind_int(merge, 1, number);
                sqlite3_bind_int64(merge, 2, rowId);
                Check(sqlite3_step(merge) == SQLITE_DONE, "merge");
                sqlite3_reset(merge);
            }
        }
        sqlite3_finalize(merge);
        sqlite3_stmt* fields =
            PrepareRaw(db, "UPDATE Trades SET company_name = ?, company_code = ?, out_sid = ? WHERE rowid = ?");
        for (size_t i = 0; i < edit.rowIds.size(); ++i) {
            const CTradeInfo& trade = edit.trades[i];
            sqlite3_bind_text16(fields, 1, trade.company_name.utf16(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text16(fields, 2, trade.company_code.utf16(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text16(fields, 3, trade.out_sid.utf16(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(fields, 4, edit.rowIds[i]);
            Check(sqlite3_step(fields) == SQLITE_DONE, "fields");
            sqlite3_reset(fields);
        }
        sqlite3_finalize(fields);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    }
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline_RawTransaction)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    const ownfolder::COwnFolder root = UseMemoryDataRoot(QStringLiteral("bench_tradebatchedit"));
    Edit();

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nEach case as a multiple of the raw C API (target: at most 2):\n");
    reporter.PrintRatio("BM_MergedSave", "BM_Baseline_RawTransaction");
    return 0;
}
