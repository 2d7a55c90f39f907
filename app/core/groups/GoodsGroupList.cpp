// The group's goods counts and the list of the row ids of its goods in display order.

#include "app/core/groups/GoodsGroup.h"

#include "app/core/groups/GoodsGroupMgr.h"
#include "database/UserDB.h"

#include <algorithm>
#include <utility>

using namespace goodsgroup;

int32_t CGoodsGroup::GetGoodsCount() const { return m_goodsCount; }

int32_t CGoodsGroup::GetTotalGoodsCount() const { return m_totalGoodsCount; }

IGoodsGroup* CGoodsGroup::GetQueryRecord() const { return nullptr; }

void CGoodsGroup::AddToTotals(int32_t delta) {
    for (CGoodsGroup* group = this; group; group = group->m_parent)
        group->m_totalGoodsCount += delta;
}

void CGoodsGroup::AdjustGoodsCount(int32_t delta) {
    if (m_goodsCount + delta < 0)
        return;
    m_goodsCount += delta;
    // A view lists goods that OnlineSelling counts already.
    if (!IsShopCategoryView())
        AddToTotals(delta);
}

void CGoodsGroup::AddTotalGoodsCount(int32_t delta) {
    if (m_row.Flags & kUserStore)
        m_totalGoodsCount += delta;
}

const std::vector<int64_t>& CGoodsGroup::RowIds() {
    EnsureRowIds();
    return m_rowIds.Ids();
}

void CGoodsGroup::EnsureRowIds() {
    if (int64_t(m_rowIds.Size()) != m_goodsCount)
        ReadRowIds();
}

void CGoodsGroup::ReadRowIds() {
    QString column = QStringLiteral("Title");
    bool ascending = true;
    if (m_manager && !(m_row.Flags & kUserStore)) {
        column = m_manager->GetSortColumn();
        ascending = m_manager->IsSortAscending();
    }
    std::vector<int64_t> rowIds;
    if (IsShopCategoryView()) {
        const int64_t shopCategory = ShopCategoryId();
        if (shopCategory != 0) {
            Store().GetGoodsIndexesInGroupByShopCategory(Store().GetSpecialGroupId(kOnlineSellingGroup), shopCategory,
                                                         column, ascending, rowIds);
        }
        // The view's count is what the store lists for its category now; its total follows, as nothing
        // below a view sums into it.
        m_totalGoodsCount += int32_t(rowIds.size()) - m_goodsCount;
        m_goodsCount = int32_t(rowIds.size());
        m_rowIds.Assign(std::move(rowIds));
        return;
    }
    Store().GetGoodsIndexesInGroup(m_row.Id, column, ascending, rowIds);
    m_rowIds.Assign(std::move(rowIds));
}

std::vector<int64_t> CGoodsGroup::RowIdsAtPositions(const std::vector<int32_t>& positions) {
    std::vector<int64_t> rowIds;
    GetRowIdsAtPositions(positions, rowIds);
    return rowIds;
}

void CGoodsGroup::GetRowIdsAtPositions(const std::vector<int32_t>& positions, std::vector<int64_t>& rowIds) {
    // The positions of a user-store group are not its own list's.
    if (positions.empty() || (m_row.Flags & kUserStore))
        return;
    EnsureRowIds();
    const std::vector<int64_t>& listed = m_rowIds.Ids();
    for (const int32_t position : positions) {
        if (position >= 0 && size_t(position) < listed.size())
            rowIds.push_back(listed[size_t(position)]);
    }
}

int32_t CGoodsGroup::RemoveFromList(const std::vector<int64_t>& rowIds) { return m_rowIds.Remove(rowIds); }

void CGoodsGroup::AppendNewGoods(const std::vector<int64_t>& rowIds) {
    if (rowIds.empty())
        return;
    // A list not read yet stays shorter than the count and is read whole on its next use.
    m_rowIds.Append(rowIds);
    AdjustGoodsCount(int32_t(rowIds.size()));
}

int32_t CGoodsGroup::LoadGoodsIndexes() {
    // A view owns no rows: its list and count are what the store lists for its category.
    if (IsShopCategoryView()) {
        EnsureRowIds();
        return m_goodsCount;
    }
    std::vector<int64_t> all;
    Store().GetGoodsIndexesInGroup(m_row.Id, QStringLiteral("rowid"), true, all);
    int32_t added = 0;
    if (int64_t(m_rowIds.Size()) == m_goodsCount) {
        // A list that was read keeps its order; the new rows go to its end.
        const std::vector<int64_t>& listed = m_rowIds.Ids();
        const int64_t largest = listed.empty() ? 0 : *std::max_element(listed.begin(), listed.end());
        std::vector<int64_t> newer;
        for (const int64_t rowId : all) {
            if (rowId > largest)
                newer.push_back(rowId);
        }
        m_rowIds.Append(newer);
        added = int32_t(newer.size());
    } else {
        // A list never read would take the new rows in with the old when it is read, and none would be
        // counted: the count follows the store instead, and the list is read whole on its next use.
        added = std::max<int32_t>(int32_t(all.size()) - m_goodsCount, 0);
        m_rowIds.Clear();
    }
    if (added > 0) {
        m_goodsCount += added;
        AddToTotals(added);
    }
    return m_goodsCount;
}

void CGoodsGroup::GetAllGoodsTitles(std::map<int64_t, QString>& titles) { Store().GetAllGoodsTitle(m_row.Id, titles); }
