#pragma once
// The goods-group tree of one member (CGoodsGroupMgr): owns every CGoodsGroup of the member's goods store,
// builds the tree from the store's group rows, finds groups by id and the built-in groups by type, and
// keeps the sort order the groups read their row-id lists in.
//
// The logged-in user creates it over the member's goods store when the member's data are opened, loads
// it, hands out its groups and destroys it at logout or when the tree is reloaded: group pointers handed
// out before become invalid then. The member given at construction answers the shop category of a
// shop-category view; without one the logged-in member does. Same threads as the groups
// (app/core/groups/GoodsGroupInterface.h).

#include "app/core/groups/GoodsGroup.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class CUserDB;
class ILoginedUser;

class CGoodsGroupMgr {
public:
    // No groups and no root until Load; the sort column is empty (Title) and ascending.
    explicit CGoodsGroupMgr(CUserDB& store, ILoginedUser* member = nullptr);
    ~CGoodsGroupMgr();
    CGoodsGroupMgr(const CGoodsGroupMgr&) = delete;
    CGoodsGroupMgr& operator=(const CGoodsGroupMgr&) = delete;

    // (Re)builds the tree from the store: every group row becomes a group; the groups are linked
    // breadth first from the root (the empty id); rows whose parent is never reached stay outside the
    // tree, findable by id. Group pointers handed out before are invalid afterwards.
    void Load();

    // The group with exactly that id, or null.
    CGoodsGroup* FindGroup(const QString& id) const;
    // The built-in group of a type (goodsgroup::EBuiltinGroup), or null when the store has no such row.
    CGoodsGroup* GetBuiltinGroup(uint32_t type) const;
    // Null before Load.
    CGoodsGroup* GetRootGroup() const { return m_root; }

    // Stores the order and empties every group's row-id list, so that each is read again in the new
    // order when next needed. A column outside the goods columns is refused by the store when a list is
    // read.
    void SetGoodsSortOrder(const QString& column, bool ascending);
    // The column the lists are read in ("Title" while none was set) and its direction.
    QString GetSortColumn() const;
    bool IsSortAscending() const { return m_ascending; }

    CUserDB& GetUserDB() const { return m_store; }

    // The group object of an id, made (empty, of this manager) when there is none.
    CGoodsGroup* GetOrCreateGroup(const QString& id);
    // Destroys the group object of the id; its pointer must not be used afterwards.
    void RemoveGroup(const QString& id);

    // The member the groups belong to: the one given at construction, else the logged-in member; null
    // when there is neither.
    ILoginedUser* GetMember() const;
    // The shop category mirrored by a shop-category view; 0 when none (or without a member).
    int64_t GetShopCategoryIdOfGroup(const QString& groupId) const;

private:
    std::map<QString, std::unique_ptr<CGoodsGroup>> m_groups;
    CGoodsGroup* m_root = nullptr;
    CUserDB& m_store;
    ILoginedUser* m_member;
    QString m_sortColumn;
    bool m_ascending = true;
};
