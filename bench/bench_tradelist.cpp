// The trade manager's lists over 100,000 trades, through the list model and its row cache, beside the raw
// SQLite C API reading the same rows in the same run:
//  - the three tab queries (their row ids in pay-time order) and tab 0's first screen of 30 rows, every
//    shown cell asked for (raw: the three ordered row-id queries, then the list columns of the first 30
//    rows);
//  - tab 0 scrolled page by page (30 rows a page), every shown cell of every row (raw: the list columns of
//    each page's rows, read into texts and numbers).
//  - the merged grouping and the buyer labels of all 100,000 trades regenerated (their list rows read once,
//    grouped by merge key, the labels that changed written in one transaction), beside one raw pass (the
//    keys read, grouped by buyer in a hash map, every label written in one transaction).
//  - one save of the shipping page (the 16 logistics and receiver columns of one trade, then the labels of
//    that buyer's trades brought up to date, in one transaction), beside the raw work of the same save: the
//    trade looked up, the raw UPDATE of the 16 columns, the buyer's trades found by the same look-up (with
//    the store's index on the buyer) and their labels written, in one transaction with the store's journal
//    and sync settings.
// The ratios model / raw are printed at the end (target: at most 2), with how much the process's resident
// memory grew from the query to the end of the scroll (target: under 20 MB).

#include "TradeManager/TradeShippingSave.h"
#include "TradeManager/widgets/TradeListModel.h"
#include "app/core/RegionTable.h"
#include "app/core/TradeGrouping.h"
#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"
#include "database/StatementText.h"
#include "database/TradeDB.h"

#include <QFile>
#include <QHash>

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

constexpr int kTrades = 100000;
constexpr int kPage = 30;
const QString kMember = QStringLiteral("tradelistbench");
const QString kAllTime = QStringLiteral("1980-01-01 00:00:00");
const QString kSort = QStringLiteral("pay_time");

// The member's trade store with 100,000 trades, half of them waiting for shipment, filled once.
CTradeDB& Store() {
    static std::unique_ptr<CTradeDB> store = [] {
        CAppPathes::instance().MakeSureUserFolders(kMember);
        auto made = std::make_unique<CTradeDB>(kMember);
        const int32_t statuses[] = {20, 20, 30, 40};
        made->BeginTransaction();
        for (int i = 0; i < kTrades; ++i) {
            CTradeInfo trade;
            trade.tid = QString::number(5400000000LL + i);
            trade.status = statuses[i % 4];
            trade.type = i % 5 == 0 ? QStringLiteral("cod") : QStringLiteral("fixed");
            trade.pay_time = QStringLiteral("2026-%1-%2 10:%3:00")
                                 .arg(1 + (i * 7) % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + (i * 13) % 28, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
            // Two trades in five share their buyer with another.
            trade.buyer_nick = QStringLiteral("买家%1").arg((i * 7919) % 60000);
            trade.receiver_name = QStringLiteral("收货人%1").arg(i % 977);
            trade.goods_titles = QStringLiteral("手绘陶瓷马克杯 大容量 送勺 %1").arg(i % 311);
            trade.receiver_state = QStringLiteral("浙江省");
            trade.receiver_city = QStringLiteral("杭州市");
            trade.receiver_distrinct = QStringLiteral("西湖区");
            trade.num = 1 + i % 3;
            trade.child_orders_count = 1 + i % 3;
            trade.payment = 100 + i % 50;
            trade.post_fee = 10;
            trade.shipping = 2;
            Check(made->InsertTrades(trade) == 1, "insert");
        }
        made->CommitTransaction();
        return made;
    }();
    return *store;
}

// ---- the raw C API --------------------------------------------------------------------------------

struct SRawStore {
    sqlite3* db = nullptr;
    SRawStore() {
        Check(sqlite3_open16(Store().GetPath().utf16(), &db) == SQLITE_OK, "open");
        // The store's own journal and sync settings: the raw writes cost what the store's writes must.
        Check(sqlite3_exec(db, "PRAGMA journal_mode = PERSIST; PRAGMA synchronous = FULL;", nullptr, nullptr,
                           nullptr) == SQLITE_OK,
              "the store's settings");
    }
    ~SRawStore() { sqlite3_close(db); }
};

sqlite3_stmt* PrepareRaw(sqlite3* db, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare16_v2(db, sql.utf16(), -1, &statement, nullptr) == SQLITE_OK, "prepare");
    return statement;
}

std::vector<int64_t> RawRowIds(sqlite3* db, int status) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    sqlite3_stmt* list = PrepareRaw(db, cfg->TradesSqls.GetTradesTableRowid + QStringLiteral(" ORDER BY pay_time ASC"));
    sqlite3_bind_int(list, sqlite3_bind_parameter_index(list, ":status"), status);
    sqlite3_bind_int(list, sqlite3_bind_parameter_index(list, ":seller_rate"), 0);
    sqlite3_bind_text16(list, sqlite3_bind_parameter_index(list, ":pay_time"), kAllTime.utf16(),
                        int(kAllTime.size() * 2), SQLITE_TRANSIENT);
    std::vector<int64_t> rowIds;
    while (sqlite3_step(list) == SQLITE_ROW)
        rowIds.push_back(sqlite3_column_int64(list, 0));
    sqlite3_finalize(list);
    return rowIds;
}

void RawPage(sqlite3* db, const std::vector<int64_t>& rowIds) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    sqlite3_stmt* page = PrepareRaw(
        db, cfg->TradesSqls.GetTMListHeaders + FillIdList(*cfg, EDbText::TradesSqls_GetTMListHeadersFmt, rowIds));
    ReadRawRows(page);
}

// The first screens and the saves of one repetition: a fixed count (about half a second of each), so that
// every repetition is one call of its case, its start noted and paired with the baseline's nearest. Each
// first-screen repetition shows one screen before the clock: a write of another case's connection in
// between empties a connection's page cache, and a repetition of the model that came after one took 35 ms
// a screen on average instead of 20, as the order of the cases decided.
constexpr int kFirstScreensARepetition = 25;
constexpr int kSavesARepetition = 3000;

void BM_Baseline_RawQueriesFirstScreen(benchmark::State& state) {
    SRawStore raw;
    const auto firstScreen = [&raw] {
        const std::vector<int64_t> first = RawRowIds(raw.db, 20);
        benchmark::DoNotOptimize(RawRowIds(raw.db, 30));
        benchmark::DoNotOptimize(RawRowIds(raw.db, 40));
        RawPage(raw.db, std::vector<int64_t>(first.begin(), first.begin() + kPage));
    };
    firstScreen();
    NoteRepetitionStart(__func__);
    for (auto _ : state)
        firstScreen();
}
BENCHMARK(BM_Baseline_RawQueriesFirstScreen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFirstScreensARepetition)
    ->Repetitions(BenchRepetitions());

void BM_Baseline_RawScroll(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SRawStore raw;
    for (auto _ : state) {
        const std::vector<int64_t> rowIds = RawRowIds(raw.db, 20);
        for (size_t first = 0; first < rowIds.size(); first += kPage) {
            const size_t last = std::min(rowIds.size(), first + kPage);
            RawPage(raw.db, std::vector<int64_t>(rowIds.begin() + first, rowIds.begin() + last));
        }
    }
}
BENCHMARK(BM_Baseline_RawScroll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchRepetitions());

// ---- the model and its cache -----------------------------------------------------------------------

// Every shown cell of a page, as painting it asks.
void ModelPage(CTradeListModel& model, int first) {
    const int last = std::min(model.rowCount(), first + kPage) - 1;
    model.GetCache().Hint(first, last);
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            benchmark::DoNotOptimize(model.data(index, Qt::DisplayRole));
            if (column == 0) {
                benchmark::DoNotOptimize(model.data(index, Qt::CheckStateRole));
                benchmark::DoNotOptimize(model.data(index, Qt::BackgroundRole));
            }
        }
}

// A tab's model sorted by pay time, as the settings of the shipped columns would have it.
std::unique_ptr<CTradeListModel> OpenTab(int tab) {
    auto model = std::make_unique<CTradeListModel>(Store(), tab);
    model->BuildColumns();
    TradeListColumnTable table = model->GetColumnTable();
    model->SetColumns(table);
    return model;
}

int SortColumnOf(const CTradeListModel& model) {
    for (int column = 0; column < model.columnCount(); ++column)
        if (model.GetColumnTable()[size_t(model.TableIndexOf(column))].Name == QStringLiteral("PayTime"))
            return column;
    return -1;
}

int64_t g_rssGrowth = -1;

void BM_ModelQueriesFirstScreen(benchmark::State& state) {
    std::unique_ptr<CTradeListModel> tabs[] = {OpenTab(0), OpenTab(1), OpenTab(2)};
    for (auto& tab : tabs) {
        const int column = SortColumnOf(*tab);
        Check(column >= 0, "the pay time column");
        if (tab->GetSortEntry() != tab->TableIndexOf(column))
            tab->SortByColumn(column);
    }
    const auto firstScreen = [&tabs] {
        for (auto& tab : tabs)
            tab->LoadRows(QString(), kAllTime);
        ModelPage(*tabs[0], 0);
    };
    firstScreen();
    NoteRepetitionStart(__func__);
    for (auto _ : state)
        firstScreen();
}
BENCHMARK(BM_ModelQueriesFirstScreen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFirstScreensARepetition)
    ->Repetitions(BenchRepetitions());

void BM_ModelScroll(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    const std::unique_ptr<CTradeListModel> model = OpenTab(0);
    for (auto _ : state) {
        const int64_t before = ResidentBytes();
        Check(model->LoadRows(QString(), kAllTime) == kTrades / 2, "rows");
        for (int first = 0; first < model->rowCount(); first += kPage)
            ModelPage(*model, first);
        g_rssGrowth = std::max(g_rssGrowth, ResidentBytes() - before);
        Check(model->GetCache().GetEntryCount() <= model->GetCache().GetCapacity(), "capacity");
    }
}
BENCHMARK(BM_ModelScroll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchRepetitions());

// ---- grouping and labels --------------------------------------------------------------------------

void ClearLabels(sqlite3* db) {
    Check(sqlite3_exec(db, "UPDATE Trades SET nick_order = ''", nullptr, nullptr, nullptr) == SQLITE_OK, "clear");
}

// Groups every trade by its merge key and writes each one's label; in the caller's transaction.
void RawLabelPass(sqlite3* db) {
    {
        sqlite3_stmt* keys =
            PrepareRaw(db, QStringLiteral("SELECT rowid, buyer_nick, receiver_name, receiver_state, receiver_city, "
                                          "receiver_distrinct, receiver_address FROM Trades"));
        QHash<QString, std::vector<int64_t>> buyers;
        while (sqlite3_step(keys) == SQLITE_ROW) {
            QString key;
            for (int c = 1; c < 7; ++c) {
                const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(keys, c));
                key += (text ? QString::fromUtf16(text, sqlite3_column_bytes16(keys, c) / 2) : QString()) + u'\x1f';
            }
            buyers[key].push_back(sqlite3_column_int64(keys, 0));
        }
        sqlite3_finalize(keys);
        sqlite3_stmt* label = PrepareRaw(db, QStringLiteral("UPDATE Trades SET nick_order = ? WHERE rowid = ?"));
        for (auto it = buyers.cbegin(); it != buyers.cend(); ++it) {
            const QString nick = it.key().section(u'\x1f', 0, 0);
            const QString text = it->size() > 1 ? QStringLiteral("[多单]") + nick : nick;
            for (int64_t rowId : *it) {
                sqlite3_bind_text16(label, 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
                sqlite3_bind_int64(label, 2, rowId);
                Check(sqlite3_step(label) == SQLITE_DONE, "label");
                sqlite3_reset(label);
            }
        }
        sqlite3_finalize(label);
    }
}

// The labels of one buyer's trades, as a shipping save must write them: the buyer's trades found by the
// same look-up the store makes (with the same index), their grouping keys read, one label each.
void RawBuyerLabelPass(sqlite3* db, int64_t rowId) {
    sqlite3_stmt* keys = PrepareRaw(
        db,
        QStringLiteral("SELECT rowid, buyer_nick, receiver_name, receiver_state, receiver_city, receiver_distrinct, "
                       "receiver_address FROM Trades WHERE buyer_nick = (SELECT buyer_nick FROM Trades WHERE "
                       "rowid = ?)"));
    sqlite3_bind_int64(keys, 1, rowId);
    QHash<QString, std::vector<int64_t>> groups;
    while (sqlite3_step(keys) == SQLITE_ROW) {
        QString key;
        for (int c = 1; c < 7; ++c) {
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(keys, c));
            key += (text ? QString::fromUtf16(text, sqlite3_column_bytes16(keys, c) / 2) : QString()) + u'\x1f';
        }
        groups[key].push_back(sqlite3_column_int64(keys, 0));
    }
    sqlite3_finalize(keys);
    sqlite3_stmt* label = PrepareRaw(db, QStringLiteral("UPDATE Trades SET nick_order = ? WHERE rowid = ?"));
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString nick = it.key().section(u'\x1f', 0, 0);
        const QString text = it->size() > 1 ? QStringLiteral("[多单]") + nick : nick;
        for (int64_t id : *it) {
            sqlite3_bind_text16(label, 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            sqlite3_bind_int64(label, 2, id);
            Check(sqlite3_step(label) == SQLITE_DONE, "label");
            sqlite3_reset(label);
        }
    }
    sqlite3_finalize(label);
}

void BM_Baseline_RawGroupAndLabel(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SRawStore raw;
    for (auto _ : state) {
        state.PauseTiming();
        ClearLabels(raw.db);
        state.ResumeTiming();
        sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
        RawLabelPass(raw.db);
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_Baseline_RawGroupAndLabel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchRepetitions());

void BM_GroupAndLabel(benchmark::State& state) {
    NoteRepetitionStart(__func__);
    SRawStore raw;
    CTradeDB& store = Store();
    for (auto _ : state) {
        state.PauseTiming();
        ClearLabels(raw.db);
        state.ResumeTiming();
        std::vector<int64_t> rowIds;
        store.GetAllTradeRowIds(rowIds);
        // The list rows read once, for the grouping and the labels both.
        std::vector<STradeListRow> rows;
        store.GetTMListHeaders(rowIds, rows);
        TradeGrouping grouping;
        GroupTradesMerged(rowIds, rows, grouping);
        benchmark::DoNotOptimize(grouping.size());
        Check(GenerateNickOrders(store, rowIds, rows) == kTrades, "every label written");
    }
}
BENCHMARK(BM_GroupAndLabel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchRepetitions());

// ---- one shipping save ----------------------------------------------------------------------------

// The saved trade: one of a buyer with two trades, so its label depends on the receiver saved.
constexpr int64_t kSavedRowId = 4242;
int g_save = 0;

// The edits of the n-th save: the receiver alternates, so every save changes a label.
CTradeInfo ShippingEdits(int n) {
    CTradeInfo edits;
    edits.company_name = QStringLiteral("顺达快递");
    edits.company_code = QStringLiteral("SD");
    edits.out_sid = QStringLiteral("SD%1").arg(100000 + n);
    edits.receiver_name = n % 2 == 0 ? QStringLiteral("收货人甲") : QStringLiteral("收货人乙");
    edits.receiver_zip = QStringLiteral("310012");
    edits.receiver_mobile = QStringLiteral("13800001111");
    edits.receiver_phone = QStringLiteral("0571-88886666");
    edits.receiver_state = QStringLiteral("浙江省");
    edits.receiver_city = QStringLiteral("杭州市");
    edits.receiver_company = QStringLiteral("之江贸易");
    edits.receiver_distrinct = QStringLiteral("西湖区");
    edits.receiver_address = QStringLiteral("文三路 %1 号").arg(n % 7);
    edits.user_define_1 = QStringLiteral("一");
    edits.user_define_2 = QStringLiteral("二");
    edits.user_define_3 = QStringLiteral("三");
    return edits;
}

void BM_Baseline_RawShippingSave(benchmark::State& state) {
    SRawStore raw;
    const QStringList& columns = ShippingSaveColumns();
    QString sql = QStringLiteral("UPDATE Trades SET ");
    for (qsizetype c = 0; c < columns.size(); ++c)
        sql += (c > 0 ? QStringLiteral(", ") : QString()) + columns[c] + QStringLiteral(" = ?");
    sql += QStringLiteral(" WHERE rowid = ?");
    NoteRepetitionStart(__func__);
    for (auto _ : state) {
        const CTradeInfo edits = ShippingEdits(++g_save);
        const QString values[] = {edits.company_name,      edits.company_code,       edits.out_sid,
                                  edits.receiver_name,     edits.receiver_zip,       edits.receiver_mobile,
                                  edits.receiver_phone,    edits.receiver_state,     edits.receiver_city,
                                  edits.receiver_company,  edits.receiver_distrinct, edits.receiver_address,
                                  edits.user_define_1,     edits.user_define_2,      edits.user_define_3,
                                  QStringLiteral("330106")};
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* exists = PrepareRaw(raw.db, QStringLiteral("SELECT tid FROM Trades WHERE rowid = ?"));
        sqlite3_bind_int64(exists, 1, kSavedRowId);
        Check(sqlite3_step(exists) == SQLITE_ROW, "the saved trade");
        sqlite3_finalize(exists);
        sqlite3_stmt* update = PrepareRaw(raw.db, sql);
        for (int c = 0; c < int(std::size(values)); ++c)
            sqlite3_bind_text16(update, c + 1, values[c].utf16(), int(values[c].size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, int(std::size(values)) + 1, kSavedRowId);
        Check(sqlite3_step(update) == SQLITE_DONE, "update");
        sqlite3_finalize(update);
        RawBuyerLabelPass(raw.db, kSavedRowId);
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_Baseline_RawShippingSave)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSavesARepetition)
    ->Repetitions(BenchRepetitions(kWideComparisonRepetitions));

void BM_ShippingSave(benchmark::State& state) {
    CTradeDB& store = Store();
    static const CRegionTable regions({{QStringLiteral("China"), QStringLiteral("浙江省@330000")}},
                                      {{QStringLiteral("浙江省@330000"), QStringLiteral("杭州市@330100")}},
                                      {{QStringLiteral("杭州市@330100"), QStringLiteral("西湖区@330106")}});
    // The labels as the program writes them (the raw pass writes its own), so that a save finds them
    // up to date but for the buyer it changes.
    std::vector<int64_t> rowIds;
    store.GetAllTradeRowIds(rowIds);
    std::vector<STradeListRow> rows;
    store.GetTMListHeaders(rowIds, rows);
    GenerateNickOrders(store, rowIds, rows);
    NoteRepetitionStart(__func__);
    for (auto _ : state)
        Check(SaveTradeShipping(store, regions, kSavedRowId, ShippingEdits(++g_save)), "saved");
}
BENCHMARK(BM_ShippingSave)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSavesARepetition)
    ->Repetitions(BenchRepetitions(kWideComparisonRepetitions));

}  // namespace

int main(int argc, char** argv) {
    const ownfolder::COwnFolder root = UseMemoryDataRoot(QStringLiteral("bench_tradelist"));
    Store();

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nEach case as a multiple of the raw C API (target: at most 2):\n");
    reporter.PrintRatio("BM_ModelQueriesFirstScreen", "BM_Baseline_RawQueriesFirstScreen");
    reporter.PrintRatio("BM_ModelScroll", "BM_Baseline_RawScroll");
    reporter.PrintRatio("BM_GroupAndLabel", "BM_Baseline_RawGroupAndLabel");
    reporter.PrintRatio("BM_ShippingSave", "BM_Baseline_RawShippingSave");
    if (g_rssGrowth >= 0)
        std::printf("Resident memory grown from the query to the end of the scroll: %.1f MB (target: under 20 MB)\n",
                    double(g_rssGrowth) / (1024.0 * 1024.0));
    return 0;
}
