// Pasting and copying goods into a group: each copy is a new goods of the group with a new ClientId,
// without marketplace ids, with copies of the source's pictures, SKUs and videos (the picture files
// themselves are shared).

#include "app/core/groups/GoodsGroup.h"

#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupMgr.h"
#include "common/FileUtils.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

namespace {

// The stored goods of the row ids, in their order. Only goods that are there: a row id without a row would
// paste a blank goods.
std::vector<SGoodsRecord> StoredGoods(CUserDB& store, const std::vector<int64_t>& rowIds) {
    std::map<int64_t, SGoodsRecord> found;
    store.GetGoodsDetailsInfoEx(rowIds, found);
    std::vector<SGoodsRecord> records;
    for (const int64_t rowId : rowIds) {
        const auto hit = found.find(rowId);
        if (hit != found.end())
            records.push_back(hit->second);
    }
    return records;
}

constexpr int32_t kRemovedUnit = ImgToDelete;  // a picture or video to be deleted on the marketplace: never copied
constexpr int32_t kToUpload = ImgToUpload;
static_assert(kRemovedUnit == VideoToDelete && kToUpload == VideoToUpload);

}  // namespace

void CGoodsGroup::CopyGoodsRows(const QString& fromClientId, const QString& toClientId) {
    if (fromClientId.isEmpty())
        return;
    CUserDB& store = Store();
    std::vector<SPicUnit> pictures;
    store.GetPicUnitProperty(fromClientId, pictures);
    for (SPicUnit& picture : pictures) {
        if (picture.ImgStatus == kRemovedUnit)
            continue;
        picture.GoodsId = toClientId;
        picture.PicServerId.clear();
        picture.PicClientId = NewUuidText();
        picture.ImgStatus = kToUpload;
        store.UpdateOrInsertPicUnit(picture);
    }
    std::vector<SSkuUnit> skus;
    store.GetSkuUnitsByGoodsId(fromClientId, skus);
    for (SSkuUnit& sku : skus) {
        sku.GoodsId = toClientId;
        sku.Id = 0;
        store.UpdateOrInsertSkuUnit(sku);
    }
    std::vector<SVideoUnit> videos;
    store.GetVideoUnits(fromClientId, videos);
    for (SVideoUnit& video : videos) {
        if (video.VideoStatus == kRemovedUnit)
            continue;
        video.GoodsId = toClientId;
        video.VideoServerId = 0;
        video.VideoClientId = NewUuidText();
        video.VideoStatus = kToUpload;
        store.UpdateOrInsertVideoUnit(video);
    }
}

int64_t CGoodsGroup::StorePastedGoods(const SGoodsRecord& source, SGoodsRecord& pasted) {
    pasted = source;
    pasted.ClientId.clear();
    pasted.ServerId.clear();
    pasted.NumberId = 0;
    const int64_t rowId = Store().InsertGoods(m_row.Id, pasted);
    CopyGoodsRows(source.ClientId, pasted.ClientId);
    return rowId;
}

void CGoodsGroup::PasteGoods(const std::vector<SGoodsRecord>& records) {
    if (records.empty())
        return;
    std::vector<int64_t> rowIds;
    rowIds.reserve(records.size());
    {
        // All or nothing: a failure half-way would leave goods in the store that the group does not list.
        sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
        CStoreTransaction transaction(db);
        SGoodsRecord pasted;
        for (const SGoodsRecord& record : records)
            rowIds.push_back(StorePastedGoods(record, pasted));
        transaction.Commit();
    }
    AppendNewGoods(rowIds);
}

void CGoodsGroup::PasteGoodsRecord(const SGoodsRecord& source, SGoodsRecord& pasted) {
    int64_t rowId = 0;
    {
        sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
        CStoreTransaction transaction(db);
        rowId = StorePastedGoods(source, pasted);
        transaction.Commit();
    }
    AppendNewGoods({rowId});
}

void CGoodsGroup::PasteGoodsByRowIds(const std::vector<int64_t>& rowIds) {
    if (rowIds.empty())
        return;
    PasteGoods(StoredGoods(Store(), rowIds));
}

void CGoodsGroup::PasteGoodsAtPositions(const std::vector<int32_t>& positions, IGoodsGroup* target) {
    if (positions.empty() || !target)
        return;
    const std::vector<int64_t> rowIds = RowIdsAtPositions(positions);
    if (rowIds.empty())
        return;
    target->PasteGoods(StoredGoods(Store(), rowIds));
}

bool CGoodsGroup::CopyGoods(int64_t rowId, SGoodsRecord& record) {
    if (rowId != 0) {
        std::map<int64_t, SGoodsRecord> found;
        Store().GetGoodsDetailsInfoEx({rowId}, found);
        const auto hit = found.find(rowId);
        if (hit == found.end())
            return false;
        PasteGoodsRecord(hit->second, record);
        return true;
    }
    SGoodsRecord blank;
    blank.Quantity = 1;
    blank.Duration = 7;
    blank.AutoRepost = 1;
    ILoginedUser* member = m_manager ? m_manager->GetMember() : nullptr;
    if (!member) {
        IUserCenter* users = GetUserCenter();
        member = users ? users->GetLoginedUser() : nullptr;
    }
    if (member && member->GetUserInfo().UserType == 1) {
        blank.HaveInvoice = 1;
        blank.HaveGuarantee = 1;
        blank.HaveFastDeliver = 1;
        blank.Action_Point = 1;
        blank.InShopWindow = 1;
    }
    PasteGoodsRecord(blank, record);
    return true;
}
