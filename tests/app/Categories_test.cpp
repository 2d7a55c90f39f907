/*
 * Checks category paths, the search for the uppermost ancestor, child lists and property reads on
 * a small tree held in a real store. SetUp writes the records, with a broken chain and parent
 * cycles among them, and then loads a CCategories from that store for the tests to query. Some
 * tests change the store or the path splitter afterwards to see what a loaded object keeps. The
 * language catalogue is shared by the process, so TearDown puts a fresh one in place of the one a
 * test may have installed.
 */
#include "app/core/Categories.h"

#include "common/MainLanguage.h"
#include "database/UserDB.h"
#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class CategoriesTest : public testing::Test {
protected:
    void SetUp() override {
        // A store an earlier test of the process filled would add its categories to these.
        test::RemoveEarlierMembers();
        store = test::OpenStore();
        // Apparel (10) > Men (20) > Shirts (30) and Trousers (31); Shoes (11) at the top; 40 under an
        // unknown 99; 50 and 51 are each other's parent, 52 hangs below that cycle; 60 is its own parent.
        Add(10, "Apparel", 0);
        Add(11, "Shoes", 0);
        Add(20, "Men", 10);
        Add(30, "Shirts", 20);
        Add(31, "Trousers", 20);
        Add(40, "Orphan", 99);
        Add(50, "LoopA", 51);
        Add(51, "LoopB", 50);
        Add(52, "BelowLoop", 51);
        Add(60, "Self", 60);
        // This id does not fit in 32 bits, so a narrowing on the way through the store or the
        // lookups would lose the category.
        Add(5001234567890LL, "Wide", 10);
        categories = std::make_unique<CCategories>(*store);
        // The load comes after the last Add, so that the tests start from the whole tree.
        categories->Load();
    }
    void TearDown() override {
        CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
        // The categories were built on the store, so they are released before it.
        categories.reset();
        store.reset();
    }

    void Add(int64_t id, const char* name, int64_t parentId) {
        CategoryRecord category;
        category.Id = id;
        category.Name = QString::fromUtf8(name);
        category.ParentId = parentId;
        // The order follows the id for the small ids. The wide one is narrowed: 5001234567890
        // becomes 1892635346, which is still positive and so sorts after its sibling 20.
        category.SortOrder = int32_t(id);
        store->UpdateOrInsertCategory(category);
    }

    std::unique_ptr<CUserDB> store;
    std::unique_ptr<CCategories> categories;
};

std::vector<int64_t> IdsOf(const std::vector<const CategoryRecord*>& records) {
    std::vector<int64_t> ids;
    for (const CategoryRecord* record : records)
        ids.push_back(record->Id);
    return ids;
}

TEST_F(CategoriesTest, PathsJoinTheNamesFromTheTopWithTheSplitter) {
    const struct {
        int64_t id;
        const char* path;
    } cases[] = {
        {30, "Apparel>>Men>>Shirts"},
        {10, "Apparel"},
        {5001234567890LL, "Apparel>>Wide"},
        {40, "Orphan"},  // the chain breaks at an unknown parent: the known part
        {0, ""},
        {777, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(categories->GetCategoryPath(c.id), QString::fromUtf8(c.path)) << c.id;
}

TEST_F(CategoriesTest, APathIsCachedUntilTheNextLoad) {
    EXPECT_EQ(categories->GetCategoryPath(30), QStringLiteral("Apparel>>Men>>Shirts"));
    CMainLanguage* catalogue = CreateMainLanguage();
    catalogue->Strings.CategorySplitter = QStringLiteral(" / ");
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
    // The path of 30 was joined before the splitter changed and comes back as it was. 31 is asked
    // for here for the first time, so it gets the new splitter.
    EXPECT_EQ(categories->GetCategoryPath(30), QStringLiteral("Apparel>>Men>>Shirts"));
    EXPECT_EQ(categories->GetCategoryPath(31), QStringLiteral("Apparel / Men / Trousers"));

    // The same id overwrites Men. After the load, the path of 30 shows both the new name and the
    // new splitter, so the cached text was dropped.
    Add(20, "Gents", 10);
    categories->Load();
    EXPECT_EQ(categories->GetCategoryPath(30), QStringLiteral("Apparel / Gents / Shirts"));
}

TEST_F(CategoriesTest, AParentCycleEndsTheWalksAsForAnUnknownCategory) {
    // 52 is outside the cycle but climbs into it: 52, 51, 50, 51 and so on. Without a stop the
    // walk would not return. The result is an empty path, unlike the orphan 40, which keeps its
    // known part.
    for (const int64_t id : {int64_t(50), int64_t(51), int64_t(52), int64_t(60)}) {
        EXPECT_EQ(categories->GetCategoryPath(id), QString()) << id;
        EXPECT_EQ(categories->GetUppermostCategoryId(id), 0) << id;
    }
}

TEST_F(CategoriesTest, TheUppermostAncestorIsTheTopCategoryOrZero) {
    const struct {
        int64_t id;
        // 40 has a path but no uppermost category, because its chain does not reach a record whose
        // parent is 0. A top category is its own uppermost one.
        int64_t uppermost;
    } cases[] = {{30, 10}, {20, 10}, {10, 10}, {11, 11}, {5001234567890LL, 10}, {40, 0}, {777, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(categories->GetUppermostCategoryId(c.id), c.uppermost) << c.id;
}

TEST_F(CategoriesTest, ChildrenAreListedInStoreOrderAndTheListIsReplaced) {
    std::vector<const CategoryRecord*> children;
    categories->GetChildCategories(20, children);
    EXPECT_EQ(IdsOf(children), (std::vector<int64_t>{30, 31}));
    // Parent 0 yields just the real top categories. The orphan and the members of the cycles name
    // other parents and are not listed here.
    categories->GetChildCategories(0, children);
    EXPECT_EQ(IdsOf(children), (std::vector<int64_t>{10, 11}));
    categories->GetChildCategories(30, children);
    EXPECT_TRUE(children.empty());
    categories->GetChildCategories(10, children);
    ASSERT_EQ(IdsOf(children), (std::vector<int64_t>{20, 5001234567890LL}));
    EXPECT_EQ(children[0]->Name, QStringLiteral("Men"));
}

TEST_F(CategoriesTest, PropertyReadsSwallowStoreFailures) {
    CategoryPropertyRecord property;
    property.CategoryId = 30;
    property.PropertyId = 1;
    property.AliasName = QStringLiteral("颜色");
    store->UpdateOrInsertCategoryProperty(property);
    CategoryPropertyValueRecord value;
    value.CategoryId = 30;
    value.PropertyId = 1;
    value.ValueId = 11;
    value.ValueName = QStringLiteral("红色");
    store->UpdateOrInsertCategoryPropertyValue(value);

    std::vector<CategoryPropertyRecord> properties;
    std::multimap<int32_t, CategoryPropertyValueRecord> values;
    categories->GetCategoryProperties(30, properties, values);
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(values.count(1), 1u);
    EXPECT_TRUE(categories->GetPropertyValues(30, 1, 11));
    // The property exists but has no value 12, which gives false just as a failed read does below.
    EXPECT_FALSE(categories->GetPropertyValues(30, 1, 12));

    // Without the tables every read fails in the store; the callers go on with what they have.
    store->GetThreadConnection().Exec(QStringLiteral("DROP TABLE CategoryProperty; DROP TABLE CategoryPropertyValue;"));
    // Emptied first, so that a failing read that added something would show.
    properties.clear();
    values.clear();
    EXPECT_NO_THROW(categories->GetCategoryProperties(30, properties, values));
    EXPECT_TRUE(properties.empty());
    EXPECT_FALSE(categories->GetPropertyValues(30, 1, 11));
}

}  // namespace
