// The goods editor's SKU table: a goods of a category with two sale properties of 21 values each, 20 x 20
// chosen (400 SKUs). One more colour is ticked and the table model rebuilds and lists the 420 rows (every
// cell's text, as the tab's list takes them), beside filling a QTableWidget with the same 420 rows' cells
// in the same run. The ratio model / widget is printed at the end (target: at most 2).

#include "app/core/GoodsSkuRecord.h"
#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"
#include "database/UserDB.h"
#include "goodseditor/SkuTable.h"

#include <QApplication>
#include <QTableWidget>

#include "bench/support/BenchMember.h"
#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using bench::Check;

constexpr int64_t kCategory = 50010000;
constexpr int32_t kColour = 1627207;
constexpr int32_t kSize = 20509;
// The selection loops run while v is below this, so they tick values 1 to 20 and leave number 21
// for the benchmarks to add.
constexpr int32_t kValues = 21;  // per property; 20 are chosen at the start
const QString kMember = QStringLiteral("skubench");
const QString kPassword = QStringLiteral("bench-pass-2");

std::unique_ptr<CUserCenter> g_center;

void MakeCategory(CUserDB& store) {
    CategoryRecord category;
    category.Id = kCategory;
    category.Name = QStringLiteral("T恤");
    store.UpdateOrInsertCategory(category);
    int32_t sort = 0;
    for (const auto& [pid, name] :
         {std::pair{kColour, QStringLiteral("颜色分类")}, std::pair{kSize, QStringLiteral("尺码")}}) {
        CategoryPropertyRecord property;
        property.CategoryId = kCategory;
        property.PropertyId = pid;
        property.AliasName = name;
        property.SellProperty = 1;
        property.MultiSelect = 1;
        property.SortOrder = ++sort;
        store.UpdateOrInsertCategoryProperty(property);
        for (int32_t v = 1; v <= kValues; ++v) {
            CategoryPropertyValueRecord value;
            value.CategoryId = kCategory;
            value.PropertyId = pid;
            // The id is built from the property id, so the two properties cannot share one: colour
            // 21 is 1627207 * 100 + 21 = 162720721, size 1 is 2050901. The table setup and both
            // benchmarks repeat this formula to name a value, so change it in all of them
            // together.
            value.ValueId = pid * 100 + v;
            value.ValueName = name + QString::number(v);
            value.SortOrder = v;
            store.UpdateOrInsertCategoryPropertyValue(value);
        }
    }
}

ILoginedUser* Member() {
    // The static initialiser runs once, so the login and the category rows are made on the first
    // call and later calls only return the same pointer.
    static ILoginedUser* member = [] {
        ILoginedUser* user = LogInBenchMember(g_center, kMember, kPassword);
        MakeCategory(*user->GetUserDB());
        return user;
    }();
    return member;
}

// The goods' model with 20 colours and 20 sizes chosen, and its table.
struct SSkuBench {
    SGoodsSkuRecord record;
    // Declared after the record it is built from, so it is destroyed first.
    std::unique_ptr<CSkuTableModel> table;

    SSkuBench() {
        // Called for its effect: the member is logged in and the category stored before the record
        // is loaded. The result is not needed.
        Member();
        SGoodsRecord goods;
        goods.ClientId = QStringLiteral("B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0");
        goods.CategoryId = kCategory;
        record.LoadFromGoods(kCategory, {goods});
        for (int32_t v = 1; v < kValues; ++v) {
            record.SetPropertyValueChecked(kColour, kColour * 100 + v, true);
            record.SetPropertyValueChecked(kSize, kSize * 100 + v, true);
        }
        table = std::make_unique<CSkuTableModel>(record);
        table->LoadColumns(800);
        table->Rebuild(QStringLiteral("59.00"));
        Check(table->Rows().size() == 400, "400 rows");
    }
};

// The 21st colour is ticked and the rows are copied before the loop, 21 * 20 = 420 of them, so the
// clock covers only the widget's work and none of the model's.
void BM_Baseline_FillTableWidget(benchmark::State& state) {
    SSkuBench bench;
    bench.record.SetPropertyValueChecked(kColour, kColour * 100 + kValues, true);
    bench.table->Rebuild(QStringLiteral("59.00"));
    const std::vector<SSkuTableRow> rows = bench.table->Rows();
    Check(rows.size() == 420, "420 rows");
    QTableWidget widget;
    widget.setColumnCount(int(bench.table->Columns().size()));
    for (auto _ : state) {
        // Dropping to zero rows deletes the items of the previous pass, so each pass creates all
        // its items anew; that deletion is part of the measured time.
        widget.setRowCount(0);
        widget.setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < rows[size_t(r)].Cells.size(); ++c)
                widget.setItem(r, c, new QTableWidgetItem(rows[size_t(r)].Cells[c]));
        benchmark::DoNotOptimize(widget.item(419, 0));
    }
}
BENCHMARK(BM_Baseline_FillTableWidget)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_TickOneMoreValue(benchmark::State& state) {
    SSkuBench bench;
    const int32_t added = kColour * 100 + kValues;
    for (auto _ : state) {
        bench.record.SetPropertyValueChecked(kColour, added, true);
        bench.table->Rebuild(QStringLiteral("59.00"));
        // Adding up the text lengths makes the loop visit every cell, and handing the sum to
        // DoNotOptimize keeps the compiler from dropping that work.
        qsizetype cells = 0;
        for (const SSkuTableRow& row : bench.table->Rows())
            for (const QString& cell : row.Cells)
                cells += cell.size();
        benchmark::DoNotOptimize(cells);
        state.PauseTiming();
        Check(bench.table->Rows().size() == 420, "420 rows");
        // Unticked off the clock, so that the next pass again adds a colour to 20 chosen ones. The
        // table is not rebuilt here; the next timed Rebuild does that.
        bench.record.SetPropertyValueChecked(kColour, added, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TickOneMoreValue)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, whose constructor chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Held in a variable until main returns, so the folder object outlives the member's session,
    // which is stopped further down.
    const ownfolder::COwnFolder root = UseMemoryDataRoot(QStringLiteral("bench_skutable"));
    CUserDB::BuildGoodsColumnBinders();
    // Logs in ahead of the run, so that no benchmark's setup pays for it.
    Member();

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nEach case as a multiple of filling a QTableWidget with the rows (target: at most 2):\n");
    reporter.PrintRatio("BM_TickOneMoreValue", "BM_Baseline_FillTableWidget");
    StopBenchMember(g_center);
    return 0;
}
