#include "database/RefetchMarks.h"

#include "dbcommon/Sqlite3Statement.h"

namespace {

const QString kCreateTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS RefetchGoods (ClientId TEXT PRIMARY KEY NOT NULL)");
const QString kInsert = QStringLiteral("INSERT OR IGNORE INTO RefetchGoods (ClientId) VALUES (:ClientId)");
const QString kDelete = QStringLiteral("DELETE FROM RefetchGoods WHERE ClientId = :ClientId");
// A goods carries its item by either id; an empty ServerId and a zero NumberId is none.
const QString kHasItem = QStringLiteral("(IFNULL(Goods.ServerId, '') != '' OR IFNULL(Goods.NumberId, 0) != 0)");
// Only a goods the store holds with an item waits for a download: one the seller deleted or detached from its
// item since (an update that found the item deleted) has nothing to fetch, and an add sends only what the
// seller sees.
const QString kMarkedGoods = QStringLiteral(
                                 "FROM RefetchGoods JOIN Goods ON Goods.ClientId = RefetchGoods.ClientId "
                                 "WHERE ") +
                             kHasItem;
const QString kSelectMarked = QStringLiteral("SELECT RefetchGoods.ClientId ") + kMarkedGoods;
const QString kSelectOne =
    QStringLiteral("SELECT 1 ") + kMarkedGoods + QStringLiteral(" AND RefetchGoods.ClientId = :ClientId");
const QString kCountMarked = QStringLiteral("SELECT COUNT(*) ") + kMarkedGoods;
const QString kSelectGoods =
    QStringLiteral("SELECT ClientId, Title, ") + kHasItem + QStringLiteral(" FROM Goods ORDER BY rowid");

}  // namespace

CRefetchMarks::CRefetchMarks(sqlite3xx::SQLite3Database connection, CStatementCache* kept)
    : m_connection(std::move(connection)), m_kept(kept) {}

CKeptStatement CRefetchMarks::Statement(const QString& sql) {
    return m_kept ? m_kept->Prepare(m_connection, sql) : CKeptStatement(m_connection.Prepare(sql), nullptr);
}

void CRefetchMarks::CreateTable(sqlite3xx::SQLite3Database& connection) { connection.Exec(kCreateTable); }

SRefetchMarking CRefetchMarks::MarkGoods(const std::set<QString>& clientIds, bool everyGoods) {
    CreateTable(m_connection);
    SRefetchMarking marking;
    sqlite3xx::SQLite3Statement goods = m_connection.Prepare(kSelectGoods);
    goods.Execute();
    sqlite3xx::SQLite3Statement insert = m_connection.Prepare(kInsert);
    for (; !goods.IsEof(); goods.NextRow()) {
        const QString clientId = goods.FieldAt(0).AsString();
        if (!everyGoods && clientIds.count(clientId) == 0)
            continue;
        const QString title = goods.FieldAt(1).AsString();
        if (goods.FieldAt(2).AsInt() == 0) {
            // Every goods taken for safety is no goods known to have lost rows.
            if (!everyGoods) {
                ++marking.WithoutItem;
                marking.WithoutItemTitles << title;
            }
            continue;
        }
        insert.ParamByName(QStringLiteral("ClientId")).BindString(clientId);
        insert.Execute();
        insert.Reset();  // its next values bind only to a statement reset
        ++marking.Marked;
        marking.MarkedTitles << title;
    }
    return marking;
}

std::set<QString> CRefetchMarks::MarkedGoods() {
    std::set<QString> marked;
    sqlite3xx::SQLite3Statement rows = m_connection.Prepare(kSelectMarked);
    rows.Execute();
    for (; !rows.IsEof(); rows.NextRow())
        marked.insert(rows.FieldAt(0).AsString());
    return marked;
}

bool CRefetchMarks::IsMarked(const QString& clientId) {
    CKeptStatement row = Statement(kSelectOne);
    row.ParamByName(QStringLiteral("ClientId")).BindString(clientId);
    row.Execute();
    return !row.IsEof();
}

int64_t CRefetchMarks::WaitingCount() {
    sqlite3xx::SQLite3Statement count = m_connection.Prepare(kCountMarked);
    count.Execute();
    return count.IsEof() ? 0 : count.FieldAt(0).AsInt64();
}

void CRefetchMarks::Clear(const QString& clientId) {
    CKeptStatement remove = Statement(kDelete);
    remove.ParamByName(QStringLiteral("ClientId")).BindString(clientId);
    remove.Execute();
}
