// The goods store's operations on goods records by name: the update of chosen columns, the timed
// listing update, clearing SKU property aliases, and the goods search text with its collector.

#include "database/UserDB.h"

#include "common/SellerCode.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/StateCodes.h"
#include "database/StatementText.h"
#include "database/StoreTransaction.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBStatements.h"
#include "dbcommon/Sqlite3Binding.h"

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// The value a timed listing waits with, and the one it gets at its start time.
constexpr int32_t kApproveOnSale = 0;
constexpr int32_t kApproveAtStartDate = -1010;

bool HasLikeWildcard(const QString& value) { return value.contains(u'%') || value.contains(u'_'); }

QString EscapeClause(const QString& value) {
    return HasLikeWildcard(value) ? QStringLiteral(" ESCAPE '\\' ") : QString();
}

QString QueryGroupParameter(qsizetype index) { return QStringLiteral(":QueryGroup%1").arg(index); }

// The LIKE value of a search criterion: "%" and "_" escaped with a backslash, enclosed in "%".
QString LikeSearchValue(const QString& value) {
    QString escaped = value;
    if (escaped.contains(u'%'))
        escaped.replace(QStringLiteral("%"), QStringLiteral("\\%"));
    if (escaped.contains(u'_'))
        escaped.replace(QStringLiteral("_"), QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// A seller code as the goods editor stores it: five punctuation marks in their full-width forms.
QString SellerCodeSearchValue(const QString& value) { return ToFullWidthSeparators(LikeSearchValue(value)); }

}  // namespace

int32_t CUserDB::UpdateGoodsFields(std::vector<int64_t>& rowIds, const std::vector<SGoodsRecord>& records,
                                   const QStringList& columns) {
    if (columns.isEmpty())
        return 0;
    const QString head = QStringLiteral("UPDATE Goods SET ");
    // Refuses any name without a setter before a statement is formed.
    const QString assignments = BuildColumnAssignments(columns, GoodsColumnBinderNames(), head);
    std::vector<const GoodsColumnBinder*> setters;
    const std::map<QString, GoodsColumnBinder>& binders = GoodsColumnBinders();
    for (const QString& column : columns)
        setters.push_back(&binders.at(column));

    // The row is bound, so one statement serves every row; all rows or none are written (a batch edit of
    // thousands of goods must not leave half of them changed, and one commit is far cheaper than one per row).
    const QString sql = head + u' ' + assignments + QStringLiteral(" ,UploadStatus = ") +
                        QString::number(GoodsChanged) + QStringLiteral(" WHERE rowid = :rowid");
    if (columns.contains(QStringLiteral("Description"))) {
        for (const SGoodsRecord& record : records)
            RequireDescriptionRead(record, sql);
    }
    SQLite3Database db = GetThreadConnection();
    CStoreTransaction transaction(db);
    CKeptStatement statement = Keep(sql);
    const size_t count = std::min(rowIds.size(), records.size());
    for (size_t k = 0; k < count; ++k) {
        for (const GoodsColumnBinder* setter : setters)
            (*setter)(statement, records[k]);
        statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowIds[k]);
        statement.Execute();
        // A stepped statement takes no new values until it is reset.
        statement.Reset();
    }
    transaction.Commit();
    return 0;
}

void CUserDB::UpdateGoodsAtTime(const QString& time) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    auto statement = Keep(cfg->GoodsSqls.UpdateGoodsAtTime);
    statement.ParamByName(QStringLiteral("NewApproveStatus")).BindInt(kApproveAtStartDate);
    statement.ParamByName(QStringLiteral("StartDate")).BindString(time);
    statement.ParamByName(QStringLiteral("ApproveStatus")).BindInt(kApproveOnSale);
    statement.Execute();
}

void CUserDB::ClearSkuPropertyAlias(const QStringList& clientIds) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    // Every id of the call goes back as it was on a failure, and the caller learns that nothing was cleared.
    CStoreTransaction transaction(db, CStoreTransaction::ENesting::Refuse);
    for (const QString& clientId : clientIds) {
        auto statement = Keep(cfg->GoodsSqls.DeleteSkuProsAlias);
        statement.ParamAt(1).BindString(clientId);
        statement.Execute();
    }
    transaction.Commit();
}

QString CUserDB::BuildQueryGoodsText(const SGoodsRecord& filter, const QStringList& groupIds) const {
    QStringList conditions;
    if (!filter.Title.isEmpty())
        conditions << QStringLiteral(" Title like :Title ") + EscapeClause(filter.Title);
    if (filter.CategoryId > 0)
        conditions << QStringLiteral(" CategoryID = :CategoryId ");
    if (!filter.SellerCode.isEmpty())
        conditions << QStringLiteral(" SellerCode like :SellerCode") + EscapeClause(filter.SellerCode);
    if (!filter.ShopCategoryIds.isEmpty())
        conditions << QStringLiteral(" ShopCategoryIDs like :ShopCategoryIds ") + EscapeClause(filter.ShopCategoryIds);
    if (filter.UploadStatus >= 1)
        conditions << QStringLiteral(" UploadStatus = %1 ").arg(filter.UploadStatus);

    QString groupList;
    for (qsizetype i = 0; i < groupIds.size(); ++i) {
        if (i > 0)
            groupList += u',';
        groupList += QueryGroupParameter(i);
    }

    QString sql = GetDatabaseCfg()->GoodsSqls.QueryGoods;
    if (!conditions.isEmpty()) {
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
        if (!groupIds.isEmpty())
            sql += QStringLiteral(" and GoodsGroupId in (") + groupList + u')';
    } else if (!groupIds.isEmpty()) {
        sql += QStringLiteral(" where GoodsGroupId in (") + groupList + u')';
    }
    return sql;
}

void CUserDB::QueryGoods(const SGoodsRecord& criteria, const QStringList& groupIds, std::vector<SGoodsQueryHit>& hits) {
    hits.clear();
    SQLite3Statement statement = GetThreadConnection().Prepare(BuildQueryGoodsText(criteria, groupIds));
    const QString title = LikeSearchValue(criteria.Title);
    const QString sellerCode = SellerCodeSearchValue(criteria.SellerCode);
    const QString shopCategories = LikeSearchValue(criteria.ShopCategoryIds);
    sqlite3xx::BindParamIfPresent(statement, {QStringLiteral("Title"), &title});
    sqlite3xx::BindParamIfPresent(statement, {QStringLiteral("CategoryId"), &criteria.CategoryId});
    sqlite3xx::BindParamIfPresent(statement, {QStringLiteral("SellerCode"), &sellerCode});
    sqlite3xx::BindParamIfPresent(statement, {QStringLiteral("ShopCategoryIds"), &shopCategories});
    for (qsizetype i = 0; i < groupIds.size(); ++i)
        statement.ParamByName(QueryGroupParameter(i)).BindString(groupIds[i]);
    statement.Execute();
    rowmap::CollectRecords(GoodsQueryHitFields(), statement, hits, rowmap::kByAnyCaseOrZero);
}

void CUserDB::QueryGoodsRecords(const QString& sql, std::map<int64_t, SGoodsRecord>& records) {
    SQLite3Statement statement = GetThreadConnection().Query(sql);
    ReadGoodsRecords(statement, records);
}

void CUserDB::ReadGoodsRecords(SQLite3Statement& statement, std::map<int64_t, SGoodsRecord>& records) {
    records.clear();
    // Both looked up once for the whole result.
    const rowmap::CColumn rowId(statement, GetRowIdColumnName(), rowmap::EColumnMatch::AnyCase);
    const rowmap::CRowReader<SGoodsRecord> reader(GoodsFields(), statement);
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        SGoodsRecord record;
        reader.Read(row, record);
        records.emplace(rowId.Value<int64_t>(row), std::move(record));
    });
}
