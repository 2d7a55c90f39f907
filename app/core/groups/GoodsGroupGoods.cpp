// Reading and writing the goods of a group: list columns and whole records, column updates, statuses and
// marketplace ids, new goods.

#include "app/core/groups/GoodsGroup.h"

#include "app/core/groups/GoodsGroupMgr.h"
#include "common/ServiceResult.h"
#include "database/UserDB.h"

#include <map>

namespace {

// The row ids at the positions that resolve, with the records given for those positions beside them.
void PairWithRecords(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                     const std::vector<int64_t>& list, std::vector<int64_t>& rowIds,
                     std::vector<SGoodsRecord>& paired) {
    // Stops at the shorter of the two inputs, so a position without a record, or a record without
    // a position, is ignored. With positions {4, 0}, records {A, B} and a list {10, 11}, position
    // 4 is past the end and drops out together with A, leaving rowIds {10} and paired {B}.
    for (size_t i = 0; i < positions.size() && i < records.size(); ++i) {
        const int32_t position = positions[i];
        if (position >= 0 && size_t(position) < list.size()) {
            // Both vectors grow in the same step, so entry n of one still belongs to entry n of
            // the other after skips. Filtering the row ids alone would write records to the wrong
            // goods.
            rowIds.push_back(list[size_t(position)]);
            paired.push_back(records[i]);
        }
    }
}

}  // namespace

// ---- reading ---------------------------------------------------------------------------------------

void CGoodsGroup::GetGoodsRecords(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records) {
    Store().GetGoodsGeneralInfo(RowIdsAtPositions(positions), records);
}

void CGoodsGroup::GetGoodsRecord(const std::vector<int32_t>& positions, std::vector<SGoodsRecord>& records,
                                 EGoodsRead read) {
    Store().GetGoodsDetailsInfo(RowIdsAtPositions(positions), records, read);
    // Brand-new goods the seller may not offer in their category read as second-hand; the store keeps
    // what it has. One check per category: it reads the category's features.
    std::map<int64_t, bool> refused;
    for (SGoodsRecord& record : records) {
        // Only condition 0, brand new, can be refused. Other records pass through without a
        // category lookup.
        if (record.StuffStatus != 0)
            continue;
        auto known = refused.find(record.CategoryId);
        if (known == refused.end()) {
            // Results 1 to 3 count as a refusal, and anything else leaves the condition alone. The
            // answer is kept for this call only: brand-new goods in categories 50, 50 and 70 cost
            // two checks, and the next call asks again.
            const int check = CheckPrepayCategory(&record.CategoryId);
            known = refused.emplace(record.CategoryId, check >= 1 && check <= 3).first;
        }
        // Changes the caller's record only. Handing that record to UpdateGoods later would store
        // the 1.
        if (known->second)
            record.StuffStatus = 1;
    }
}

int32_t CGoodsGroup::GetSkuCount(const QString& goodsId) { return Store().GetSkuCountByGoodsId(goodsId); }

void CGoodsGroup::GetGoodsServerIds(const std::vector<int32_t>& positions, QString& serverIds,
                                    std::vector<int64_t>& numberIds) {
    // Leaves both outputs as they came in, without clearing them, so a caller that reuses its
    // variables still sees the earlier values.
    if (positions.empty())
        return;
    Store().GetGoodsServerID(RowIdsAtPositions(positions), serverIds, numberIds);
}

// ---- updating --------------------------------------------------------------------------------------

void CGoodsGroup::UpdateGoodsColumns(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                                     const QStringList& columns) {
    // Groups on the member's store ignore this call silently, so the caller gets no sign that
    // nothing was written.
    if (columns.isEmpty() || (m_row.Flags & goodsgroup::kUserStore))
        return;
    std::vector<int64_t> rowIds;
    std::vector<SGoodsRecord> paired;
    PairWithRecords(positions, records, RowIds(), rowIds, paired);
    if (!rowIds.empty())
        Store().UpdateGoodsFields(rowIds, paired, columns);
}

void CGoodsGroup::UpdateGoodsColumnsByRowIds(const std::vector<int64_t>& rowIds,
                                             const std::vector<SGoodsRecord>& records, const QStringList& columns) {
    // No positions are resolved here and nothing is filtered, so the caller must supply records in
    // the same order as the row ids.
    if (columns.isEmpty() || rowIds.empty())
        return;
    // The store call works on a local copy, which keeps the caller's const list out of its reach.
    std::vector<int64_t> ids = rowIds;
    Store().UpdateGoodsFields(ids, records, columns);
}

void CGoodsGroup::UpdatePicUnitColumns(const std::vector<int32_t>& positions, const std::vector<SGoodsRecord>& records,
                                       const std::vector<SMainPicChange>& changes) {
    if (m_row.Flags & goodsgroup::kUserStore)
        return;
    std::vector<int64_t> rowIds;
    std::vector<SGoodsRecord> paired;
    PairWithRecords(positions, records, RowIds(), rowIds, paired);
    // The picture changes go along whole. Only the goods are narrowed to the positions that
    // resolved.
    if (!rowIds.empty())
        Store().SavePicUnitByIndex(rowIds, paired, changes);
}

void CGoodsGroup::UpdateGoods(const SGoodsRecord& record) { Store().UpdateAGoods(record); }

void CGoodsGroup::SetGoodsSyncStatusByRowIds(const std::vector<int64_t>& rowIds, int32_t status) {
    // The position and whole-group variants both end here, so an empty group or a set of positions
    // that all miss makes no store call.
    if (!rowIds.empty())
        Store().SetGoodsSyncStatus(rowIds, status);
}

void CGoodsGroup::SetGoodsSyncStatusAtPositions(const std::vector<int32_t>& positions, int32_t status) {
    SetGoodsSyncStatusByRowIds(RowIdsAtPositions(positions), status);
}

void CGoodsGroup::SetAllGoodsSyncStatus(int32_t status) { SetGoodsSyncStatusByRowIds(OwnGoodsRowIds(), status); }

void CGoodsGroup::SetGoodsServerId(const std::vector<int64_t>& rowIds, const QString& serverId, int64_t numberId) {
    // One pair of marketplace ids goes to all the rows given, and the two variants below share
    // this empty-list check.
    if (!rowIds.empty())
        Store().SetGoodsServerId(rowIds, serverId, numberId);
}

void CGoodsGroup::SetGoodsServerIdAtPositions(const std::vector<int32_t>& positions, const QString& serverId,
                                              int64_t numberId) {
    SetGoodsServerId(RowIdsAtPositions(positions), serverId, numberId);
}

void CGoodsGroup::SetAllGoodsServerId(const QString& serverId, int64_t numberId) {
    SetGoodsServerId(OwnGoodsRowIds(), serverId, numberId);
}

// ---- new goods -------------------------------------------------------------------------------------

int64_t CGoodsGroup::InsertGoods(SGoodsRecord& record) {
    // The store insert comes first because it may throw. The list and counts are touched only once
    // a row id exists, so a failed insert leaves the group as it was.
    const int64_t rowId = Store().InsertGoods(m_row.Id, record);
    AppendNewGoods({rowId});
    return rowId;
}

int64_t CGoodsGroup::AddGoods(SGoodsRecord& record) {
    // An empty ClientId makes the store create a new one. Without this, a record read from
    // existing goods would be inserted under the ClientId that UpdateGoods uses to find the
    // original row.
    record.ClientId.clear();
    return InsertGoods(record);
}

bool CGoodsGroup::ImportGoodsFromOldDB(const QString& oldFilePath, SUserDataImportInfo& progress, int32_t mode) {
    // The goods store of this build reads no old goods databases into a group; the caller reports the
    // import as failed and the tree stays as it is.
    Q_UNUSED(oldFilePath);
    Q_UNUSED(progress);
    Q_UNUSED(mode);
    return false;
}

// ---- store lookups ---------------------------------------------------------------------------------

QString CGoodsGroup::GetDbNum(const QString& userName) { return Store().GetDbNum(userName); }

// No group id is passed here or in the two lookups below, so the answer depends on which store the
// group works on, not on the group's own goods.
void CGoodsGroup::GetOnlineSellingGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) {
    Store().GetOnlineSellingGoodsIds(keyByNumberId, ids);
}

void CGoodsGroup::GetOnlineStorageGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) {
    Store().GetOnlineStorageGoodsIds(keyByNumberId, ids);
}

void CGoodsGroup::GetContrabandGoodsIds(bool keyByNumberId, OnlineGoodsIdMap& ids) {
    Store().GetContrabandGoodsIds(keyByNumberId, ids);
}
