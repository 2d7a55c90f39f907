#pragma once
// A goods group of the member's tree over the goods store (CGoodsGroup): the group row, its place among
// its parent's children, its goods counts and the lazily read list of the row ids of its goods in the
// manager's sort order. Every operation of IGoodsGroup (app/core/groups/GoodsGroupInterface.h) is here.
// The manager (CGoodsGroupMgr) creates, links and destroys the groups of one member; a group works on
// its manager's goods store, or, with the user-store flag, on the logged-in member's.
//
// The operations are implemented by job: the node and its place in the tree (GoodsGroupTree.cpp), the
// counts and the row-id list (GoodsGroupList.cpp), reading and writing goods (GoodsGroupGoods.cpp),
// pasting and copying them (GoodsGroupPaste.cpp), moving and deleting them (GoodsGroupMove.cpp), their
// pictures, videos and SKUs (GoodsGroupUnits.cpp).

#include "app/core/groups/GoodsGroupInterface.h"
#include "app/core/groups/RowIdList.h"

#include <QString>

#include <cstdint>
#include <list>
#include <map>
#include <vector>

class CGoodsGroupMgr;
class CUserDB;

class CGoodsGroup : public IGoodsGroup {
public:
    // A group of no manager, outside any tree: counts 0, an empty row.
    CGoodsGroup() = default;
    explicit CGoodsGroup(CGoodsGroupMgr* manager);
    ~CGoodsGroup() override = default;
    CGoodsGroup(const CGoodsGroup&) = delete;
    CGoodsGroup& operator=(const CGoodsGroup&) = delete;

    // ---- the node ---------------------------------------------------------------------------------
    bool IsValid() const override;
    bool IsRoot() const override;
    bool HasChildName(const QString& name) const override;
    QString GetId() const override;
    QString GetTranslationKey() const override;
    QString GetName() const override;
    bool SetName(const QString& name) override;
    QString GetExtraInfo() const override;
    bool SetExtraInfo(const QString& extraInfo) override;
    IGoodsGroup* GetParent() const override;
    bool SetParent(IGoodsGroup* parent) override;
    IGoodsGroup* AddChildGroup(const QString& name, const QString& extraInfo) override;
    IGoodsGroup* AddChildGroupNamed(const QString& name, const QString& extraInfo) override;
    int32_t GetChildCount() const override;
    void GetChildren(std::vector<IGoodsGroup*>& children) const override;
    IGoodsGroup* GetFirstChild() const override;
    IGoodsGroup* GetNextSibling() const override;
    bool Delete() override;
    void DeleteGroupTree() override;
    void SetFlags(int32_t flags) override;
    int32_t GetFlags() const override;

    // ---- counts and the row-id list ---------------------------------------------------------------
    int32_t GetGoodsCount() const override;
    int32_t GetTotalGoodsCount() const override;
    IGoodsGroup* GetQueryRecord() const override;
    void AdjustGoodsCount(int32_t delta) override;
    void GetAllGoodsTitles(std::map<int64_t, QString>& titles) override;
    void GetRowIdsAtPositions(const std::vector<int32_t>& positions, std::vector<int64_t>& rowIds) override;
    void AddTotalGoodsCount(int32_t delta) override;
    int32_t LoadGoodsIndexes() override;
    bool IsUserStoreGroup() const override;
    IGoodsGroup* FindChildByName(const QString& name) const override;
    QString MakeUniqueChildName(const QString& name) const override;

    // ---- reading and writing goods ----------------------------------------------------------------
    void GetGoodsRecords(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records) override;
    void GetGoodsRecord(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records,
                        EGoodsRead read = EGoodsRead::Whole) override;
    int32_t GetSkuCount(const QString& goodsId) override;
    void GetGoodsServerIds(const std::vector<int32_t>& positions, QString& serverIds,
                           std::vector<int64_t>& numberIds) override;
    void UpdateGoodsColumns(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                            const QStringList& columns) override;
    void UpdateGoodsColumnsByRowIds(const std::vector<int64_t>& rowIds, const std::vector<SGoodsRecord>& records,
                                    const QStringList& columns) override;
    void UpdatePicUnitColumns(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                              const std::vector<SMainPicChange>& changes) override;
    void UpdateGoods(const SGoodsRecord& record) override;
    int64_t InsertGoods(SGoodsRecord& record) override;
    bool CopyGoods(int64_t rowId, SGoodsRecord& record) override;
    int64_t AddGoods(SGoodsRecord& record) override;
    void PasteGoodsByRowIds(const std::vector<int64_t>& rowIds) override;
    void PasteGoodsAtPositions(const std::vector<int32_t>& positions, IGoodsGroup* target) override;
    void PasteGoods(const std::vector<SGoodsRecord>& records) override;
    void PasteGoodsRecord(const SGoodsRecord& source, SGoodsRecord& pasted) override;
    void SetGoodsSyncStatusByRowIds(const std::vector<int64_t>& rowIds, int32_t status) override;
    void SetGoodsSyncStatusAtPositions(const std::vector<int32_t>& positions, int32_t status) override;
    void SetAllGoodsSyncStatus(int32_t status) override;
    void SetAllGoodsServerId(const QString& serverId, int64_t numberId) override;
    void SetGoodsServerId(const std::vector<int64_t>& rowIds, const QString& serverId, int64_t numberId) override;
    void SetGoodsServerIdAtPositions(const std::vector<int32_t>& positions, const QString& serverId,
                                     int64_t numberId) override;
    bool ImportGoodsFromOldDB(const QString& oldFilePath, SUserDataImportInfo& progress, int32_t mode) override;

    // ---- moving and deleting goods ----------------------------------------------------------------
    void MoveGoodsTo(const std::vector<int64_t>& rowIds, IGoodsGroup* target, bool loadSource) override;
    void MoveGoodsFromPositions(const std::vector<int32_t>& positions, IGoodsGroup* target) override;
    void RemoveQueryResults(const std::vector<int64_t>& rowIds) override;
    void MoveAllGoodsTo(IGoodsGroup* target, bool clearIds) override;
    void DeleteGoods(const std::vector<int32_t>& positions) override;
    void DeleteOwnGoods() override;
    void DeleteAllGoods() override;

    // ---- pictures, videos and SKUs ----------------------------------------------------------------
    void AddPicUnits(const std::vector<SPicUnit>& pictures) override;
    void AddVideoUnits(const std::vector<SVideoUnit>& videos) override;
    void DeletePicUnits(const QStringList& goodsIds) override;
    void DeleteVideoUnits(const QStringList& goodsIds) override;
    void ReplacePicUnits(const QStringList& goodsIds, const std::vector<SPicUnit>& pictures) override;
    void ReplaceVideoUnits(const QStringList& goodsIds, const std::vector<SVideoUnit>& videos) override;
    void SaveSkuUnits(const std::vector<SSkuUnit>& skus) override;
    void DeleteSkuUnits(const QStringList& goodsIds) override;
    void GetPicUnits(const QString& goodsId, std::vector<SPicUnit>& pictures) override;
    void GetVideoUnits(const QString& goodsId, std::vector<SVideoUnit>& videos) override;
    void GetSkuUnits(const QString& goodsId, std::vector<SSkuUnit>& skus) override;
    void GetPicClientIdAndServerId(const QString& goodsId, int32_t picIndex, int32_t type, const QString& properties,
                                   QString& picClientId, QString& picServerId) override;
    void GetVideoClientIdAndServerId(const QString& goodsId, int64_t videoId, QString& videoClientId,
                                     int64_t& videoServerId) override;
    void DeletePicByIndexAndType(const QString& goodsId, int32_t picIndex, int32_t type,
                                 const QString& properties) override;
    void SavePicUnit(const SPicUnit& picture) override;
    void SaveVideoUnit(const SVideoUnit& video) override;
    void DeleteVideoByVideoId(const QString& goodsId, int64_t videoId) override;

    // ---- store lookups ----------------------------------------------------------------------------
    QString GetDbNum(const QString& userName) override;
    void GetOnlineSellingGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) override;
    void GetOnlineStorageGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) override;
    void GetContrabandGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) override;

    // ---- for the manager and the search-result groups ---------------------------------------------

    // The row-id list in display order, read first when its length differs from the goods count.
    const std::vector<int64_t>& RowIds();
    // A shop-category view: flag 0x10 without 0x1.
    bool IsShopCategoryView() const;
    // Whether `group` is this group or lies below it.
    bool Contains(const IGoodsGroup* group) const;

protected:
    // The store the group works on: the logged-in member's for the user-store flag (and for a group of
    // no manager), its manager's otherwise.
    CUserDB& Store() const;
    // Adds the delta to the total of the group and every ancestor.
    void AddToTotals(int32_t delta);
    // The row ids at the positions, in the order given; positions outside the list are passed over.
    std::vector<int64_t> RowIdsAtPositions(const std::vector<int32_t>& positions);

private:
    friend class CGoodsGroupMgr;

    bool IsProtected() const;
    // Makes sure the list is read (see RowIds).
    void EnsureRowIds();
    // The list read again from the store, in the manager's order.
    void ReadRowIds();
    // Removes the row ids from the list; the number removed.
    int32_t RemoveFromList(const std::vector<int64_t>& rowIds);
    // Whether goods leaving this group leave the OnlineSelling family (this is OnlineSelling or a view).
    bool InOnlineSellingFamily() const;
    // The rows of the list whose goods has no item on the marketplace.
    std::vector<int64_t> Unpublished(const std::vector<int64_t>& rowIds);
    // Reads the lists of OnlineSelling and its views, so that they can tell which rows they list before
    // the store changes.
    void ReadOnlineSellingLists();
    // The goods leave OnlineSelling and every shop-category view that lists them.
    void LeaveOnlineSellingFamily(const std::vector<int64_t>& rowIds);
    // Every goods directly in the group as the store has them (a view: its list).
    std::vector<int64_t> OwnGoodsRowIds();
    // Moves the rows (given in their order) into the target (see MoveGoodsTo).
    void MoveRows(const std::vector<int64_t>& rowIds, CGoodsGroup* target);
    // The target as a group of this group's tree that can take goods; null otherwise.
    CGoodsGroup* MoveTarget(IGoodsGroup* target) const;
    // Appends new goods to the list and counts them up the ancestors.
    void AppendNewGoods(const std::vector<int64_t>& rowIds);
    // Stores a copy of `source` as a new goods of the group with copies of its pictures, SKUs and videos;
    // returns its row id. The list and counts are the caller's.
    int64_t StorePastedGoods(const SGoodsRecord& source, SGoodsRecord& pasted);
    // Copies the picture, SKU and video rows of one goods to another.
    void CopyGoodsRows(const QString& fromClientId, const QString& toClientId);
    // Deletes the goods rows with their pictures, videos and SKUs; returns the row ids deleted.
    std::vector<int64_t> DeleteGoodsRows(const std::vector<int64_t>& rowIds);
    // Deletes the picture (or video) rows of the goods, giving the file names they named.
    QStringList DeletePicRows(const QStringList& goodsIds);
    QStringList DeleteVideoRows(const QStringList& goodsIds);
    IGoodsGroup* CreateChild(const QString& name, const QString& extraInfo);
    // Unlinks the group from its parent's children and child names.
    void Unlink();
    // Links the group as the last child of `parent`.
    void LinkUnder(CGoodsGroup* parent);
    int64_t ShopCategoryId() const;
    CGoodsGroup* OnlineSellingGroup() const;

    CRowIdList m_rowIds;
    int32_t m_goodsCount = 0;
    int32_t m_totalGoodsCount = 0;
    CGoodsGroup* m_parent = nullptr;
    std::list<CGoodsGroup*>::iterator m_place;  // valid while m_parent is set
    CGoodsGroupMgr* m_manager = nullptr;
    SGoodsGroupRow m_row;
    std::list<CGoodsGroup*> m_children;
    std::map<QString, CGoodsGroup*> m_childNames;
};
