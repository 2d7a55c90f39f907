// The member's goods store beside the raw SQLite C API doing the same work in the same run:
//  - storing 100,000 goods records into a new store in one transaction (CUserDB::InsertGoods: the insert
//    and the lookup of the new row id for each record; raw: the same two statements, prepared once,
//    parameters bound by index);
//  - reading back: every row id of the group in title order, then 100 whole records by row id
//    (CUserDB::GetGoodsIndexesInGroup and GetGoodsDetailsInfo; raw: the same two queries, columns read by
//    index into the same records).
// Both write the same schema (the store's own, built before the clock runs) with the same PRAGMAs, on a
// memory file system when there is one, without the page scrambler (its cost is measured in
// bench_sqlite). The ratios store / raw are printed at the end; the target is at most 1.5.

#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"
#include "database/GoodsRecords.h"
#include "database/StatementText.h"
#include "database/UserDB.h"
#include "dbcommon/PageCodec.h"

#include <QDir>
#include <QFileInfo>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGoods = 100000;
// It is both the cap on how many ids EveryThousandth picks and the divisor of its step, so it must
// stay above zero.
constexpr int kReadRecords = 100;

// Unlike assert, this stays active in release builds, so calls made inside its argument always
// run. A failure aborts the whole run, because a ratio from half-done work would mean nothing.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_goodsstore: %s failed\n", what);
        std::abort();
    }
}

QString StockGroup() { return CDatabaseCfg::BuiltIn().GoodsGroupSqls.StockGroupId; }

// The records are built on the first call and shared read-only afterwards, so both insert cases
// store identical data. The insert benchmarks call this once before their loop to keep the
// building off the clock.
const std::vector<SGoodsRecord>& Records() {
    static const std::vector<SGoodsRecord> records = [] {
        std::vector<SGoodsRecord> made(kGoods);
        const QByteArray props(96, '\x11');
        for (int i = 0; i < kGoods; ++i) {
            SGoodsRecord& r = made[size_t(i)];
            // The number is written as 32 upper-case hex digits padded with zeros, so 255 becomes
            // thirty zeros and FF. Each record gets a different id, which lets the lookup after an
            // insert identify one record.
            r.ClientId = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toUpper();
            // 7919 shares no factor with 100,000, so the remainders visit every number once in
            // scattered order: record 13 gets 102,947 % 100,000 = 2947. Titles are therefore
            // distinct and not in insertion order, which gives the title sort real work. The
            // largest product, about 792 million, still fits an int.
            r.Title = QStringLiteral("新款 夏季 纯棉 短袖 T恤 男士 宽松 圆领 %1 号").arg((i * 7919) % kGoods);
            r.AuctionType = QStringLiteral("b");
            r.CategoryId = 50010000 + i % 300;
            r.ShopCategoryIds = QStringLiteral(",%1,%2,").arg(1000 + i % 40).arg(2000 + i % 9);
            r.Quantity = i % 999;
            r.Duration = 7;
            r.Price = 10 + i * 0.01;
            r.FastPostFee = 8;
            r.EMSPostFee = 20;
            r.Prov = QStringLiteral("浙江");
            r.City = QStringLiteral("杭州");
            r.ShippingOption = 1;
            r.SyncStatus = 1;
            // Both %1 marks receive the same number, and the finished fragment is repeated four
            // times to give each record a longer text column.
            r.Description =
                QStringLiteral(
                    "<p>宝贝描述 %1：面料舒适，做工精细。</p><p><img src=\"https://img.zanvel.example/i3/%1.jpg\"></p>")
                    .arg(i)
                    .repeated(4);
            r.SetPropertiesBytes(props);
            r.SellerCode = QStringLiteral("SKU-%1").arg(i);
            // The base is already beyond 32 bits, so this field needs the int64 bind and column
            // calls on the raw side.
            r.NumberId = 10000000000LL + i;
            r.ServerId = QString::number(r.NumberId);
        }
        return made;
    }();
    return records;
}

// ---- the raw C API --------------------------------------------------------------------------------

sqlite3* OpenRaw(const QString& path) {
    sqlite3* db = nullptr;
    Check(sqlite3_open16(path.utf16(), &db) == SQLITE_OK, "open");
    // Both settings belong to the connection and are not kept in the file, so each newly opened
    // raw handle has to set them again.
    Check(sqlite3_exec(db, "PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
    // A positive cache_size counts pages; a negative one would count KiB.
    Check(sqlite3_exec(db, "PRAGMA cache_size = 65536;", nullptr, nullptr, nullptr) == SQLITE_OK, "pragma");
    return db;
}

// The length of -1 makes SQLite read up to the terminator that utf16() supplies. The caller owns
// the statement and must finalize it before closing the connection.
sqlite3_stmt* PrepareRaw(sqlite3* db, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare16_v2(db, sql.utf16(), -1, &statement, nullptr) == SQLITE_OK, "prepare");
    return statement;
}

void BindText(sqlite3_stmt* s, int index, const QString& text) {
    // SQLite wants the length in bytes, and a QString counts 16-bit units, so a two-character city
    // name is passed as 4. SQLITE_TRANSIENT makes SQLite take its own copy, so the string may
    // change or go away after the call.
    sqlite3_bind_text16(s, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// The name must include its leading colon. A name the statement does not contain gives 0, which is
// not a valid bind index, since parameters count from 1.
int Param(sqlite3_stmt* s, const char* name) { return sqlite3_bind_parameter_index(s, name); }

// Expects a database that already has the schema. It opens and commits its own transaction, so the
// caller must not have one open.
void InsertRaw(sqlite3* db) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    // Without an explicit transaction every insert would commit by itself, and with synchronous =
    // FULL the run would measure 100,000 commits instead of the statements.
    Check(sqlite3_exec(db, "BEGIN TRANSACTION ", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    sqlite3_stmt* insert = PrepareRaw(db, cfg->GoodsSqls.InsertGoods);
    sqlite3_stmt* lookup = PrepareRaw(db, cfg->GoodsSqls.GetNewGoodsRowId);
    // Parameter positions are fixed once the statement is prepared, so the names are searched once
    // here and the loop below binds by plain integers.
    const int approve = Param(insert, ":ApproveStatus"), auction = Param(insert, ":AuctionType"),
              autoRepost = Param(insert, ":AutoRepost"), category = Param(insert, ":CategoryId"),
              city = Param(insert, ":City"), description = Param(insert, ":Description"),
              duration = Param(insert, ":Duration"), ems = Param(insert, ":EMSPostFee"),
              fast = Param(insert, ":FastPostFee"), guarantee = Param(insert, ":HaveGuarantee"),
              invoice = Param(insert, ":HaveInvoice"), increment = Param(insert, ":Increment"),
              window = Param(insert, ":InShopWindow"), ordinary = Param(insert, ":OrdinaryPostFee"),
              price = Param(insert, ":Price"), properties = Param(insert, ":Properties"), prov = Param(insert, ":Prov"),
              quantity = Param(insert, ":Quantity"), serverId = Param(insert, ":ServerId"),
              numberId = Param(insert, ":NumberId"), shipping = Param(insert, ":ShippingOption"),
              shopCategories = Param(insert, ":ShopCategoryIds"), startDate = Param(insert, ":StartDate"),
              stuff = Param(insert, ":StuffStatus"), sync = Param(insert, ":SyncStatus"),
              title = Param(insert, ":Title"), clientId = Param(insert, ":ClientId"),
              groupId = Param(insert, ":GoodsGroupId"), failed = Param(insert, ":UploadFailedMsg"),
              rebate = Param(insert, ":Rebate"), postPage = Param(insert, ":PostPageId"),
              other = Param(insert, ":otherInfo"), point = Param(insert, ":Action_Point"),
              alias = Param(insert, ":Properties_alias"), inputIds = Param(insert, ":InputPropIds"),
              inputStr = Param(insert, ":InputPropStr"), modified = Param(insert, ":LastModifyTime"),
              autoFill = Param(insert, ":AutoFill"), sellerCode = Param(insert, ":SellerCode"),
              fastDeliver = Param(insert, ":HaveFastDeliver"), secondKill = Param(insert, ":SecondKill");
    const QString group = StockGroup();
    for (const SGoodsRecord& r : Records()) {
        // A statement that has been stepped refuses new bindings until it is reset. Resetting
        // keeps the old bindings, so a parameter left out below would silently carry the previous
        // record's value.
        sqlite3_reset(insert);
        sqlite3_bind_int(insert, approve, r.ApproveStatus);
        BindText(insert, auction, r.AuctionType);
        sqlite3_bind_int(insert, autoRepost, r.AutoRepost);
        sqlite3_bind_int64(insert, category, r.CategoryId);
        BindText(insert, city, r.City);
        BindText(insert, description, r.Description);
        sqlite3_bind_int(insert, duration, r.Duration);
        sqlite3_bind_double(insert, ems, r.EMSPostFee);
        sqlite3_bind_double(insert, fast, r.FastPostFee);
        sqlite3_bind_int(insert, guarantee, r.HaveGuarantee);
        sqlite3_bind_int(insert, invoice, r.HaveInvoice);
        sqlite3_bind_double(insert, increment, r.Increment);
        sqlite3_bind_int(insert, window, r.InShopWindow);
        sqlite3_bind_double(insert, ordinary, r.OrdinaryPostFee);
        sqlite3_bind_double(insert, price, r.Price);
        // The blob is copied as well, so SQLite keeps no pointer into the shared record.
        sqlite3_bind_blob(insert, properties, r.Properties.Data(), r.Properties.Size(), SQLITE_TRANSIENT);
        BindText(insert, prov, r.Prov);
        sqlite3_bind_int(insert, quantity, r.Quantity);
        BindText(insert, serverId, r.ServerId);
        sqlite3_bind_int64(insert, numberId, r.NumberId);
        sqlite3_bind_int(insert, shipping, r.ShippingOption);
        BindText(insert, shopCategories, r.ShopCategoryIds);
        BindText(insert, startDate, r.StartDate);
        sqlite3_bind_int(insert, stuff, r.StuffStatus);
        sqlite3_bind_int(insert, sync, r.SyncStatus);
        BindText(insert, title, r.Title);
        BindText(insert, clientId, r.ClientId);
        BindText(insert, groupId, group);
        BindText(insert, failed, r.UploadFailedMsg);
        sqlite3_bind_int64(insert, rebate, r.Rebate);
        sqlite3_bind_int(insert, postPage, r.PostPageId);
        BindText(insert, other, r.otherInfo);
        sqlite3_bind_int(insert, point, r.Action_Point);
        BindText(insert, alias, r.Properties_alias);
        BindText(insert, inputIds, r.InputPropIds);
        BindText(insert, inputStr, r.InputPropStr);
        BindText(insert, modified, r.LastModifyTime);
        sqlite3_bind_int(insert, autoFill, r.AutoFill);
        BindText(insert, sellerCode, r.SellerCode);
        sqlite3_bind_int(insert, fastDeliver, r.HaveFastDeliver);
        sqlite3_bind_int(insert, secondKill, r.SecondKill);
        // An insert returns no rows, so SQLITE_DONE is the only success; a constraint failure or a
        // full disk stops the run here.
        Check(sqlite3_step(insert) == SQLITE_DONE, "insert");

        // The lookup still stands on the row of the previous record and must be reset before its
        // parameter can be bound again. It runs after the insert because it searches for the row
        // just written, which is visible inside the same open transaction.
        sqlite3_reset(lookup);
        BindText(lookup, 1, r.ClientId);
        Check(sqlite3_step(lookup) == SQLITE_ROW, "lookup");
        // The id is not needed, but reading it is part of the work being compared, so the
        // optimizer is kept from dropping it.
        benchmark::DoNotOptimize(sqlite3_column_int64(lookup, 0));
    }
    // The lookup is still on its last row at this point. Finalizing both statements ends that read
    // before the commit, and sqlite3_close later refuses a connection that still has statements.
    sqlite3_finalize(insert);
    sqlite3_finalize(lookup);
    Check(sqlite3_exec(db, "COMMIT TRANSACTION ", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
}

QString ColumnText(sqlite3_stmt* s, int column) {
    // The text is fetched before its size is asked for, because this call may convert the value to
    // UTF-16 and the byte count must describe the converted form. The pointer is only good until
    // the next step, so the text is copied into the QString.
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
    // A NULL column gives a null pointer and becomes a null QString. The byte count is halved to
    // get 16-bit units.
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(s, column) / 2) : QString();
}

// The column of each mapped name in a details result, found once per statement.
struct SRawGoodsColumns {
    // The -1 values are placeholders: the constructor overwrites every field, and a column that
    // cannot be found aborts the run, so a finished object holds only real positions.
    int ApproveStatus = -1;
    int ClientId = -1;
    int GoodsGroupId = -1;
    int Title = -1;
    int ServerId = -1;
    int AuctionType = -1;
    int CategoryId = -1;
    int ShopCategoryIds = -1;
    int Quantity = -1;
    int Duration = -1;
    int StartDate = -1;
    int StuffStatus = -1;
    int Price = -1;
    int Increment = -1;
    int Prov = -1;
    int City = -1;
    int ShippingOption = -1;
    int OrdinaryPostFee = -1;
    int FastPostFee = -1;
    int EMSPostFee = -1;
    int HaveInvoice = -1;
    int HaveGuarantee = -1;
    int HaveFastDeliver = -1;
    int AutoRepost = -1;
    int InShopWindow = -1;
    int UploadFailedMsg = -1;
    int Description = -1;
    int SyncStatus = -1;
    int Properties = -1;
    int Rebate = -1;
    int PostPageId = -1;
    int otherInfo = -1;
    int LastModifyTime = -1;
    int UploadStatus = -1;
    int Action_Point = -1;
    int Properties_alias = -1;
    int InputPropIds = -1;
    int InputPropStr = -1;
    int AutoFill = -1;
    int SellerCode = -1;
    int NumberId = -1;
    int SecondKill = -1;

    // Column names are known as soon as a statement is prepared, so this can run before the first
    // step. The positions hold only for the statement they were taken from, or for one with the
    // same column list.
    explicit SRawGoodsColumns(sqlite3_stmt* s) {
        ApproveStatus = Index(s, "ApproveStatus");
        ClientId = Index(s, "ClientId");
        GoodsGroupId = Index(s, "GoodsGroupId");
        Title = Index(s, "Title");
        ServerId = Index(s, "ServerId");
        AuctionType = Index(s, "AuctionType");
        CategoryId = Index(s, "CategoryId");
        ShopCategoryIds = Index(s, "ShopCategoryIds");
        Quantity = Index(s, "Quantity");
        Duration = Index(s, "Duration");
        StartDate = Index(s, "StartDate");
        StuffStatus = Index(s, "StuffStatus");
        Price = Index(s, "Price");
        Increment = Index(s, "Increment");
        Prov = Index(s, "Prov");
        City = Index(s, "City");
        ShippingOption = Index(s, "ShippingOption");
        OrdinaryPostFee = Index(s, "OrdinaryPostFee");
        FastPostFee = Index(s, "FastPostFee");
        EMSPostFee = Index(s, "EMSPostFee");
        HaveInvoice = Index(s, "HaveInvoice");
        HaveGuarantee = Index(s, "HaveGuarantee");
        HaveFastDeliver = Index(s, "HaveFastDeliver");
        AutoRepost = Index(s, "AutoRepost");
        InShopWindow = Index(s, "InShopWindow");
        UploadFailedMsg = Index(s, "UploadFailedMsg");
        Description = Index(s, "Description");
        SyncStatus = Index(s, "SyncStatus");
        Properties = Index(s, "Properties");
        Rebate = Index(s, "Rebate");
        PostPageId = Index(s, "PostPageId");
        otherInfo = Index(s, "otherInfo");
        LastModifyTime = Index(s, "LastModifyTime");
        UploadStatus = Index(s, "UploadStatus");
        Action_Point = Index(s, "Action_Point");
        Properties_alias = Index(s, "Properties_alias");
        InputPropIds = Index(s, "InputPropIds");
        InputPropStr = Index(s, "InputPropStr");
        AutoFill = Index(s, "AutoFill");
        SellerCode = Index(s, "SellerCode");
        NumberId = Index(s, "NumberId");
        SecondKill = Index(s, "SecondKill");
    }

    // The comparison is case-sensitive, and the first match wins if a result has two columns of
    // the same name. This linear search per name is why the positions are looked up once and not
    // for every row.
    static int Index(sqlite3_stmt* s, const char* name) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            if (std::strcmp(sqlite3_column_name(s, i), name) == 0)
                return i;
        }
        // Check aborts and prints the column name that was not found; the return below only
        // satisfies the compiler.
        Check(false, name);
        return -1;
    }
};

// The statement must be standing on a row, that is, its last step returned SQLITE_ROW. Numeric
// columns holding NULL are read as 0.
void ReadRawRecord(sqlite3_stmt* s, const SRawGoodsColumns& c, SGoodsRecord& r) {
    r.ApproveStatus = sqlite3_column_int(s, c.ApproveStatus);
    r.ClientId = ColumnText(s, c.ClientId);
    r.GoodsGroupId = ColumnText(s, c.GoodsGroupId);
    r.Title = ColumnText(s, c.Title);
    r.ServerId = ColumnText(s, c.ServerId);
    r.AuctionType = ColumnText(s, c.AuctionType);
    r.CategoryId = sqlite3_column_int64(s, c.CategoryId);
    r.ShopCategoryIds = ColumnText(s, c.ShopCategoryIds);
    r.Quantity = sqlite3_column_int(s, c.Quantity);
    r.Duration = sqlite3_column_int(s, c.Duration);
    r.StartDate = ColumnText(s, c.StartDate);
    r.StuffStatus = sqlite3_column_int(s, c.StuffStatus);
    r.Price = sqlite3_column_double(s, c.Price);
    r.Increment = sqlite3_column_double(s, c.Increment);
    r.Prov = ColumnText(s, c.Prov);
    r.City = ColumnText(s, c.City);
    r.ShippingOption = sqlite3_column_int(s, c.ShippingOption);
    r.OrdinaryPostFee = sqlite3_column_double(s, c.OrdinaryPostFee);
    r.FastPostFee = sqlite3_column_double(s, c.FastPostFee);
    r.EMSPostFee = sqlite3_column_double(s, c.EMSPostFee);
    r.HaveInvoice = sqlite3_column_int(s, c.HaveInvoice);
    r.HaveGuarantee = sqlite3_column_int(s, c.HaveGuarantee);
    r.HaveFastDeliver = sqlite3_column_int(s, c.HaveFastDeliver);
    r.AutoRepost = sqlite3_column_int(s, c.AutoRepost);
    r.InShopWindow = sqlite3_column_int(s, c.InShopWindow);
    r.UploadFailedMsg = ColumnText(s, c.UploadFailedMsg);
    r.Description = ColumnText(s, c.Description);
    r.SyncStatus = sqlite3_column_int(s, c.SyncStatus);
    const int props = c.Properties;
    // SQLite owns the blob memory and may release it at the next step, so it is copied into a
    // QByteArray first. A NULL or zero-length blob gives a null pointer with size 0, which makes
    // an empty array.
    r.SetPropertiesBytes(
        QByteArray(static_cast<const char*>(sqlite3_column_blob(s, props)), sqlite3_column_bytes(s, props)));
    r.Rebate = sqlite3_column_int64(s, c.Rebate);
    r.PostPageId = sqlite3_column_int(s, c.PostPageId);
    r.otherInfo = ColumnText(s, c.otherInfo);
    r.LastModifyTime = ColumnText(s, c.LastModifyTime);
    // InsertRaw binds no parameter of this name, so the value read here does not come from the
    // generated records.
    r.UploadStatus = sqlite3_column_int(s, c.UploadStatus);
    r.Action_Point = sqlite3_column_int(s, c.Action_Point);
    r.Properties_alias = ColumnText(s, c.Properties_alias);
    r.InputPropIds = ColumnText(s, c.InputPropIds);
    r.InputPropStr = ColumnText(s, c.InputPropStr);
    r.AutoFill = sqlite3_column_int(s, c.AutoFill);
    r.SellerCode = ColumnText(s, c.SellerCode);
    r.NumberId = sqlite3_column_int64(s, c.NumberId);
    r.SecondKill = sqlite3_column_int(s, c.SecondKill);
}

// Picks at most kReadRecords ids at even distances. With 100,000 ids the step is 100,000 / 100 =
// 1000, giving positions 0, 1000 and so on up to 99,000; the name holds only for that size. An
// empty list gives an empty result. Both read paths use it, so they fetch records at the same list
// positions.
std::vector<int64_t> EveryThousandth(const std::vector<int64_t>& rowIds) {
    std::vector<int64_t> picked;
    for (size_t i = 0; i < rowIds.size() && picked.size() < size_t(kReadRecords); i += rowIds.size() / kReadRecords)
        picked.push_back(rowIds[i]);
    return picked;
}

// Does the raw side of one read iteration, including preparing and finalizing both statements. The
// output vectors are cleared first, so they can be reused between iterations.
void ReadRaw(sqlite3* db, std::vector<int64_t>& rowIds, std::vector<SGoodsRecord>& records) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    rowIds.clear();
    // SQL cannot take a column name as a bound parameter, so the sort column is written into the
    // statement text before it is prepared.
    sqlite3_stmt* list = PrepareRaw(db, FillSortColumn(*cfg, EDbText::GoodsSqls_GetGoodsIndexesInGroup,
                                                       QStringLiteral("Title"), true, {QStringLiteral("Title")}));
    const QString group = StockGroup();
    BindText(list, Param(list, ":GroupId"), group);
    // The loop ends on any result other than a row, errors included. A list cut short is noticed
    // by the size check after the benchmark loop.
    while (sqlite3_step(list) == SQLITE_ROW)
        rowIds.push_back(sqlite3_column_int64(list, 0));
    sqlite3_finalize(list);

    const std::vector<int64_t> picked = EveryThousandth(rowIds);
    // The picked ids become part of the statement text, so this can be prepared only after the
    // first query has delivered its rows.
    sqlite3_stmt* details = PrepareRaw(db, FillIdList(*cfg, EDbText::GoodsSqls_GetGoodsDetailsInfo, picked));
    const SRawGoodsColumns columns(details);
    // Rows may arrive in an order different from the picked list, so they are gathered by row id
    // here and put into list order below.
    std::map<int64_t, SGoodsRecord> found;
    while (sqlite3_step(details) == SQLITE_ROW) {
        SGoodsRecord record;
        ReadRawRecord(details, columns, record);
        // Column 0 of the details result is taken as the row id, the one column read by a fixed
        // position and not by name. If an id came twice, the first record would be kept.
        found.emplace(sqlite3_column_int64(details, 0), std::move(record));
    }
    sqlite3_finalize(details);
    records.clear();
    // The result always has one entry per picked id, in the same order. An id that returned no row
    // yields a default record, so positions still match.
    for (const int64_t id : picked)
        records.push_back(found.count(id) ? found[id] : SGoodsRecord());
}

// ---- the store -------------------------------------------------------------------------------------

int g_member = 0;

// Counts up before use, so the first name is member1. Both insert benchmarks draw from the same
// counter and never share a folder.
QString NewMember() { return QStringLiteral("member%1").arg(++g_member); }

// InsertGoods fills in the record (its group), so it is given records of its own, copied before the
// clock runs.
void InsertThroughStore(CUserDB& store, std::vector<SGoodsRecord>& records) {
    const QString group = StockGroup();
    // One transaction around all the inserts mirrors InsertRaw, so both sides pay for a single
    // commit.
    store.BeginTransaction();
    for (SGoodsRecord& record : records)
        benchmark::DoNotOptimize(store.InsertGoods(group, record));
    store.CommitTransaction();
}

// The order matters: the first call fills rowIds, and the second takes its ids from that list.
void ReadThroughStore(CUserDB& store, std::vector<int64_t>& rowIds, std::vector<SGoodsRecord>& records) {
    store.GetGoodsIndexesInGroup(StockGroup(), QStringLiteral("Title"), true, rowIds);
    store.GetGoodsDetailsInfo(EveryThousandth(rowIds), records);
}

// A new store file for each iteration, built before the clock runs.
void BM_Baseline_RawInsert(benchmark::State& state) {
    // Called for its side effect: the first call builds the shared records, which must not happen
    // while the clock runs.
    Records();
    for (auto _ : state) {
        state.PauseTiming();
        const QString member = NewMember();
        std::unique_ptr<CUserDB>(new CUserDB(member)).reset();  // builds the file
        // The folder and the file name are joined without a separator, so this relies on
        // GetUserFolder returning a path that ends in one. The store object above is already
        // destroyed, so the raw handle has the file to itself.
        sqlite3* db = OpenRaw(CAppPathes::instance().GetUserFolder(member) + QStringLiteral("User4.db"));
        state.ResumeTiming();
        InsertRaw(db);
        state.PauseTiming();
        // The handle is closed before the folder is removed, since an open file can block deletion
        // on some platforms. Both steps are off the clock, while the commit inside InsertRaw is on
        // it.
        sqlite3_close(db);
        Check(ownfolder::RemoveTree(CAppPathes::instance().GetUserFolder(member)), "removing the member folder");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGoods);
}
// One iteration already stores the full 100,000 records, so the iteration count is fixed at one
// and the five repetitions supply the samples, each on a new store.
BENCHMARK(BM_Baseline_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_StoreInsert(benchmark::State& state) {
    Records();
    for (auto _ : state) {
        state.PauseTiming();
        const QString member = NewMember();
        // Constructing the store creates its file and schema, so it belongs in the paused part,
        // just as the raw case builds its file before timing.
        auto store = std::make_unique<CUserDB>(member);
        std::vector<SGoodsRecord> records = Records();
        state.ResumeTiming();
        InsertThroughStore(*store, records);
        state.PauseTiming();
        // Destroying the store releases its file before the folder is deleted, and keeps the cost
        // of closing out of the measured time.
        store.reset();
        Check(ownfolder::RemoveTree(CAppPathes::instance().GetUserFolder(member)), "removing the member folder");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGoods);
}
BENCHMARK(BM_StoreInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// One filled store shared by both reads.
const QString& FilledMember() {
    // The static makes the filling happen once, on whichever read benchmark runs first. The local
    // store is destroyed when the lambda ends, so its data is committed and the connection closed
    // before a benchmark opens the file.
    static const QString member = [] {
        const QString name = QStringLiteral("filled");
        CUserDB store(name);
        std::vector<SGoodsRecord> records = Records();
        InsertThroughStore(store, records);
        return name;
    }();
    return member;
}

void BM_Baseline_RawRead(benchmark::State& state) {
    // FilledMember may insert all the records here, which is harmless to the timing because the
    // measured loop has not started.
    sqlite3* db = OpenRaw(CAppPathes::instance().GetUserFolder(FilledMember()) + QStringLiteral("User4.db"));
    std::vector<int64_t> rowIds;
    std::vector<SGoodsRecord> records;
    for (auto _ : state) {
        ReadRaw(db, rowIds, records);
        benchmark::DoNotOptimize(records);
    }
    // Checked once after the loop, on the results of the last iteration. The size tests come first
    // so that back() is never called on an empty vector, and the non-empty title shows that the
    // last picked id was really found and not replaced by a default record.
    Check(rowIds.size() == size_t(kGoods) && records.size() == size_t(kReadRecords) && !records.back().Title.isEmpty(),
          "raw read");
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline_RawRead)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_StoreRead(benchmark::State& state) {
    // The store is opened once outside the loop, like the raw connection, so neither side counts
    // opening the file.
    CUserDB store(FilledMember());
    std::vector<int64_t> rowIds;
    std::vector<SGoodsRecord> records;
    for (auto _ : state) {
        ReadThroughStore(store, rowIds, records);
        benchmark::DoNotOptimize(records);
    }
    // The same conditions as for the raw read, so the two times are compared only when both
    // delivered the same amounts.
    Check(rowIds.size() == size_t(kGoods) && records.size() == size_t(kReadRecords) && !records.back().Title.isEmpty(),
          "store read");
}
BENCHMARK(BM_StoreRead)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // The folder object is kept in a local of main because every store path used by the benchmarks
    // lies below it.
    const ownfolder::COwnFolder root = MemoryTempDir(QStringLiteral("bench_goodsstore"));
    // This has to come before anything asks for a user folder or opens a store, or the files would
    // go elsewhere.
    CAppPathes::SetDataRoot(root.Path() + QStringLiteral("/"));
    // The layer itself against the raw API; the scrambler's cost is measured in bench_sqlite.
    GetDatabaseCfg()->Misc.Encrypted = 0;
    // Done once up front so that this preparation is not charged to the first timed insert or read
    // through the store.
    CUserDB::BuildGoodsColumnBinders();

    RatioReporter reporter;
    // On failure the program ends with exit code 1 and prints no ratios.
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;

    std::printf("\nEach case as a multiple of the raw C API (target: at most 1.5):\n");
    // The names must match the registered benchmark functions exactly, measured case first and
    // baseline second. For example, 450 ms against 300 ms is a ratio of 1.5, just within the
    // target.
    reporter.PrintRatio("BM_StoreInsert", "BM_Baseline_RawInsert");
    reporter.PrintRatio("BM_StoreRead", "BM_Baseline_RawRead");
    return 0;
}
