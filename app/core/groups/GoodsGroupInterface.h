#pragma once
// One node of the member's goods-group tree as the workspace, the views and the workers reach it
// (IGoodsGroup): its place in the tree, its name and flags, its goods counts, the ordered list of the row
// ids of its goods (the order the goods list shows), and every goods-store operation scoped to the group.
// CGoodsGroup (app/core/groups/GoodsGroup.h) implements it over the goods store; CQueryGoodsGroup
// (app/core/groups/QueryGoodsGroup.h) holds search results behind the same interface.
//
// Goods are addressed either by list position (an index into the group's row-id list, as the goods list
// shows it) or by 64-bit row id; the operations that take positions say so, and positions at or past the
// end of the list are passed over. Store failures raise CXException from the goods store and pass through
// unchanged; lists and counts change only after the store calls of a step succeeded, and a row-id list
// whose length no longer matches the goods count is read again on its next use.
//
// The model has no lock: it is used on the UI thread, and on the worker of a long operation while the
// main window keeps the goods list locked. The goods store gives each thread its own connection.

#include "database/GoodsRecords.h"
#include "database/UserDBRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

// The flag bits of a group row.
namespace goodsgroup {
// Protected: rename, extra info, move, delete and delete-tree refuse the group. 0x1 also marks a group
// that holds goods of its own (see kNotSummed).
constexpr int32_t kProtected = 0x1;
constexpr int32_t kProtectedToo = 0x2;
constexpr int32_t kTemplateFamily = 0x4;
constexpr int32_t kDustbinFamily = 0x8;
// Counts are not summed into the ancestors at load. Without kProtected the group is a shop-category
// view: its goods are those of the OnlineSelling group filed under the group's shop category.
constexpr int32_t kNotSummed = 0x10;
// Cleared, like the two protection bits, in groups created under this one.
constexpr int32_t kNotInherited = 0x20;
constexpr int32_t kStockFamily = 0x40;
// Works on the logged-in member's goods store; its list is always ordered by Title ascending.
constexpr int32_t kUserStore = 0x100;
// Goods moved in keep the upload state of their pictures and videos.
constexpr int32_t kKeepsUploadState = 0x200;

// New goods (templates, pastes, imports from the list) go only into the template and stock families,
// never into search results.
inline bool TakesNewGoods(int32_t flags) { return !(flags & kUserStore) && (flags & (kTemplateFamily | kStockFamily)); }
// Goods and groups are dragged out of, and dropped into, the template, Dustbin and stock families only.
inline bool TakesDraggedItems(int32_t flags) {
    return !(flags & kUserStore) && (flags & (kTemplateFamily | kDustbinFamily | kStockFamily));
}

// The built-in groups by type, as the goods store's special-group lookup takes them.
enum EBuiltinGroup : uint32_t {
    kRootGroup = 0,
    kTemplateGroup = 1,
    kStockGroup = 2,
    kUploadGroup = 3,
    kErrorGroup = 4,
    kDustbinGroup = 5,
    kOnlineSellingGroup = 6,
    kOnlineStorageGroup = 7,
    kContrabandGroup = 8,
    kQueryItemGroup = 9,
};
}  // namespace goodsgroup

class IGoodsGroup {
public:
    // ---- the node ---------------------------------------------------------------------------------

    virtual bool IsValid() const = 0;
    // True for the manager's root.
    virtual bool IsRoot() const = 0;
    // Whether a direct child has exactly that name (case-sensitive).
    virtual bool HasChildName(const QString& name) const = 0;
    virtual QString GetId() const = 0;
    virtual QString GetTranslationKey() const = 0;
    virtual QString GetName() const = 0;
    // False for a protected group, an empty name, or a name a sibling already has; true (storing
    // nothing) for the current name.
    virtual bool SetName(const QString& name) = 0;
    virtual QString GetExtraInfo() const = 0;
    // Refused (false) for a protected group; a changed text is stored.
    virtual bool SetExtraInfo(const QString& extraInfo) = 0;
    // Null for the root and for groups outside the tree.
    virtual IGoodsGroup* GetParent() const = 0;
    // Moves the group with its subtree under `parent`. False for a protected group, a missing or root
    // parent, a parent inside the group's own subtree (the group itself included), or a parent that
    // already has a child of the group's name; true without change for the current parent.
    virtual bool SetParent(IGoodsGroup* parent) = 0;
    // Creates and stores a child named MakeUniqueChildName(name); null under the root or when the group
    // is not in a manager.
    virtual IGoodsGroup* AddChildGroup(const QString& name, const QString& extraInfo) = 0;
    // Creates and stores a child with exactly that name; null when a child already has it, and under
    // the root.
    virtual IGoodsGroup* AddChildGroupNamed(const QString& name, const QString& extraInfo) = 0;
    virtual int32_t GetChildCount() const = 0;
    // Empties the list, then fills in the direct children in order.
    virtual void GetChildren(std::vector<IGoodsGroup*>& children) const = 0;
    virtual IGoodsGroup* GetFirstChild() const = 0;
    virtual IGoodsGroup* GetNextSibling() const = 0;
    // Deletes the group row and destroys the object, when the group is not protected, has no child and
    // either is a shop-category view or has no goods; true when it did (the object is gone then).
    virtual bool Delete() = 0;
    // Deletes the group with its goods and its whole subtree (protected groups refuse; a shop-category
    // view keeps its goods, which belong to OnlineSelling). The object is gone afterwards unless refused.
    virtual void DeleteGroupTree() = 0;
    virtual void SetFlags(int32_t flags) = 0;
    virtual int32_t GetFlags() const = 0;

    // ---- counts and the row-id list ---------------------------------------------------------------

    // Goods directly in the group.
    virtual int32_t GetGoodsCount() const = 0;
    // Goods of the group and, where counted, of its descendants.
    virtual int32_t GetTotalGoodsCount() const = 0;
    // The group whose goods were searched, for a search-result group; null otherwise.
    virtual IGoodsGroup* GetQueryRecord() const = 0;
    // Adds the signed delta to the goods count and (unless the group is a shop-category view) to the
    // totals of the group and every ancestor; nothing when the count would go negative.
    virtual void AdjustGoodsCount(int32_t delta) = 0;
    // Row id and title of every goods directly in the group.
    virtual void GetAllGoodsTitles(std::map<int64_t, QString>& titles) = 0;
    // Appends the row id at each position in order; positions at or past the end are passed over.
    virtual void GetRowIdsAtPositions(const std::vector<int32_t>& positions, std::vector<int64_t>& rowIds) = 0;
    // Adds the delta to the total of a group that works on the member's store; nothing otherwise.
    virtual void AddTotalGoodsCount(int32_t delta) = 0;
    // Appends rows added to the group behind the model's back (row ids above the largest listed) and
    // counts them up the ancestors; returns the goods count. A list never read is not read for it: the
    // rows the store holds beyond the count are counted the same way, and the list is read on its next use.
    virtual int32_t LoadGoodsIndexes() = 0;
    virtual bool IsUserStoreGroup() const = 0;
    virtual IGoodsGroup* FindChildByName(const QString& name) const = 0;
    // The name itself when no child has it, else the first of "name (1)", "name (2)", ... that none has.
    virtual QString MakeUniqueChildName(const QString& name) const = 0;

    // ---- reading goods ----------------------------------------------------------------------------

    // The list columns of the goods at the positions.
    virtual void GetGoodsRecords(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records) = 0;
    // The full records at the positions, in row-id order of the positions; a new-goods condition the
    // seller may not offer in the goods' category reads as second-hand (the store is not changed). Read
    // without the description, the records show and change other columns only (SGoodsRecord::
    // DescriptionLeftOut): the store refuses to write their descriptions.
    virtual void GetGoodsRecord(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records,
                                EGoodsRead read = EGoodsRead::Whole) = 0;
    virtual int32_t GetSkuCount(const QString& goodsId) = 0;
    // The ServerIds joined by "," and the NumberIds of the goods at the positions.
    virtual void GetGoodsServerIds(const std::vector<int32_t>& positions, QString& serverIds,
                                   std::vector<int64_t>& numberIds) = 0;

    // ---- writing goods ----------------------------------------------------------------------------

    // Writes the named columns of the goods (nothing for an empty column list); the rows written are
    // marked changed locally.
    virtual void UpdateGoodsColumns(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                                    const QStringList& columns) = 0;
    virtual void UpdateGoodsColumnsByRowIds(const std::vector<int64_t>& rowIds,
                                            const std::vector<SGoodsRecord>& records, const QStringList& columns) = 0;
    // Applies the main-picture changes to the goods at the positions.
    virtual void UpdatePicUnitColumns(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                                      const std::vector<SMainPicChange>& changes) = 0;
    // Rewrites every column of the goods row with the record's ClientId; list and counts stay.
    virtual void UpdateGoods(const SGoodsRecord& record) = 0;
    // Stores the record in this group (a ClientId is made when it has none) and lists it last; returns
    // the new row id.
    virtual int64_t InsertGoods(SGoodsRecord& record) = 0;
    // A non-zero row id pastes a copy of that goods (false when there is none); row id 0 creates a new
    // blank goods. `record` receives what was stored.
    virtual bool CopyGoods(int64_t rowId, SGoodsRecord& record) = 0;
    // InsertGoods with a new ClientId.
    virtual int64_t AddGoods(SGoodsRecord& record) = 0;
    // Pastes the goods of the row ids (read from this group's store) into this group.
    virtual void PasteGoodsByRowIds(const std::vector<int64_t>& rowIds) = 0;
    // Has `target` paste the goods at the positions of this group.
    virtual void PasteGoodsAtPositions(const std::vector<int32_t>& positions, IGoodsGroup* target) = 0;
    // Stores a copy of each record as a new goods of this group (new ClientId, no marketplace ids) with
    // copies of its pictures, SKUs and videos.
    virtual void PasteGoods(const std::vector<SGoodsRecord>& records) = 0;
    // PasteGoods of one record; `pasted` receives what was stored.
    virtual void PasteGoodsRecord(const SGoodsRecord& source, SGoodsRecord& pasted) = 0;
    virtual void SetGoodsSyncStatusByRowIds(const std::vector<int64_t>& rowIds, int32_t status) = 0;
    virtual void SetGoodsSyncStatusAtPositions(const std::vector<int32_t>& positions, int32_t status) = 0;
    // Every goods directly in the group.
    virtual void SetAllGoodsSyncStatus(int32_t status) = 0;
    virtual void SetAllGoodsServerId(const QString& serverId, int64_t numberId) = 0;
    virtual void SetGoodsServerId(const std::vector<int64_t>& rowIds, const QString& serverId, int64_t numberId) = 0;
    virtual void SetGoodsServerIdAtPositions(const std::vector<int32_t>& positions, const QString& serverId,
                                             int64_t numberId) = 0;
    // Copies the goods of an old goods database into this group (see CUserDB); false when it could not.
    virtual bool ImportGoodsFromOldDB(const QString& oldFilePath, SUserDataImportInfo& progress, int32_t mode) = 0;

    // ---- moving and deleting goods ----------------------------------------------------------------

    // Moves goods of this group into `target`. A move the model refuses is refused before the store
    // moves any row; a move the store made is reflected in both groups' lists and counts.
    // `loadSource` reads this group's list first.
    virtual void MoveGoodsTo(const std::vector<int64_t>& rowIds, IGoodsGroup* target, bool loadSource) = 0;
    virtual void MoveGoodsFromPositions(const std::vector<int32_t>& positions, IGoodsGroup* target) = 0;
    // Drops the row ids from a search-result group's results; nothing in an ordinary group.
    virtual void RemoveQueryResults(const std::vector<int64_t>& rowIds) = 0;
    // Moves the goods of this group and of its whole subtree into `target`, marking them not for upload
    // and, with `clearIds`, forgetting their marketplace ids.
    virtual void MoveAllGoodsTo(IGoodsGroup* target, bool clearIds) = 0;
    // Deletes the goods at the positions with their pictures, videos and SKUs; the counts fall by the
    // goods actually deleted.
    virtual void DeleteGoods(const std::vector<int32_t>& positions) = 0;
    // Deletes every goods directly in the group.
    virtual void DeleteOwnGoods() = 0;
    // Deletes the goods of the group and of its whole subtree (and drops its search results).
    virtual void DeleteAllGoods() = 0;

    // ---- pictures, videos and SKUs, by goods ClientId ---------------------------------------------

    // Stores each unit that names a file; units without a file name are passed over.
    virtual void AddPicUnits(const std::vector<SPicUnit>& pictures) = 0;
    virtual void AddVideoUnits(const std::vector<SVideoUnit>& videos) = 0;
    // Deletes the goods' picture rows, then each picture file no row names any more.
    virtual void DeletePicUnits(const QStringList& goodsIds) = 0;
    // Deletes the goods' video rows, then each preview file no row names any more.
    virtual void DeleteVideoUnits(const QStringList& goodsIds) = 0;
    // Replaces the goods' rows by the units; a file the new units still name is kept.
    virtual void ReplacePicUnits(const QStringList& goodsIds, const std::vector<SPicUnit>& pictures) = 0;
    virtual void ReplaceVideoUnits(const QStringList& goodsIds, const std::vector<SVideoUnit>& videos) = 0;
    virtual void SaveSkuUnits(const std::vector<SSkuUnit>& skus) = 0;
    virtual void DeleteSkuUnits(const QStringList& goodsIds) = 0;
    virtual void GetPicUnits(const QString& goodsId, std::vector<SPicUnit>& pictures) = 0;
    virtual void GetVideoUnits(const QString& goodsId, std::vector<SVideoUnit>& videos) = 0;
    virtual void GetSkuUnits(const QString& goodsId, std::vector<SSkuUnit>& skus) = 0;
    virtual void GetPicClientIdAndServerId(const QString& goodsId, int32_t picIndex, int32_t type,
                                           const QString& properties, QString& picClientId, QString& picServerId) = 0;
    virtual void GetVideoClientIdAndServerId(const QString& goodsId, int64_t videoId, QString& videoClientId,
                                             int64_t& videoServerId) = 0;
    virtual void DeletePicByIndexAndType(const QString& goodsId, int32_t picIndex, int32_t type,
                                         const QString& properties) = 0;
    virtual void SavePicUnit(const SPicUnit& picture) = 0;
    virtual void SaveVideoUnit(const SVideoUnit& video) = 0;
    virtual void DeleteVideoByVideoId(const QString& goodsId, int64_t videoId) = 0;

    // ---- store lookups ----------------------------------------------------------------------------

    virtual QString GetDbNum(const QString& userName) = 0;
    virtual void GetOnlineSellingGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) = 0;
    virtual void GetOnlineStorageGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) = 0;
    virtual void GetContrabandGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) = 0;

    virtual ~IGoodsGroup() = default;
};
