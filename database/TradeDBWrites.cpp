// The trade store's writes: trades with their order lines, single columns, merge numbers, deletions,
// the logistics companies, the download times and the seller's short names of items.

#include "database/TradeDB.h"

#include "database/DatabaseCfg.h"
#include "database/StatementText.h"
#include "database/StoreTransaction.h"
#include "database/TradeDBRows.h"
#include "dbcommon/Sqlite3Binding.h"

using namespace sqlite3xx;

namespace {

const QString kUpdateTradesPrefix = QStringLiteral("UPDATE Trades SET ");

void BindText(SQLite3Statement& statement, const QString& name, const QString& value) {
    statement.ParamByName(name).BindString(value);
}

}  // namespace

// ---- trades and their order lines ----

int32_t CTradeDB::InsertTrades(const CTradeInfo& trade) { return StoreTrade(trade, EStoreKind::Insert); }

// Passes the kind that makes StoreTrade also look up each order line's numid and record the ones
// the short-name table lacks. The other two kinds skip that step.
int32_t CTradeDB::UpdateTradesExceptModified(const CTradeInfo& trade) {
    return StoreTrade(trade, EStoreKind::UpdateExceptModified);
}

int32_t CTradeDB::UpdateLogiAndExpressNum(const CTradeInfo& trade) {
    return StoreTrade(trade, EStoreKind::UpdateLogistics);
}

// Writes the trade row first and its order lines after it. The kind picks only the trade statement
// and the numid step; the order lines go through the same update-and-insert statement for all
// three kinds. A trade without a tid is refused with 0 before the database is touched.
int32_t CTradeDB::StoreTrade(const CTradeInfo& trade, EStoreKind kind) {
    if (trade.tid.isEmpty())
        return 0;
    // tradeSql below is a reference into this configuration object, so cfg has to stay held until
    // the statement is prepared.
    const auto cfg = GetDatabaseCfg();
    SThreadConnection& connection = ThreadConnection();

    const QString& tradeSql = kind == EStoreKind::Insert ? cfg->TradesSqls.InsertATrade
                              : kind == EStoreKind::UpdateExceptModified
                                  ? cfg->TradesSqls.UpdateATradeExceptModifiedTiem
                                  : cfg->TradesSqls.UpdateLogiAndExpressNum;
    // Counts the Trades row alone. The inner block lets go of the trade statement before the order
    // lines start.
    int32_t changes = 0;
    {
        CKeptStatement statement = connection.Statements.Prepare(connection.Database, tradeSql);
        TradeFields().Bind(trade, statement);
        changes = statement.Execute();
    }
    // No changed row, as when an update matches no stored trade, ends the call here, so order
    // lines are not written for a trade that was not.
    if (changes == 0)
        return 0;

    CKeptStatement order = connection.Statements.Prepare(connection.Database, cfg->OrdersSqls.UpdateAndInsertAnOrder);
    // One prepared statement serves all lines of the trade. A line whose parent_tid names another
    // trade is skipped silently and does not show in the return value.
    for (const COrderInfo& line : trade.orders) {
        if (line.parent_tid != trade.tid)
            continue;
        // GetNumid answers true when the number is not stored yet, so this inserts missing numbers
        // only. With two lines of numid 5, the first finds no row and inserts it, and the second
        // finds that row and inserts nothing. The kind is tested first, which spares the other
        // kinds the lookup.
        if (kind == EStoreKind::UpdateExceptModified && GetNumid(line.numid))
            InsertNumid(line.numid);
        order.Reset();  // a statement that ran takes new values only after a reset
        OrderFields().Bind(line, order);
        order.Execute();
    }
    return changes;
}

// Writes only the summary's general columns through its own field table; order lines are not
// touched. The result is the number of changed rows, and 0 also stands for a summary without a
// tid.
int32_t CTradeDB::UpdateATradeGenralInfo(const STradeSummary& summary) {
    if (summary.tid.isEmpty())
        return 0;
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement statement =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradesSqls.UpdateATradeGenralInfo);
    TradeSummaryFields().Bind(summary, statement);
    return statement.Execute();
}

// Copies just the listed columns from trade into the row with this rowid; what the other fields of
// trade hold does not matter. An empty list returns at once, since an UPDATE needs at least one
// assignment. The number of changed rows is not reported, so a rowid that matches nothing passes
// silently.
void CTradeDB::UpdateTradeFields(int64_t rowId, const CTradeInfo& trade, const QStringList& columns) {
    if (columns.isEmpty())
        return;
    const std::map<QString, TradeColumnBinder>& binders = TradeColumnBinders();

    // Only names of the fixed binder list reach the text; any other is refused before it is written.
    const QString assignments = BuildColumnAssignments(columns, TradeColumnBinderNames(), kUpdateTradesPrefix);
    // The row is bound, so one text serves every row of a run of updates (thousands of labels) and its
    // statement is kept.
    const QString sql = kUpdateTradesPrefix + u' ' + assignments + QStringLiteral(" WHERE rowid = :rowid");
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement statement = connection.Statements.Prepare(connection.Database, sql);
    // Must follow BuildColumnAssignments: a name outside the binder map would make at() throw, and
    // the check there has already refused such names. Each binder fills the parameter named like
    // its column.
    for (const QString& column : columns)
        binders.at(column)(statement, trade);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
}

// Finds the order line by its own id together with its trade's id, and sets one of the
// refund_status codes. Nothing tells the caller whether a line matched.
void CTradeDB::UpdateRefundStatus(const QString& orderTid, const QString& tradeTid, int32_t refundStatus) {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement statement =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->OrdersSqls.UpdateRefundStatus);
    statement.ParamByName(QStringLiteral("refund_status")).BindInt(refundStatus);
    BindText(statement, QStringLiteral("tid"), orderTid);
    BindText(statement, QStringLiteral("parent_tid"), tradeTid);
    statement.Execute();
}

// ---- deletions ----

int32_t CTradeDB::DeleteATrade(const QString& tid) {
    const auto cfg = GetDatabaseCfg();
    SThreadConnection& connection = ThreadConnection();
    int32_t changes = 0;
    {
        CKeptStatement trade = connection.Statements.Prepare(connection.Database, cfg->TradesSqls.DeleteATrade);
        BindText(trade, QStringLiteral("tid"), tid);
        changes = trade.Execute();
    }
    CKeptStatement orders = connection.Statements.Prepare(connection.Database, cfg->OrdersSqls.DeleteATradeOrders);
    BindText(orders, QStringLiteral("parent_tid"), tid);
    orders.Execute();
    return changes;
}

// Hands over a select and a delete that both take the end_time parameter, so the tids collected
// and the trades removed are decided by the same limit.
int32_t CTradeDB::DeleteWaitRateTradesBeyondLimit(const QString& endTime) {
    const auto cfg = GetDatabaseCfg();
    return DeleteTradesWithOrders(cfg->TradesSqls.GetTidByEndtime, cfg->TradesSqls.DeleteWaitRateTradesBeyondLimit,
                                  QStringLiteral("end_time"), endTime);
}

int32_t CTradeDB::DeleteOldTrades(const QString& modified) {
    const auto cfg = GetDatabaseCfg();
    return DeleteTradesWithOrders(cfg->TradesSqls.GetOldTradesTid, cfg->TradesSqls.DeleteOldTrades,
                                  QStringLiteral("modified"), modified);
}

// Shared body of the two deletions by date. select and remove must pick the same trades for the
// same value: the order lines are deleted by the tids from select, so a trade matched by only one
// of them would leave the tables out of step.
int32_t CTradeDB::DeleteTradesWithOrders(const QString& select, const QString& remove, const QString& parameter,
                                         const QString& value) {
    SThreadConnection& connection = ThreadConnection();
    CStoreTransaction transaction(connection.Database);

    // The tids are collected before the trades go, because afterwards the select would no longer
    // find them and their order lines could not be traced. The list is complete before the first
    // delete runs.
    QStringList tids;
    {
        CKeptStatement query = connection.Statements.Prepare(connection.Database, select);
        BindText(query, parameter, value);
        for (query.Execute(); !query.IsEof(); query.NextRow()) {
            QString tid;
            // The value is taken by position, from the first column, so the field carries no
            // column name.
            ReadFirstColumn(query, ReadField<QString>(QString(), &tid));
            tids << tid;
        }
    }
    int32_t changes = 0;
    {
        CKeptStatement trades = connection.Statements.Prepare(connection.Database, remove);
        BindText(trades, parameter, value);
        changes = trades.Execute();
    }
    CKeptStatement orders =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->OrdersSqls.DeleteATradeOrders);
    // One delete per collected trade, with the statement reset before each new tid. The deleted
    // lines are not added to the result, which counts trades.
    for (const QString& tid : tids) {
        orders.Reset();
        BindText(orders, QStringLiteral("parent_tid"), tid);
        orders.Execute();
    }
    transaction.Commit();
    return changes;
}

// Empties both tables in one transaction and returns the number of trades removed. These
// statements are prepared directly on the connection and end with their line, instead of being
// taken from the kept ones.
int32_t CTradeDB::ClearAll() {
    const auto cfg = GetDatabaseCfg();
    SQLite3Database& connection = GetConnection();
    CStoreTransaction transaction(connection);
    const int32_t changes = connection.Prepare(cfg->TradesSqls.ClearTrades).Execute();
    connection.Prepare(cfg->OrdersSqls.ClearOrders).Execute();
    transaction.Commit();
    return changes;
}

// ---- merge numbers ----

void CTradeDB::MergeTrades(const std::vector<int64_t>& rowIds, bool clear) {
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    SThreadConnection& connection = ThreadConnection();
    // The write lock is taken before the largest number is read: another thread's merge waits here
    // until this one has written its number, and then reads it.
    CStoreTransaction transaction(connection.Database, CStoreTransaction::ELock::Immediate);
    int32_t largest = 0;
    {
        CKeptStatement max = connection.Statements.Prepare(connection.Database, cfg->TradesSqls.GetMaxMergeNum);
        max.Execute();
        ReadFirstColumn(max, ReadField<int32_t>(QString(), &largest));
    }
    // With 7 as the largest stored number the new group gets 8. Clearing writes 0, the value of a
    // trade that is not merged, whatever the largest number is.
    const int32_t number = clear ? 0 : largest + 1;
    CKeptStatement update = connection.Statements.Prepare(connection.Database, cfg->TradesSqls.UpdateTradeMergeNum);
    for (const int64_t rowId : rowIds) {
        update.Reset();
        update.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
        update.ParamByName(QStringLiteral("merge_num")).BindInt(number);
        update.Execute();
    }
    transaction.Commit();
}

// Replaces the contents of rowIds with the rows the query gives for this trade's buyer, in the
// query's order. The list ends empty when there are none.
void CTradeDB::GetBuyerRowIds(int64_t rowId, std::vector<int64_t>& rowIds) {
    rowIds.clear();
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement buyer =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradesSqls.GetRowIdsOfSameBuyer);
    buyer.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    for (buyer.Execute(); !buyer.IsEof(); buyer.NextRow()) {
        int64_t id = 0;
        ReadFirstColumn(buyer, ReadField<int64_t>(QString(), &id));
        rowIds.push_back(id);
    }
}

// Works in two steps: reads the merge number of the given row, then lists the rows that carry it.
// Earlier contents of rowIds are dropped in every case.
void CTradeDB::GetMergedRowIds(int64_t rowId, std::vector<int64_t>& rowIds) {
    rowIds.clear();
    const auto cfg = GetDatabaseCfg();
    SThreadConnection& connection = ThreadConnection();
    int32_t number = 0;
    {
        CKeptStatement merge = connection.Statements.Prepare(connection.Database, cfg->TradesSqls.GetMergeNumByRowId);
        merge.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
        merge.Execute();
        if (!merge.IsEof())
            ReadFirstColumn(merge, ReadField<int32_t>(QString(), &number));
    }
    // 0 means either no such row or a trade that is not merged. Searching for it would return all
    // unmerged trades as if they were one group, so the list stays empty.
    if (number == 0)
        return;
    CKeptStatement merged = connection.Statements.Prepare(connection.Database, cfg->TradesSqls.GetRowIdsByMergeNum);
    merged.ParamByName(QStringLiteral("merge_num")).BindInt(number);
    for (merged.Execute(); !merged.IsEof(); merged.NextRow()) {
        int64_t id = 0;
        ReadFirstColumn(merged, ReadField<int64_t>(QString(), &id));
        rowIds.push_back(id);
    }
}

// ---- logistics companies, download times, short names ----

void CTradeDB::SetLogisticCompanyInfo(const std::vector<LogisticsCompanyRecord>& companies) {
    const auto cfg = GetDatabaseCfg();
    SThreadConnection& connection = ThreadConnection();
    CStoreTransaction transaction(connection.Database);
    connection.Database.Prepare(cfg->LogisticCompanyInfoSqls.ClearLogisticCompanyInfo).Execute();
    {
        CKeptStatement insert =
            connection.Statements.Prepare(connection.Database, cfg->LogisticCompanyInfoSqls.InsertLogisticCompanyInfo);
        for (const LogisticsCompanyRecord& company : companies) {
            insert.Reset();
            LogisticsCompanyFields().BindRequired(company, insert);
            insert.Execute();
        }
    }
    transaction.Commit();
}

void CTradeDB::GetLogisticCompanyInfo(std::vector<LogisticsCompanyRecord>& companies) {
    companies.clear();
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement query = connection.Statements.Prepare(
        connection.Database, GetDatabaseCfg()->LogisticCompanyInfoSqls.GetLogisticCompanyInfo);
    query.Execute();
    rowmap::CollectRecords(LogisticsCompanyFields(), query, companies);
}

// The value set on the first line stands when nothing is stored under updateName, so the caller
// never gets back what time held before.
void CTradeDB::GetLastUpdateTime(const QString& updateName, QString& time) {
    time = QStringLiteral("");
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement query =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradesUpdateDataSqls.GetLastUpdateTime);
    BindText(query, QStringLiteral("UpdateName"), updateName);
    query.Execute();
    if (!query.IsEof())
        ReadColumnIfPresent(query, ReadField<QString>(QStringLiteral("LastUpdateTime"), &time));
}

void CTradeDB::SetLastUpdateTime(const QString& updateName, const QString& time) {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement statement =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradesUpdateDataSqls.SetLastUpdateTime);
    BindText(statement, QStringLiteral("UpdateName"), updateName);
    BindText(statement, QStringLiteral("LastUpdateTime"), time);
    statement.Execute();
}

// The short name belongs to the item number, not to an order line, so one write covers all order
// lines with that numid.
void CTradeDB::UpdateItemShortName(const QString& shortName, int64_t numid) {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement statement =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradeLocalSql.updateItemShortName);
    BindText(statement, QStringLiteral("item_short_name"), shortName);
    statement.ParamByName(QStringLiteral("numid")).BindInt64(numid);
    statement.Execute();
}

void CTradeDB::InsertNumid(int64_t numid) {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement statement =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradeLocalSql.insertNumid);
    statement.ParamByName(QStringLiteral("numid")).BindInt64(numid);
    statement.Execute();
}

// Returns true when the query finds no row, that is, when numid is still missing from the table;
// StoreTrade relies on this sense to decide whether to call InsertNumid.
bool CTradeDB::GetNumid(int64_t numid) {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement query = connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradeLocalSql.GetNumid);
    query.ParamByName(QStringLiteral("numid")).BindInt64(numid);
    query.Execute();
    return query.IsEof();
}
