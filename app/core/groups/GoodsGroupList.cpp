// The group's goods counts and the list of the row ids of its goods in display order.

#include "app/core/groups/GoodsGroup.h"

#include "app/core/groups/GoodsGroupMgr.h"
#include "database/UserDB.h"

#include <algorithm>
#include <unordered_set>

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
    return m_rowIds;
}

void CGoodsGroup::EnsureRowIds() {
    if (int64_t(m_rowIds.size()) != m_goodsCount)
        ReadRowIds();
}

void CGoodsGroup::ReadRowIds() {
    QString column = QStringLiteral("Title");
    bool ascending = true;
    if (m_manager && !(m_row.Flags & kUserStore)) {
        column = m_manager->GetSortColumn();
        ascending = m_manager->IsSortAscending();
    }
    if (IsShopCategoryView()) {
        m_rowIds.clear();
        const int64_t shopCategory = ShopCategoryId();
        if (shopCategory != 0) {
            Store().GetGoodsIndexesInGroupByShopCategory(Store().GetSpecialGroupId(kOnlineSellingGroup), shopCategory,
                                                         column, ascending, m_rowIds);
        }
        // The view's count is what the store lists for its category now; its total follows, as nothing
        // below a view sums into it.
        m_totalGoodsCount += int32_t(m_rowIds.size()) - m_goodsCount;
        m_goodsCount = int32_t(m_rowIds.size());
        return;
    }
    Store().GetGoodsIndexesInGroup(m_row.Id, column, ascending, m_rowIds);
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
    for (const int32_t position : positions) {
        if (position >= 0 && size_t(position) < m_rowIds.size())
            rowIds.push_back(m_rowIds[size_t(position)]);
    }
}

int32_t CGoodsGroup::RemoveFromList(const std::vector<int64_t>& rowIds) {
    const std::unordered_set<int64_t> leaving(rowIds.begin(), rowIds.end());
    const auto kept =
        std::remove_if(m_rowIds.begin(), m_rowIds.end(), [&](int64_t rowId) { return leaving.count(rowId) != 0; });
    const int32_t removed = int32_t(m_rowIds.end() - kept);
    m_rowIds.erase(kept, m_rowIds.end());
    return removed;
}

void CGoodsGroup::AppendNewGoods(const std::vector<int64_t>& rowIds) {
    if (rowIds.empty())
        return;
    // A list not read yet stays shorter than the count and is read whole on its next use.
    m_rowIds.insert(m_rowIds.end(), rowIds.begin(), rowIds.end());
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
    if (int64_t(m_rowIds.size()) == m_goodsCount) {
        // A list that was read keeps its order; the new rows go to its end.
        const int64_t largest = m_rowIds.empty() ? 0 : *std::max_element(m_rowIds.begin(), m_rowIds.end());
        for (const int64_t rowId : all) {
            if (rowId > largest) {
                m_rowIds.push_back(rowId);
                ++added;
            }
        }
    } else {
        // A list never read would take the new rows in with the old when it is read, and none would be
        // counted: the count follows the store instead, and the list is read whole on its next use.
        added = std::max<int32_t>(int32_t(all.size()) - m_goodsCount, 0);
        m_rowIds.clear();
    }
    if (added > 0) {
        m_goodsCount += added;
        AddToTotals(added);
    }
    return m_goodsCount;
}

void CGoodsGroup::GetAllGoodsTitles(std::map<int64_t, QString>& titles) { Store().GetAllGoodsTitle(m_row.Id, titles); }
