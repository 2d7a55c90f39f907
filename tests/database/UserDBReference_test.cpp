// The marketplace reference data in the member's goods store: categories and their tree, properties,
// values (with the seller's own values left out of every list), SPU relations, shop categories,
// postage templates, the map of groups to shop categories and the download times.

#include "database/UserDB.h"

#include "common/XException.h"
#include "support/RaisedCode.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/StoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// No test here stores a Category row under this id, yet the property and value calls still answer
// for it: properties and values do not need their category to be stored.
constexpr int64_t kDress = 50010850;

// GoogleTest builds a new fixture object for every test, so SetUp opens a store for each one and
// nothing is carried from test to test. The helpers write through the store's own calls. Tests
// that count rows rely on the tables they use being empty at the start.
class UserDBReference : public testing::Test {
protected:
    void SetUp() override { store = test::OpenStore(); }

    // Fields not set here keep the record's defaults. The tests that use this helper compare ids,
    // so one shared name for the rows does no harm.
    void AddCategory(int64_t id, int64_t parent, const QString& name = QStringLiteral("类目")) {
        CategoryRecord c;
        c.Id = id;
        c.ParentId = parent;
        c.Name = name;
        store->UpdateOrInsertCategory(c);
    }

    // A parent of 0 makes a top-level property. With a parent, the property belongs to one value
    // of it: parent 20000 and parentValue 5 mean that it applies when property 20000 has value 5.
    // The flags and the template are the same for every property, so a test can check that they
    // come back without passing them.
    void AddProperty(int32_t id, const QString& alias, int32_t sortOrder, int32_t sell = 0, int32_t parent = 0,
                     int32_t parentValue = 0, int64_t category = kDress) {
        CategoryPropertyRecord p;
        p.CategoryId = category;
        p.PropertyId = id;
        p.AliasName = alias;
        p.SortOrder = sortOrder;
        p.SellProperty = sell;
        p.ParentId = parent;
        p.ParentValueId = parentValue;
        p.Required = 1;
        p.KeyProperty = 1;
        p.IsEnumProp = 1;
        p.ChildTemplate = QStringLiteral("tpl");
        store->UpdateOrInsertCategoryProperty(p);
    }

    // The alias is derived from the name, so 乙 is stored with the alias 乙别名. A brand of 0 makes a
    // value of the marketplace; the tests pass 250 for a value the seller typed in.
    void AddValue(int32_t property, int32_t value, const QString& name, int32_t sortOrder, int32_t brand = 0,
                  int64_t category = kDress) {
        CategoryPropertyValueRecord v;
        v.CategoryId = category;
        v.PropertyId = property;
        v.ValueId = value;
        v.ValueName = name;
        v.ValueName_Alias = name + QStringLiteral("别名");
        v.SortOrder = sortOrder;
        v.BusinessBrand = brand;
        store->UpdateOrInsertCategoryPropertyValue(v);
    }

    std::unique_ptr<CUserDB> store;
};

TEST_F(UserDBReference, CategoriesAreStoredWithSixtyFourBitIdsAndTheirFeatures) {
    // This id needs more than 32 bits: cut to 32 it would come back as 658067579.
    const int64_t big = 5000000000123LL;
    CategoryRecord c;
    c.Id = big;
    c.Name = QStringLiteral("超大类目");
    // Exactly 2 to the power of 32, so its low 32 bits are all zero. A cut anywhere on the way
    // would turn this parent into 0.
    c.ParentId = 4294967296LL;
    c.SortOrder = 3;
    EXPECT_EQ(store->UpdateOrInsertCategory(c), 1);
    c.Features = QStringLiteral("salewithoutpair:1;vm:1");
    EXPECT_EQ(store->UpdateFeatures(c), 1);

    // The list starts with a blank record, so a size of 1 after the read shows that GetCategories
    // replaces what the list held and does not append.
    std::vector<CategoryRecord> categories{CategoryRecord()};
    store->GetCategories(categories);
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].Id, big);
    EXPECT_EQ(categories[0].ParentId, 4294967296LL);
    EXPECT_EQ(categories[0].Name, c.Name);
    EXPECT_EQ(categories[0].SortOrder, 3);
    EXPECT_EQ(categories[0].Features, c.Features);

    // An id that is not stored leaves the output text as it was, so a caller has to set it before
    // the call to tell a missing category from one without features.
    QString features = QStringLiteral("unchanged");
    store->GetCategoryFeatures(big + 1, features);
    EXPECT_EQ(features, QStringLiteral("unchanged"));
    store->GetCategoryFeatures(big, features);
    EXPECT_EQ(features, c.Features);
    int64_t parent = -1;
    store->GetParentCategoryId(big, parent);
    EXPECT_EQ(parent, 4294967296LL);

    // Storing the category again replaces the row whole: its features are gone until stored again.
    store->UpdateOrInsertCategory(c);
    // The record passed still has its Features set, so the empty result shows that
    // UpdateOrInsertCategory does not write that field; UpdateFeatures has to follow it. The row
    // exists this time, so the text read before is overwritten with an empty one.
    store->GetCategoryFeatures(big, features);
    EXPECT_TRUE(features.isEmpty());

    EXPECT_EQ(store->DeleteCategory(big), 1);
    store->GetCategories(categories);
    EXPECT_TRUE(categories.empty());
}

TEST_F(UserDBReference, ChildCategoriesAreFoundLevelByLevelWithTheirWholeIds) {
    const int64_t big = 6000000000001LL;  // above 32 bits
    AddCategory(2, 1);
    AddCategory(3, 1);
    AddCategory(4, 2);
    AddCategory(big, 4);
    // The list is input and output at once: it goes in as the parents, separated by commas, and
    // comes back as the children found, ready to be the parents of the next level.
    QString list = QStringLiteral("1");
    std::set<int64_t> ids;
    EXPECT_TRUE(store->GetChildCategoryIds(list, ids));
    EXPECT_EQ(list, QStringLiteral("2,3"));
    // The search goes on from the "2,3" that the first call left: 4 is the child of 2, and big the
    // child of 4. Nothing has big as its parent, so the search ends and the list keeps that last
    // level which had rows.
    store->GetAllChildCategoryIds(list, ids);
    EXPECT_EQ(ids, (std::set<int64_t>{2, 3, 4, big}));
    EXPECT_EQ(list, QString::number(big));

    QString leaves = QStringLiteral("3");
    // With no child found, both outputs stay as they were: the list still names the parent and the
    // set still holds 99. The return value is what tells a caller to stop.
    std::set<int64_t> none{99};
    EXPECT_FALSE(store->GetChildCategoryIds(leaves, none));
    EXPECT_EQ(leaves, QStringLiteral("3"));
    EXPECT_EQ(none, (std::set<int64_t>{99}));

    // Only numbers of the list reach the statement.
    QString hostile = QStringLiteral("1) OR (1=1");
    // Category 1 does have children, 2 and 3. The empty set therefore shows that this entry is
    // dropped whole, and that its leading 1 is not picked out of it.
    std::set<int64_t> found;
    EXPECT_FALSE(store->GetChildCategoryIds(hostile, found));
    EXPECT_TRUE(found.empty());
}

TEST_F(UserDBReference, ParentLinksInACircleEndTheSearch) {
    // Each of the two is the child of the other, so the levels run 10, 11, 10 and so on, and no
    // level is ever empty. The search has to end on ids it has already met. The starting id is in
    // the result because it is also the child of 11.
    AddCategory(10, 11);
    AddCategory(11, 10);
    QString list = QStringLiteral("10");
    std::set<int64_t> ids;
    store->GetAllChildCategoryIds(list, ids);
    EXPECT_EQ(ids, (std::set<int64_t>{10, 11}));
}

TEST_F(UserDBReference, PropertiesComeWithTheirMarketplaceValuesOnly) {
    AddProperty(20000, QStringLiteral("品牌"), 1);
    AddProperty(1627207, QStringLiteral("颜色"), 2, 1);
    AddProperty(30000, QStringLiteral("子属性"), 0, 0, 20000, 1);  // not a top-level property
    // The sort orders run against the value ids, so a list in id order would fail the checks
    // below. The seller's own value has the lowest sort order and would come first if it were not
    // left out.
    AddValue(20000, 1, QStringLiteral("甲"), 2);
    AddValue(20000, 2, QStringLiteral("乙"), 1);
    AddValue(20000, 3, QStringLiteral("自填"), 0, 250);
    AddValue(1627207, 28320, QStringLiteral("红色"), 1);

    std::vector<CategoryPropertyRecord> properties;
    std::multimap<int32_t, CategoryPropertyValueRecord> values;
    store->GetPropertyByCategory(kDress, properties, values);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].PropertyId, 20000);
    EXPECT_EQ(properties[0].AliasName, QStringLiteral("品牌"));
    EXPECT_EQ(properties[0].Required, 1);
    EXPECT_EQ(properties[0].ChildTemplate, QStringLiteral("tpl"));
    EXPECT_EQ(properties[1].SellProperty, 1);
    ASSERT_EQ(values.count(20000), 2u);
    // A std::multimap keeps entries with equal keys in the order they were inserted, so this range
    // shows the order in which the rows were read.
    auto brand = values.equal_range(20000);
    EXPECT_EQ(brand.first->second.ValueName, QStringLiteral("乙"));  // in SortOrder
    EXPECT_EQ(brand.first->second.ValueName_Alias, QStringLiteral("乙别名"));
    // Stored as 1 but not filled by this read: the position in the result is all that a caller
    // learns of the order.
    EXPECT_EQ(brand.first->second.SortOrder, 0);
    EXPECT_EQ(std::next(brand.first)->second.ValueName, QStringLiteral("甲"));
    EXPECT_EQ(values.count(1627207), 1u);

    // Both values are stored under this property; 3 is refused because it is the seller's own.
    EXPECT_TRUE(store->GetValueByCategoryAndProperty(kDress, 20000, 1));
    EXPECT_FALSE(store->GetValueByCategoryAndProperty(kDress, 20000, 3));
    QString name = QStringLiteral("unchanged");
    EXPECT_FALSE(store->IsHaveValueId(3, 20000, kDress, name));
    EXPECT_EQ(name, QStringLiteral("unchanged"));
    EXPECT_TRUE(store->IsHaveValueId(2, 20000, kDress, name));
    EXPECT_EQ(name, QStringLiteral("乙"));
    // The one lookup here that works the other way round: it finds the seller's own value by its
    // text and answers -1 for a marketplace value of the same property.
    EXPECT_EQ(store->GetEditKeyPropertyValue(kDress, 20000, QStringLiteral("自填")), 3);
    EXPECT_EQ(store->GetEditKeyPropertyValue(kDress, 20000, QStringLiteral("甲")), -1);

    std::unordered_map<int32_t, QString> names;
    store->GetAllValusIdAndNameByCategory(kDress, names);
    // The ids 1, 2 and 28320, taken from both properties of the category. The seller's value 3 is
    // missing.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names.count(3), 0u);

    CategoryPropertyValueRecord category;
    category.CategoryId = kDress;
    std::vector<CategoryPropertyValueRecord> list;
    store->GetPropertyValuesByCategory(category, 20000, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ValueId, 2);
    EXPECT_EQ(list[0].PropertyId, 20000);

    // The key 7 is neither a category nor a property id. Values come back under the key their node
    // had in the map passed in, so a caller can match them to its own nodes.
    std::map<int32_t, SCategoryPropertyNode> nodes;
    nodes[7].CategoryId = kDress;
    nodes[7].PropertyId = 1627207;
    std::multimap<int32_t, CategoryPropertyValueRecord> byNode;
    store->GetValueByCategory(nodes, byNode);
    ASSERT_EQ(byNode.count(7), 1u);
    EXPECT_EQ(byNode.find(7)->second.ValueId, 28320);

    QString alias;
    store->GetAliasNameByPropertyId(QStringLiteral("1627207"), alias);
    EXPECT_EQ(alias, QStringLiteral("颜色"));
    // Here an unknown id empties the text, which held 颜色 from the call before. GetCategoryFeatures
    // and IsHaveValueId leave theirs alone in that case.
    store->GetAliasNameByPropertyId(QStringLiteral("42"), alias);
    EXPECT_TRUE(alias.isEmpty());
}

TEST_F(UserDBReference, ThePropertyTreeCountsSalePropertiesAndNamesParentsListedLater) {
    AddProperty(30000, QStringLiteral("型号"), 1, 0, 20000, 5);  // listed before its parent
    AddProperty(20000, QStringLiteral("品牌"), 2);
    AddProperty(1627207, QStringLiteral("颜色"), 3, 1);
    AddProperty(20509, QStringLiteral("尺码"), 4, 2);  // SellProperty 2 is not counted
    // No property 99999 is stored. The node must still be in the result, with an empty ParentName.
    AddProperty(40000, QStringLiteral("孤儿"), 5, 0, 99999, 1);
    AddValue(20000, 5, QStringLiteral("某品牌"), 1);

    // Starting at -1 shows that the count is set and not added to: adding the one sale property
    // would give 0.
    int32_t saleCount = -1;
    // The tree is appended to the list. With one blank entry in front, the five properties fill
    // the places 1 to 5, in SortOrder.
    std::vector<SCategoryPropertyNode> nodes(1);
    store->GetPropertyTree(kDress, saleCount, nodes);
    EXPECT_EQ(saleCount, 1);
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[1].PropertyId, 30000);
    EXPECT_EQ(nodes[1].ParentName, QStringLiteral("品牌"));
    EXPECT_EQ(nodes[1].ParentValueName, QStringLiteral("某品牌"));
    EXPECT_EQ(nodes[5].ParentName, QString());
    EXPECT_TRUE(nodes[0].AliasName.isEmpty());  // the entry that was there stays as it was

    std::vector<std::pair<int32_t, int32_t>> parents;
    store->GetAllPropertiesByCategory(kDress, parents);
    // Each pair is the property and its parent. Properties below a parent are included here,
    // unlike in GetPropertyByCategory.
    EXPECT_EQ(parents.front(), (std::pair<int32_t, int32_t>{30000, 20000}));
    EXPECT_EQ(parents.size(), 5u);
}

TEST_F(UserDBReference, DependentPropertiesAreAddedOnceWithTheirValues) {
    AddProperty(30000, QStringLiteral("型号"), 1, 0, 20000, 5);
    AddValue(30000, 1, QStringLiteral("A1"), 1);
    AddValue(30000, 2, QStringLiteral("自填"), 2, 250);
    std::map<int32_t, CategoryPropertyRecord> properties;
    std::multimap<int32_t, CategoryPropertyValueRecord> values;
    store->GetAddtionalProperty(kDress, 20000, 5, properties, values);
    // The second call finds property 30000 already in the map, so it stays single, but its
    // marketplace value goes into the multimap again: 1 value times 2 calls gives the 2 expected
    // below. The seller's own value is added by neither call. Whoever needs each value once has to
    // empty the multimap between calls.
    store->GetAddtionalProperty(kDress, 20000, 5, properties, values);
    ASSERT_EQ(properties.size(), 1u);
    const CategoryPropertyRecord& p = properties.at(30000);
    EXPECT_EQ(p.AliasName, QStringLiteral("型号"));
    EXPECT_EQ(p.ParentId, 20000);
    EXPECT_EQ(p.ParentValueId, 5);
    EXPECT_EQ(p.SortOrder, 0);
    EXPECT_EQ(p.Required, 1);
    EXPECT_EQ(values.count(30000), 2u);  // each call adds the values again
}

TEST_F(UserDBReference, BrandDeletionsWorkAcrossCategories) {
    // Two properties in two categories each. The deletions below take a property id alone, so they
    // have to reach rows in both categories.
    AddValue(20000, 1, QStringLiteral("甲"), 1, 0, 1);
    AddValue(20000, 2, QStringLiteral("乙"), 1, 0, 2);
    AddValue(1627207, 3, QStringLiteral("红"), 1, 0, 1);
    AddValue(1627207, 4, QStringLiteral("绿"), 1, 0, 2);
    EXPECT_EQ(store->DeleteCategoryPropertyValueExceptBrand(20000), 2);
    // The rows are counted in the table itself, because the store's reads are limited to one
    // category and leave out the seller's own values.
    EXPECT_EQ(test::CountRows(store->GetThreadConnection(), QStringLiteral("CategoryPropertyValue")), 2);
    EXPECT_EQ(store->DeleteCategoryPropertyValueEqualBrand(20000), 2);
    EXPECT_EQ(test::CountRows(store->GetThreadConnection(), QStringLiteral("CategoryPropertyValue")), 0);

    AddValue(1, 1, QStringLiteral("x"), 1);
    AddValue(1, 2, QStringLiteral("y"), 1);
    store->DeleteCategoryPropertyValue(kDress, 1, 1);
    EXPECT_EQ(test::CountRows(store->GetThreadConnection(), QStringLiteral("CategoryPropertyValue")), 1);
    AddProperty(1, QStringLiteral("p"), 1);
    store->DeleteCategoryProperty(kDress, 1);
    EXPECT_EQ(test::CountRows(store->GetThreadConnection(), QStringLiteral("CategoryProperty")), 0);
    store->ClearCategoryPropertyValue();
    EXPECT_EQ(test::CountRows(store->GetThreadConnection(), QStringLiteral("CategoryPropertyValue")), 0);
}

TEST_F(UserDBReference, ForcedValuesOfAnSpuComeFromItsRelation) {
    SPropertyValueRelation relation;
    relation.CategoryId = kDress;
    relation.SPUId = 7000000000001LL;
    relation.Properties = QStringLiteral("20000:5;30000:1");
    relation.AffectedProperties = QStringLiteral("40000:9;1:2");
    relation.Description = QStringLiteral("标准产品");
    relation.SPUTitle = QStringLiteral("SPU");
    EXPECT_EQ(store->UpdateOrInsertPropertyValueRelation(relation), 1);

    std::vector<std::pair<int32_t, int32_t>> forced{{0, 0}};
    QString description = QStringLiteral("old");
    // The pairs are given in another order than in the stored text "20000:5;30000:1" and still
    // match it, so a caller need not sort them.
    store->GetForceValue(kDress, {{30000, 1}, {20000, 5}}, forced, description);
    // The pair that was already in the list stays in front. The forced ones follow by ascending
    // property id, not in the order of the text "40000:9;1:2".
    EXPECT_EQ(forced, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 2}, {40000, 9}}));
    EXPECT_EQ(description, QStringLiteral("标准产品"));

    forced.clear();
    // No relation is stored for this pair. Nothing is added to the list, but the description is
    // emptied, so the text of the last SPU does not linger.
    store->GetForceValue(kDress, {{20000, 6}}, forced, description);
    EXPECT_TRUE(forced.empty());
    EXPECT_TRUE(description.isEmpty());
}

TEST_F(UserDBReference, ShopCategoriesPostPagesAndGroupMapsAreInsertedAndListed) {
    for (const auto& [id, parent, order] :
         {std::tuple{3LL, 0LL, 2}, std::tuple{1LL, 0LL, 1}, std::tuple{9000000000LL, 1LL, 1}}) {
        ShopCategoryRecord shop;
        shop.Id = id;
        shop.ParentId = parent;
        shop.SortOrder = order;
        shop.Name = QStringLiteral("店铺分类%1").arg(id);
        EXPECT_EQ(store->InsertShopCategory(shop), 1);
    }
    ShopCategoryRecord again;
    again.Id = 3;
    // InsertShopCategory does not replace: an id that is already there raises. A refill has to
    // call ClearShopCategory first.
    EXPECT_EQ(test::RaisedCode([&] { store->InsertShopCategory(again); }), QStringLiteral("DBERR_DATASET_EXECUTING"));
    std::vector<ShopCategoryRecord> shops;
    store->GetShopCategories(shops);
    ASSERT_EQ(shops.size(), 3u);
    // Stored as 3, 1, 9000000000 and listed as 1, 3, 9000000000. SortOrder alone would not give
    // this, since 9000000000 has order 1 and 3 has order 2.
    EXPECT_EQ(shops[0].Id, 1);
    EXPECT_EQ(shops[1].Id, 3);
    EXPECT_EQ(shops[2].Id, 9000000000LL);
    EXPECT_EQ(shops[2].Name, QStringLiteral("店铺分类9000000000"));
    store->ClearShopCategory();
    store->GetShopCategories(shops);
    EXPECT_TRUE(shops.empty());

    PostPageRecord page;
    page.Id = 12;
    page.Name = QStringLiteral("包邮");
    EXPECT_EQ(store->InsertPostPage(page), 1);
    std::vector<PostPageRecord> pages;
    store->GetPostPages(pages);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Name, QStringLiteral("包邮"));
    EXPECT_TRUE(pages[0].Demo.isEmpty());
    store->ClearPostPages();
    store->GetPostPages(pages);
    EXPECT_TRUE(pages.empty());

    SShopCategoryMapRow map;
    map.groupType = 1;
    map.ShopCategoryId = 9000000000LL;
    map.groupId = QStringLiteral("GROUP1");
    EXPECT_EQ(store->InsertShopCategoryMapGroup(map), 1);
    std::vector<SShopCategoryMapRow> maps{SShopCategoryMapRow()};
    store->GetShopCategoryMapGroups(maps);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].ShopCategoryId, 9000000000LL);
    EXPECT_EQ(maps[0].groupId, QStringLiteral("GROUP1"));
    store->ClearShopCategoryMapGroup();
    store->GetShopCategoryMapGroups(maps);
    EXPECT_TRUE(maps.empty());

    // A store whose layout lacks the group map has no groups: the one failure that is an answer.
    store->GetThreadConnection().Exec(QStringLiteral("DROP TABLE ShopCategoryMapGroup"));
    // Two rows are put back first, so the empty list has to come from the call itself and not from
    // the clearing above.
    maps.assign(2, SShopCategoryMapRow());
    EXPECT_NO_THROW(store->GetShopCategoryMapGroups(maps));
    EXPECT_TRUE(maps.empty());
}

TEST_F(UserDBReference, DownloadTimesAreKeptPerTableName) {
    EXPECT_EQ(store->GetCategoryTableName(), QStringLiteral("Category"));
    EXPECT_EQ(store->GetCategoryPropertyTableName(), QStringLiteral("CategoryProperty"));
    EXPECT_EQ(store->GetCategoryPropertyValueTableName(), QStringLiteral("CategoryPropertyValue"));
    QString time = QStringLiteral("old");
    // A table without a stored time empties the text, so "old" cannot be taken for a download
    // time.
    store->GetLastUpdateTime(store->GetCategoryTableName(), time);
    EXPECT_TRUE(time.isEmpty());
    store->SetLastUpdateTime(store->GetCategoryTableName(), QStringLiteral("2024-05-01 10:00:00"));
    // The second time for the same table name replaces the first, so the read below has one
    // answer.
    store->SetLastUpdateTime(store->GetCategoryTableName(), QStringLiteral("2024-05-02 10:00:00"));
    store->GetLastUpdateTime(store->GetCategoryTableName(), time);
    EXPECT_EQ(time, QStringLiteral("2024-05-02 10:00:00"));
}

TEST_F(UserDBReference, ABulkRefillInATransactionRollsBackWhenAStoreFails) {
    AddCategory(1, 0);
    store->BeginTransaction();
    // The clearing is part of the transaction. Without that, the failure further down would leave
    // the member with no categories.
    store->ClearCategory();
    AddCategory(2, 0);
    ShopCategoryRecord shop;
    shop.Id = 5;
    store->InsertShopCategory(shop);
    // The second insert of id 5 fails, but the transaction stays open and the caller has to roll
    // it back. The rollback undoes the clearing, category 2 and the first insert of the shop
    // category together, which leaves category 1 as the one row.
    EXPECT_THROW(store->InsertShopCategory(shop), CXException);
    store->RollbackTransaction();
    std::vector<CategoryRecord> categories;
    store->GetCategories(categories);
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].Id, 1);
}

}  // namespace
