// The goods-group tree over a real goods store: the built-in groups, loading, the group operations and
// the counts and row-id lists they keep.

#include "app/core/groups/GoodsGroupMgr.h"

#include "tests/app/GoodsGroupFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace goodsgroup;

namespace {

// Checks the goods-group tree against a real store by comparing what the in-memory groups report
// with what a fresh read of the store gives. Most tests write rows with StoreGroup and StoreGoods,
// call Reload so that the model sees them, act on the groups and then compare counts, links and
// names. Goods stored after a Reload stay unknown to the loaded counts until the next Reload or a
// LoadGoodsIndexes call. Tests of stored changes reload once more and look the groups up by id
// again, because the tree is read anew.
class GoodsGroupTree : public test::GoodsGroupTest {
protected:
    // Stock > A > B, each with goods of its own: A 2, B 3, Stock 1.
    void MakeNestedGroups() {
        // A comes first because its id is the parent of B, and both ids are needed before goods
        // can be stored under them. Reload comes last, since these calls write to the store and
        // not to the loaded tree. The totals are then B 3, A 2 + 3 = 5 and Stock 1 + 5 = 6.
        aId = StoreGroup(Stock()->GetId(), QStringLiteral("A"));
        bId = StoreGroup(aId, QStringLiteral("B"));
        StoreGoods(Stock()->GetId(), {QStringLiteral("s1")});
        StoreGoods(aId, {QStringLiteral("a1"), QStringLiteral("a2")});
        StoreGoods(bId, {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")});
        Reload();
    }
    std::vector<QString> ChildIds(IGoodsGroup* group) {
        std::vector<IGoodsGroup*> children;
        group->GetChildren(children);
        std::vector<QString> ids;
        for (IGoodsGroup* child : children)
            ids.push_back(child->GetId());
        return ids;
    }

    // Ids are kept instead of group pointers so that a test can find the same groups again after a
    // Reload. Both stay empty until MakeNestedGroups has run.
    QString aId;
    QString bId;
};

TEST_F(GoodsGroupTree, ANewStoreLoadsARootWithTheSevenBuiltinGroups) {
    CGoodsGroup* root = manager->GetRootGroup();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsRoot());
    EXPECT_EQ(root->GetId(), QString());
    EXPECT_EQ(root->GetFlags(), 1);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetChildCount(), 7);

    struct SBuiltin {
        uint32_t type;
        const char16_t* id;
        const char16_t* key;
        int32_t flags;
    };
    // The flags are decimal here, while other tests use hex: 67 is 0x43, 563 is 0x233, 547 is
    // 0x223 and 291 is 0x123. Two groups share 547, so flags alone do not identify a built-in
    // group.
    const SBuiltin builtins[] = {
        {kTemplateGroup, u"EA3916C57F3947B8B3D397C3BC3DA44D", u"TemplateGroup", 7},
        {kStockGroup, u"F023472AB03F4907B3BDED9E12263BB0", u"StorageGroup", 67},
        {kDustbinGroup, u"5351EBFB656A4CE9913ABF06E17DAC31", u"DustbinGroup", 11},
        {kOnlineSellingGroup, u"5GS21DFA3FAC35MK3G4BB41VFGH5E6H7", u"OnlineSellingGroup", 563},
        {kOnlineStorageGroup, u"FDGC6XEN4M94F3U33MB2E4JFML32INM6", u"OnlineStorageGroup", 547},
        {kContrabandGroup, u"K5F31DS1A6FE46HD72054F23DZ69NJ73", u"ContrabandGroup", 547},
        {kQueryItemGroup, u"FKZ3EP4M2R9MDFJA93KDB05AEBCIBNI6", u"QueryItemGroup", 291},
    };
    for (const SBuiltin& builtin : builtins) {
        // Adds the type to each failure message, as the checks in the loop are otherwise the same
        // for every row.
        SCOPED_TRACE(builtin.type);
        CGoodsGroup* group = Builtin(builtin.type);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetId(), QString::fromUtf16(builtin.id));
        EXPECT_EQ(group->GetTranslationKey(), QString::fromUtf16(builtin.key));
        EXPECT_EQ(group->GetFlags(), builtin.flags);
        EXPECT_EQ(group->GetName(), QString());
        EXPECT_EQ(group->GetParent(), root);
        // No built-in group has children in a new store, so its total has nothing to add to its
        // own count.
        EXPECT_EQ(group->GetTotalGoodsCount(), group->GetGoodsCount());
        EXPECT_FALSE(group->IsRoot());
    }
    EXPECT_EQ(Builtin(kRootGroup), root);
    // Upload and Error have no rows in a new store.
    EXPECT_EQ(Builtin(kUploadGroup), nullptr);
    EXPECT_EQ(Builtin(kErrorGroup), nullptr);
    // A number that is no known type falls back to the root, whereas a known type without a row,
    // such as Upload, gives null. Callers have to tell the two results apart.
    EXPECT_EQ(Builtin(42), root);
    EXPECT_TRUE(Builtin(kQueryItemGroup)->IsUserStoreGroup());
    EXPECT_FALSE(Stock()->IsUserStoreGroup());
}

TEST_F(GoodsGroupTree, LoadingCountsTheGoodsOfEachGroupAndSumsThemUpTheTree) {
    MakeNestedGroups();
    CGoodsGroup* a = Group(aId);
    CGoodsGroup* b = Group(bId);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetParent(), Stock());
    EXPECT_EQ(b->GetParent(), a);
    // Each pair is a group's own count and its total. Going up from B, the totals grow as 3, then
    // 2 + 3 = 5, then 1 + 5 = 6, while the own counts stay as stored.
    EXPECT_EQ(std::make_pair(b->GetGoodsCount(), b->GetTotalGoodsCount()), std::make_pair(3, 3));
    EXPECT_EQ(std::make_pair(a->GetGoodsCount(), a->GetTotalGoodsCount()), std::make_pair(2, 5));
    EXPECT_EQ(std::make_pair(Stock()->GetGoodsCount(), Stock()->GetTotalGoodsCount()), std::make_pair(1, 6));
    EXPECT_EQ(manager->GetRootGroup()->GetTotalGoodsCount(), 6);
    EXPECT_EQ(Stock()->FindChildByName(QStringLiteral("A")), a);
    EXPECT_TRUE(Stock()->HasChildName(QStringLiteral("A")));
    // Child names are matched by case, so "a" does not find the group "A".
    EXPECT_FALSE(Stock()->HasChildName(QStringLiteral("a")));
}

TEST_F(GoodsGroupTree, AShopCategoryViewCountsItsCategoryWithoutAddingToOnlineSelling) {
    const QString online = OnlineSelling()->GetId();
    // The category list is text with a comma on both sides of the number. A match has to include
    // those commas, or 77 would also be found inside 177 and 770.
    StoreGoods(online, {QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3")}, QStringLiteral(",77,"));
    // 177 and 770 are other categories, not 77.
    StoreGoods(online, {QStringLiteral("o4")}, QStringLiteral(",177,"));
    StoreGoods(online, {QStringLiteral("o5")}, QStringLiteral(",770,"));
    // The view is a child group of OnlineSelling with no goods stored under its own id. What it
    // counts are OnlineSelling's rows of the category that shopCategories maps to its id, so the
    // mapping is set before Reload.
    const QString viewId = StoreGroup(online, QStringLiteral("Shirts"), 0x210);
    member->shopCategories[viewId] = 77;
    Reload();

    CGoodsGroup* view = Group(viewId);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsShopCategoryView());
    EXPECT_EQ(view->GetGoodsCount(), 3);
    EXPECT_EQ(OnlineSelling()->GetGoodsCount(), 5);
    // The view's 3 goods are among the 5 already counted here. Adding them up the tree as for an
    // ordinary child would give 8.
    EXPECT_EQ(OnlineSelling()->GetTotalGoodsCount(), 5);
    EXPECT_EQ(view->RowIds().size(), 3u);
}

// A group row whose parent id matches no group is still loaded with its own goods count. It gets
// no parent, so its one item does not reach the root's total.
TEST_F(GoodsGroupTree, RowsOutsideTheTreeStayFindableButUnlinked) {
    const QString orphan = StoreGroup(QStringLiteral("NO-SUCH-PARENT"), QStringLiteral("lost"));
    StoreGoods(orphan, {QStringLiteral("x")});
    Reload();
    CGoodsGroup* group = Group(orphan);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParent(), nullptr);
    EXPECT_EQ(group->GetGoodsCount(), 1);
    EXPECT_EQ(manager->GetRootGroup()->GetTotalGoodsCount(), 0);
    EXPECT_EQ(manager->FindGroup(QStringLiteral("NO-SUCH-PARENT")), nullptr);
}

TEST_F(GoodsGroupTree, ChildrenGetUniqueNamesNewIdsAndTheParentsInheritedFlags) {
    IGoodsGroup* first = Template()->AddChildGroup(QStringLiteral("夏装"), QStringLiteral("extra"));
    IGoodsGroup* second = Template()->AddChildGroup(QStringLiteral("夏装"), QString());
    IGoodsGroup* third = Template()->AddChildGroup(QStringLiteral("夏装"), QString());
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->GetName(), QStringLiteral("夏装"));
    // A taken name gets the first free number in brackets: the second "夏装" becomes "夏装 (1)", and
    // the third finds that taken too and becomes "夏装 (2)".
    EXPECT_EQ(second->GetName(), QStringLiteral("夏装 (1)"));
    EXPECT_EQ(third->GetName(), QStringLiteral("夏装 (2)"));
    EXPECT_EQ(first->GetExtraInfo(), QStringLiteral("extra"));
    EXPECT_TRUE(test::IsClientIdText(first->GetId()));
    EXPECT_NE(first->GetId(), second->GetId());
    EXPECT_EQ(Template()->GetChildCount(), 3);
    // Children are linked in the order they were added, and the last one has no next sibling.
    EXPECT_EQ(Template()->GetFirstChild(), first);
    EXPECT_EQ(first->GetNextSibling(), second);
    EXPECT_EQ(third->GetNextSibling(), nullptr);

    // Field markers in a name are the seller's text, not a format.
    const QString odd = QStringLiteral("%s %d %1 %2");
    ASSERT_NE(Stock()->AddChildGroup(odd, QString()), nullptr);
    // If the name were part of a pattern passed to QString::arg, its own %1 would be replaced by
    // the number. The name has to come back unchanged with the suffix after it.
    EXPECT_EQ(Stock()->MakeUniqueChildName(odd), odd + QStringLiteral(" (1)"));

    // The flags: the parent's without 0x1, 0x2 and 0x20.
    const std::pair<uint32_t, int32_t> inherited[] = {{kTemplateGroup, 4},          {kStockGroup, 64},
                                                      {kDustbinGroup, 8},           {kOnlineSellingGroup, 0x210},
                                                      {kOnlineStorageGroup, 0x200}, {kQueryItemGroup, 0x100}};
    // The mask removed is 0x23. Stock's 0x43 leaves 0x40, which is 64, and OnlineSelling's 0x233
    // leaves 0x210. A child therefore does not take over the bits that its built-in parent has in
    // that mask.
    for (const auto& [type, flags] : inherited) {
        IGoodsGroup* child = Builtin(type)->AddChildGroup(QStringLiteral("child"), QString());
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetFlags(), flags) << type;
        EXPECT_EQ(child->GetTotalGoodsCount(), 0);
    }

    // All of it is in the store: the tree read again is the same.
    const QString firstId = first->GetId();
    // Reading the tree again shows that name, extra info, flags and parent were written when the
    // child was added, with no separate save step.
    Reload();
    CGoodsGroup* reloaded = Group(firstId);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetParent(), Template());
    EXPECT_EQ(reloaded->GetName(), QStringLiteral("夏装"));
    EXPECT_EQ(reloaded->GetExtraInfo(), QStringLiteral("extra"));
    EXPECT_EQ(reloaded->GetFlags(), 4);
    EXPECT_EQ(Template()->GetChildCount(), 4);  // the three and the one of the flags table
}

// AddChildGroupNamed returns null for a taken name, where AddChildGroup would pick a numbered one.
// Under the root both refuse, so the seven built-in groups stay its only children.
TEST_F(GoodsGroupTree, NamedChildrenAreRefusedForATakenNameAndUnderTheRoot) {
    ASSERT_NE(Stock()->AddChildGroupNamed(QStringLiteral("A"), QString()), nullptr);
    EXPECT_EQ(Stock()->AddChildGroupNamed(QStringLiteral("A"), QString()), nullptr);
    EXPECT_EQ(Stock()->GetChildCount(), 1);
    EXPECT_EQ(manager->GetRootGroup()->AddChildGroupNamed(QStringLiteral("top"), QString()), nullptr);
    EXPECT_EQ(manager->GetRootGroup()->AddChildGroup(QStringLiteral("top"), QString()), nullptr);
    EXPECT_EQ(manager->GetRootGroup()->GetChildCount(), 7);
}

TEST_F(GoodsGroupTree, RenamingKeepsSiblingNamesUniqueAndIsStored) {
    IGoodsGroup* a = Stock()->AddChildGroupNamed(QStringLiteral("A"), QString());
    IGoodsGroup* b = Stock()->AddChildGroupNamed(QStringLiteral("B"), QString());
    ASSERT_TRUE(a && b);
    // A refused rename must leave both the name and the parent's lookup by name as they were, so
    // "A" still finds the first group.
    EXPECT_FALSE(b->SetName(QStringLiteral("A")));
    EXPECT_EQ(b->GetName(), QStringLiteral("B"));
    EXPECT_EQ(Stock()->FindChildByName(QStringLiteral("A")), a);
    // A group's own present name does not count as taken, so setting it again succeeds. An empty
    // name is refused, and so is any rename of a built-in group or the root.
    EXPECT_TRUE(a->SetName(QStringLiteral("A")));
    EXPECT_FALSE(a->SetName(QString()));
    EXPECT_FALSE(Stock()->SetName(QStringLiteral("mine")));
    EXPECT_FALSE(manager->GetRootGroup()->SetName(QStringLiteral("mine")));

    EXPECT_TRUE(a->SetName(QStringLiteral("C")));
    EXPECT_EQ(Stock()->FindChildByName(QStringLiteral("C")), a);
    EXPECT_EQ(Stock()->FindChildByName(QStringLiteral("A")), nullptr);
    // The rename to "C" must release "A" in the parent's lookup, or this add would be refused as a
    // duplicate.
    IGoodsGroup* again = Stock()->AddChildGroupNamed(QStringLiteral("A"), QString());
    EXPECT_NE(again, nullptr);

    EXPECT_FALSE(Stock()->SetExtraInfo(QStringLiteral("x")));
    EXPECT_TRUE(b->SetExtraInfo(QStringLiteral("notes")));

    const QString aId = a->GetId();
    const QString bId = b->GetId();
    Reload();
    EXPECT_EQ(Group(aId)->GetName(), QStringLiteral("C"));
    EXPECT_EQ(Group(bId)->GetName(), QStringLiteral("B"));
    EXPECT_EQ(Group(bId)->GetExtraInfo(), QStringLiteral("notes"));
}

TEST_F(GoodsGroupTree, SetParentMovesTheSubtreeWithItsTotals) {
    MakeNestedGroups();
    CGoodsGroup* a = Group(aId);
    CGoodsGroup* b = Group(bId);
    StoreGoods(Template()->GetId(), {QStringLiteral("t1")});
    Reload();
    // The pointers are fetched again because Reload has read the tree anew since they were set.
    a = Group(aId);
    b = Group(bId);

    EXPECT_TRUE(b->SetParent(Template()));
    EXPECT_EQ(b->GetParent(), Template());
    // B takes its 3 goods with it: A drops from 5 to 2, Stock from 6 to 3, and Template rises from
    // 1 to 4. Both the old and the new chain of ancestors must be adjusted for the sums to hold.
    EXPECT_EQ(a->GetTotalGoodsCount(), 2);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 3);
    EXPECT_EQ(Template()->GetTotalGoodsCount(), 4);
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_EQ(Template()->FindChildByName(QStringLiteral("B")), b);
    // The same parent again changes nothing.
    EXPECT_TRUE(b->SetParent(Template()));
    // A repeated move reports success but must not link the child a second time or add its goods
    // again.
    EXPECT_EQ(Template()->GetChildCount(), 1);

    Reload();
    EXPECT_EQ(Group(bId)->GetParent(), Template());
    EXPECT_EQ(Template()->GetTotalGoodsCount(), 4);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 3);
}

TEST_F(GoodsGroupTree, AGroupCannotMoveUnderItselfOrItsDescendants) {
    MakeNestedGroups();
    CGoodsGroup* a = Group(aId);
    CGoodsGroup* b = Group(bId);
    IGoodsGroup* c = b->AddChildGroupNamed(QStringLiteral("C"), QString());
    ASSERT_NE(c, nullptr);

    // The list covers the group itself, its child and its grandchild, since a move under any of
    // them would close a loop in the parent links. The casts give the list one element type, as c
    // is already an IGoodsGroup pointer.
    for (IGoodsGroup* below : {static_cast<IGoodsGroup*>(a), static_cast<IGoodsGroup*>(b), c}) {
        EXPECT_FALSE(a->SetParent(below)) << below->GetName().toStdString();
    }
    EXPECT_EQ(a->GetParent(), Stock());
    // The refusal has to come before any count is changed; taking A's 5 goods off Stock first
    // would leave 1 here.
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 6);
    Reload();
    EXPECT_EQ(Group(aId)->GetParent(), Stock());
    EXPECT_EQ(Group(bId)->GetParent(), Group(aId));
}

TEST_F(GoodsGroupTree, SetParentRefusesProtectedGroupsTheRootAndATakenName) {
    MakeNestedGroups();
    CGoodsGroup* a = Group(aId);
    IGoodsGroup* other = Template()->AddChildGroupNamed(QStringLiteral("A"), QString());
    ASSERT_NE(other, nullptr);
    // SetParent does not rename to avoid a clash, so a name taken under the new parent refuses the
    // move.
    EXPECT_FALSE(a->SetParent(Template()));  // Template has a child named A
    EXPECT_FALSE(a->SetParent(manager->GetRootGroup()));
    EXPECT_FALSE(a->SetParent(nullptr));
    EXPECT_FALSE(Stock()->SetParent(Template()));
    EXPECT_EQ(a->GetParent(), Stock());
    EXPECT_EQ(Template()->GetTotalGoodsCount(), 0);
}

TEST_F(GoodsGroupTree, DeleteRemovesOnlyEmptyUnprotectedLeaves) {
    MakeNestedGroups();
    IGoodsGroup* empty = Stock()->AddChildGroupNamed(QStringLiteral("empty"), QString());
    // The id is copied while the group exists, because the pointer must not be used after Delete
    // succeeds.
    const QString emptyId = empty->GetId();
    EXPECT_FALSE(Group(aId)->Delete());  // has goods and a child
    EXPECT_FALSE(Group(bId)->Delete());  // has goods
    EXPECT_FALSE(Builtin(kDustbinGroup)->Delete());
    EXPECT_FALSE(manager->GetRootGroup()->Delete());
    // A refused Delete leaves the stored row in place as well as the group in the tree.
    EXPECT_TRUE(GroupRowStored(bId));

    EXPECT_TRUE(empty->Delete());
    EXPECT_EQ(Group(emptyId), nullptr);
    EXPECT_FALSE(GroupRowStored(emptyId));
    EXPECT_EQ(Stock()->FindChildByName(QStringLiteral("empty")), nullptr);
    EXPECT_EQ(Stock()->GetChildCount(), 1);
}

TEST_F(GoodsGroupTree, DeleteGroupTreeDeletesTheGoodsAndGroupsOfTheWholeSubtree) {
    MakeNestedGroups();
    // The result is checked through its effects: both group rows and their goods are gone from the
    // store, and the 5 goods come off each ancestor, so Stock and the root go from 6 to 1.
    Group(aId)->DeleteGroupTree();
    EXPECT_EQ(Group(aId), nullptr);
    EXPECT_EQ(Group(bId), nullptr);
    EXPECT_FALSE(GroupRowStored(aId));
    EXPECT_FALSE(GroupRowStored(bId));
    EXPECT_TRUE(StoredRowIds(aId).empty());
    EXPECT_TRUE(StoredRowIds(bId).empty());
    EXPECT_EQ(Stock()->GetChildCount(), 0);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 1);
    EXPECT_EQ(manager->GetRootGroup()->GetTotalGoodsCount(), 1);
    ExpectInStep(Stock());

    // Protected groups refuse.
    Stock()->DeleteGroupTree();
    // Stock's own item s1 remains in the model, and the next check finds it in the store too.
    EXPECT_EQ(Stock()->GetGoodsCount(), 1);
    EXPECT_EQ(StoredRowIds(Stock()->GetId()).size(), 1u);
}

TEST_F(GoodsGroupTree, DeleteGroupTreeOfAShopCategoryViewKeepsOnlineSellingsGoods) {
    const QString online = OnlineSelling()->GetId();
    StoreGoods(online, {QStringLiteral("o1"), QStringLiteral("o2")}, QStringLiteral(",77,"));
    const QString viewId = StoreGroup(online, QStringLiteral("Shirts"), 0x210);
    member->shopCategories[viewId] = 77;
    Reload();
    ASSERT_EQ(Group(viewId)->GetGoodsCount(), 2);
    // The goods shown by the view are stored under OnlineSelling's id. Deleting the view may
    // remove its group row but not those goods, so both the stored rows and OnlineSelling's count
    // stay at 2.
    Group(viewId)->DeleteGroupTree();
    EXPECT_EQ(Group(viewId), nullptr);
    EXPECT_FALSE(GroupRowStored(viewId));
    EXPECT_EQ(StoredRowIds(online).size(), 2u);
    EXPECT_EQ(OnlineSelling()->GetGoodsCount(), 2);
}

TEST_F(GoodsGroupTree, RowIdsAtPositionsPassOverPositionsOutsideTheList) {
    // The returned row ids follow the order of storing, not the sorted list. By title the list is
    // a, b, c, d, e, which is rows 1, 3, 0, 4, 2.
    const std::vector<int64_t> rows = StoreGoods(
        Stock()->GetId(),
        {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("b"), QStringLiteral("d")});
    Reload();
    std::vector<int64_t> found;
    Stock()->GetRowIdsAtPositions({0, 7}, found);
    EXPECT_EQ(found, std::vector<int64_t>{rows[1]});  // "a" is first by title
    found.clear();
    Stock()->GetRowIdsAtPositions({-1, 4, 2}, found);
    // Position -1 is passed over, 4 is "e" and 2 is "c". The result follows the order of the
    // positions asked for, not that of the list.
    EXPECT_EQ(found, (std::vector<int64_t>{rows[2], rows[0]}));
    // A user-store group does not resolve positions.
    found.clear();
    Builtin(kQueryItemGroup)->GetRowIdsAtPositions({0}, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(GoodsGroupTree, TheSortOrderRereadsEveryList) {
    const std::vector<int64_t> rows =
        StoreGoods(Stock()->GetId(), {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")});
    Reload();
    // Titles were stored as b, c, a, so ascending order by title gives rows 2, 0, 1.
    EXPECT_EQ(Stock()->RowIds(), (std::vector<int64_t>{rows[2], rows[0], rows[1]}));
    // The second argument is true for ascending. There is no Reload between the changes, so a list
    // that was already read must be read again in the new order.
    manager->SetGoodsSortOrder(QStringLiteral("Title"), false);
    EXPECT_EQ(Stock()->RowIds(), (std::vector<int64_t>{rows[1], rows[0], rows[2]}));
    manager->SetGoodsSortOrder(QStringLiteral("rowid"), true);
    // Ascending row ids match the order of storing, so the list equals what StoreGoods returned.
    EXPECT_EQ(Stock()->RowIds(), rows);
    EXPECT_EQ(manager->GetSortColumn(), QStringLiteral("rowid"));
}

TEST_F(GoodsGroupTree, AdjustGoodsCountNeverGoesNegativeAndClimbsUnlessAView) {
    MakeNestedGroups();
    CGoodsGroup* b = Group(bId);
    // B has 3 goods and 3 - 4 would be negative, so the whole change is dropped; it is not cut off
    // at 0. The ancestors must not receive it either.
    b->AdjustGoodsCount(-4);
    EXPECT_EQ(b->GetGoodsCount(), 3);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 6);
    b->AdjustGoodsCount(2);
    EXPECT_EQ(b->GetGoodsCount(), 5);
    EXPECT_EQ(b->GetTotalGoodsCount(), 5);
    // An accepted change is added to the total of each ancestor: A goes from 5 to 7 and Stock from
    // 6 to 8.
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 7);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 8);

    const QString viewId = StoreGroup(OnlineSelling()->GetId(), QStringLiteral("Shirts"), 0x210);
    Reload();
    Group(viewId)->AdjustGoodsCount(2);
    EXPECT_EQ(Group(viewId)->GetGoodsCount(), 2);
    // The view's own count rises to 2, but its parent's total stays at 0, because a view shows
    // goods that belong to OnlineSelling and would be counted twice.
    EXPECT_EQ(OnlineSelling()->GetTotalGoodsCount(), 0);

    // Only user-store groups take totals from outside.
    Stock()->AddTotalGoodsCount(5);
    // The value is 6 and not 8 because Reload counted the stored goods again, which drops the
    // earlier change by 2. The 5 offered from outside is ignored.
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 6);
    Builtin(kQueryItemGroup)->AddTotalGoodsCount(5);
    EXPECT_EQ(Builtin(kQueryItemGroup)->GetTotalGoodsCount(), 5);
}

TEST_F(GoodsGroupTree, LoadGoodsIndexesAppendsGoodsAddedBehindTheModelsBack) {
    MakeNestedGroups();
    CGoodsGroup* b = Group(bId);
    // Reading the list here fixes its order before the new goods are stored. They are then
    // appended in the order of storing, so even the title starting with "0" comes after the three
    // older goods.
    const std::vector<int64_t> before = b->RowIds();
    const std::vector<int64_t> added = StoreGoods(bId, {QStringLiteral("0 first by title"), QStringLiteral("z")});
    EXPECT_EQ(b->LoadGoodsIndexes(), 5);
    std::vector<int64_t> expected = before;
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(b->RowIds(), expected);
    EXPECT_EQ(b->GetTotalGoodsCount(), 5);
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 7);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 8);
    // A second call finds no new rows, so the count stays at 5.
    EXPECT_EQ(b->LoadGoodsIndexes(), 5);
}

// Goods stored behind the model's back into a group whose list was read, or never read.
class GoodsGroupTreeLoadIndexes : public GoodsGroupTree, public testing::WithParamInterface<bool> {};

// Whether or not the list was read before, the loaded count of B is 3 when two more goods are
// stored. Both cases must add exactly 2 to B and its ancestors: B 3 to 5, A 5 to 7, Stock 6 to 8.
TEST_P(GoodsGroupTreeLoadIndexes, CountsTheNewGoodsUpTheAncestorsAndListsEachOnce) {
    MakeNestedGroups();  // B 3, A 2 + B, Stock 1 + A
    CGoodsGroup* b = Group(bId);
    if (GetParam())
        b->RowIds();
    const std::vector<int64_t> added = StoreGoods(bId, {QStringLiteral("0 first by title"), QStringLiteral("z")});
    EXPECT_EQ(b->LoadGoodsIndexes(), 5);
    EXPECT_EQ(b->GetGoodsCount(), 5);
    EXPECT_EQ(b->GetTotalGoodsCount(), 5);
    EXPECT_EQ(Group(aId)->GetTotalGoodsCount(), 7);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 8);
    // Works on a copy, so sorting does not disturb the group's own list. Sorting puts equal ids
    // side by side for adjacent_find and is also required by binary_search.
    std::vector<int64_t> listed = b->RowIds();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
    for (const int64_t rowId : added)
        EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), rowId));
    // Asked again, nothing more is counted.
    EXPECT_EQ(b->LoadGoodsIndexes(), 5);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), 8);
}

// Bool supplies false and true, so the test runs once with the list unread and once with it read
// beforehand.
INSTANTIATE_TEST_SUITE_P(ListReadOrNot, GoodsGroupTreeLoadIndexes, testing::Bool());

TEST_F(GoodsGroupTree, FlagsAreStored) {
    IGoodsGroup* a = Stock()->AddChildGroupNamed(QStringLiteral("A"), QString());
    // The new child starts with 0x40 inherited from Stock, so 0x240 differs from the default and
    // can survive Reload only if SetFlags wrote it to the store.
    a->SetFlags(0x240);
    EXPECT_EQ(a->GetFlags(), 0x240);
    const QString id = a->GetId();
    Reload();
    EXPECT_EQ(Group(id)->GetFlags(), 0x240);
}

}  // namespace
