// The trade store's queries for the trade views: the list search, the list rows, full trades with their
// order lines, delivery data, trade ids and counts.

#include "database/TradeDB.h"

#include "common/TextFormat.h"
#include "database/DatabaseCfg.h"
#include "database/StatementText.h"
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

int64_t RowIdOf(const SQLite3Statement& statement) {
    int64_t rowId = 0;
    ReadColumnIfPresent(statement, ReadField<int64_t>(kRowIdColumn, &rowId));
    return rowId;
}

int32_t CountOf(const SQLite3Statement& statement) {
    int32_t count = 0;
    if (!statement.IsEof())
        ReadColumnIfPresent(statement, ReadField<int32_t>(kCountColumn, &count));
    return count;
}

#define LIST_ROW_FIELDS(X)                                                                                   \
    X(pay_time, QString) X(consign_time, QString) X(end_time, QString) X(type, QString) X(num, int32_t)   \
    X(child_orders_count, int32_t) X(payment, double) X(total_price, double) X(shipping, int32_t)          \
    X(post_fee, double) X(company_name, QString) X(out_sid, QString) X(buyer_nick, QString)                \
    X(receiver_name, QString) X(receiver_state, QString) X(receiver_city, QString)                         \
    X(receiver_distrinct, QString) X(receiver_zip, QString) X(goods_titles, QString)                       \
    X(express_print, QString) X(invoice_print, QString) X(receiver_company, QString)                       \
    X(nick_order, QString) X(receiver_address, QString) X(cod_fee, double)                                 \
    X(express_print_status, QString) X(invoice_print_status, QString) X(invoice_last_print_time, QString) \
    X(express_last_print_time, QString)

#define LIST_ROW_NAME(name, type) const QString kListRow_##name = QStringLiteral(#name);
LIST_ROW_FIELDS(LIST_ROW_NAME)
#undef LIST_ROW_NAME

// Column values by index, as the access layer reads them by name (a NULL text reads as empty).
void ReadAt(sqlite3_stmt* row, int index, QString& value) {
    const void* text = sqlite3_column_text16(row, index);
    value = text ? QString::fromUtf16(static_cast<const char16_t*>(text), sqlite3_column_bytes16(row, index) / 2)
                 : QString();
}
void ReadAt(sqlite3_stmt* row, int index, int32_t& value) { value = sqlite3_column_int(row, index); }
void ReadAt(sqlite3_stmt* row, int index, double& value) { value = sqlite3_column_double(row, index); }

// The list rows are what the trade list reads while it scrolls: their columns are looked up by name
// once per result, and each row is read by index. A field without a column keeps its value.
class CListRowColumns {
public:
    explicit CListRowColumns(const SQLite3Statement& result)
#define LIST_ROW_INDEX(name, type) , m_##name(result.FindColumnIndex(kListRow_##name))
        : m_rowid(result.FindColumnIndex(kRowIdColumn)) LIST_ROW_FIELDS(LIST_ROW_INDEX) {
    }
#undef LIST_ROW_INDEX

    int64_t RowId(const SQLite3Statement& result) const {
        return m_rowid >= 0 ? sqlite3_column_int64(result.get()->Statement(), m_rowid) : 0;
    }

    void Read(const SQLite3Statement& result, STradeListRow& row) const {
        sqlite3_stmt* raw = result.get()->Statement();
#define LIST_ROW_READ(name, type) \
    if (m_##name >= 0)            \
        ReadAt(raw, m_##name, row.name);
        LIST_ROW_FIELDS(LIST_ROW_READ)
#undef LIST_ROW_READ
    }

private:
    int m_rowid;
#define LIST_ROW_MEMBER(name, type) int m_##name;
    LIST_ROW_FIELDS(LIST_ROW_MEMBER)
#undef LIST_ROW_MEMBER
};

void ReadDelivery(const SQLite3Statement& statement, SDeliveryInfo& delivery) {
    ReadColumnIfPresent(statement, ReadField<QString>(QStringLiteral("tid"), &delivery.tid));
    ReadColumnIfPresent(statement, ReadField<QString>(QStringLiteral("out_sid"), &delivery.out_sid));
    ReadColumnIfPresent(statement, ReadField<int32_t>(QStringLiteral("shipping"), &delivery.shipping));
    ReadColumnIfPresent(statement, ReadField<QString>(QStringLiteral("company_code"), &delivery.company_code));
    ReadColumnIfPresent(statement, ReadField<QString>(QStringLiteral("type"), &delivery.type));
}

// Reads rows by column name, and the rowid of each.
template <class T>
class CByName {
public:
    using Reader = void (*)(const SQLite3Statement&, T&);
    CByName(const SQLite3Statement&, Reader read) : m_read(read) {}
    int64_t RowId(const SQLite3Statement& result) const { return RowIdOf(result); }
    void Read(const SQLite3Statement& result, T& entry) const { m_read(result, entry); }

private:
    Reader m_read;
};

// Runs a query over a set of row ids once, reads each row into a map by its rowid, and appends one entry
// per given row id in the given order (a fresh entry where no trade has the row id). `columns` makes
// the reader of the result's rows.
template <class T, class MakeColumns, class Finish>
void ReadByRowIds(const SQLite3Database& connection, const QString& sql, const std::vector<int64_t>& rowIds,
                  std::vector<T>& out, MakeColumns columns, Finish finish) {
    std::unordered_map<int64_t, T> found;
    found.reserve(rowIds.size());
    SQLite3Statement query = connection.Prepare(sql);
    query.Execute();
    const auto reader = columns(query);
    for (; !query.IsEof(); query.NextRow()) {
        T entry{};
        reader.Read(query, entry);
        found[reader.RowId(query)] = std::move(entry);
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
    // the rows come unsorted rather than as a broken ORDER BY clause.
    QString orderBy;
    if (!sortExpressions.isEmpty()) {
        for (const QString& expression : sortExpressions)
            RequireListedName(expression, TradeListSortExpressions(), cfg->TradesSqls.GetTradesTableOrderByFmt);
        const QString sortText =
            sortExpressions.join(u',') + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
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
    const int rowIdColumn = query.FindColumnIndex(kRowIdColumn);
    for (; !query.IsEof(); query.NextRow())
        rowIds.push_back(rowIdColumn >= 0 ? query.FieldAt(rowIdColumn).AsInt64() : 0);
}

void CTradeDB::GetAllTradeRowIds(std::vector<int64_t>& rowIds) {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement query = connection.Statements.Prepare(connection.Database, GetDatabaseCfg()->TradesSqls.GetTradesRowIds);
    for (query.Execute(); !query.IsEof(); query.NextRow())
        rowIds.push_back(RowIdOf(query));
}

void CTradeDB::GetTMListHeaders(const std::vector<int64_t>& rowIds, std::vector<STradeListRow>& rows) {
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    const QString sql =
        cfg->TradesSqls.GetTMListHeaders + FillIdList(*cfg, EDbText::TradesSqls_GetTMListHeadersFmt, rowIds);
    ReadByRowIds(
        GetConnection(), sql, rowIds, rows, [](const SQLite3Statement& result) { return CListRowColumns(result); },
        [](STradeListRow& row) { row.total_price = row.payment - row.post_fee; });
}

void CTradeDB::GetTradesDetails(const std::vector<int64_t>& rowIds, std::vector<CTradeInfo>& trades) {
    trades.clear();
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    SThreadConnection& connection = ThreadConnection();
    const QString sql = FillIdList(*cfg, EDbText::TradesSqls_GetTradesDetails, rowIds);
    const auto byName = [](const SQLite3Statement& result) { return CByName<CTradeInfo>(result, ReadTradeRow); };
    ReadByRowIds(connection.Database, sql, rowIds, trades, byName, [&](CTradeInfo& trade) {
        trade.orders.clear();
        CKeptStatement orders = connection.Statements.Prepare(connection.Database, cfg->OrdersSqls.GetOrders);
        orders.ParamByName(QStringLiteral("parent_tid")).BindString(trade.tid);
        for (orders.Execute(); !orders.IsEof(); orders.NextRow()) {
            COrderInfo line;
            ReadOrderRow(orders, line);
            trade.orders.push_back(std::move(line));
        }
    });
}

void CTradeDB::GetDeliveryInformation(const std::vector<int64_t>& rowIds, std::vector<SDeliveryInfo>& deliveries) {
    deliveries.clear();
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    ReadByRowIds(
        GetConnection(), FillIdList(*cfg, EDbText::TradesSqls_GetDeliveryInformation, rowIds), rowIds, deliveries,
        [](const SQLite3Statement& result) { return CByName<SDeliveryInfo>(result, ReadDelivery); },
        [](SDeliveryInfo&) {});
}

void CTradeDB::GetTidByRowid(const std::vector<int64_t>& rowIds, QStringList& tids) {
    tids.clear();
    if (rowIds.empty())
        return;
    const auto cfg = GetDatabaseCfg();
    std::vector<QString> found;
    const auto readTid = [](const SQLite3Statement& statement, QString& tid) {
        tid = QStringLiteral("");
        ReadColumnIfPresent(statement, ReadField<QString>(QStringLiteral("tid"), &tid));
    };
    ReadByRowIds(
        GetConnection(), FillIdList(*cfg, EDbText::TradesSqls_GetTidByRowid, rowIds), rowIds, found,
        [&](const SQLite3Statement& result) { return CByName<QString>(result, readTid); },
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
    CKeptStatement query = connection.Statements.Prepare(connection.Database,
                           GetDatabaseCfg()->TradesSqls.GetDownloadFullinfoFlag);
    for (query.Execute(); !query.IsEof(); query.NextRow()) {
        QString tid;
        ReadFirstColumn(query, ReadField<QString>(QString(), &tid));
        tids << tid;
    }
}

int32_t CTradeDB::GetTradesCountNeedDownload() {
    SThreadConnection& connection = ThreadConnection();
    CKeptStatement query = connection.Statements.Prepare(connection.Database,
                           GetDatabaseCfg()->TradesSqls.GetTradesCountNeedDownload);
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
