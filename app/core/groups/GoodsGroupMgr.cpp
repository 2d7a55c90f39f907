#include "app/core/groups/GoodsGroupMgr.h"

#include "app/core/UserCenter.h"
#include "app/core/groups/QueryGoodsGroup.h"
#include "database/UserDB.h"

#include <deque>
#include <map>
#include <vector>

using namespace goodsgroup;

CGoodsGroupMgr::CGoodsGroupMgr(CUserDB& store, ILoginedUser* member) : m_store(store), m_member(member) {}

CGoodsGroupMgr::~CGoodsGroupMgr() { ForgetQueryGoodsGroups(); }

void CGoodsGroupMgr::Load() {
    // Search results point into the groups about to go.
    ForgetQueryGoodsGroups();
    m_root = nullptr;
    m_groups.clear();
    m_root = GetOrCreateGroup(QString());
    m_root->m_row.Flags = kProtected;

    std::vector<SGoodsGroupRow> rows;
    m_store.GetAllGroups(rows);
    const QString onlineSellingId = m_store.GetSpecialGroupId(kOnlineSellingGroup);
    std::multimap<QString, CGoodsGroup*> byParent;
    for (const SGoodsGroupRow& row : rows) {
        // The root is no row: a row of the empty id would stand for the root and link it under itself.
        if (row.Id.isEmpty())
            continue;
        CGoodsGroup* group = GetOrCreateGroup(row.Id);
        group->m_row = row;
        group->m_parent = nullptr;
        if (group->IsShopCategoryView()) {
            const int64_t shopCategory = GetShopCategoryIdOfGroup(row.Id);
            group->m_goodsCount = shopCategory ? m_store.GetGoodsCountMapOnlineGroup(onlineSellingId, shopCategory) : 0;
        } else {
            group->m_goodsCount = m_store.GetGoodsCountInGroup(row);
        }
        group->m_totalGoodsCount = group->m_goodsCount;
        byParent.emplace(row.ParentId, group);
    }

    // Breadth first from the root, so that every group is linked after its parent and each row is
    // reached at most once (a group has one parent id); rows on a parent cycle are never reached.
    std::deque<CGoodsGroup*> queue{m_root};
    while (!queue.empty()) {
        CGoodsGroup* parent = queue.front();
        queue.pop_front();
        const auto [first, last] = byParent.equal_range(parent->m_row.Id);
        for (auto it = first; it != last; ++it) {
            CGoodsGroup* child = it->second;
            child->LinkUnder(parent);
            queue.push_back(child);
            // A group that does not sum its counts (a shop-category view, OnlineSelling) lists goods that
            // other groups count already.
            if (child->m_row.Flags & kNotSummed)
                continue;
            for (CGoodsGroup* above = parent; above; above = above->m_parent) {
                if (!(above->m_row.Flags & kNotSummed))
                    above->m_totalGoodsCount += child->m_goodsCount;
            }
        }
    }
}

CGoodsGroup* CGoodsGroupMgr::FindGroup(const QString& id) const {
    const auto found = m_groups.find(id);
    return found == m_groups.end() ? nullptr : found->second.get();
}

CGoodsGroup* CGoodsGroupMgr::GetBuiltinGroup(uint32_t type) const { return FindGroup(m_store.GetSpecialGroupId(type)); }

void CGoodsGroupMgr::SetGoodsSortOrder(const QString& column, bool ascending) {
    m_sortColumn = column;
    m_ascending = ascending;
    for (auto& [id, group] : m_groups)
        group->m_rowIds.Clear();
}

QString CGoodsGroupMgr::GetSortColumn() const {
    return m_sortColumn.isEmpty() ? QStringLiteral("Title") : m_sortColumn;
}

CGoodsGroup* CGoodsGroupMgr::GetOrCreateGroup(const QString& id) {
    std::unique_ptr<CGoodsGroup>& group = m_groups[id];
    if (!group) {
        group = std::make_unique<CGoodsGroup>(this);
        group->m_row.Id = id;
    }
    return group.get();
}

void CGoodsGroupMgr::RemoveGroup(const QString& id) {
    const auto found = m_groups.find(id);
    if (found == m_groups.end())
        return;
    if (found->second.get() == m_root)
        m_root = nullptr;
    m_groups.erase(found);
}

ILoginedUser* CGoodsGroupMgr::GetMember() const {
    if (m_member)
        return m_member;
    IUserCenter* users = GetUserCenter();
    return users ? users->GetLoginedUser() : nullptr;
}

int64_t CGoodsGroupMgr::GetShopCategoryIdOfGroup(const QString& groupId) const {
    ILoginedUser* member = GetMember();
    return member ? member->GetShopCategoryIdOfGroup(groupId) : 0;
}
