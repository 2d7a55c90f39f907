#pragma once
// A logged-in member with a real goods store (User4.db below the test's data root) and the member's
// goods-group tree loaded over it; goods and group rows stored behind the model's back on demand, and
// the checks that model and store agree.

#include "app/core/groups/GoodsGroupMgr.h"
#include "app/core/groups/QueryGoodsGroup.h"
#include "common/FileUtils.h"
#include "database/UserDB.h"
#include "tests/app/WorkspaceMember.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace test {

inline bool IsClientIdText(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{32}$"));
    return pattern.match(id).hasMatch();
}

class GoodsGroupTest : public testing::Test {
protected:
    void SetUp() override {
        // A store an earlier test of the process filled would add its goods and groups to this one's.
        RemoveEarlierMembers();
        store = OpenStore();
        member = std::make_unique<LoggedInWorkspaceMember>(store.get());
        manager = std::make_unique<CGoodsGroupMgr>(*store, member.get());
        Reload();
    }
    void TearDown() override {
        if (manager)
            ClearQueryGoodsGroups();
        manager.reset();
        member.reset();
        store.reset();
    }

    void Reload() {
        ClearQueryGoodsGroups();
        manager->Load();
        member->queryItemGroup = manager->GetBuiltinGroup(goodsgroup::kQueryItemGroup);
    }

    CGoodsGroup* Builtin(uint32_t type) const { return manager->GetBuiltinGroup(type); }
    CGoodsGroup* Stock() const { return Builtin(goodsgroup::kStockGroup); }
    CGoodsGroup* Template() const { return Builtin(goodsgroup::kTemplateGroup); }
    CGoodsGroup* OnlineSelling() const { return Builtin(goodsgroup::kOnlineSellingGroup); }
    CGoodsGroup* Group(const QString& id) const { return manager->FindGroup(id); }

    static SGoodsRecord Goods(const QString& title, const QString& shopCategories = QString()) {
        SGoodsRecord goods;
        goods.Title = title;
        goods.ServerId = QStringLiteral("S-") + title;
        goods.NumberId = 7000000000LL + title.size();
        goods.Quantity = 3;
        goods.Price = 12.5;
        goods.SyncStatus = 1;
        goods.ShopCategoryIds = shopCategories;
        return goods;
    }

    // Goods stored straight into the store (the model does not see them until it reads again).
    std::vector<int64_t> StoreGoods(const QString& groupId, const QStringList& titles,
                                    const QString& shopCategories = QString()) {
        std::vector<int64_t> rowIds;
        for (const QString& title : titles) {
            SGoodsRecord goods = Goods(title, shopCategories);
            rowIds.push_back(store->InsertGoods(groupId, goods));
        }
        return rowIds;
    }

    // A group row stored straight into the store; the model sees it after Reload.
    QString StoreGroup(const QString& parentId, const QString& name, int32_t flags = 0) {
        SGoodsGroupRow row;
        row.Id = NewUuidText();
        row.ParentId = parentId;
        row.Name = name;
        row.Flags = flags;
        store->InserGroup(row);
        return row.Id;
    }

    QString StoredGroupOf(int64_t rowId) const {
        QString groupId;
        store->GetGoodsGroupIDByIndex(rowId, groupId);
        return groupId;
    }

    std::vector<int64_t> StoredRowIds(const QString& groupId) const {
        std::vector<int64_t> rowIds;
        store->GetGoodsIndexesInGroup(groupId, QStringLiteral("Title"), true, rowIds);
        return rowIds;
    }

    bool GroupRowStored(const QString& id) const {
        std::vector<SGoodsGroupRow> rows;
        store->GetAllGroups(rows);
        for (const SGoodsGroupRow& row : rows) {
            if (row.Id == id)
                return true;
        }
        return false;
    }

    SGoodsRecord StoredGoods(int64_t rowId) const {
        std::vector<SGoodsRecord> records;
        store->GetGoodsDetailsInfo({rowId}, records);
        return records.front();
    }

    // The group's count and list are what the store holds for it.
    static void ExpectInStep(CGoodsGroup* group, const std::vector<int64_t>& stored) {
        EXPECT_EQ(group->GetGoodsCount(), int32_t(stored.size())) << group->GetId().toStdString();
        std::vector<int64_t> listed = group->RowIds();
        std::vector<int64_t> expected = stored;
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << group->GetId().toStdString();
    }
    void ExpectInStep(CGoodsGroup* group) const { ExpectInStep(group, StoredRowIds(group->GetId())); }

    std::unique_ptr<CUserDB> store;
    std::unique_ptr<LoggedInWorkspaceMember> member;
    std::unique_ptr<CGoodsGroupMgr> manager;
};

}  // namespace test
