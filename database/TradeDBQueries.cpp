// The trade store's queries for the trade views: the list search, the list rows, full trades with their
// order lines, delivery data, trade ids and counts.

#include "database/TradeDB.h"

#include "common/TextFormat.h"
#include "database/DatabaseCfg.h"
#include "database/StatementText.h"
#include "database/TradeDBRows.h"
#include "dbcommon/SqlNames.h"
#include "dbcommon/Sqlite3Binding.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

using namespace sqlite3xx;

namespace {

// The escape character the wildcard condition declares (ESCAPE '\').
constexpr char16_t kLikeEscape = u'\\';

bool IsLikeSpecial(QChar c) { return c == u'%' || c == u'_' || c == kLikeEscape; }

// The LIKE pattern that matches the keyword itself anywhere in a text: "%", "_" and the escape
// character of the keyword are escaped, so none of them acts as a wildcard.
QString KeywordPattern(const QString& keyword, bool escaped) {
    QString pattern = QStringLiteral("%");
    for (const QChar c : keyword) {
        if (escaped && IsLikeSpecial(c))
            pattern += kLikeEscape;
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

struct SListKind {
    int32_t Status;
    int32_t SellerRate;
};

// List kinds 0 to 3.
const SListKind kListKinds[] = {
    {trade_status::kWaitSellerSendGoods, 0},
    {trade_status::kWaitBuyerConfirmGoods, 0},
    {trade_status::kTradeFinished, 0},
    {trade_status::kTradeFinished, 1},
};

const QString kRowIdColumn = QStringLiteral("rowid");
const QString kCountColumn = QStringLiteral("TradesCount");
// Fills the row-id list of a text that reads one row at a time.
const QString kBoundRowId = QStringLiteral(":rowid");

int32_t CountOf(const SQLite3Statement& statement) {
    int32_t count = 0;
    if (!statement.IsEof())
        ReadColumnIfPresent(statement, ReadField<int32_t>(kCountColumn, &count));
    return count;
}

// Reads the tid of a row by the column found once per result; the empty text (not a null one) when the
// result has no tid.
class CTidColumn {
public:
    explicit CTidColumn(const SQLite3Statement& result) : m_tid(result, QStringLiteral("tid")) {}
    void Read(const SQLite3Statement& row, QString& tid) const {
        tid = m_tid.Exists() ? m_tid.Value<QString>(row) : QStringLiteral("");
    }

private:
    rowmap::CColumn m_tid;
};

// Makes the reader of a result's rows into records of the table.
template <class R>
auto ReaderOf(const rowmap::CFieldTable<R>& table) {
    return [&table](const SQLite3Statement& result) { return rowmap::CRowReader<R>(table, result); };
}

// Runs a query over a set of row ids once, reads each row into a map by its rowid, and appends one entry
// per given row id in the given order (a fresh entry where no trade has the row id). The rowid column and
// the reader's columns (`makeReader` makes the reader from the result) are looked up once per result.
template <class T, class MakeReader, class Finish>
void ReadByRowIds(const SQLite3Database& connection, const QString& sql, const std::vector<int64_t>& rowIds,
                  std::vector<T>& out, MakeReader makeReader, Finish finish) {
    std::unordered_map<int64_t, T> found;
    found.reserve(rowIds.size());
    SQLite3Statement query = connection.Prepare(sql);
    query.Execute();
    const auto reader = makeReader(query);
    const rowmap::CColumn rowIdColumn(query, kRowIdColumn);  // 0 for every row without the column
    for (; !query.IsEof(); query.NextRow()) {
        T entry{};
        reader.Read(query, entry);
        found[rowIdColumn.Value<int64_t>(query)] = std::move(entry);
    }
    out.reserve(out.size() + rowIds.size());
    for (const int64_t rowId : rowIds) {
        const auto hit = found.find(rowId);
        T entry = hit != found.end() ? hit->second : T{};
        finish(entry);
        out.push_back(std::move(entry));
    }
}

}  // namespace

void CTradeDB::GetTradesRowIds(const QString& keyword, int32_t listKind, const QString& payTimeLimit,
                               const QStringList& sortExpressions, bool ascending, std::vector<int64_t>& rowIds) {
    if (listKind < 0 || listKind >= int32_t(std::size(kListKinds)))
        return;
    const SListKind& kind = kListKinds[listKind];
    const auto cfg = GetDatabaseCfg();

    // The sort: only expressions of the trade list's fixed choice are written into the text. Without any
    // the rows come unsorted rather than as a broken ORDER BY clause. Every expression takes the direction,
    // so a column sorted by several (the address: province, city, district) turns as a whole; a print
    // state's expression carries the direction of its state itself and gives this one to its time.
    QString orderBy;
    if (!sortExpressions.isEmpty()) {
        const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        QStringList directed;
        for (const QString& expression : sortExpressions) {
            RequireListedName(expression, TradeListSortExpressions(), cfg->TradesSqls.GetTradesTableOrderByFmt);
            directed << expression + direction;
        }
        const QString sortText = directed.join(u',');
        orderBy = FormatText(cfg->TradesSqls.GetTradesTableOrderByFmt,
                             CDatabaseCfg::BuiltIn().TradesSqls.GetTradesTableOrderByFmt, {sortText});
    }

    // A keyword with a LIKE wildcard or the escape character in it is searched through the condition that
    // declares the escape character, with each of them escaped: the keyword matches only itself.
    const bool escaped = std::any_of(keyword.begin(), keyword.end(), IsLikeSpecial);
    QString sql = cfg->TradesSqls.GetTradesTableRowid;
    if (!keyword.isEmpty()) {
        sql += escaped ? cfg->TradesSqls.KeywordsSearchConditionHasWildcard
                       : cfg->TradesSqls.GetTradesTableKeywordsSearchCondition;
    }
    sql += orderBy;

    SQLite3Statement query = GetConnection().Prepare(sql);
    if (!keyword.isEmpty()) {
        const QString pattern = KeywordPattern(keyword, escaped);
        query.ParamByName(QStringLiteral("buyer_nick")).BindString(pattern);
        query.ParamByName(QStringLiteral("receiver_name")).BindString(pattern);
        query.ParamByName(QStringLiteral("goods_titles")).BindString(pattern);
    }
    query.ParamByName(QStringLiteral("status")).BindInt(kind.Status);
    query.ParamByName(QStringLiteral("seller_rate")).BindInt(kind.SellerRate);
    query.ParamByName(QStringLiteral("pay_time")).BindString(payTimeLimit);
    query.Execute();
    // Tens of thousands of keys: each read straight from its column.
    const rowmap::CColumn rowId(query, kRowIdColumn);
    for (; !query.IsEof(); query.NextRow())
        rowIds.push_back(rowId.Value<int64_t>(query));
}

void CTradeDB::GetAllTradeRowIds(std::vector<int64_t>& rowIds) {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement query =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradesSqls.GetTradesRowIds);
    query.Execute();
    const rowmap::CColumn rowId(query, kRowIdColumn);
    for (; !query.IsEof(); query.NextRow())
        rowIds.push_back(rowId.Value<int64_t>(query));
}

void CTradeDB::GetTMListHeaders(const std::vector<int64_t>& rowIds, std::vector<STradeListRow>& rows) {
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    const QString sql =
        cfg->TradesSqls.GetTMListHeaders + FillIdList(*cfg, EDbText::TradesSqls_GetTMListHeadersFmt, rowIds);
    ReadByRowIds(GetConnection(), sql, rowIds, rows, ReaderOf(TradeListRowFields()),
                 [](STradeListRow& row) { row.total_price = row.payment - row.post_fee; });
}

void CTradeDB::GetTradesDetails(const std::vector<int64_t>& rowIds, std::vector<CTradeInfo>& trades) {
    trades.clear();
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    SThreadConnection& connection = ThreadConnection();
    // One trade a step with its row bound: the text is the same for every call, so the statement is
    // kept, and a preview or print job that reads a page's trades at every page turn neither parses the
    // text nor looks its columns up again.
    CKeptStatement query = connection.Statements.Prepare(
        connection.Database, FillBoundId(*cfg, EDbText::TradesSqls_GetTradesDetails, kBoundRowId));
    CKeptStatement orders = connection.Statements.Prepare(connection.Database, cfg->OrdersSqls.GetOrders);
    trades.reserve(rowIds.size());
    for (const int64_t rowId : rowIds) {
        query.ParamByName(kRowIdColumn).BindInt64(rowId);
        query.Execute();
        CTradeInfo trade;
        if (!query.IsEof())
            rowmap::CRowReader<CTradeInfo>(TradeFields(), query).Read(query, trade);
        // A row id without a trade still asks for the lines of its empty tid, as every entry always did.
        // The trade's statement stands on its row meanwhile, so both reads share one read transaction:
        // each transaction locks and checks the file anew.
        orders.ParamByName(QStringLiteral("parent_tid")).BindString(trade.tid);
        orders.Execute();
        rowmap::CollectRecords(OrderFields(), orders, trade.orders);
        // A statement that ran takes new values only after a reset.
        orders.Reset();
        query.Reset();
        trades.push_back(std::move(trade));
    }
}

void CTradeDB::GetDeliveryInformation(const std::vector<int64_t>& rowIds, std::vector<SDeliveryInfo>& deliveries) {
    deliveries.clear();
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    ReadByRowIds(GetConnection(), FillIdList(*cfg, EDbText::TradesSqls_GetDeliveryInformation, rowIds), rowIds,
                 deliveries, ReaderOf(DeliveryFields()), [](SDeliveryInfo&) {});
}

void CTradeDB::GetTidByRowid(const std::vector<int64_t>& rowIds, QStringList& tids) {
    tids.clear();
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    std::vector<QString> found;
    ReadByRowIds(
        GetConnection(), FillIdList(*cfg, EDbText::TradesSqls_GetTidByRowid, rowIds), rowIds, found,
        [](const SQLite3Statement& result) { return CTidColumn(result); },
        [](QString& tid) {
            if (tid.isNull())
                tid = QStringLiteral("");
        });
    for (QString& tid : found)
        tids << std::move(tid);
}

void CTradeDB::GetDownloadFullinfoFlag(QStringList& tids) {
    tids.clear();
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement query =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradesSqls.GetDownloadFullinfoFlag);
    for (query.Execute(); !query.IsEof(); query.NextRow()) {
        QString tid;
        ReadFirstColumn(query, ReadField<QString>(QString(), &tid));
        tids << tid;
    }
}

int32_t CTradeDB::GetTradesCountNeedDownload() {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement query =
        connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradesSqls.GetTradesCountNeedDownload);
    query.Execute();
    return CountOf(query);
}

int32_t CTradeDB::GetVistualTradesCount(const std::vector<int64_t>& rowIds) {
    if (rowIds.empty())
        return 0;
    const auto cfg = GetDatabaseCfg();
    return CountOf(GetConnection().Query(FillIdList(*cfg, EDbText::TradesSqls_GetVistualTradesCount, rowIds)));
}

int32_t CTradeDB::GetCodTradesCount(const std::vector<int64_t>& rowIds) {
    if (rowIds.empty())
        return 0;
    const auto cfg = GetDatabaseCfg();
    return CountOf(GetConnection().Query(FillIdList(*cfg, EDbText::TradesSqls_GetCodTradesCount, rowIds)));
}
