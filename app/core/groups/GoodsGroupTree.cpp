// The group as a node of the tree: its row, its place among its parent's children, creating, renaming,
// moving and deleting groups.

#include "app/core/groups/GoodsGroup.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/groups/GoodsGroupMgr.h"
#include "common/FileUtils.h"
#include "database/UserDB.h"

#include <limits>

using namespace goodsgroup;

CGoodsGroup::CGoodsGroup(CGoodsGroupMgr* manager) : m_manager(manager) {}

// The flags are read on each call, so a change of kUserStore redirects every later read and write
// of the group.
CUserDB& CGoodsGroup::Store() const {
    if ((m_row.Flags & kUserStore) || !m_manager)
        return GetMemberGoodsStore();
    return m_manager->GetUserDB();
}

bool CGoodsGroup::IsValid() const { return true; }

bool CGoodsGroup::IsRoot() const { return m_manager && m_manager->GetRootGroup() == this; }

// The gate for renaming, moving and deleting; the root passes as protected by its place in the
// manager, whatever its flag bits say.
bool CGoodsGroup::IsProtected() const { return IsRoot() || (m_row.Flags & (kProtected | kProtectedToo)); }

// Both bits count: a built-in group can be kNotSummed too, and kProtected is what tells it from a
// view.
bool CGoodsGroup::IsShopCategoryView() const { return (m_row.Flags & kNotSummed) && !(m_row.Flags & kProtected); }

// Climbs from the given group to the root, so the cost is the depth and not the size of the
// subtree. A group contains itself; null is contained nowhere.
bool CGoodsGroup::Contains(const IGoodsGroup* group) const {
    for (const IGoodsGroup* above = group; above; above = above->GetParent()) {
        if (above == this)
            return true;
    }
    return false;
}

bool CGoodsGroup::HasChildName(const QString& name) const { return m_childNames.count(name) != 0; }

QString CGoodsGroup::GetId() const { return m_row.Id; }

QString CGoodsGroup::GetTranslationKey() const { return m_row.TranslationKey; }

QString CGoodsGroup::GetName() const { return m_row.Name; }

// Keeping the present name succeeds without a write; a name a sibling has registered is refused.
bool CGoodsGroup::SetName(const QString& name) {
    if (IsProtected() || name.isEmpty())
        return false;
    if (name == m_row.Name)
        return true;
    if (m_parent && m_parent->HasChildName(name))
        return false;
    SGoodsGroupRow row = m_row;
    row.Name = name;
    Store().SetGroupName(row);
    if (m_parent) {
        // The entry goes only if it is this group's: loaded rows are linked without a check for
        // equal names, so the name may be registered for a sibling.
        const auto entry = m_parent->m_childNames.find(m_row.Name);
        if (entry != m_parent->m_childNames.end() && entry->second == this)
            m_parent->m_childNames.erase(entry);
        m_parent->m_childNames.emplace(name, this);
    }
    m_row.Name = name;
    return true;
}

QString CGoodsGroup::GetExtraInfo() const { return m_row.ExtraInfo; }

bool CGoodsGroup::SetExtraInfo(const QString& extraInfo) {
    if (IsProtected())
        return false;
    if (extraInfo != m_row.ExtraInfo) {
        SGoodsGroupRow row = m_row;
        row.ExtraInfo = extraInfo;
        Store().SetGroupExtraInfo(row);
        m_row.ExtraInfo = extraInfo;
    }
    return true;
}

IGoodsGroup* CGoodsGroup::GetParent() const { return m_parent; }

bool CGoodsGroup::SetParent(IGoodsGroup* parent) {
    if (IsProtected() || !m_manager || !parent || !parent->IsValid() || parent->IsRoot())
        return false;
    // Only a group of the same tree can take this one.
    CGoodsGroup* newParent = m_manager->FindGroup(parent->GetId());
    if (newParent != parent)
        return false;
    if (newParent->m_row.Id == m_row.ParentId)
        return true;
    // Under itself or one of its descendants the group would leave the tree with its whole subtree.
    if (Contains(newParent))
        return false;
    if (newParent->HasChildName(m_row.Name))
        return false;

    SGoodsGroupRow row = m_row;
    row.ParentId = newParent->m_row.Id;
    Store().SetGroupParent(row);

    // The subtree's whole total moves, and this half must run before Unlink clears m_parent. With
    // a total of 5, each old ancestor loses 5 and each new one gains 5; an ancestor common to both
    // places ends where it began.
    for (CGoodsGroup* above = m_parent; above; above = above->m_parent)
        above->m_totalGoodsCount -= m_totalGoodsCount;
    Unlink();
    LinkUnder(newParent);
    for (CGoodsGroup* above = newParent; above; above = above->m_parent)
        above->m_totalGoodsCount += m_totalGoodsCount;
    // LinkUnder sets only the pointers and the name entry; the row's parent id, which the early
    // return above compares, is brought up to date here.
    m_row.ParentId = row.ParentId;
    return true;
}

// Needs m_row.Name still to be the name it was linked with, or the old entry would stay in the
// parent's map. Totals are left to the caller.
void CGoodsGroup::Unlink() {
    if (!m_parent)
        return;
    m_parent->m_children.erase(m_place);
    const auto entry = m_parent->m_childNames.find(m_row.Name);
    if (entry != m_parent->m_childNames.end() && entry->second == this)
        m_parent->m_childNames.erase(entry);
    m_parent = nullptr;
}

// The group must be unlinked and its row filled in: the name is registered from m_row. The list
// iterator kept in m_place stays valid while siblings come and go, which gives Unlink and
// GetNextSibling their place without a search.
void CGoodsGroup::LinkUnder(CGoodsGroup* parent) {
    m_parent = parent;
    m_place = parent->m_children.insert(parent->m_children.end(), this);
    parent->m_childNames.emplace(m_row.Name, this);
}

IGoodsGroup* CGoodsGroup::AddChildGroup(const QString& name, const QString& extraInfo) {
    const QString unique = MakeUniqueChildName(name);
    return unique.isEmpty() ? nullptr : CreateChild(unique, extraInfo);
}

IGoodsGroup* CGoodsGroup::AddChildGroupNamed(const QString& name, const QString& extraInfo) {
    if (HasChildName(name))
        return nullptr;
    return CreateChild(name, extraInfo);
}

IGoodsGroup* CGoodsGroup::CreateChild(const QString& name, const QString& extraInfo) {
    if (IsRoot() || !m_manager)
        return nullptr;
    SGoodsGroupRow row;
    row.Id = NewUuidText();
    row.ParentId = m_row.Id;
    row.Name = name;
    row.ExtraInfo = extraInfo;
    // The parent's other flags pass to the child. Without the protection bits, a group made under
    // a built-in one can still be renamed, moved and deleted.
    row.Flags = m_row.Flags & ~(kProtected | kProtectedToo | kNotInherited);
    // Stored first: a row the store refused leaves no group behind in the tree.
    Store().InserGroup(row);
    CGoodsGroup* child = m_manager->GetOrCreateGroup(row.Id);
    child->m_row = row;
    child->LinkUnder(this);
    return child;
}

int32_t CGoodsGroup::GetChildCount() const { return int32_t(m_children.size()); }

void CGoodsGroup::GetChildren(std::vector<IGoodsGroup*>& children) const {
    children.assign(m_children.begin(), m_children.end());
}

IGoodsGroup* CGoodsGroup::GetFirstChild() const { return m_children.empty() ? nullptr : m_children.front(); }

IGoodsGroup* CGoodsGroup::GetNextSibling() const {
    if (!m_parent)
        return nullptr;
    auto next = std::next(m_place);
    return next == m_parent->m_children.end() ? nullptr : *next;
}

IGoodsGroup* CGoodsGroup::FindChildByName(const QString& name) const {
    const auto found = m_childNames.find(name);
    return found == m_childNames.end() ? nullptr : found->second;
}

// With "Shoes" taken the result is "Shoes (1)", and with that taken too, "Shoes (2)". Empty only
// when the counter runs out, which AddChildGroup answers with null.
QString CGoodsGroup::MakeUniqueChildName(const QString& name) const {
    if (!HasChildName(name))
        return name;
    for (uint32_t counter = 1; counter < std::numeric_limits<uint32_t>::max(); ++counter) {
        // Joined, not formatted: the name is the seller's text and may hold anything.
        const QString candidate = name + QStringLiteral(" (") + QString::number(counter) + u')';
        if (!HasChildName(candidate))
            return candidate;
    }
    return QString();
}

// Refuses a group that has children or counted goods; a view may go with goods listed, as they
// belong to OnlineSelling. After true from a managed group the pointer is dead.
bool CGoodsGroup::Delete() {
    if (IsProtected() || !m_children.empty())
        return false;
    if (!IsShopCategoryView() && m_totalGoodsCount != 0)
        return false;
    Store().DeleteGroup(m_row);
    // Before RemoveGroup, or the parent would keep a pointer to a destroyed child.
    Unlink();
    if (m_manager)
        m_manager->RemoveGroup(m_row.Id);  // destroys this object
    return true;
}

// Goods go first, since Delete refuses a total other than 0. Nothing is returned, so a caller
// can't tell from the call whether a protected descendant stopped it.
void CGoodsGroup::DeleteGroupTree() {
    if (IsProtected())
        return;
    if (!IsShopCategoryView() && m_totalGoodsCount != 0)
        DeleteAllGoods();
    while (!m_children.empty()) {
        CGoodsGroup* child = m_children.front();
        // Usually destroys the child, which takes itself off m_children; afterwards `child` is
        // only compared as an address.
        child->DeleteGroupTree();
        // A child that refused (a protected row below this group) ends the walk instead of looping on it.
        if (!m_children.empty() && m_children.front() == child)
            return;
    }
    Delete();
}

// The write goes to the store the old flags select, as m_row changes after it. Protection isn't
// checked and counts aren't recomputed.
void CGoodsGroup::SetFlags(int32_t flags) {
    SGoodsGroupRow row = m_row;
    row.Flags = flags;
    Store().SetGoodsGroupFlags(row);
    m_row.Flags = flags;
}

int32_t CGoodsGroup::GetFlags() const { return m_row.Flags; }

bool CGoodsGroup::IsUserStoreGroup() const { return (GetFlags() & kUserStore) != 0; }

int64_t CGoodsGroup::ShopCategoryId() const { return m_manager ? m_manager->GetShopCategoryIdOfGroup(m_row.Id) : 0; }

CGoodsGroup* CGoodsGroup::OnlineSellingGroup() const {
    return m_manager ? m_manager->GetBuiltinGroup(kOnlineSellingGroup) : nullptr;
}
