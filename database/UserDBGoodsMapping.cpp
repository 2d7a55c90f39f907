/*
 * Holds the lookup tables that tie goods columns to record members by name, each a function-local
 * static built on its first call and handed out by const reference. GoodsFields is the root:
 * GoodsColumnBinders derives the per-column setters from it, and GoodsColumnBinderNames lists the
 * keys of that map, so the three stay in step without upkeep. The smaller tables map lookup
 * results that carry a row id, and the sort column list is written out by hand. Two checks act on
 * the record itself: one fills in its ids before a new row is stored, the other refuses a record
 * whose description was not read.
 */
#include "database/UserDBGoodsMapping.h"

#include "common/FileUtils.h"
#include "database/StatementText.h"
#include "dbcommon/Sqlite3Errors.h"

#include <sqlite3.h>

using rowmap::CFieldTable;

// The fields in the order binding and reading visit them; otherInfo and isViolate are never set by the
// update of chosen columns.
#define COLUMN(name, setter) \
    { QStringLiteral(#name), &SGoodsRecord::name, setter }

// COLUMN makes the column name and the member pointer from one token, so the two cannot drift
// apart; renaming a member here renames the column that is bound and read. The flag decides
// whether ColumnBinders gives the field a setter, and with it whether UpdateGoodsFields accepts
// the name.
const CFieldTable<SGoodsRecord>& GoodsFields() {
    static const CFieldTable<SGoodsRecord> fields{
        COLUMN(ApproveStatus, true), COLUMN(ClientId, true),        COLUMN(GoodsGroupId, true),
        COLUMN(Title, true),         COLUMN(ServerId, true),        COLUMN(AuctionType, true),
        COLUMN(CategoryId, true),    COLUMN(ShopCategoryIds, true), COLUMN(Quantity, true),
        COLUMN(Duration, true),      COLUMN(StartDate, true),       COLUMN(StuffStatus, true),
        COLUMN(Price, true),         COLUMN(Increment, true),       COLUMN(Prov, true),
        COLUMN(City, true),          COLUMN(ShippingOption, true),  COLUMN(OrdinaryPostFee, true),
        COLUMN(FastPostFee, true),   COLUMN(EMSPostFee, true),      COLUMN(HaveInvoice, true),
        COLUMN(HaveGuarantee, true), COLUMN(HaveFastDeliver, true), COLUMN(AutoRepost, true),
        COLUMN(InShopWindow, true),  COLUMN(UploadFailedMsg, true), COLUMN(Description, true),
        COLUMN(SyncStatus, true),    COLUMN(Properties, true),      COLUMN(Rebate, true),
        COLUMN(PostPageId, true),    COLUMN(otherInfo, false),      COLUMN(LastModifyTime, true),
        COLUMN(UploadStatus, true),  COLUMN(Action_Point, true),    COLUMN(Properties_alias, true),
        COLUMN(InputPropIds, true),  COLUMN(InputPropStr, true),    COLUMN(AutoFill, true),
        COLUMN(SellerCode, true),    COLUMN(NumberId, true),        COLUMN(isViolate, false),
        COLUMN(SecondKill, true)};
    return fields;
}

#undef COLUMN

// Changes the caller's record in place, so after the call the caller can read the ids the row will
// be stored with.
void SetNewGoodsIds(const QString& groupId, SGoodsRecord& record) {
    // A ClientId that is already set is kept, so a second call for the same record does not give
    // it a new identity.
    if (record.ClientId.isEmpty())
        record.ClientId = NewUuidText();
    // The group is overwritten without a check, whatever the record held before, even when groupId
    // is empty.
    record.GoodsGroupId = groupId;
}

// Tests the flag and not the text: goods whose stored description really is empty pass, while a
// record read without it is refused. UpdateGoodsFields runs this over all its records before it
// opens the transaction.
void RequireDescriptionRead(const SGoodsRecord& record, const QString& sql) {
    if (!record.DescriptionLeftOut)
        return;
    // No SQLite call has failed at this point, so the result code is supplied by hand. The
    // ClientId and the statement text go along to show which record and which write were refused.
    sqlite3xx::detail::RaiseDbError(__LINE__, u"DBERR_DATABASE_EXECUTING", &error_msgs_detail::SDatabase::DBExecuting,
                                    QStringLiteral("goods %1 was read without its description").arg(record.ClientId),
                                    {sqlite3xx::detail::TextArg(sql), SQLITE_MISUSE});
}

// UpdateGoodsFields keeps pointers to entries of this map while it runs; they stay valid because
// the map is const and lives until the program ends.
const std::map<QString, GoodsColumnBinder>& GoodsColumnBinders() {
    static const std::map<QString, GoodsColumnBinder> binders = GoodsFields().ColumnBinders();
    return binders;
}

// The order is that of the map's QString keys, by character code: "Action_Point" comes before
// "ApproveStatus" because "c" sorts before "p".
const QStringList& GoodsColumnBinderNames() {
    static const QStringList names = [] {
        QStringList made;
        // Taking the names from the map itself means that a name accepted from this list is always
        // found by binders.at() in UpdateGoodsFields, which would throw otherwise.
        for (const auto& entry : GoodsColumnBinders())
            made << entry.first;
        return made;
    }();
    return names;
}

// Unlike in GoodsFields, column and member are written separately here, since the column "rowid"
// fills the member RowId.
const CFieldTable<SGoodsDownloadInfo>& GoodsDownloadInfoFields() {
    static const CFieldTable<SGoodsDownloadInfo> fields{
        {GetRowIdColumnName(), &SGoodsDownloadInfo::RowId},
        {QStringLiteral("LastModifyTime"), &SGoodsDownloadInfo::LastModifyTime},
        {QStringLiteral("GoodsGroupId"), &SGoodsDownloadInfo::GoodsGroupId},
        {QStringLiteral("ClientId"), &SGoodsDownloadInfo::ClientId},
        {QStringLiteral("UploadStatus"), &SGoodsDownloadInfo::UploadStatus},
        {QStringLiteral("Title"), &SGoodsDownloadInfo::Title}};
    return fields;
}

const CFieldTable<SGoodsUploadStruct>& GoodsUploadFields() {
    static const CFieldTable<SGoodsUploadStruct> fields{
        {GetRowIdColumnName(), &SGoodsUploadStruct::RowId},
        {QStringLiteral("Title"), &SGoodsUploadStruct::Title},
        {QStringLiteral("GoodsGroupId"), &SGoodsUploadStruct::GoodsGroupId}};
    return fields;
}

// CUserDB::QueryGoods passes this table to rowmap::CollectRecords to turn result rows into hits.
const CFieldTable<SGoodsQueryHit>& GoodsQueryHitFields() {
    static const CFieldTable<SGoodsQueryHit> fields{{GetRowIdColumnName(), &SGoodsQueryHit::RowId},
                                                    {QStringLiteral("GoodsGroupId"), &SGoodsQueryHit::GoodsGroupId}};
    return fields;
}

// Not derived from GoodsFields because the sets differ: of its 43 names isViolate is left out, and
// rowid, GoodsGroupPath and PaymentOption are added, which makes 45. A newly mapped column has to
// be entered here as well before it is in this list.
const QStringList& GoodsSortColumns() {
    static const QStringList columns{QStringLiteral("rowid"),
                                     QStringLiteral("ClientId"),
                                     QStringLiteral("ServerId"),
                                     QStringLiteral("NumberId"),
                                     QStringLiteral("GoodsGroupId"),
                                     QStringLiteral("GoodsGroupPath"),
                                     QStringLiteral("Title"),
                                     QStringLiteral("AuctionType"),
                                     QStringLiteral("CategoryId"),
                                     QStringLiteral("ShopCategoryIds"),
                                     QStringLiteral("Quantity"),
                                     QStringLiteral("Duration"),
                                     QStringLiteral("StartDate"),
                                     QStringLiteral("StuffStatus"),
                                     QStringLiteral("Price"),
                                     QStringLiteral("Increment"),
                                     QStringLiteral("Prov"),
                                     QStringLiteral("City"),
                                     QStringLiteral("ShippingOption"),
                                     QStringLiteral("OrdinaryPostFee"),
                                     QStringLiteral("FastPostFee"),
                                     QStringLiteral("EMSPostFee"),
                                     QStringLiteral("PaymentOption"),
                                     QStringLiteral("HaveInvoice"),
                                     QStringLiteral("HaveGuarantee"),
                                     QStringLiteral("AutoRepost"),
                                     QStringLiteral("InShopWindow"),
                                     QStringLiteral("UploadFailedMsg"),
                                     QStringLiteral("Description"),
                                     QStringLiteral("SyncStatus"),
                                     QStringLiteral("ApproveStatus"),
                                     QStringLiteral("Properties"),
                                     QStringLiteral("Rebate"),
                                     QStringLiteral("PostPageId"),
                                     QStringLiteral("otherInfo"),
                                     QStringLiteral("LastModifyTime"),
                                     QStringLiteral("UploadStatus"),
                                     QStringLiteral("Action_Point"),
                                     QStringLiteral("Properties_alias"),
                                     QStringLiteral("InputPropIds"),
                                     QStringLiteral("InputPropStr"),
                                     QStringLiteral("AutoFill"),
                                     QStringLiteral("SellerCode"),
                                     QStringLiteral("HaveFastDeliver"),
                                     QStringLiteral("SecondKill")};
    return columns;
}

QString JoinRowIds(const std::vector<int64_t>& rowIds) { return JoinIds(rowIds); }

// The field tables above call this while building their own statics; that works in any order
// because the text is made on first use.
const QString& GetRowIdColumnName() {
    static const QString name = QStringLiteral("rowid");
    return name;
}
