// The goods operations of the logged-in user that the upload, download, picture move and search call,
// and the user-info record.

#include "app/core/LoginedUser.h"

#include "app/core/GoodsPosition.h"

// Only adds the member's own store to the call; the hits are written into the caller's vector.
void CLoginedUser::SearchGoods(const SGoodsRecord& criteria, const QStringList& groupIds,
                               std::vector<SGoodsQueryHit>& hits) {
    Store().QueryGoods(criteria, groupIds, hits);
}

// A null source or target, or the same group twice, moves nothing. SetGoodsOnlineState relies on
// this and passes a null target for a state that has no group.
void CLoginedUser::MoveOneGoods(int64_t rowId, const QString& fromGroupId, IGoodsGroup* target) {
    IGoodsGroup* source = GetGroup(fromGroupId);
    if (source && target && source != target)
        source->MoveGoodsTo({rowId}, target, true);
}

void CLoginedUser::SetGoodsUploadResult(int64_t rowId, const QString& groupId, bool fileInUploadGroup,
                                        const QString& message) {
    // The move comes first and may do nothing, for example when groupId names no group; the result
    // and the message are written to the store either way.
    MoveOneGoods(rowId, groupId, BuiltinGroup(fileInUploadGroup ? goodsgroup::kUploadGroup : goodsgroup::kErrorGroup));
    Store().SetGoodsUploadResult(rowId, fileInUploadGroup, message);
}

void CLoginedUser::SetGoodsOnlineState(int64_t rowId, const QString& groupId, int32_t state) {
    // Stays null for a state outside the three cases: the goods then keeps its group, while its
    // sync status is still set to 0 below.
    IGoodsGroup* target = nullptr;
    switch (state) {
    case GoodsPositionSelling:
        target = GetOnlineSellingGroup();
        break;
    case GoodsPositionStorage:
        target = GetOnlineStorageGroup();
        break;
    case GoodsPositionHeld:
        target = GetContrabandGroup();
        break;
    default:
        break;
    }
    MoveOneGoods(rowId, groupId, target);
    Store().SetGoodsSyncStatus({rowId}, 0);
}

void CLoginedUser::GetToUploadGoods(std::vector<int64_t>& rowIds) { Store().GetToUploadGoodsIndexes(rowIds); }

void CLoginedUser::GetToPicMoveGoods(std::vector<int64_t>& rowIds) { Store().GetToPicMoveGoodsIndexes(rowIds); }

void CLoginedUser::GetGoodsUploadStruct(const std::vector<int64_t>& rowIds, std::vector<SGoodsUploadStruct>& rows) {
    Store().GetGoodsUploadStruct(rowIds, rows);
}

void CLoginedUser::SetAllGoodsNoUpload() { Store().ClearAllGoodsUploadFlags(); }

void CLoginedUser::UpdateGoodsAtTime(const QString& time) { Store().UpdateGoodsAtTime(time); }

// ---- user info -------------------------------------------------------------------------------------

void CLoginedUser::SetUserInfo(const SUserInfo& info) {
    // Read before the assignment overwrites it, so that a -1 in the new record can be replaced by
    // the value known so far.
    const int32_t knownServices = m_userInfo.Is_Service_W_Shop;
    m_userInfo = info;
    // -1: the shop services were not received this time.
    if (info.Is_Service_W_Shop == -1)
        m_userInfo.Is_Service_W_Shop = knownServices;
    // The merged member is written, not the argument, so a -1 that was just replaced does not
    // reach the database.
    if (m_userDB)
        m_userDB->UpdateOrInsertUserInfo(m_userInfo);
}

const SUserInfo& CLoginedUser::GetUserInfo() {
    // An empty UserName marks the record as not loaded, so the database is asked on first use and
    // again while the name stays empty.
    if (m_userInfo.UserName.isEmpty() && m_userDB)
        m_userDB->GetUserInfo(m_nick, m_userInfo);
    return m_userInfo;
}
