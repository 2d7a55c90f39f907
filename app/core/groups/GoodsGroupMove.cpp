// Moving goods between groups and deleting them. The store is asked first, in one transaction per step;
// lists and counts follow exactly what the store did, so store and model never disagree: a move the
// model would refuse is refused before any row moves, and counts change by the rows actually moved or
// deleted.

#include "app/core/groups/GoodsGroup.h"

#include "app/core/groups/GoodsGroupMgr.h"
#include "app/core/groups/QueryGoodsGroup.h"
#include "common/PictureFiles.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <map>
#include <unordered_set>

using namespace goodsgroup;

namespace {

// The groups without children below `group`, depth first in child order.
void CollectLeaves(IGoodsGroup* group, std::vector<IGoodsGroup*>& leaves) {
    for (IGoodsGroup* child = group->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetChildCount() == 0)
            leaves.push_back(child);
        else
            CollectLeaves(child, leaves);
    }
}

// The row ids in their given order, each once.
std::vector<int64_t> Distinct(const std::vector<int64_t>& rowIds) {
    std::unordered_set<int64_t> seen;
    std::vector<int64_t> distinct;
    for (const int64_t rowId : rowIds) {
        if (seen.insert(rowId).second)
            distinct.push_back(rowId);
    }
    return distinct;
}

}  // namespace

std::vector<int64_t> CGoodsGroup::OwnGoodsRowIds() {
    if (IsShopCategoryView())
        return RowIds();
    std::vector<int64_t> rowIds;
    Store().GetGoodsIndexesInGroup(m_row.Id, QStringLiteral("rowid"), true, rowIds);
    return rowIds;
}

// ---- moving ----------------------------------------------------------------------------------------

CGoodsGroup* CGoodsGroup::MoveTarget(IGoodsGroup* target) const {
    if (!target || target == this || !m_manager)
        return nullptr;
    CGoodsGroup* group = m_manager->FindGroup(target->GetId());
    // A shop-category view holds no goods of its own: its goods belong to OnlineSelling.
    if (group != target || group->IsShopCategoryView())
        return nullptr;
    return group;
}

void CGoodsGroup::MoveGoodsTo(const std::vector<int64_t>& rowIds, IGoodsGroup* target, bool loadSource) {
    CGoodsGroup* into = MoveTarget(target);
    if (rowIds.empty() || !into)
        return;
    if (loadSource)
        EnsureRowIds();
    MoveRows(rowIds, into);
}

void CGoodsGroup::MoveGoodsFromPositions(const std::vector<int32_t>& positions, IGoodsGroup* target) {
    CGoodsGroup* into = MoveTarget(target);
    if (positions.empty() || !into)
        return;
    MoveRows(RowIdsAtPositions(positions), into);
}

void CGoodsGroup::MoveRows(const std::vector<int64_t>& rowIds, CGoodsGroup* target) {
    // Only rows that are in this group move: the store would move any row id it is given, and the
    // counts below could then not say what moved.
    const QString storedIn = IsShopCategoryView() ? Store().GetSpecialGroupId(kOnlineSellingGroup) : m_row.Id;
    std::vector<int64_t> existing;
    const std::vector<int64_t> distinct = Distinct(rowIds);
    Store().GetExistingRowIds(storedIn, distinct, existing);
    const std::unordered_set<int64_t> present(existing.begin(), existing.end());
    std::vector<int64_t> moving;
    for (const int64_t rowId : distinct) {
        if (present.count(rowId))
            moving.push_back(rowId);
    }
    if (moving.empty() || m_goodsCount < int32_t(moving.size()))
        return;

    // Every list that gives the rows up or takes them is read before the store changes, so that it
    // can tell which rows it lists.
    if (InOnlineSellingFamily())
        ReadOnlineSellingLists();
    else
        EnsureRowIds();
    target->EnsureRowIds();

    {
        sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
        CStoreTransaction transaction(db);
        Store().MoveGoods(moving, target->m_row.Id);
        if (!(target->m_row.Flags & kKeepsUploadState)) {
            // A goods on the marketplace keeps the state of the pictures and videos its item holds, whatever
            // group it goes to: reset, its next update would attach every one of them a second time.
            const std::vector<int64_t> resetting = Unpublished(moving);
            if (!resetting.empty()) {
                Store().ChangePic4MoveGoods(resetting);
                Store().ChangeVideo4MoveGoods(resetting);
            }
        }
        transaction.Commit();
    }

    if (InOnlineSellingFamily()) {
        LeaveOnlineSellingFamily(moving);
    } else {
        RemoveFromList(moving);
        AdjustGoodsCount(-int32_t(moving.size()));
    }
    target->AppendNewGoods(moving);
}

std::vector<int64_t> CGoodsGroup::Unpublished(const std::vector<int64_t>& rowIds) {
    std::map<int64_t, SGoodsRecord> records;
    Store().GetGoodsDetailsInfoEx(rowIds, records);
    std::vector<int64_t> unpublished;
    for (const int64_t rowId : rowIds) {
        const auto found = records.find(rowId);
        if (found == records.end() || (found->second.ServerId.isEmpty() && found->second.NumberId <= 0))
            unpublished.push_back(rowId);
    }
    return unpublished;
}

bool CGoodsGroup::InOnlineSellingFamily() const {
    if (IsShopCategoryView())
        return true;
    const CGoodsGroup* onlineSelling = OnlineSellingGroup();
    return onlineSelling && onlineSelling == this;
}

void CGoodsGroup::ReadOnlineSellingLists() {
    CGoodsGroup* onlineSelling = OnlineSellingGroup();
    if (!onlineSelling)
        return;
    std::vector<IGoodsGroup*> views;
    CollectLeaves(onlineSelling, views);
    for (IGoodsGroup* view : views)
        m_manager->FindGroup(view->GetId())->EnsureRowIds();
    onlineSelling->EnsureRowIds();
}

void CGoodsGroup::LeaveOnlineSellingFamily(const std::vector<int64_t>& rowIds) {
    CGoodsGroup* onlineSelling = OnlineSellingGroup();
    if (!onlineSelling)
        return;
    std::vector<IGoodsGroup*> views;
    CollectLeaves(onlineSelling, views);
    for (IGoodsGroup* view : views) {
        CGoodsGroup* group = m_manager->FindGroup(view->GetId());
        group->AdjustGoodsCount(-group->RemoveFromList(rowIds));
    }
    onlineSelling->AdjustGoodsCount(-onlineSelling->RemoveFromList(rowIds));
}

void CGoodsGroup::MoveAllGoodsTo(IGoodsGroup* target, bool clearIds) {
    if (!MoveTarget(target))
        return;
    const std::vector<int64_t> rowIds = OwnGoodsRowIds();
    if (!rowIds.empty()) {
        Store().SetGoodsSyncStatus(rowIds, 0);
        if (clearIds)
            Store().SetGoodsServerId(rowIds, QString(), 0);
        MoveGoodsTo(rowIds, target, true);
    }
    // A copy: the children stay where they are, but the walk must not depend on the list it walks.
    const std::list<CGoodsGroup*> children = m_children;
    for (CGoodsGroup* child : children)
        child->MoveAllGoodsTo(target, clearIds);
}

void CGoodsGroup::RemoveQueryResults(const std::vector<int64_t>& rowIds) { Q_UNUSED(rowIds); }

// ---- deleting --------------------------------------------------------------------------------------

std::vector<int64_t> CGoodsGroup::DeleteGoodsRows(const std::vector<int64_t>& rowIds) {
    std::vector<int64_t> deleted;
    if (rowIds.empty())
        return deleted;
    QStringList pictureNames;
    QStringList previewNames;
    {
        sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
        CStoreTransaction transaction(db);
        // The rows that are there: their count is what the group loses.
        Store().GetExistingRowIds(IsShopCategoryView() ? Store().GetSpecialGroupId(kOnlineSellingGroup) : m_row.Id,
                                  rowIds, deleted);
        if (deleted.empty())
            return deleted;
        const QStringList clientIds = Store().DeleteGoods(deleted);
        pictureNames = DeletePicRows(clientIds);
        previewNames = DeleteVideoRows(clientIds);
        // Per goods: the store's deletion of many goods' SKUs opens a transaction of its own, which it
        // cannot inside this one; the replace by nothing is a savepoint of it.
        for (const QString& clientId : clientIds)
            Store().ReplaceSkuUnits(clientId, {});
        transaction.Commit();
    }
    // Files only once the rows are gone for good: a rolled-back deletion still names them.
    pictureNames.removeDuplicates();
    for (const QString& name : pictureNames)
        DeletePictureFileIfUnused(name);
    previewNames.removeDuplicates();
    for (const QString& name : previewNames)
        DeleteBackupPictureFileIfUnused(name);
    return deleted;
}

void CGoodsGroup::DeleteGoods(const std::vector<int32_t>& positions) {
    if (positions.empty())
        return;
    const std::vector<int64_t> rowIds = Distinct(RowIdsAtPositions(positions));
    if (InOnlineSellingFamily())
        ReadOnlineSellingLists();
    const std::vector<int64_t> deleted = DeleteGoodsRows(rowIds);
    if (deleted.empty())
        return;
    if (InOnlineSellingFamily()) {
        LeaveOnlineSellingFamily(deleted);
        return;
    }
    RemoveFromList(deleted);
    AdjustGoodsCount(-std::min<int32_t>(int32_t(deleted.size()), m_goodsCount));
}

void CGoodsGroup::DeleteOwnGoods() {
    if (InOnlineSellingFamily())
        ReadOnlineSellingLists();
    const std::vector<int64_t> deleted = DeleteGoodsRows(OwnGoodsRowIds());
    if (InOnlineSellingFamily()) {
        LeaveOnlineSellingFamily(deleted);
        return;
    }
    m_rowIds.Clear();
    AdjustGoodsCount(-m_goodsCount);
}

void CGoodsGroup::DeleteAllGoods() {
    if (CQueryGoodsGroup* results = FindQueryGoodsGroup(m_row.Id))
        results->DeleteOwnGoods();
    DeleteOwnGoods();
    const std::list<CGoodsGroup*> children = m_children;
    for (CGoodsGroup* child : children)
        child->DeleteAllGoods();
}
