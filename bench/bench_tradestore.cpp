// The trade store beside the raw SQLite C API, in the same process on the same data:
//  - write: a new Trade.db (its five tables), then 10,000 trades with three order lines each stored in
//    one transaction, as the trade download stores a batch (CTradeDB::InsertTrades: every field bound by
//    name, the statement texts read from the configuration at each call);
//  - page: for each of the three status tabs, the tab's row ids sorted by pay time
//    (CTradeDB::GetTradesRowIds) and then every list row in pages of 100 (CTradeDB::GetTMListHeaders),
//    as the trade list scrolls through a tab.
// The raw cases run the same statements through prepared sqlite3 statements bound and read by index.
// The store runs without the page scrambler for the comparison; one more case shows the write with it.
// The ratios to the raw cases are printed at the end (target: within 1.5 times the raw API).

#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"
#include "database/StatementText.h"
#include "database/TradeDB.h"
#include "dbcommon/PageCodec.h"

#include <QFile>
#include <QFileInfo>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

// Runs one fixed set of trades through two paths, plain sqlite3 calls and CTradeDB, and times both
// doing the same work. Trades() builds the input once and every case reads it. WriteRaw and
// WriteStore each fill a new file, while PageRaw and PageStore read the one file that PagingNick()
// writes on first use. Measure wraps each case and adds the thread's user time to the clock's
// result. The cases share the temporary folder of Root(), the file counter and the scrambler
// setting, so a case that turns the scrambler on has to turn it off again. main sets the data root
// before a case opens a store.
constexpr int kTrades = 10000;
constexpr int kOrdersPerTrade = 3;
// The 10,000 trades fall into tabs of 3,334, 3,333 and 3,333 rows, so each tab takes 34 pages, the
// last one partly filled, and one paging run makes 102 page queries.
constexpr size_t kPageRows = 100;
const int32_t kTabs[] = {0, 1, 2};

// Aborts instead of using assert, so that the check also holds in builds with NDEBUG, and no ratio
// is printed for a run in which a step failed.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_tradestore: %s failed\n", what);
        std::abort();
    }
}

// Trades as the order download stores them: every text filled, tabs 0 to 2 in turn.
const std::vector<CTradeInfo>& Trades() {
    // The lambda runs at the first call only; later calls return the same vector, so both paths
    // store identical data and building it costs the later calls nothing.
    static const std::vector<CTradeInfo> trades = [] {
        std::vector<CTradeInfo> made(kTrades);
        // These codes must agree with the tabs: PageRaw looks for status 20 + 10 * tab, so tabs 0,
        // 1 and 2 find 20, 30 and 40.
        const int32_t statuses[] = {20, 30, 40};
        for (int i = 0; i < kTrades; ++i) {
            CTradeInfo& t = made[size_t(i)];
            // The number does not fit in 32 bits, hence the LL. Every tid has twelve digits and
            // differs from the others by i.
            t.tid = QString::number(190000000000LL + i);
            t.title = QStringLiteral("店铺 %1 的订单").arg(i);
            // The day stays within 1 to 28 and the minute within 0 to 59, so each text is a valid
            // time: i = 30 gives 2012-05-03 08:30:00.
            t.created = QStringLiteral("2012-05-%1 08:%2:00")
                            .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                            .arg(i % 60, 2, 10, QLatin1Char('0'));
            // Zero padding makes the text order the time order, which the sort by pay_time relies
            // on. For i = 125 the day is 14, the minute 5 and the second 2, so 2012-05-14
            // 09:05:02. Day, minute and second together repeat only after 25,200 trades, so no two
            // of the 10,000 share a pay time and the sorted order has no ties.
            t.pay_time = QStringLiteral("2012-05-%1 09:%2:%3")
                             .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0'))
                             .arg(i / 60 % 60, 2, 10, QLatin1Char('0'));
            t.modified = t.pay_time;
            t.type = QStringLiteral("fixed");
            t.num = 3;
            t.child_orders_count = kOrdersPerTrade;
            t.buyer_message = QStringLiteral("请尽快发货，谢谢！");
            // Runs from 99.5 to 198.5 and repeats every 100 trades; the total is higher by 10, the
            // same amount as post_fee below.
            t.payment = 99.5 + i % 100;
            t.total_fee = t.payment + 10;
            t.status = statuses[i % 3];
            t.shipping = 2;
            t.post_fee = 10;
            t.buyer_nick = QStringLiteral("买家%1").arg(i % 3000);
            t.buyer_email = QStringLiteral("buyer%1@mail.zanvel.example").arg(i);
            t.receiver_name = QStringLiteral("收货人%1").arg(i % 2000);
            t.receiver_state = QStringLiteral("浙江省");
            t.receiver_city = QStringLiteral("杭州市");
            t.receiver_distrinct = QStringLiteral("西湖区");
            t.receiver_address = QStringLiteral("文三路 %1 号 %2 室").arg(i % 500).arg(i % 30);
            t.receiver_zip = QStringLiteral("310012");
            t.receiver_mobile = QStringLiteral("1390000%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
            t.goods_titles = QStringLiteral("[多件]新款 夏季 纯棉 短袖 T恤 + 休闲 短裤 + 帆布 鞋 %1").arg(i);
            t.area_id = QStringLiteral("330106");
            for (int o = 0; o < kOrdersPerTrade; ++o) {
                COrderInfo line;
                line.tid = t.tid + QString::number(o);
                line.parent_tid = t.tid;
                line.iid = QString::number(5000000 + i % 700);
                line.title = QStringLiteral("新款 夏季 纯棉 短袖 T恤 %1").arg(o);
                line.num = 1;
                line.price = 33.5;
                line.status = t.status;
                line.refund_status = 70;
                line.total_fee = 33.5;
                line.payment = 33;
                line.sku_properties = QStringLiteral("颜色:红色;尺码:XL");
                // Too large for 32 bits, which is why SRawStatement::Int binds 64-bit values.
                line.numid = 40000000000LL + i % 700;
                line.seller_code = QStringLiteral("SC-%1").arg(i % 700);
                line.outer_sku_id = QStringLiteral("SKU-%1-%2").arg(i % 700).arg(o);
                t.orders.push_back(line);
            }
        }
        return made;
    }();
    return trades;
}

// User time of the calling thread alone: time in the kernel and work on other threads are not in
// it. Seconds and microseconds are joined, so 2 s and 500,000 us give 2.5. RUSAGE_THREAD is
// specific to Linux.
double ThreadUserSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
}

// ---- the raw C API ----

struct SRawStatement {
    // Owned by this object and finalized in its destructor. The object must therefore go out of
    // scope before the connection is closed, as sqlite3_close refuses with SQLITE_BUSY while a
    // statement is still open.
    sqlite3_stmt* statement = nullptr;
    explicit SRawStatement(sqlite3* db, const QString& sql) {
        // SQLite wants the length in bytes, and a QString counts UTF-16 units of two bytes each.
        // With no tail pointer passed, only the first statement of the text is compiled.
        Check(sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &statement, nullptr) == SQLITE_OK, "prepare");
    }
    ~SRawStatement() { sqlite3_finalize(statement); }
    // The name includes its colon. SQLite answers 0 for a name the statement does not have, and
    // the bind methods below take 0 as nothing to bind.
    int Index(const char* name) const { return sqlite3_bind_parameter_index(statement, name); }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be passed and can be
    // gone by the time the statement is stepped. A null QString is bound as an empty text, not as
    // SQL NULL, because utf16() still returns a pointer.
    void Text(int index, const QString& value) const {
        if (index > 0)
            sqlite3_bind_text16(statement, index, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT);
    }
    void Int(int index, int64_t value) const {
        if (index > 0)
            sqlite3_bind_int64(statement, index, value);
    }
    void Double(int index, double value) const {
        if (index > 0)
            sqlite3_bind_double(statement, index, value);
    }
};

// SQLite's own file layer, in the text encoding the store's UTF-16 opening gives a new file.
sqlite3* OpenRaw(const QString& path) {
    sqlite3* db = nullptr;
    // Naming the VFS bypasses whichever one is the default in this process. The name exists only
    // in SQLite builds for Unix systems.
    Check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix") ==
              SQLITE_OK,
          "open");
    // The encoding takes effect only while the file has no content yet; on the existing file that
    // PageRaw opens it changes nothing. The positive cache size counts pages, not kilobytes.
    Check(sqlite3_exec(db, "PRAGMA encoding = 'UTF-16le'; PRAGMA synchronous = FULL; PRAGMA cache_size = 65536;",
                       nullptr, nullptr, nullptr) == SQLITE_OK,
          "pragma");
    return db;
}

// Takes a QString, but sqlite3_exec accepts UTF-8 only, so the text is converted first. It runs
// every statement in the text and drops any rows they return.
void Exec16(sqlite3* db, const QString& sql) {
    Check(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK, "exec");
}

// Creates the tables, then stores all trades, then closes the file. The tables come first because
// a statement on a missing table cannot be prepared. Statement texts and parameter indexes are
// fetched once, so the loop is left with binding and stepping.
void WriteRaw(const QString& path) {
    const CDatabaseCfg& cfg = CDatabaseCfg::BuiltIn();
    sqlite3* db = OpenRaw(path);
    Exec16(db, QStringLiteral("BEGIN TRANSACTION"));
    for (const QString* create :
         {&cfg.TradesSqls.CreateTable, &cfg.OrdersSqls.CreateTable, &cfg.LogisticCompanyInfoSqls.CreateTable,
          &cfg.TradesUpdateDataSqls.CreateTable, &cfg.TradeLocalSql.CreateTable})
        Exec16(db, *create);
    Exec16(db, QStringLiteral("COMMIT TRANSACTION"));

    // One transaction holds all 40,000 rows, 10,000 trades and 30,000 order lines. Without it each
    // row would be a commit of its own, with the file syncs that synchronous = FULL asks for.
    Exec16(db, QStringLiteral("BEGIN TRANSACTION"));
    {
        // Both statements live in this inner block so that they are finalized before sqlite3_close
        // at the end of the function.
        const SRawStatement trade(db, cfg.TradesSqls.InsertATrade);
        const SRawStatement order(db, cfg.OrdersSqls.UpdateAndInsertAnOrder);
// clang-format off
#define T_INDEX(name) const int t_##name = trade.Index(":" #name);
#define O_INDEX(name) const int o_##name = order.Index(":" #name);
        // T_INDEX(tid) becomes const int t_tid = trade.Index(":tid"), looked up once before the
        // loop. A new field needs an entry here and a bind line in the loop below.
        T_INDEX(tid) T_INDEX(title) T_INDEX(created) T_INDEX(pay_time) T_INDEX(consign_time) T_INDEX(end_time)
        T_INDEX(modified) T_INDEX(type) T_INDEX(num) T_INDEX(child_orders_count) T_INDEX(buyer_message)
        T_INDEX(seller_memo) T_INDEX(invoice_name) T_INDEX(fundra_no) T_INDEX(point_fee) T_INDEX(cod_fee)
        T_INDEX(payment) T_INDEX(total_fee) T_INDEX(status) T_INDEX(shipping) T_INDEX(seller_rate) T_INDEX(post_fee)
        T_INDEX(company_code) T_INDEX(company_name) T_INDEX(out_sid) T_INDEX(buyer_nick) T_INDEX(buyer_fundra_no)
        T_INDEX(buyer_email) T_INDEX(receiver_name) T_INDEX(receiver_state) T_INDEX(receiver_city)
        T_INDEX(receiver_distrinct) T_INDEX(receiver_address) T_INDEX(receiver_zip) T_INDEX(receiver_mobile)
        T_INDEX(receiver_phone) T_INDEX(receiver_company) T_INDEX(download_fullinfo) T_INDEX(goods_titles)
        T_INDEX(merge_num) T_INDEX(user_define_1) T_INDEX(user_define_2) T_INDEX(user_define_3) T_INDEX(area_id)
        T_INDEX(promotion_name) T_INDEX(promotion_discount_fee) T_INDEX(gift_item_name)
        O_INDEX(parent_tid) O_INDEX(tid) O_INDEX(iid) O_INDEX(title) O_INDEX(sku_properties) O_INDEX(num)
        O_INDEX(price) O_INDEX(status) O_INDEX(refund_status) O_INDEX(total_fee) O_INDEX(payment)
        O_INDEX(discount_fee) O_INDEX(adjust_fee) O_INDEX(seller_code) O_INDEX(numid) O_INDEX(outer_sku_id)
#undef T_INDEX
#undef O_INDEX
            // clang-format on
            for (const CTradeInfo& t : Trades()) {
            // A statement that has been stepped must be reset before SQLite accepts new bindings;
            // on the first pass the reset does nothing. Reset keeps the old values, so a parameter
            // left unbound here would carry the previous trade's value into this one.
            sqlite3_reset(trade.statement);
            trade.Text(t_tid, t.tid);
            trade.Text(t_title, t.title);
            trade.Text(t_created, t.created);
            trade.Text(t_pay_time, t.pay_time);
            trade.Text(t_consign_time, t.consign_time);
            trade.Text(t_end_time, t.end_time);
            trade.Text(t_modified, t.modified);
            trade.Text(t_type, t.type);
            trade.Int(t_num, t.num);
            trade.Int(t_child_orders_count, t.child_orders_count);
            trade.Text(t_buyer_message, t.buyer_message);
            trade.Text(t_seller_memo, t.seller_memo);
            trade.Text(t_invoice_name, t.invoice_name);
            trade.Text(t_fundra_no, t.fundra_no);
            trade.Double(t_point_fee, t.point_fee);
            trade.Double(t_cod_fee, t.cod_fee);
            trade.Double(t_payment, t.payment);
            trade.Double(t_total_fee, t.total_fee);
            trade.Int(t_status, t.status);
            trade.Int(t_shipping, t.shipping);
            trade.Int(t_seller_rate, t.seller_rate);
            trade.Double(t_post_fee, t.post_fee);
            trade.Text(t_company_code, t.company_code);
            trade.Text(t_company_name, t.company_name);
            trade.Text(t_out_sid, t.out_sid);
            trade.Text(t_buyer_nick, t.buyer_nick);
            trade.Text(t_buyer_fundra_no, t.buyer_fundra_no);
            trade.Text(t_buyer_email, t.buyer_email);
            trade.Text(t_receiver_name, t.receiver_name);
            trade.Text(t_receiver_state, t.receiver_state);
            trade.Text(t_receiver_city, t.receiver_city);
            trade.Text(t_receiver_distrinct, t.receiver_distrinct);
            trade.Text(t_receiver_address, t.receiver_address);
            trade.Text(t_receiver_zip, t.receiver_zip);
            trade.Text(t_receiver_mobile, t.receiver_mobile);
            trade.Text(t_receiver_phone, t.receiver_phone);
            trade.Text(t_receiver_company, t.receiver_company);
            trade.Int(t_download_fullinfo, t.download_fullinfo);
            trade.Text(t_goods_titles, t.goods_titles);
            trade.Int(t_merge_num, t.merge_num);
            trade.Text(t_user_define_1, t.user_define_1);
            trade.Text(t_user_define_2, t.user_define_2);
            trade.Text(t_user_define_3, t.user_define_3);
            trade.Text(t_area_id, t.area_id);
            trade.Text(t_promotion_name, t.promotion_name);
            trade.Text(t_promotion_discount_fee, t.promotion_discount_fee);
            trade.Text(t_gift_item_name, t.gift_item_name);
            // An insert returns no rows, so SQLITE_DONE is the only good result; a constraint
            // error, for example, ends the benchmark here.
            Check(sqlite3_step(trade.statement) == SQLITE_DONE, "trade");
            for (const COrderInfo& o : t.orders) {
                sqlite3_reset(order.statement);
                order.Text(o_parent_tid, o.parent_tid);
                order.Text(o_tid, o.tid);
                order.Text(o_iid, o.iid);
                order.Text(o_title, o.title);
                order.Text(o_sku_properties, o.sku_properties);
                order.Int(o_num, o.num);
                order.Double(o_price, o.price);
                order.Int(o_status, o.status);
                order.Int(o_refund_status, o.refund_status);
                order.Double(o_total_fee, o.total_fee);
                order.Double(o_payment, o.payment);
                order.Double(o_discount_fee, o.discount_fee);
                order.Double(o_adjust_fee, o.adjust_fee);
                order.Text(o_seller_code, o.seller_code);
                order.Int(o_numid, o.numid);
                order.Text(o_outer_sku_id, o.outer_sku_id);
                Check(sqlite3_step(order.statement) == SQLITE_DONE, "order");
            }
        }
    }
    Exec16(db, QStringLiteral("COMMIT TRANSACTION"));
    // The close is inside the measured time. WriteStore matches this, as its store object is
    // created and destroyed within the call.
    Check(sqlite3_close(db) == SQLITE_OK, "close");
}

QString ColumnText(sqlite3_stmt* statement, int index) {
    // The text has to be fetched before its byte count, since the fetch may convert the value to
    // UTF-16 and so change the size. The pointer lasts only until the next step, so the characters
    // are copied into the QString. SQL NULL becomes a null QString, and six bytes make three
    // UTF-16 units.
    const void* text = sqlite3_column_text16(statement, index);
    return text ? QString::fromUtf16(static_cast<const char16_t*>(text), sqlite3_column_bytes16(statement, index) / 2)
                : QString();
}

// For each tab it first collects all row ids in pay time order and then reads the rows page by
// page. The return value is the number of list rows built over all tabs, which the caller compares
// with kTrades.
size_t PageRaw(const QString& path) {
    const CDatabaseCfg& cfg = CDatabaseCfg::BuiltIn();
    sqlite3* db = OpenRaw(path);
    size_t listed = 0;
    for (const int32_t tab : kTabs) {
        std::vector<int64_t> rowIds;
        {
            const SRawStatement ids(db, cfg.TradesSqls.GetTradesTableRowid + QStringLiteral("ORDER BY pay_time ASC"));
            // Turns the tab into the status code stored by Trades(): tab 2 gives 40.
            sqlite3_bind_int(ids.statement, ids.Index(":status"), 20 + 10 * tab);
            sqlite3_bind_int(ids.statement, ids.Index(":seller_rate"), 0);
            ids.Text(ids.Index(":pay_time"), QString(""));
            while (sqlite3_step(ids.statement) == SQLITE_ROW)
                rowIds.push_back(sqlite3_column_int64(ids.statement, 0));
        }
        // With 3,334 ids the loop starts pages at 0, 100 and so on up to 3,300. The std::min cuts
        // the last page to 34 ids, so the end iterator never passes the end of the vector.
        for (size_t first = 0; first < rowIds.size(); first += kPageRows) {
            const std::vector<int64_t> page(rowIds.begin() + ptrdiff_t(first),
                                            rowIds.begin() + ptrdiff_t(std::min(rowIds.size(), first + kPageRows)));
            // The ids are part of the SQL text, not bound values, so each page needs a newly
            // prepared statement and the preparing counts in the measured time.
            const SRawStatement rows(
                db, cfg.TradesSqls.GetTMListHeaders + FillIdList(cfg, EDbText::TradesSqls_GetTMListHeadersFmt, page));
            // The columns of the list row, by their place in the select list, looked up once per page.
            std::map<QString, int> at;
            for (int c = 0; c < sqlite3_column_count(rows.statement); ++c)
                at[QString::fromUtf8(sqlite3_column_name(rows.statement, c))] = c;
// clang-format off
#define LIST_COLUMNS(X)                                                                                          \
    X(pay_time, TEXT) X(consign_time, TEXT) X(end_time, TEXT) X(type, TEXT) X(num, INT)                         \
    X(child_orders_count, INT) X(payment, DOUBLE) X(shipping, INT) X(post_fee, DOUBLE) X(company_name, TEXT)    \
    X(out_sid, TEXT) X(buyer_nick, TEXT) X(receiver_name, TEXT) X(receiver_state, TEXT) X(receiver_city, TEXT) \
    X(receiver_distrinct, TEXT) X(receiver_zip, TEXT) X(goods_titles, TEXT) X(receiver_company, TEXT)           \
    X(nick_order, TEXT) X(receiver_address, TEXT) X(cod_fee, DOUBLE) X(express_print_status, TEXT)             \
    X(invoice_print_status, TEXT) X(invoice_last_print_time, TEXT) X(express_last_print_time, TEXT)
// clang-format on
#define COLUMN_INDEX(name, kind) const int c_##name = at.at(QStringLiteral(#name));
            // The column list is written once and expanded twice. Here X(num, INT) becomes const
            // int c_num = at.at("num"); at() throws when the query lacks the column, so a renamed
            // column stops the run instead of being read from the wrong place.
            LIST_COLUMNS(COLUMN_INDEX)
#undef COLUMN_INDEX
            const int c_rowid = at.at(QStringLiteral("rowid"));
            // SQL promises no row order without an ORDER BY that asks for it, so the rows are
            // gathered by rowid and put into the order of the page afterwards.
            std::unordered_map<int64_t, STradeListRow> found;
            while (sqlite3_step(rows.statement) == SQLITE_ROW) {
                sqlite3_stmt* s = rows.statement;
                STradeListRow row;
#define READ_TEXT(name) row.name = ColumnText(s, c_##name);
#define READ_INT(name) row.name = sqlite3_column_int(s, c_##name);
#define READ_DOUBLE(name) row.name = sqlite3_column_double(s, c_##name);
// The kind picks the reader: X(num, INT) becomes READ_INT(num), which is row.num =
// sqlite3_column_int(s, c_num). A new kind needs its own READ_ macro above.
#define READ_COLUMN(name, kind) READ_##kind(name)
                LIST_COLUMNS(READ_COLUMN)
#undef READ_COLUMN
#undef READ_TEXT
#undef READ_INT
#undef READ_DOUBLE
                found[sqlite3_column_int64(s, c_rowid)] = std::move(row);
            }
#undef LIST_COLUMNS
            std::vector<STradeListRow> out;
            for (const int64_t id : page) {
                // Indexing the map adds a default row for an id the query did not return, so out
                // always has exactly one entry for each id of the page.
                STradeListRow row = found[id];
                // Worked out here rather than read from a column: a payment of 99.5 with postage
                // of 10 gives 89.5.
                row.total_price = row.payment - row.post_fee;
                out.push_back(std::move(row));
            }
            listed += out.size();
            // Keeps the compiler from dropping the building of rows that nothing reads afterwards.
            benchmark::DoNotOptimize(out.data());
        }
    }
    Check(sqlite3_close(db) == SQLITE_OK, "close");
    return listed;
}

// ---- the trade store ----

void UseScrambler(bool on) { GetDatabaseCfg()->Misc.Encrypted.store(on ? 1 : 0); }

// The member's folders are made before the store is opened, since SQLite can create a file but not
// the directory it goes in. Callers choose the scrambler setting beforehand. The store object ends
// with the function, so the caller may then remove or reopen the file.
void WriteStore(const QString& nick) {
    CAppPathes::instance().MakeSureUserFolders(nick);
    CTradeDB store(nick);
    store.BeginTransaction();
    for (const CTradeInfo& trade : Trades())
        store.InsertTrades(trade);
    store.CommitTransaction();
}

// The counterpart of PageRaw, with the same tabs, sort column and page size; change these in both
// or the ratio compares different work. The store is opened once per call, as the raw connection
// is.
size_t PageStore(const QString& nick) {
    CTradeDB store(nick);
    size_t listed = 0;
    for (const int32_t tab : kTabs) {
        std::vector<int64_t> rowIds;
        // Takes the tab number itself, where PageRaw has to work out the status code.
        store.GetTradesRowIds(QString(), tab, QString(""), {QStringLiteral("pay_time")}, true, rowIds);
        for (size_t first = 0; first < rowIds.size(); first += kPageRows) {
            const std::vector<int64_t> page(rowIds.begin() + ptrdiff_t(first),
                                            rowIds.begin() + ptrdiff_t(std::min(rowIds.size(), first + kPageRows)));
            std::vector<STradeListRow> rows;
            store.GetTMListHeaders(page, rows);
            listed += rows.size();
            benchmark::DoNotOptimize(rows.data());
        }
    }
    return listed;
}

// ---- running ----

// Files go to memory when the system offers a memory file system: the disk's own speed would only
// hide the store's share.
ownfolder::COwnFolder& Root() {
    // Created at the first call, which main makes, and kept until the process ends, so that paths
    // built from it stay usable in every case.
    static ownfolder::COwnFolder root = MemoryTempDir(QStringLiteral("bench_tradestore"));
    return root;
}

// Raised for each written file and shared by the raw and store cases. It is never set back, so
// every iteration and repetition writes under a new name and starts with an empty database.
int g_file = 0;

// Calls run once per iteration and sums the user time around it. A pause of the benchmark clock
// inside run does not pause this second measurement, so user_ms also covers what run does while
// paused.
template <class Run>
void Measure(benchmark::State& state, Run run) {
    Trades();  // made before the clock runs
    double userSeconds = 0;
    for (auto _ : state) {
        const double before = ThreadUserSeconds();
        run();
        userSeconds += ThreadUserSeconds() - before;
    }
    // The average per iteration in milliseconds: 0.8 s over two iterations is reported as 400.
    state.counters["user_ms"] = benchmark::Counter(userSeconds * 1000 / double(state.iterations()));
}

void BM_Write_RawCApi(benchmark::State& state) {
    Measure(state, [&] {
        const QString path = Root().Path() + QStringLiteral("/raw%1.db").arg(++g_file);
        WriteRaw(path);
        // WriteRaw has already closed the file, so it can be removed, and this happens off the
        // clock. Without the removal every iteration would leave a full database in what may be a
        // memory file system.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    });
}

// Shared by the plain and the scrambled write case. The setting belongs to the whole process, so
// it is put back to off at the end and the next case does not inherit it.
void WriteThroughStore(benchmark::State& state, bool scrambled) {
    UseScrambler(scrambled);
    Measure(state, [&] {
        const QString nick = QStringLiteral("write%1").arg(++g_file);
        WriteStore(nick);
        state.PauseTiming();
        QFile::remove(GetTradeDBPath(nick));
        state.ResumeTiming();
    });
    UseScrambler(false);
}

void BM_Write_TradeStore(benchmark::State& state) { WriteThroughStore(state, false); }
void BM_Write_TradeStoreScrambled(benchmark::State& state) { WriteThroughStore(state, true); }

// One file of the trades, written once, read by both paging cases.
const QString& PagingNick() {
    // Whichever paging case comes first writes the file, before its call to Measure, so the
    // writing is not timed. The scrambler must be off here, because PageRaw reads this same file
    // through SQLite's plain file layer.
    static const QString nick = [] {
        UseScrambler(false);
        const QString made = QStringLiteral("paging");
        WriteStore(made);
        return made;
    }();
    return nick;
}

void BM_Page_RawCApi(benchmark::State& state) {
    const QString path = GetTradeDBPath(PagingNick());
    // Comes after PagingNick(), which may still have to write the file through the store.
    SetPageCodec(nullptr);
    // The three tabs add up to 3,334 + 3,333 + 3,333 = 10,000, so a status that falls outside the
    // tabs would fail this check.
    Measure(state, [&] { Check(PageRaw(path) == size_t(kTrades), "every trade listed"); });
}

void BM_Page_TradeStore(benchmark::State& state) {
    const QString& nick = PagingNick();
    UseScrambler(false);
    Measure(state, [&] { Check(PageStore(nick) == size_t(kTrades), "every trade listed"); });
}

void Configure(benchmark::internal::Benchmark* b) {
    // The iteration count is fixed, so each case does 7 repetitions of 2 iterations, 14 runs in
    // all, however long one takes. Only the aggregates are reported, not the single repetitions.
    b->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(7)->ReportAggregatesOnly(true);
    // Receives one value per repetition and keeps the smallest, the one least disturbed by other
    // load on the machine.
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(BM_Write_RawCApi)->Apply(Configure);
BENCHMARK(BM_Write_TradeStore)->Apply(Configure);
BENCHMARK(BM_Write_TradeStoreScrambled)->Apply(Configure);
BENCHMARK(BM_Page_RawCApi)->Apply(Configure);
BENCHMARK(BM_Page_TradeStore)->Apply(Configure);

}  // namespace

int main(int argc, char** argv) {
    // Set before the folders are made, so that they land in the temporary folder.
    CAppPathes::SetDataRoot(Root().Path() + QStringLiteral("/"));
    CAppPathes::instance().MakeSureAppFolders();

    RatioReporter reporter;
    // When the run reports failure, the program ends with code 1 and prints no ratios.
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nEach case as a multiple of the raw C API (target: at most 1.5):\n");
    // Cases are found by the names they were registered under, so renaming a benchmark function
    // means changing these strings too.
    reporter.PrintRatio("BM_Write_TradeStore", "BM_Write_RawCApi");
    reporter.PrintRatio("BM_Write_TradeStoreScrambled", "BM_Write_RawCApi");
    reporter.PrintRatio("BM_Page_TradeStore", "BM_Page_RawCApi");
    return 0;
}
