#pragma once
// The logged-in member's goods store: Users/<nick>/User4.db with the member's goods, goods groups,
// pictures, videos, SKUs, user info, marketplace reference data and key values.
//
// Connections. The thread that constructs the store (the UI thread) is its owner and always works on the
// main connection. Any other thread works on the spare connection, which belongs to the last non-owner
// thread that asked for it: when another non-owner thread asks, it gets a newly opened spare. The store
// never closes a connection under a thread that is using it: a replaced spare stays open until the
// thread that held it lets go of it, and the main connection is only ever closed and reopened by the
// owner thread. The store serves one worker at a time; a second worker that calls in takes the spare
// over, so the first one's next call opens its own again (and a transaction it held on the old one is
// gone). Transactions belong to the connection of the calling thread.
//
// Every statement text comes from the database configuration (database/DatabaseCfg.h) when it runs.
// Failures raise CXException with the access layer's DBERR_ code, except where an operation says
// otherwise. Only row ids, category ids, integers and column names from fixed lists are written into
// statement texts; every other value is bound.
//
// The operations are implemented by job: connections, creation and upgrades (UserDB.cpp), the goods
// record mapping (UserDBGoodsFields.cpp with UserDBGoodsMapping.h), goods rows and groups (UserDBGoods.cpp), pictures,
// videos, SKUs and user info (UserDBUnits.cpp), reference data (UserDBReference.cpp). A bulk import stores
// its new goods and their rows through a writer with statements of its own (NewGoodsWriter.h).

#include "common/ServiceHooks.h"
#include "database/GoodsRecords.h"
#include "database/ReferenceRecords.h"
#include "database/RefetchMarks.h"
#include "database/SendJournal.h"
#include "database/StatementCache.h"
#include "database/UserDBRecords.h"
#include "dbcommon/Sqlite3Database.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

enum class EDbText;

struct SSchemaStatements;

class CUserDB : public IGoodsStoreLookups {
public:
    // Runs the migration of a store whose old layout was moved aside (GetOldFilePath) into the freshly
    // built store: shows the modal progress dialog with `title`, starts the migration worker and returns
    // when the dialog has closed. The worker calls SetMigrationDone when it ends. Installed by the
    // application; without one the old file stays aside and the new store starts empty.
    //
    // Until SetMigrationDone a marker beside the store (User4.db.migrating) names the moved file: when the
    // program is ended before that, the next opening puts the old file back in place of the new store,
    // which holds none of its goods yet, and migrates again.
    using MigrationRunner = std::function<void(CUserDB& store, const QString& title)>;
    static void InstallMigrationRunner(MigrationRunner runner);

    // Tells the seller of a failure that needs no answer (the old store could not be moved aside), on the
    // thread that opens the store: the application installs one that shows the error message box on the
    // UI thread. Without one the text goes to stderr.
    using ErrorNotice = std::function<void(const QString& text)>;
    static void InstallErrorNotice(ErrorNotice notice);
    // Tells the text through the notice installed (stderr without one); for the store files' own steps.
    static void TellError(const QString& text);

    // Makes the column setters of the update of chosen columns; the program calls it at start-up, before
    // any worker starts.
    static void BuildGoodsColumnBinders();

    // Opens the member's store: builds a new file, or reads the stored version and upgrades the file (a
    // file of the two oldest layouts is moved aside and migrated into a new one). An empty name gives a
    // detached store with nothing open and no owner: its caller opens the spare connection on a file of
    // its choosing through GetThreadConnection.
    explicit CUserDB(const QString& memberName);
    ~CUserDB() override;
    CUserDB(const CUserDB&) = delete;
    CUserDB& operator=(const CUserDB&) = delete;

    // ---- connections, creation and upgrades -------------------------------------------------------

    // The connection the calling thread must use (see the head of this file).
    sqlite3xx::SQLite3Database GetThreadConnection();
    // The intent journal on the calling thread's connection, its statements kept there as the store's are.
    CSendJournal Journal();
    // The marks of goods to fetch again on the calling thread's connection, their statements kept likewise.
    CRefetchMarks RefetchMarks();

    // A transaction without a name on the calling thread's connection.
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();

    // The version read when the store opened: -1 when none was read; 2 or 4 after a rebuild.
    double GetOpenedVersion() override { return m_openedVersion; }

    // The id of a built-in goods group: 0 root, 1 template, 2 stock, 3 upload, 4 error, 5 dustbin,
    // 6 online selling, 7 online storage, 8 contraband, 9 query results; any other kind the root.
    QString GetSpecialGroupId(uint32_t kind) const;

    // Rebuilds the file to give back its free pages, on the calling thread's connection, then opens that
    // thread's connection afresh. Always true.
    bool Compact();

    // Deletes every goods, picture and SKU row (the import's replace), outside any transaction of its own.
    void ClearGoods();

    // Whether the name is exactly the member name of the logged-in member's goods store.
    static bool IsCurrentMember(const QString& memberName);

    // Copies each existing file into the logged-in member's Images folder as its MD5 followed by ".zvi",
    // never over an existing file (which holds the same picture). Counts every path as a step. A file that
    // cannot be read raises its read failure (common/FileUtils.h), a copy that fails DISKERR_COPY_FILE
    // naming both files; the copies made before stay.
    void CopyPictureFiles(const QStringList& paths, SUserDataImportInfo& progress);

    QString GetMemberName() const override { return m_memberName; }
    const QString& GetDatabasePath() const { return m_databasePath; }
    // Where a file of an old layout was moved before the rebuild; empty otherwise.
    const QString& GetOldFilePath() const { return m_oldFilePath; }
    // Sets the migration done event (the migration worker, when it ends).
    void SetMigrationDone();

    // ---- the goods record mapping -----------------------------------------------------------------

    // Writes the named columns of each row from its record (row ids and records in the same order), one
    // statement per row, and marks every written row changed locally (UploadStatus 200). Column names must
    // be ones GoodsColumnBinders holds: any other is refused (DBERR_DATABASE_PREPARING) before anything is
    // written. Returns 0.
    int32_t UpdateGoodsFields(std::vector<int64_t>& rowIds, const std::vector<SGoodsRecord>& records,
                              const QStringList& columns);
    // Goods waiting for a timed listing (ApproveStatus 0) whose StartDate is at or after the time get
    // ApproveStatus -1010.
    void UpdateGoodsAtTime(const QString& time);
    // Empties Properties_alias of the goods, all in one transaction; a failure rolls the whole call back
    // and is then raised to the caller.
    void ClearSkuPropertyAlias(const QStringList& clientIds);
    // The text of the goods search for the criteria and groups (see QueryGoods).
    QString BuildQueryGoodsText(const SGoodsRecord& filter, const QStringList& groupIds) const;
    // Runs a query whose rows carry "rowid" and goods columns; the map gets one record per row id (the
    // first row of a repeated id wins).
    void QueryGoodsRecords(const QString& sql, std::map<int64_t, SGoodsRecord>& records);
    // The same for a statement already run.
    void ReadGoodsRecords(sqlite3xx::SQLite3Statement& statement, std::map<int64_t, SGoodsRecord>& records);

    // ---- goods rows, groups and upload state ------------------------------------------------------

    // Row ids of the group ordered by a Goods column (or "rowid"); any other sort column is refused with
    // DBERR_DATABASE_PREPARING.
    void GetGoodsIndexesInGroup(const QString& groupId, const QString& sortColumn, bool ascending,
                                std::vector<int64_t>& rowIds);
    // The same for the goods of the group filed under one shop category: the category must be one whole
    // id of the goods' ShopCategoryIds, so 12 does not find goods filed under 123.
    void GetGoodsIndexesInGroupByShopCategory(const QString& groupId, int64_t shopCategoryId, const QString& sortColumn,
                                              bool ascending, std::vector<int64_t>& rowIds);
    void GetExistingRowIds(const QString& groupId, const std::vector<int64_t>& rowIds, std::vector<int64_t>& existing);
    void GetToUploadGoodsIndexes(std::vector<int64_t>& rowIds);
    void GetToPicMoveGoodsIndexes(std::vector<int64_t>& rowIds);
    // Appends the row ids of the three online groups with that NumberId (the list is not emptied).
    void GetRowIdByNumberID(int64_t numberId, std::vector<int64_t>& rowIds);
    void QueryGoods(const SGoodsRecord& criteria, const QStringList& groupIds, std::vector<SGoodsQueryHit>& hits);

    // One record per row id, in the order given; a default record for an id without a row.
    void GetGoodsGeneralInfo(const std::vector<int64_t>& rowIds, std::vector<SGoodsRecord>& records);
    // Read without the description, every record is marked so (SGoodsRecord::DescriptionLeftOut).
    void GetGoodsDetailsInfo(const std::vector<int64_t>& rowIds, std::vector<SGoodsRecord>& records,
                             EGoodsRead read = EGoodsRead::Whole);
    void GetGoodsDetailsInfoEx(const std::vector<int64_t>& rowIds, std::map<int64_t, SGoodsRecord>& records);
    bool CheckGoodsDetailsInfo(const std::vector<int64_t>& rowIds, const std::set<int64_t>& categoryIds);
    void GetAllGoodsTitle(const QString& groupId, std::map<int64_t, QString>& titles);
    void GetGoodsUploadStruct(const std::vector<int64_t>& rowIds, std::vector<SGoodsUploadStruct>& rows);
    // By NumberId when it is not 0, else by ServerId; false when there is no row. A failed read raises:
    // a goods whose row could not be read is never taken for one the store does not have.
    bool GetGoodsDownloadInfo(const QString& serverId, int64_t numberId, SGoodsDownloadInfo& info);
    void GetClientIdByRowId(int64_t rowId, QString& clientId, QString& groupId);
    void GetGoodsGroupIDByIndex(int64_t rowId, QString& groupId);
    // ServerIds joined by "," (see the store's description of the empty entries) and the NumberIds.
    void GetGoodsServerID(const std::vector<int64_t>& rowIds, QString& serverIds, std::vector<int64_t>& numberIds);
    // Adds the goods of an online group keyed by NumberId (decimal) when the flag is set, else by
    // ServerId; a key already in the map keeps its first value.
    void GetOnlineSellingGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids);
    void GetOnlineStorageGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids);
    void GetContrabandGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids);
    // 0 when there is no such goods; store failures are raised.
    int64_t GetGoodsRebate(const QString& clientId);
    // The whole stored row of the goods with that ClientId and its row id; false, the record untouched,
    // when there is none. Store failures are raised.
    bool GetGoodsByClientId(const QString& clientId, SGoodsRecord& record, int64_t& rowId);
    void GetGoodsCategoryIds(std::vector<int64_t>& categoryIds);
    int32_t GetGoodsCountInGroup(const SGoodsGroupRow& group);
    // Goods of the group filed under the shop category (a whole id, as above).
    int32_t GetGoodsCountMapOnlineGroup(const QString& groupId, int64_t shopCategoryId);

    // Gives the record a ClientId when it has none and the group's id, stores it, returns its row id.
    int64_t InsertGoods(const QString& groupId, SGoodsRecord& record);
    // The same without looking the row id up, for a caller that does not need it (a bulk import).
    void StoreNewGoods(const QString& groupId, SGoodsRecord& record);
    int32_t UpdateAGoods(const SGoodsRecord& record);
    // UpdateAGoods of `record` over row `rowId`, whose row the caller read whole as `stored` (by
    // GetGoodsByClientId, in the transaction that writes): only the columns whose value the update would
    // change are written, so that the row ends as the whole update leaves it while the table's indexes on
    // the other columns are not written. The columns written, in the record mapping's order.
    QStringList UpdateAGoodsOverStored(int64_t rowId, const SGoodsRecord& stored, const SGoodsRecord& record);
    // Only the description of the goods with this client id: no index of the goods table is touched.
    int32_t UpdateGoodsDescription(const QString& clientId, const QString& description);
    // Deletes the rows and returns their ClientIds; their pictures, videos and SKUs are the caller's.
    QStringList DeleteGoods(const std::vector<int64_t>& rowIds);
    void MoveGoods(const std::vector<int64_t>& rowIds, const QString& groupId);
    // After a move that must upload the goods' pictures (and videos) again: their rows go back to state 2
    // without marketplace ids.
    void ChangePic4MoveGoods(const std::vector<int64_t>& rowIds);
    void ChangeVideo4MoveGoods(const std::vector<int64_t>& rowIds);
    void SetGoodsSyncStatus(const std::vector<int64_t>& rowIds, int32_t status);
    void SetGoodsServerId(const std::vector<int64_t>& rowIds, const QString& serverId, int64_t numberId);
    void SetGoodsUploadResult(int64_t rowId, bool fileInUploadGroup, const QString& message);
    void SetUploadErrorResult(int64_t rowId, const QString& message);
    // An update of the goods was sent and its answer never came: it stays changed here (UploadStatus 200)
    // and marked for upload as it is, with the message saying that its next upload looks the item up first.
    void SetUploadUndecided(int64_t rowId, const QString& message);
    void UpdateNumberID(int64_t numberId, const QString& serverId);
    // The ids of a goods the marketplace has just added, with its pending-add mark cleared: one write.
    void SetAddedGoodsIds(int64_t rowId, const QString& serverId, int64_t numberId);
    // After a publish whose ids are stored already: the goods takes the marketplace's modification time,
    // an empty UploadFailedMsg and UploadStatus 100 (in step). The ids are left alone, so that neither of
    // their indexes is written again.
    void SetGoodsUploaded(int64_t rowId, const QString& lastModifyTime);

    // An add of the goods whose answer was lost may have put it on the marketplace: the server time (seconds)
    // at which that add began, kept until the item is found or an add's outcome is known; 0 for none (also
    // for a row that does not exist). Setting 0 clears it.
    int64_t GetPendingAddTime(int64_t rowId);
    void SetPendingAddTime(int64_t rowId, int64_t addStarted);
    // Whether a goods other than row `rowId` names the item (by either id).
    bool OtherGoodsNamesItem(int64_t rowId, const QString& serverId, int64_t numberId);

    void SaveUniqueGoodsRecord(const QString& serverId, int64_t numberId, const QString& md5);
    void GetUniqueGoodsMd5ByServerId(std::map<QString, QString>& md5s);
    void GetUniqueGoodsMd5ByNumberId(std::map<int64_t, QString>& md5s);
    void DeleteOldUniqueGoods(const QString& time);

    void GetAllGroups(std::vector<SGoodsGroupRow>& groups);
    int32_t InserGroup(const SGoodsGroupRow& group);
    int32_t SetGroupName(const SGoodsGroupRow& group);
    int32_t SetGroupExtraInfo(const SGoodsGroupRow& group);
    int32_t SetGroupParent(const SGoodsGroupRow& group);
    int32_t DeleteGroup(const SGoodsGroupRow& group);
    int32_t SetGoodsGroupFlags(const SGoodsGroupRow& group);

    // ---- pictures, videos, SKUs and user info ----------------------------------------------------

    // Appends the goods' pictures ordered by Type, then PicIndex.
    void GetPicUnitProperty(const QString& goodsId, std::vector<SPicUnit>& pictures);
    void GetPicClientIdAndServerId(const QString& goodsId, int32_t picIndex, int32_t type, const QString& properties,
                                   QString& picClientId, QString& picServerId);
    void GetMainPicUrl(const QString& goodsId, QString& url, QString& name, int32_t& imgStatus);
    // The names of the goods' main pictures in PicIndex order, joined without separator.
    QString GetPicNames(const QString& goodsId);
    // GetPicNames of the goods of each row id, in one read; a goods without main pictures has no entry.
    void GetPicNamesOfRows(const std::vector<int64_t>& rowIds, std::map<int64_t, QString>& names);
    int32_t GetPicUseCount(const QString& pictureName) override;
    // Every distinct picture Name; returns the number of rows read.
    int32_t GetAllPicNames(std::unordered_set<QString>& names);
    void UpdateOrInsertPicUnit(const SPicUnit& picture);
    // The marketplace's answer to a picture sent for the goods: PicServerId, Url and ImgStatus of the row
    // of its PicClientId, changed in place (none of the table's indexes is written). False when there is
    // no such row.
    bool SetPicUnitUploaded(const SPicUnit& picture);
    void DeletePicUnit(const SPicUnit& picture);
    void DeleteAnPicByIndexAndType(const QString& goodsId, int32_t picIndex, int32_t type, const QString& properties);
    // Per goods: deletes its SKU pictures never uploaded, marks its uploaded ones for deletion (3); one
    // transaction. A failure rolls the whole call back and is then raised to the caller.
    void DeletePicUnits(const QStringList& goodsIds);
    // The sale data of goods that change to a category whose sale properties do not match: per goods its
    // SKU rows are deleted, its Properties_alias emptied, its SKU pictures never uploaded deleted and its
    // uploaded ones marked for deletion (3). One whole; inside a transaction of the caller a savepoint of
    // it, so it commits or rolls back with the caller's other writes.
    void ClearSaleData(const QStringList& goodsIds);
    // Applies each change to the main picture at its index of every goods and marks each goods changed
    // locally (UploadStatus 200), as one whole (a savepoint inside a transaction of the caller). A local
    // file is copied into the member's picture folder under its MD5 unless that file is there; a copy that
    // fails raises DISKERR_COPY_FILE and nothing is written. Returns 0.
    int32_t SavePicUnitByIndex(const std::vector<int64_t>& rowIds, const std::vector<SGoodsRecord>& records,
                               const std::vector<SMainPicChange>& changes);

    void GetVideoUnits(const QString& goodsId, std::vector<SVideoUnit>& videos);
    void GetVideoClientIdAndServerId(const QString& goodsId, int64_t videoId, QString& videoClientId,
                                     int64_t& videoServerId);
    int32_t GetVideoUseCount(const QString& previewName) override;
    // Every distinct VideoPreviewName; returns the number of rows read.
    int32_t GetAllVideoPreviewNames(std::unordered_set<QString>& names);
    void UpdateOrInsertVideoUnit(const SVideoUnit& video);
    void DeleteVideoUnit(const SVideoUnit& video);
    void DeleteVideoByGoodsAndVideoId(const QString& goodsId, int64_t videoId);

    // Appends the goods' SKU rows; their Id stays 0.
    void GetSkuUnitsByGoodsId(const QString& goodsId, std::vector<SSkuUnit>& skus);
    int32_t GetSkuCountByGoodsId(const QString& goodsId);
    void UpdateOrInsertSkuUnit(const SSkuUnit& sku);
    // Deletes every SKU row of each goods, in one transaction. A failure rolls the whole call back and is
    // then raised to the caller.
    void DeleteSkuUnits(const QStringList& goodsIds);
    // Replaces every SKU row of the goods by the given rows (each stored as it is, a replace on goods and
    // combination) as one whole: a failure keeps the goods' earlier rows and is raised to the caller.
    // Inside a transaction of the caller it is a savepoint of that transaction.
    void ReplaceSkuUnits(const QString& goodsId, const std::vector<SSkuUnit>& skus);
    // ReplaceSkuUnits unless the goods' stored SKU rows already are `skus`, in that order, every field the
    // store writes the same (their Id included); true when they were replaced.
    bool ReplaceChangedSkuUnits(const QString& goodsId, const std::vector<SSkuUnit>& skus);

    // Reads the member's row into the record when there is one; the record stays as it is otherwise.
    void GetUserInfo(const QString& userName, SUserInfo& info);
    void UpdateOrInsertUserInfo(const SUserInfo& info);
    QString GetDbNum(const QString& userName);
    void SetUserInfoDbNum(const QString& userName, const QString& dbNum);
    int32_t GetVerticalMarket(const QString& userName);
    int32_t GetMediaSupport(const QString& userName);
    void SetMediaSupport(const QString& userName, int32_t mediaSupport);

    // ---- reference data ---------------------------------------------------------------------------

    int32_t UpdateOrInsertCategory(const CategoryRecord& category);
    int32_t UpdateFeatures(const CategoryRecord& category);
    int32_t DeleteCategory(int64_t categoryId);
    void UpdateOrInsertCategoryProperty(const CategoryPropertyRecord& property);
    void DeleteCategoryProperty(int64_t categoryId, int32_t propertyId);
    int32_t UpdateOrInsertCategoryPropertyValue(const CategoryPropertyValueRecord& value);
    void DeleteCategoryPropertyValue(int64_t categoryId, int32_t propertyId, int32_t valueId);
    int32_t DeleteCategoryPropertyValueExceptBrand(int32_t propertyId);
    int32_t DeleteCategoryPropertyValueEqualBrand(int32_t propertyId);
    int32_t UpdateOrInsertPropertyValueRelation(const SPropertyValueRelation& relation);
    int32_t InsertShopCategory(const ShopCategoryRecord& category);
    int32_t InsertPostPage(const PostPageRecord& postPage);
    int32_t InsertShopCategoryMapGroup(const SShopCategoryMapRow& row);
    void SetLastUpdateTime(const QString& dataName, const QString& time);

    void ClearCategory();
    void ClearCategoryProperty();
    void ClearCategoryPropertyValue();
    void ClearShopCategory();
    void ClearPostPages();
    void ClearShopCategoryMapGroup();
    void ClearAllGoodsUploadFlags();

    void GetCategories(std::vector<CategoryRecord>& categories);
    void GetShopCategories(std::vector<ShopCategoryRecord>& categories);
    void GetPostPages(std::vector<PostPageRecord>& postPages);
    // A failure while reading leaves what was read so far and is not raised.
    void GetShopCategoryMapGroups(std::vector<SShopCategoryMapRow>& rows);
    void GetCategoryFeatures(int64_t categoryId, QString& features) override;
    void GetParentCategoryId(int64_t categoryId, int64_t& parentId) override;
    // Replaces the list of parent ids ("1,2,3") by their children's ids and adds those to the set; false,
    // changing nothing, when they have none. Ids are read as 64-bit values.
    bool GetChildCategoryIds(QString& parentIds, std::set<int64_t>& ids);
    // Every category below the starting ones, level by level; stops also when a level adds no new id.
    void GetAllChildCategoryIds(QString& parentIds, std::set<int64_t>& ids);
    void GetPropertyByCategory(int64_t categoryId, std::vector<CategoryPropertyRecord>& properties,
                               std::multimap<int32_t, CategoryPropertyValueRecord>& values);
    void GetAllPropertiesByCategory(int64_t categoryId, std::vector<std::pair<int32_t, int32_t>>& parents);
    void GetPropertyTree(int64_t categoryId, int32_t& salePropertyCount, std::vector<SCategoryPropertyNode>& nodes);
    void GetValueByCategory(const std::map<int32_t, SCategoryPropertyNode>& properties,
                            std::multimap<int32_t, CategoryPropertyValueRecord>& values);
    void GetPropertyValuesByCategory(const CategoryPropertyValueRecord& category, int32_t propertyId,
                                     std::vector<CategoryPropertyValueRecord>& values);
    void GetAllValusIdAndNameByCategory(int64_t categoryId, std::unordered_map<int32_t, QString>& names);
    bool GetValueByCategoryAndProperty(int64_t categoryId, int32_t propertyId, int32_t valueId);
    bool IsHaveValueId(int64_t valueId, int64_t propertyId, int64_t categoryId, QString& valueName);
    void GetAddtionalProperty(int64_t categoryId, int32_t parentPropertyId, int32_t parentValueId,
                              std::map<int32_t, CategoryPropertyRecord>& properties,
                              std::multimap<int32_t, CategoryPropertyValueRecord>& values);
    // The id of the seller's own value of that name (BusinessBrand 250); -1 when there is none.
    int32_t GetEditKeyPropertyValue(int64_t categoryId, int32_t propertyId, const QString& valueName);
    void GetForceValue(int64_t categoryId, const std::multimap<int32_t, int32_t>& keyProperties,
                       std::vector<std::pair<int32_t, int32_t>>& forcedValues, QString& description);
    void GetAliasNameByPropertyId(const QString& propertyId, QString& aliasName);
    void GetLastUpdateTime(const QString& dataName, QString& time);
    QString GetCategoryTableName() const;
    QString GetCategoryPropertyTableName() const;
    QString GetCategoryPropertyValueTableName() const;

private:
    using UpgradeStep = void (CUserDB::*)();

    bool IsOwnerThread() const;
    // A statement of a fixed text on the calling thread's connection, kept there for the next call;
    // KeepQuery also runs it.
    CKeptStatement Keep(const QString& sql);
    CKeptStatement KeepQuery(const QString& sql);
    // An id-list statement over `rowIds`, `bind` setting its other parameters and `read` (when set)
    // reading its rows. One row, the usual case of a run that goes goods by goods, takes a kept statement
    // with the row bound: preparing an UPDATE of the goods table costs more than running it.
    void RunOverRowIds(EDbText text, const std::vector<int64_t>& rowIds,
                       const std::function<void(sqlite3xx::SQLite3Statement&)>& bind,
                       const std::function<void(sqlite3xx::SQLite3Statement&)>& read = {});
    // Reopens the calling thread's own connection after a compaction.
    void ReopenOwnConnection();
    // Opens the store's file on the connection with the settings every connection of the store has.
    void OpenConnection(sqlite3xx::SQLite3Database& db);
    static void ApplyConnectionSettings(sqlite3xx::SQLite3Database& db);

    void CheckVersion();
    void RebuildOldLayout();
    // Puts back the old file of a layout migration that did not end (see MigrationRunner).
    void RecoverUnfinishedMigration();
    QString MigrationMarkerPath() const { return m_databasePath + QStringLiteral(".migrating"); }
    void RunUpgrades(double version);
    // Builds the schema of a new store on the connection, the main one or that to the file a new store is
    // made in (database/NewStoreFile.h).
    void BuildDatabase(sqlite3xx::SQLite3Database db);
    // Runs the statements in one transaction, each failing one logged to dblog.log and skipped; with
    // `writeVersion` the version statement follows the list.
    void RunSchemaStatements(sqlite3xx::SQLite3Database db, const SSchemaStatements& statements, bool writeVersion);
    void RunUpgradeStep(int index);
    void DB4_1ToDB4_2();
    void DB4_2ToDB4_3();
    void DB4_3ToDB4_4();
    void DB4_4ToDB4_5();
    void DB4_5ToDB4_6();
    void DB4_6ToDB4_7();
    void DB4_7ToDB4_8();
    void DB4_8ToDB4_9();
    void DB4_9ToDB5_0();
    void DB5_0ToDB5_1();
    void DB5_1ToDB5_2();

    // Runs a statement of the goods group set bound with the group row; the rows it changed.
    int32_t ExecGroupStatement(const QString& sql, const SGoodsGroupRow& group);
    // Shared by the three online-group readers.
    void GetOnlineGroupGoodsIds(const QString& sql, bool keyByNumberId, OnlineGoodsIdMap& ids);
    // Runs a statement that takes one goods id per call for each id, in one transaction; a failure rolls
    // back and is raised.
    void RunPerGoodsInTransaction(const QStringList& goodsIds, const std::vector<QString>& sqls, bool bindFirst);

    CStatementCache m_statements;  // emptied before a connection is closed or given up
    sqlite3xx::SQLite3Database m_main;
    sqlite3xx::SQLite3Database m_spare;
    QString m_databasePath;
    std::thread::id m_ownerThread;
    std::thread::id m_spareThread;
    std::mutex m_spareLock;  // guards m_spare and m_spareThread against two workers asking at once
    QString m_oldFilePath;

    // The migration done event: manual reset, created non-signalled.
    std::mutex m_migrationLock;
    std::condition_variable m_migrationDone;
    bool m_migrationSignalled = false;

    QString m_memberName;
    double m_openedVersion = -1;
    UpgradeStep m_upgradeSteps[12] = {};  // indexed 1 to 11
};
