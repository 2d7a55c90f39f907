// The batch editor beside what it costs at least, in the same run: 10,000 goods with descriptions of
// 2,000 characters, their price multiplied by 1.1 and then a prefix put before their title, each change
// loaded, applied and saved by the batch edit dialog (offscreen, not shown: the list filled, Calculate or
// Preview, Save in its one transaction), against reading the same rows and running the same UPDATEs
// through the SQLite C API (one transaction, one prepared statement per change). Target: at most 2.
// The description operation's resident growth (the dialog over every goods, a phrase replaced in every
// description) against the descriptions' UTF-16 size. Target: at most 4.
// Both sides work on one member store on a memory file system when there is one; the comparison runs its
// interleaved repetitions (BenchRepetitions), each from the goods as set up: a repetition's prices and
// titles are put back before the next, outside the time measured, so that every repetition does the same
// work and the titles never grow past what the title page accepts (which stopped the run at a message box).

#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "batchedit/widgets/BatEditFieldPages.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "batchedit/widgets/BatchOperationPlugin.h"
#include "batchedit/widgets/DescripPages.h"
#include "common/AppPathes.h"
#include "common/widgets/ControlIds.h"
#include "database/UserDB.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "bench/support/BenchMember.h"
#include "bench/support/BenchRun.h"
#include "bench/support/NoMessageBoxes.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::Check;

constexpr int kGoods = 10000;
constexpr int kDescriptionChars = 2000;
const QString kMember = QStringLiteral("batchbench");
const QString kPassword = QStringLiteral("bench-pass-3");

std::unique_ptr<CUserCenter> g_center;

// The member with its 10,000 goods in the stock group.
ILoginedUser* Member() {
    static ILoginedUser* member = [] {
        ILoginedUser* user = LogInBenchMember(g_center, kMember, kPassword);
        CUserDB& store = *user->GetUserDB();
        IGoodsGroup* stock = user->GetStockGroup();
        const QString paragraph = QStringLiteral("<p>雪纺碎花连衣裙，轻薄透气，收腰显瘦，适合通勤和度假。</p>");
        const QString description =
            paragraph.repeated(kDescriptionChars / int(paragraph.size()) + 1).left(kDescriptionChars);
        store.BeginTransaction();
        for (int i = 0; i < kGoods; ++i) {
            SGoodsRecord goods;
            goods.Title = QStringLiteral("连衣裙 %1").arg(i, 5, 10, QChar(u'0'));
            goods.AuctionType = QStringLiteral("b");
            goods.CategoryId = 50011999;
            goods.Quantity = 10;
            goods.Duration = 7;
            goods.Price = 100 + i % 300;
            goods.Prov = QStringLiteral("浙江");
            goods.City = QStringLiteral("杭州");
            goods.Description = description;
            stock->InsertGoods(goods);
        }
        store.CommitTransaction();
        user->ReloadGoodsGroups();
        Check(user->GetStockGroup()->GetGoodsCount() == kGoods, "goods stored");
        return user;
    }();
    return member;
}

sqlite3* OpenRaw() {
    sqlite3* db = nullptr;
    const QString path = CAppPathes::instance().GetUserFolder(kMember) + QStringLiteral("User4.db");
    Check(sqlite3_open16(path.utf16(), &db) == SQLITE_OK, "open");
    Check(sqlite3_exec(db, "PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
    Check(sqlite3_exec(db, "PRAGMA cache_size = 65536;", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
    return db;
}

// The goods' titles and prices as set up, by row.
struct SSetUpValues {
    std::vector<sqlite3_int64> RowIds;
    std::vector<QString> Titles;
    std::vector<double> Prices;
};

const SSetUpValues& SetUpValues() {
    static const SSetUpValues values = [] {
        Member();
        SSetUpValues read;
        sqlite3* db = OpenRaw();
        sqlite3_stmt* select = nullptr;
        Check(sqlite3_prepare_v2(db, "SELECT rowid, Title, Price FROM Goods", -1, &select, nullptr) == SQLITE_OK,
              "select set-up values");
        while (sqlite3_step(select) == SQLITE_ROW) {
            read.RowIds.push_back(sqlite3_column_int64(select, 0));
            read.Titles.push_back(QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(select, 1)),
                                                     sqlite3_column_bytes16(select, 1) / 2));
            read.Prices.push_back(sqlite3_column_double(select, 2));
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        Check(read.RowIds.size() == size_t(kGoods), "set-up values");
        return read;
    }();
    return values;
}

// Before each repetition of either case: the titles and prices back as set up, in one transaction.
void PutBackSetUpValues(const benchmark::State&) {
    const SSetUpValues& values = SetUpValues();
    sqlite3* db = OpenRaw();
    sqlite3_stmt* update = nullptr;
    Check(sqlite3_prepare_v2(db, "UPDATE Goods SET Title = ?1, Price = ?2 WHERE rowid = ?3", -1, &update, nullptr) ==
              SQLITE_OK,
          "put back");
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, "put back begin");
    for (size_t i = 0; i < values.RowIds.size(); ++i) {
        const QString& title = values.Titles[i];
        sqlite3_bind_text16(update, 1, title.utf16(), int(title.size() * 2), SQLITE_STATIC);
        sqlite3_bind_double(update, 2, values.Prices[i]);
        sqlite3_bind_int64(update, 3, values.RowIds[i]);
        Check(sqlite3_step(update) == SQLITE_DONE, "put back step");
        sqlite3_reset(update);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "put back commit");
    sqlite3_finalize(update);
    sqlite3_close(db);
}

std::vector<int32_t> AllPositions() {
    std::vector<int32_t> positions(kGoods);
    for (int i = 0; i < kGoods; ++i)
        positions[size_t(i)] = i;
    return positions;
}

template <typename Widget>
Widget* Find(QWidget* parent, int id) {
    for (Widget* widget : parent->findChildren<Widget*>())
        if (GetControlId(widget) == id)
            return widget;
    return nullptr;
}

std::unique_ptr<CBatEditMainDlg> OpenBatch(batchedit::EOperation operation) {
    SBatchEditSource source;
    IGoodsGroup* stock = Member()->GetStockGroup();
    source.group = [stock] { return stock; };
    source.positions = [] { return AllPositions(); };
    auto dialog = std::make_unique<CBatEditMainDlg>(operation, std::move(source));
    Check(dialog->WorkingGoods().size() == size_t(kGoods), "goods loaded");
    return dialog;
}

// Price × 1.1, then the title prefix: each loaded, calculated or previewed, and saved.
void BM_BatchEditPriceThenTitle(benchmark::State& state) {
    Member();
    for (auto _ : state) {
        {
            auto dialog = OpenBatch(batchedit::EOperation::Price);
            QWidget* page = dialog->Pages().front();
            Find<QRadioButton>(page, CBatEditLikePricePage::kFormulaRadioId)->setChecked(true);
            auto* combo = Find<QComboBox>(page, CBatEditLikePricePage::kOperatorComboId);
            combo->setCurrentIndex(combo->findData(3));
            Find<QLineEdit>(page, CBatEditLikePricePage::kOperandEditId)->setText(QStringLiteral("1.1"));
            dialog->Preview();
            Check(dialog->Save(), "price saved");
        }
        {
            auto dialog = OpenBatch(batchedit::EOperation::Title);
            QWidget* page = dialog->Pages().front();
            Find<QCheckBox>(page, CBatEditLikeStringPage::kPrefixCheckId)->setChecked(true);
            Find<QLineEdit>(page, CBatEditLikeStringPage::kPrefixEditId)->setText(QStringLiteral("新"));
            dialog->Preview();
            Check(dialog->Save(), "title saved");
        }
    }
}
BENCHMARK(BM_BatchEditPriceThenTitle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions())
    ->Setup(PutBackSetUpValues);

// The description operation over every goods: the dialog loaded (each description normalised), a phrase
// found and replaced in every description; nothing saved. Its resident growth against the descriptions'
// UTF-16 size.
int64_t g_descriptionGrowth = -1;

void BM_DescriptionSearchReplace(benchmark::State& state) {
    Member();
    for (auto _ : state) {
        const int64_t before = ResidentBytes();
        auto dialog = OpenBatch(batchedit::EOperation::Description);
        auto* page = static_cast<CDescripSearchReplacePage*>(dialog->Pages().front());
        page->SearchEdit()->setPlainText(QStringLiteral("轻薄透气"));
        page->ReplaceEdit()->setPlainText(QStringLiteral("<b>轻盈透气</b>"));
        page->ShowMatches();
        // what Save applies before it stores
        Check(dialog->Plugin()->Apply(*dialog, 0), "applied");
        Check(dialog->WorkingGoods().front().Description.contains(QStringLiteral("<b>轻盈透气</b>")), "replaced");
        g_descriptionGrowth = std::max(g_descriptionGrowth, ResidentBytes() - before);
    }
}
BENCHMARK(BM_DescriptionSearchReplace)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

// Every row of the stock group read whole, then one UPDATE per row in one transaction: the first
// column of the row (price or title) computed from what was read.
void RawChange(sqlite3* db, bool price) {
    std::vector<sqlite3_int64> rowIds;
    std::vector<double> prices;
    std::vector<QString> titles;
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT rowid, * FROM Goods ORDER BY Title", -1, &select, nullptr) == SQLITE_OK,
          "select");
    const int columns = sqlite3_column_count(select);
    int priceColumn = -1;
    int titleColumn = -1;
    for (int c = 0; c < columns; ++c) {
        if (qstrcmp(sqlite3_column_name(select, c), "Price") == 0)
            priceColumn = c;
        if (qstrcmp(sqlite3_column_name(select, c), "Title") == 0)
            titleColumn = c;
    }
    while (sqlite3_step(select) == SQLITE_ROW) {
        rowIds.push_back(sqlite3_column_int64(select, 0));
        for (int c = 1; c < columns; ++c) {
            if (sqlite3_column_type(select, c) == SQLITE_TEXT) {
                const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(select, c));
                QString value = QString::fromUtf16(text, sqlite3_column_bytes16(select, c) / 2);
                if (c == titleColumn)
                    titles.push_back(value);
                benchmark::DoNotOptimize(value);
            } else {
                benchmark::DoNotOptimize(sqlite3_column_double(select, c));
            }
        }
        prices.push_back(sqlite3_column_double(select, priceColumn));
    }
    sqlite3_finalize(select);
    Check(rowIds.size() == size_t(kGoods), "raw rows");

    sqlite3_stmt* update = nullptr;
    const char* sql = price ? "UPDATE Goods SET Price = ?1, UploadStatus = 200 WHERE rowid = ?2"
                            : "UPDATE Goods SET Title = ?1, UploadStatus = 200 WHERE rowid = ?2";
    Check(sqlite3_prepare_v2(db, sql, -1, &update, nullptr) == SQLITE_OK, "update");
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    for (size_t i = 0; i < rowIds.size(); ++i) {
        if (price) {
            sqlite3_bind_double(update, 1, prices[i] * 1.1);
        } else {
            const QString title = QStringLiteral("新") + titles[i];
            sqlite3_bind_text16(update, 1, title.utf16(), int(title.size() * 2), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(update, 2, rowIds[i]);
        Check(sqlite3_step(update) == SQLITE_DONE, "update step");
        sqlite3_reset(update);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    sqlite3_finalize(update);
}

void BM_Baseline_RawPriceThenTitle(benchmark::State& state) {
    Member();
    sqlite3* db = OpenRaw();
    for (auto _ : state) {
        RawChange(db, true);
        RawChange(db, false);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline_RawPriceThenTitle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchRepetitions())
    ->Setup(PutBackSetUpValues);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CNoMessageBoxes noMessageBoxes;
    const CScopedUiServices services(&noMessageBoxes);
    const ownfolder::COwnFolder root = UseMemoryDataRoot(QStringLiteral("bench_batchedit"));
    CUserDB::BuildGoodsColumnBinders();
    SetUpValues();

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;
    std::printf("\nEach case as a multiple of its baseline:\n");
    reporter.PrintRatio("BM_BatchEditPriceThenTitle", "BM_Baseline_RawPriceThenTitle", " (target: at most 2)");
    if (g_descriptionGrowth >= 0) {
        const double utf16 = double(kGoods) * kDescriptionChars * 2;
        std::printf(
            "Description operation's resident growth: %.1f MiB, %.2f times the descriptions' UTF-16 size "
            "(target: at most 4)\n",
            double(g_descriptionGrowth) / (1024.0 * 1024.0), double(g_descriptionGrowth) / utf16);
    }
    StopBenchMember(g_center);
    return 0;
}
