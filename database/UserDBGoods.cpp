// The goods store's operations on goods rows and goods groups: row-id lists in a sort order, reading
// goods for the list and the editors, writing, moving and deleting goods, their upload state, the
// records of uploaded content and the rows of the goods-group tree.

#include "database/UserDB.h"

#include "common/XException.h"
#include "database/DatabaseCfg.h"
#include "database/StateCodes.h"
#include "database/StatementText.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBRowMapping.h"
#include "database/UserDBStatements.h"

#include <ctime>

#include <map>
#include <mutex>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;
using userdb::ColumnInt;
using userdb::ColumnInt64;
using userdb::ColumnText;
using T = EDbText;

namespace {

// An update of the goods whose answer never came: its state and message, nothing else.
const char16_t kSetUploadUndecided[] =
    u"UPDATE Goods SET UploadStatus = :UploadStatus, UploadFailedMsg = :UploadFailedMsg WHERE rowid = :rowid";

// Added to the statements that pick goods by shop category: their LIKE pattern matches the number
// anywhere in the text, so 12 would also find goods filed under 123 or 512. The goods' text lists whole
// ids between commas; this keeps only the goods that list the id itself.
const QString& WholeShopCategoryCondition() {
    // Putting commas on both sides turns "12,123" into ",12,123,", where ",12," is found, while
    // "123,512" becomes ",123,512," and does not match. A NULL ShopCategoryIds makes the whole
    // expression NULL, so such goods are left out. The text starts with AND, so it can only follow
    // a WHERE clause that already has a condition.
    static const QString condition =
        QStringLiteral(" AND instr(',' || ShopCategoryIds || ',', :WholeShopCategoryId) > 0 ");
    return condition;
}

// Gives the parameter of WholeShopCategoryCondition its value, commas included: 12 is bound as
// ",12,". Call it on every statement that had the condition added; without the commas, the search
// would again match parts of longer ids.
void BindWholeShopCategory(const SQLite3Statement& statement, int64_t shopCategoryId) {
    statement.ParamByName(QStringLiteral("WholeShopCategoryId"))
        .BindString(u',' + QString::number(shopCategoryId) + u',');
}

// The column is looked up once: the goods list reads every row id of a group.
void CollectRowIds(SQLite3Statement& statement, std::vector<int64_t>& rowIds) {
    // Appends without emptying rowIds, so a caller that wants only this result clears the list
    // first. The statement must already have been executed, and the ids keep the order in which
    // the statement returns them.
    const rowmap::CColumn rowId(statement, GetRowIdColumnName(), rowmap::EColumnMatch::AnyCase);
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) { rowIds.push_back(rowId.Value<int64_t>(row)); });
}

// The one-row form of an id-list statement, filled once for as long as the settings keep its text: filling
// is the checked formatter's work, and the store runs these statements for every goods a run moves or marks.
QString OneRowText(const CDatabaseCfg& cfg, EDbText text) {
    // Keeping the source beside the filled text is what makes a settings change visible: when the
    // settings hold another text for the same EDbText, the comparison fails and the entry is
    // filled anew.
    struct SFilled {
        QString source;  // the settings' text it was filled from
        QString filled;
    };
    // Guards the map, which all threads share. The filled text is returned as a copy, because
    // another thread may replace the entry as soon as the lock is released.
    static std::mutex lock;
    static std::map<EDbText, SFilled> texts;
    // A reference into the settings object, so the caller has to hold its ref_ptr to cfg until
    // this function returns.
    const QString& source = cfg.Text(text);
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = texts.find(text);
        if (found != texts.end() && found->second.source == source)
            return found->second.filled;
    }
    // Runs outside the lock so that other threads are not held up by the formatter. Two threads
    // may both miss and fill the same text; from the same source they get the same result, and the
    // later one simply overwrites the entry.
    const QString filled = FillBoundId(cfg, text, QStringLiteral(":OneRowId"));
    std::lock_guard<std::mutex> guard(lock);
    texts[text] = SFilled{source, filled};
    return filled;
}

}  // namespace

// ---- row-id lists ----------------------------------------------------------------------------------

void CUserDB::RunOverRowIds(EDbText text, const std::vector<int64_t>& rowIds,
                            const std::function<void(SQLite3Statement&)>& bind,
                            const std::function<void(SQLite3Statement&)>& read) {
    // Both ways below share this order: values are bound before the statement runs, and rows are
    // read only after it. The id parameter of the one-row form is bound before this is called, so
    // `bind` deals only with the operation's own values.
    const auto run = [&](SQLite3Statement& statement) {
        bind(statement);
        statement.Execute();
        // Operations that only write pass no reader, and calling an empty std::function would
        // throw.
        if (read)
            read(statement);
    };
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    // With exactly one id, the id is a bound parameter, so the SQL text is the same for every
    // goods and the kept statement can be used again. Any other number of ids, an empty list
    // included, goes to FillIdList below.
    if (rowIds.size() == 1) {
        CKeptStatement statement = Keep(OneRowText(*cfg, text));
        statement.ParamByName(QStringLiteral("OneRowId")).BindInt64(rowIds[0]);
        run(statement);
        return;
    }
    // Here the ids are part of the text, which therefore differs from one list to the next. The
    // statement is prepared for this call alone, as keeping it would pile up texts that are hardly
    // ever asked for again.
    SQLite3Statement statement = GetThreadConnection().Prepare(FillIdList(*cfg, text, rowIds));
    run(statement);
}

// A column name or a sort direction cannot be a bound parameter in SQL, so the sort is filled into
// the text, with GoodsSortColumns() passed along as the list of columns. Only the group id is
// bound.
void CUserDB::GetGoodsIndexesInGroup(const QString& groupId, const QString& sortColumn, bool ascending,
                                     std::vector<int64_t>& rowIds) {
    rowIds.clear();
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    // One text per sort column and direction: few enough to keep.
    auto statement =
        Keep(FillSortColumn(*cfg, T::GoodsSqls_GetGoodsIndexesInGroup, sortColumn, ascending, GoodsSortColumns()));
    statement.ParamByName(QStringLiteral("GroupId")).BindString(groupId);
    statement.Execute();
    CollectRowIds(statement, rowIds);
}

void CUserDB::GetGoodsIndexesInGroupByShopCategory(const QString& groupId, int64_t shopCategoryId,
                                                   const QString& sortColumn, bool ascending,
                                                   std::vector<int64_t>& rowIds) {
    // Emptied before anything can fail, so after an exception the caller does not go on with the
    // ids of an earlier call.
    rowIds.clear();
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    // The order of the three pieces matters: the settings' statement up to its WHERE conditions,
    // then the added AND condition, then the ORDER BY part. The condition placed after the order
    // text would be a syntax error.
    const QString sql = FillLikeNumber(*cfg, T::GoodsSqls_GetGoodsIndexesInGroupByShopCategory, shopCategoryId) +
                        WholeShopCategoryCondition() +
                        FillSortColumn(*cfg, T::GoodsSqls_GetGoodsIndexesInGroupByShopCategoryOrder, sortColumn,
                                       ascending, GoodsSortColumns());
    // Prepared for this call and not kept: the category number is filled into the LIKE pattern, so
    // each category makes another text.
    SQLite3Statement statement = GetThreadConnection().Prepare(sql);
    statement.ParamByName(QStringLiteral("GroupId")).BindString(groupId);
    BindWholeShopCategory(statement, shopCategoryId);
    statement.Execute();
    CollectRowIds(statement, rowIds);
}

// The two lists must be different vectors: `existing` is emptied before rowIds is read, so passing
// the same one twice would ask for no rows at all.
void CUserDB::GetExistingRowIds(const QString& groupId, const std::vector<int64_t>& rowIds,
                                std::vector<int64_t>& existing) {
    existing.clear();
    RunOverRowIds(
        T::GoodsSqls_GetExistingRowID, rowIds,
        [&](SQLite3Statement& statement) { statement.ParamByName(QStringLiteral("GoodsGroupId")).BindString(groupId); },
        [&](SQLite3Statement& statement) { CollectRowIds(statement, existing); });
}

void CUserDB::GetToUploadGoodsIndexes(std::vector<int64_t>& rowIds) {
    rowIds.clear();
    // The statement takes no values, so it is obtained through KeepQuery and its rows are read at
    // once, with no bind or Execute step as after Keep.
    auto statement = KeepQuery(GetDatabaseCfg()->GoodsSqls.GetToUploadGoodsIndexes);
    CollectRowIds(statement, rowIds);
}

void CUserDB::GetToPicMoveGoodsIndexes(std::vector<int64_t>& rowIds) {
    rowIds.clear();
    auto statement = KeepQuery(GetDatabaseCfg()->GoodsSqls.GetToPicMoveGoodsIndexes);
    CollectRowIds(statement, rowIds);
}

void CUserDB::GetRowIdByNumberID(int64_t numberId, std::vector<int64_t>& rowIds) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetRowIdByNumberID);
    statement.ParamByName(QStringLiteral("NumberId")).BindInt64(numberId);
    statement.Execute();
    CollectRowIds(statement, rowIds);
}

// ---- reading goods ---------------------------------------------------------------------------------

void CUserDB::GetGoodsGeneralInfo(const std::vector<int64_t>& rowIds, std::vector<SGoodsRecord>& records) {
    // The answer lines up with rowIds: same length, same order, and an id given twice gets its
    // record twice. An id without a row gets a default record. For ids 7, 3, 7 where row 3 is
    // gone, the result is record 7, a default record, record 7.
    records.clear();
    if (rowIds.empty())
        return;
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    // The rows are gathered by row id first because an SQL id list promises no order of its own.
    // The loop below then restores the caller's order.
    std::map<int64_t, SGoodsRecord> found;
    QueryGoodsRecords(
        cfg->GoodsSqls.GetGoodsGeneralInfohead + FillIdList(*cfg, T::GoodsSqls_GetGoodsGeneralInfoFmt, rowIds), found);
    records.reserve(rowIds.size());
    for (const int64_t rowId : rowIds) {
        const auto hit = found.find(rowId);
        records.push_back(hit != found.end() ? hit->second : SGoodsRecord());
    }
}

// Gives one record per id in the caller's order, with a default record for a missing row, as
// GetGoodsGeneralInfo does. `read` chooses between the statement with the description and the one
// without it.
void CUserDB::GetGoodsDetailsInfo(const std::vector<int64_t>& rowIds, std::vector<SGoodsRecord>& records,
                                  EGoodsRead read) {
    records.clear();
    if (rowIds.empty())
        return;
    const bool whole = read == EGoodsRead::Whole;
    std::map<int64_t, SGoodsRecord> found;
    QueryGoodsRecords(
        FillIdList(*GetDatabaseCfg(),
                   whole ? T::GoodsSqls_GetGoodsDetailsInfo : T::GoodsSqls_GetGoodsDetailsInfoWithoutDescription,
                   rowIds),
        found);
    records.reserve(rowIds.size());
    for (const int64_t rowId : rowIds) {
        const auto hit = found.find(rowId);
        records.push_back(hit != found.end() ? hit->second : SGoodsRecord());
        // Marks a record whose description was not read, so that its empty text is not taken for
        // the goods' real one. StoreNewGoods, UpdateAGoods and UpdateAGoodsOverStored pass their
        // record to RequireDescriptionRead before they write. The mark is also set on the default
        // records of missing rows.
        records.back().DescriptionLeftOut = !whole;
    }
}

// Unlike the vector forms, this adds nothing for a missing row: look an id up with find, because
// operator[] would create a default record that looks like a read one. An id given twice has one
// entry.
void CUserDB::GetGoodsDetailsInfoEx(const std::vector<int64_t>& rowIds, std::map<int64_t, SGoodsRecord>& records) {
    records.clear();
    if (rowIds.empty())
        return;
    // A run reads back one goods at a time, several times a goods: one row goes through a kept statement.
    RunOverRowIds(
        T::GoodsSqls_GetGoodsDetailsInfo, rowIds, [](SQLite3Statement&) {},
        [&](SQLite3Statement& statement) { ReadGoodsRecords(statement, records); });
}

// Tells whether at least one of the goods is filed under one of the categories, stopping at the
// first hit. Ids without a row are passed over, so an empty list, or one whose rows are all gone,
// gives false.
bool CUserDB::CheckGoodsDetailsInfo(const std::vector<int64_t>& rowIds, const std::set<int64_t>& categoryIds) {
    std::map<int64_t, SGoodsRecord> found;
    GetGoodsDetailsInfoEx(rowIds, found);
    for (const auto& [rowId, record] : found) {
        if (categoryIds.count(record.CategoryId))
            return true;
    }
    return false;
}

void CUserDB::GetAllGoodsTitle(const QString& groupId, std::map<int64_t, QString>& titles) {
    titles.clear();
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetAllGoodsTitle);
    statement.ParamByName(QStringLiteral("GoodsGroupId")).BindString(groupId);
    statement.Execute();
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        titles.emplace(ColumnInt64(row, GetRowIdColumnName()), ColumnText(row, QStringLiteral("Title")));
    });
}

// Nothing here lines the rows up with rowIds, as GetGoodsDetailsInfo does, so match the entries by
// what they contain and not by their position.
void CUserDB::GetGoodsUploadStruct(const std::vector<int64_t>& rowIds, std::vector<SGoodsUploadStruct>& rows) {
    rows.clear();
    if (rowIds.empty())
        return;
    SQLite3Statement statement =
        GetThreadConnection().Query(FillIdList(*GetDatabaseCfg(), T::GoodsSqls_GetGoodsUploadStruct, rowIds));
    rowmap::CollectRecords(GoodsUploadFields(), statement, rows, rowmap::kByAnyCaseOrZero);
}

// A number id other than 0 decides alone, and serverId is then ignored; 0 means the goods is
// looked up by serverId. When no row is found, the result is false and info stays as it was.
bool CUserDB::GetGoodsDownloadInfo(const QString& serverId, int64_t numberId, SGoodsDownloadInfo& info) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    auto statement =
        Keep(numberId != 0 ? cfg->GoodsSqls.GetGoodsDownloadInfoByNumberId : cfg->GoodsSqls.GetGoodsDownloadInfo);
    // The same test as for the text above, and the two have to stay alike: each of the two
    // statements is given only its own parameter.
    if (numberId != 0)
        statement.ParamByName(QStringLiteral("NumberId")).BindInt64(numberId);
    else
        statement.ParamByName(QStringLiteral("ServerId")).BindString(serverId);
    statement.Execute();
    if (statement.IsEof())
        return false;
    GoodsDownloadInfoFields().Read(info, statement, rowmap::kByAnyCaseOrZero);
    return true;
}

// When the row does not exist, both texts keep what the caller had in them. A caller that needs to
// notice this should pass them in empty.
void CUserDB::GetClientIdByRowId(int64_t rowId, QString& clientId, QString& groupId) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetClientIdByRowId);
    statement.ParamByName(QStringLiteral("ROWID")).BindInt64(rowId);
    statement.Execute();
    if (statement.IsEof())
        return;
    clientId = ColumnText(statement, QStringLiteral("CLIENTID"));
    groupId = ColumnText(statement, QStringLiteral("GOODSGROUPID"));
}

// As in GetClientIdByRowId, groupId is left unchanged when there is no such row.
void CUserDB::GetGoodsGroupIDByIndex(int64_t rowId, QString& groupId) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetGoodsGroupIDByIndex);
    statement.ParamByName(QStringLiteral("ROWID")).BindInt64(rowId);
    statement.Execute();
    if (!statement.IsEof())
        groupId = ColumnText(statement, QStringLiteral("GoodsGroupId"));
}

void CUserDB::GetGoodsServerID(const std::vector<int64_t>& rowIds, QString& serverIds,
                               std::vector<int64_t>& numberIds) {
    serverIds.clear();
    numberIds.clear();
    // One statement serves the whole loop, with only the row id changing between runs.
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetGoodsServerID);
    for (const int64_t rowId : rowIds) {
        statement.Reset();  // a statement that ran takes new values only after a reset
        statement.ParamByName(QStringLiteral("ROWID")).BindInt64(rowId);
        statement.Execute();
        if (!serverIds.isEmpty())
            serverIds += u',';
        if (statement.IsEof())
            continue;
        serverIds += ColumnText(statement, QStringLiteral("SERVERID"));
        // Only a row that was found adds a number, so numberIds may be shorter than rowIds and its
        // positions cannot be paired with them.
        numberIds.push_back(ColumnInt64(statement, QStringLiteral("NumberId")));
    }
}

// The key is text in both modes: a number id of 4512 becomes "4512". ids is not emptied here, so
// what the map already holds stays in it, and the caller clears it when it wants one group alone.
void CUserDB::GetOnlineGroupGoodsIds(const QString& sql, bool keyByNumberId, OnlineGoodsIdMap& ids) {
    SQLite3Statement statement = GetThreadConnection().Query(sql);
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        const QString key = keyByNumberId ? QString::number(ColumnInt64(row, QStringLiteral("NUMBERID")))
                                          : ColumnText(row, QStringLiteral("SERVERID"));
        ids.emplace(key, std::make_pair(ColumnInt64(row, QStringLiteral("ROWID")),
                                        ColumnText(row, QStringLiteral("CLIENTID"))));
    });
}

// This and the next two differ only in the settings' statement. Each statement has to return
// ROWID, CLIENTID and the column chosen as key, NUMBERID or SERVERID, since GetOnlineGroupGoodsIds
// reads them by name.
void CUserDB::GetOnlineSellingGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) {
    GetOnlineGroupGoodsIds(GetDatabaseCfg()->GoodsSqls.GetGoodsClientidAndRowidANDServeridOnlineSellingGroup,
                           keyByNumberId, ids);
}

void CUserDB::GetOnlineStorageGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) {
    GetOnlineGroupGoodsIds(GetDatabaseCfg()->GoodsSqls.GetGoodsClientidAndRowidANDServeridOnlineStorageGroup,
                           keyByNumberId, ids);
}

void CUserDB::GetContrabandGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) {
    GetOnlineGroupGoodsIds(GetDatabaseCfg()->GoodsSqls.GetGoodsClientidAndRowidANDServeridContrabandGroup,
                           keyByNumberId, ids);
}

// A result of 0 stands both for a stored rebate of 0 and for a client id that has no goods.
int64_t CUserDB::GetGoodsRebate(const QString& clientId) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetGoodsRebate);
    statement.ParamByName(QStringLiteral("ClientId")).BindString(clientId);
    statement.Execute();
    return statement.IsEof() ? 0 : ColumnInt64(statement, QStringLiteral("Rebate"));
}

bool CUserDB::GetGoodsByClientId(const QString& clientId, SGoodsRecord& record, int64_t& rowId) {
    // One kept statement: the editor reads its goods this way at every Save, twice.
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetGoodsByClientId);
    statement.ParamByName(QStringLiteral("ClientId")).BindString(clientId);
    statement.Execute();
    if (statement.IsEof())
        return false;
    // The columns are looked up only once a row is known to exist. On the early return above,
    // record and rowId still hold the caller's values.
    const rowmap::CColumn rowIdColumn(statement, GetRowIdColumnName(), rowmap::EColumnMatch::AnyCase);
    const rowmap::CRowReader<SGoodsRecord> reader(GoodsFields(), statement);
    // The record starts afresh, so nothing of a goods the caller held in it before can remain in
    // the result.
    record = SGoodsRecord();
    reader.Read(statement, record);
    rowId = rowIdColumn.Value<int64_t>(statement);
    return true;
}

// Passing the ids through a std::set removes repeats and sorts them: rows with 50, 12, 50 give 12,
// 50. The final assign replaces whatever categoryIds held.
void CUserDB::GetGoodsCategoryIds(std::vector<int64_t>& categoryIds) {
    std::set<int64_t> distinct;
    auto statement = KeepQuery(GetDatabaseCfg()->GoodsSqls.GetCategories);
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        distinct.insert(ColumnInt64(row, QStringLiteral("CategoryId")));
    });
    categoryIds.assign(distinct.begin(), distinct.end());
}

int32_t CUserDB::GetGoodsCountInGroup(const SGoodsGroupRow& group) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetGoodsCountInGroup);
    GoodsGroupFields().Bind(group, statement);
    statement.Execute();
    return statement.IsEof() ? 0 : ColumnInt(statement, QStringLiteral("GoodsCount"));
}

int32_t CUserDB::GetGoodsCountMapOnlineGroup(const QString& groupId, int64_t shopCategoryId) {
    // The condition is appended at the very end, so the settings' text for this count must finish
    // inside its WHERE clause, with no GROUP BY or ORDER BY after it.
    const QString sql = FillLikeNumber(*GetDatabaseCfg(), T::GoodsSqls_GetGoodsCountMapOnlineGroup, shopCategoryId) +
                        WholeShopCategoryCondition();
    SQLite3Statement statement = GetThreadConnection().Prepare(sql);
    // A group record filled with nothing but the id, so that the count can use the same field
    // mapping as GetGoodsCountInGroup. The other fields have their default values, and the
    // statement can rely on the id alone.
    SGoodsGroupRow group;
    group.Id = groupId;
    GoodsGroupFields().Bind(group, statement);
    BindWholeShopCategory(statement, shopCategoryId);
    statement.Execute();
    return statement.IsEof() ? 0 : ColumnInt(statement, QStringLiteral("GoodsCount"));
}

// ---- writing goods ---------------------------------------------------------------------------------

void CUserDB::StoreNewGoods(const QString& groupId, SGoodsRecord& record) {
    // The description check comes first, so a record that fails it is neither given new ids nor
    // written.
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    RequireDescriptionRead(record, cfg->GoodsSqls.InsertGoods);
    // Works on the caller's record, which is why it is taken by non-const reference: after the
    // call it carries the ids the row was stored with. InsertGoods depends on this when it looks
    // the new row up by ClientId.
    SetNewGoodsIds(groupId, record);
    auto insert = Keep(cfg->GoodsSqls.InsertGoods);
    GoodsFields().Bind(record, insert);
    insert.Execute();
}

// Stores the goods and then finds its row id by the client id that StoreNewGoods left in the
// record. The result is 0 when the lookup finds no row.
int64_t CUserDB::InsertGoods(const QString& groupId, SGoodsRecord& record) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    StoreNewGoods(groupId, record);
    auto lookup = Keep(cfg->GoodsSqls.GetNewGoodsRowId);
    lookup.ParamByName(QStringLiteral("ClientId")).BindString(record.ClientId);
    lookup.Execute();
    return lookup.IsEof() ? 0 : ColumnInt64(lookup, GetRowIdColumnName());
}

int32_t CUserDB::UpdateAGoods(const SGoodsRecord& record) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    // Checked before the statement is taken and bound, so a record read without its description
    // cannot reach an update that would write the description.
    RequireDescriptionRead(record, cfg->GoodsSqls.UpdateAGoods);
    auto statement = Keep(cfg->GoodsSqls.UpdateAGoods);
    GoodsFields().Bind(record, statement);
    return statement.Execute();
}

// Writes only the columns in which record differs from stored, and returns their names. The row is
// addressed by rowId and not by an id inside the record. `stored` should be what the row holds
// now, because a column that looks equal is not written.
QStringList CUserDB::UpdateAGoodsOverStored(int64_t rowId, const SGoodsRecord& stored, const SGoodsRecord& record) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    RequireDescriptionRead(record, cfg->GoodsSqls.UpdateAGoods);
    QStringList columns;
    {
        // The update's own statement says which fields it sets: a column the settings add to it or leave
        // out is compared or not with it.
        auto update = Keep(cfg->GoodsSqls.UpdateAGoods);
        // The full update is used here only for the parameters it declares and is never executed.
        // The inner block ends its use before the narrower statement is taken.
        columns = GoodsFields().BoundDifferences(stored, record, update);
    }
    // No difference means no write at all, and the empty list tells the caller so. It also keeps
    // an empty SET clause, which SQLite rejects, from being built below.
    if (columns.isEmpty())
        return columns;
    // Column names of the mapping only; one text per set of columns, kept for the next goods that changes
    // the same ones.
    const QString head = QStringLiteral("UPDATE Goods SET ");
    const QString sql =
        head + BuildColumnAssignments(columns, GoodsFields().Names(), head) + QStringLiteral(" WHERE rowid = :rowid");
    CKeptStatement statement = Keep(sql);
    // Binds just the fields named in the SET clause, picked by the same list that built the text,
    // so parameters and values cannot drift apart. The row id is no part of that pick and is bound
    // on its own.
    GoodsFields().Pick(columns).BindRequired(record, statement);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
    return columns;
}

// Changes the description alone, found by client id. The text comes in directly and not inside a
// record, so there is no RequireDescriptionRead step here.
int32_t CUserDB::UpdateGoodsDescription(const QString& clientId, const QString& description) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.UpdateGoodsDescription);
    statement.ParamByName(QStringLiteral("Description")).BindString(description);
    statement.ParamByName(QStringLiteral("ClientId")).BindString(clientId);
    return statement.Execute();
}

QStringList CUserDB::DeleteGoods(const std::vector<int64_t>& rowIds) {
    const ref_ptr<CDatabaseCfg> cfg = GetDatabaseCfg();
    SQLite3Database db = GetThreadConnection();
    QStringList clientIds;
    {
        // The client ids have to be read before the delete, since afterwards there are no rows
        // left to take them from. The block also ends the reading statement before the same rows
        // are deleted.
        SQLite3Statement statement = db.Query(FillIdList(*cfg, T::GoodsSqls_GetClientId, rowIds));
        userdb::ForEachRow(
            statement, [&](const SQLite3Statement& row) { clientIds << ColumnText(row, QStringLiteral("ClientId")); });
    }
    db.Exec(FillIdList(*cfg, T::GoodsSqls_DeleteGoods, rowIds));
    return clientIds;
}

// The target group is the same for all the rows. No reader is passed, so RunOverRowIds stops after
// executing.
void CUserDB::MoveGoods(const std::vector<int64_t>& rowIds, const QString& groupId) {
    RunOverRowIds(T::GoodsSqls_MoveGoods, rowIds, [&](SQLite3Statement& statement) {
        statement.ParamByName(QStringLiteral("GroupId")).BindString(groupId);
    });
}

void CUserDB::ChangePic4MoveGoods(const std::vector<int64_t>& rowIds) {
    // Nothing but the ids goes into this statement, so there is nothing to bind and the filled
    // text runs as it is, through the id-list form even for a single goods.
    GetThreadConnection().Prepare(FillIdList(*GetDatabaseCfg(), T::GoodsSqls_ChangePic4MoveGoods, rowIds)).Execute();
}

void CUserDB::ChangeVideo4MoveGoods(const std::vector<int64_t>& rowIds) {
    GetThreadConnection().Prepare(FillIdList(*GetDatabaseCfg(), T::GoodsSqls_ChangeVideo4MoveGoods, rowIds)).Execute();
}

void CUserDB::SetGoodsSyncStatus(const std::vector<int64_t>& rowIds, int32_t status) {
    RunOverRowIds(T::GoodsSqls_SetGoodsSyncStatus, rowIds, [&](SQLite3Statement& statement) {
        statement.ParamByName(QStringLiteral("SyncStatus")).BindInt(status);
    });
}

// Every listed row gets the same pair of ids, so rowIds should name only rows that stand for one
// and the same item.
void CUserDB::SetGoodsServerId(const std::vector<int64_t>& rowIds, const QString& serverId, int64_t numberId) {
    RunOverRowIds(T::GoodsSqls_SetGoodsServerId, rowIds, [&](SQLite3Statement& statement) {
        statement.ParamByName(QStringLiteral("ServerId")).BindString(serverId);
        statement.ParamByName(QStringLiteral("NumberId")).BindInt64(numberId);
    });
}

void CUserDB::SetGoodsUploadResult(int64_t rowId, bool fileInUploadGroup, const QString& message) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.SetGoodsUploadResult);
    // The flag decides which of two failure states is stored: GoodsUploadFailedToRetry when it is
    // set, GoodsUploadFailed otherwise.
    statement.ParamByName(QStringLiteral("UploadStatus"))
        .BindInt(fileInUploadGroup ? GoodsUploadFailedToRetry : GoodsUploadFailed);
    statement.ParamByName(QStringLiteral("UploadFailedMsg")).BindString(message);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
}

// Passes only the message. Unlike SetGoodsUploadResult, it binds no state, so any change of state
// is up to the settings' statement.
void CUserDB::SetUploadErrorResult(int64_t rowId, const QString& message) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.SetUploadErrorResult);
    statement.ParamByName(QStringLiteral("UploadFailedMsg")).BindString(message);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
}

void CUserDB::SetUploadUndecided(int64_t rowId, const QString& message) {
    // The text is a constant of this file and not a settings entry, so it stays the same whatever
    // the settings hold.
    auto statement = Keep(QString::fromUtf16(kSetUploadUndecided));
    // The goods is stored as changed, not as failed or uploaded, because it is not known whether
    // the update arrived.
    statement.ParamByName(QStringLiteral("UploadStatus")).BindInt(GoodsChanged);
    statement.ParamByName(QStringLiteral("UploadFailedMsg")).BindString(message);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
}

// The goods is found by its server id, and the number id is the value being stored; no row id is
// involved.
void CUserDB::UpdateNumberID(int64_t numberId, const QString& serverId) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.UpdateNumberID);
    statement.ParamByName(QStringLiteral("NumberId")).BindInt64(numberId);
    statement.ParamByName(QStringLiteral("ServerId")).BindString(serverId);
    statement.Execute();
}

void CUserDB::SetGoodsUploaded(int64_t rowId, const QString& lastModifyTime) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.SetGoodsUploaded);
    statement.ParamByName(QStringLiteral("LastModifyTime")).BindString(lastModifyTime);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
}

// Returns what SetPendingAddTime stored for the row, or 0 when there is no such row. A caller
// therefore cannot tell a missing row from a stored 0.
int64_t CUserDB::GetPendingAddTime(int64_t rowId) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetPendingAddTime);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
    return statement.IsEof() ? 0 : ColumnInt64(statement, QStringLiteral("PendingAddTime"));
}

void CUserDB::SetPendingAddTime(int64_t rowId, int64_t addStarted) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.SetPendingAddTime);
    statement.ParamByName(QStringLiteral("PendingAddTime")).BindInt64(addStarted);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
}

// Only the existence of a row counts, and none of its columns is read. The goods' own row id is
// bound as well, so that the statement can leave that row out of the search.
bool CUserDB::OtherGoodsNamesItem(int64_t rowId, const QString& serverId, int64_t numberId) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.GetOtherRowNamingItem);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.ParamByName(QStringLiteral("ServerId")).BindString(serverId);
    statement.ParamByName(QStringLiteral("NumberId")).BindInt64(numberId);
    statement.Execute();
    return !statement.IsEof();
}

void CUserDB::SetAddedGoodsIds(int64_t rowId, const QString& serverId, int64_t numberId) {
    auto statement = Keep(GetDatabaseCfg()->GoodsSqls.SetAddedGoodsIds);
    statement.ParamByName(QStringLiteral("ServerId")).BindString(serverId);
    statement.ParamByName(QStringLiteral("NumberId")).BindInt64(numberId);
    statement.ParamByName(QStringLiteral("rowid")).BindInt64(rowId);
    statement.Execute();
}

// ---- records of uploaded content -------------------------------------------------------------------

void CUserDB::SaveUniqueGoodsRecord(const QString& serverId, int64_t numberId, const QString& md5) {
    auto statement = Keep(GetDatabaseCfg()->UniqueGoodsRecordSqls.SaveUniqueGoodsRecord);
    statement.ParamByName(QStringLiteral("NumberId")).BindInt64(numberId);
    statement.ParamByName(QStringLiteral("ServerId")).BindString(serverId);
    statement.ParamByName(QStringLiteral("md5")).BindString(md5);
    // The time is stored as text in the form UniqueGoodsTimeText gives it. DeleteOldUniqueGoods
    // passes its limit as text too, so both must be written in the same form to be comparable.
    statement.ParamByName(QStringLiteral("UpdateTime")).BindString(userdb::UniqueGoodsTimeText(std::time(nullptr)));
    statement.Execute();
}

// When a server id occurs in several rows, emplace keeps the md5 of the first one read and ignores
// the later ones.
void CUserDB::GetUniqueGoodsMd5ByServerId(std::map<QString, QString>& md5s) {
    md5s.clear();
    auto statement = KeepQuery(GetDatabaseCfg()->UniqueGoodsRecordSqls.GetServerIdAndMd5);
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        md5s.emplace(ColumnText(row, QStringLiteral("ServerId")), ColumnText(row, QStringLiteral("md5")));
    });
}

void CUserDB::GetUniqueGoodsMd5ByNumberId(std::map<int64_t, QString>& md5s) {
    md5s.clear();
    auto statement = KeepQuery(GetDatabaseCfg()->UniqueGoodsRecordSqls.GetNumberIdAndMd5);
    userdb::ForEachRow(statement, [&](const SQLite3Statement& row) {
        const int64_t numberId = ColumnInt64(row, QStringLiteral("NumberId"));
        // Records with the number id 0 are skipped; otherwise they would all fall under the one
        // key 0, and a lookup for goods without a number would find the md5 of some other goods.
        if (numberId != 0)
            md5s.emplace(numberId, ColumnText(row, QStringLiteral("md5")));
    });
}

// `time` is bound exactly as given, so the caller has to supply it in the form that
// SaveUniqueGoodsRecord writes to UpdateTime.
void CUserDB::DeleteOldUniqueGoods(const QString& time) {
    auto statement = Keep(GetDatabaseCfg()->UniqueGoodsRecordSqls.DeleteOldUniqueGoods);
    statement.ParamByName(QStringLiteral("UpdateTime")).BindString(time);
    statement.Execute();
}

// ---- goods groups ----------------------------------------------------------------------------------

void CUserDB::GetAllGroups(std::vector<SGoodsGroupRow>& groups) {
    auto statement = KeepQuery(GetDatabaseCfg()->GoodsGroupSqls.GetAllGroups);
    rowmap::CollectRecords(GoodsGroupFields(), statement, groups);
}

// The one way all the group writes below take: they differ only in the settings' statement. The
// group is passed as a whole, so the caller must have filled each field the chosen statement
// names. The result is whatever Execute returns.
int32_t CUserDB::ExecGroupStatement(const QString& sql, const SGoodsGroupRow& group) {
    auto statement = Keep(sql);
    GoodsGroupFields().Bind(group, statement);
    return statement.Execute();
}

int32_t CUserDB::InserGroup(const SGoodsGroupRow& group) {
    return ExecGroupStatement(GetDatabaseCfg()->GoodsGroupSqls.InserGroup, group);
}

int32_t CUserDB::SetGroupName(const SGoodsGroupRow& group) {
    return ExecGroupStatement(GetDatabaseCfg()->GoodsGroupSqls.SetGroupName, group);
}

int32_t CUserDB::SetGroupExtraInfo(const SGoodsGroupRow& group) {
    return ExecGroupStatement(GetDatabaseCfg()->GoodsGroupSqls.SetGroupExtraInfo, group);
}

int32_t CUserDB::SetGroupParent(const SGoodsGroupRow& group) {
    return ExecGroupStatement(GetDatabaseCfg()->GoodsGroupSqls.SetGroupParent, group);
}

// Runs the settings' delete statement for the group and nothing else. No goods are moved or
// deleted by a call from here, so a caller that wants that does it separately.
int32_t CUserDB::DeleteGroup(const SGoodsGroupRow& group) {
    return ExecGroupStatement(GetDatabaseCfg()->GoodsGroupSqls.DeleteGroup, group);
}

int32_t CUserDB::SetGoodsGroupFlags(const SGoodsGroupRow& group) {
    return ExecGroupStatement(GetDatabaseCfg()->GoodsGroupSqls.SetGoodsGroupFlags, group);
}
