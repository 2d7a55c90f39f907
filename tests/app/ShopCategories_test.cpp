/*
 * Checks what CShopCategories answers from category rows held in a CUserDB. The fixture opens a
 * store, inserts five rows and calls Load, and the tests then ask for lists, id lookups, joined
 * names and id texts. The last test swaps the rows and loads again, since the object works from
 * what Load took in.
 */
#include "app/core/ShopCategories.h"

#include "database/UserDB.h"
#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ShopCategoriesTest : public testing::Test {
protected:
    void SetUp() override {
        // A store an earlier test of the process filled would add its categories to these.
        test::RemoveEarlierMembers();
        store = test::OpenStore();
        // 1 (top) holds 2 and 3; 4 is a top leaf; 5 names an unknown parent 9 and is a leaf all the same.
        Add(1, "One", 0, 1);
        // Two and Three share parent 1 and come before Four by id, yet the store order puts both
        // top rows first: 1, 4, then 2, 3, then 5 under parent 9.
        Add(2, "Two", 1, 1);
        Add(3, "Three", 1, 2);
        Add(4, "Four", 0, 2);
        Add(5, "Five", 9, 1);
        categories = std::make_unique<CShopCategories>(*store);
        categories->Load();
    }
    void TearDown() override {
        // The categories object was built on *store, so it goes while the store still exists.
        categories.reset();
        store.reset();
    }

    void Add(int64_t id, const char* name, int64_t parentId, int32_t sortOrder) {
        ShopCategoryRecord category;
        category.Id = id;
        category.Name = QString::fromUtf8(name);
        category.ParentId = parentId;
        category.SortOrder = sortOrder;
        store->InsertShopCategory(category);
    }

    std::unique_ptr<CUserDB> store;
    std::unique_ptr<CShopCategories> categories;
};

std::vector<int64_t> IdsOf(const std::vector<ShopCategoryRecord>& records) {
    std::vector<int64_t> ids;
    for (const ShopCategoryRecord& record : records)
        ids.push_back(record.Id);
    return ids;
}

TEST_F(ShopCategoriesTest, LeavesAreTheCategoriesNobodyNamesAsParentInStoreOrder) {
    // The list starts with one blank record: a getter that appended instead of replacing would
    // return six ids, not five.
    std::vector<ShopCategoryRecord> list{ShopCategoryRecord{}};
    categories->GetAllCategories(list);
    EXPECT_EQ(IdsOf(list), (std::vector<int64_t>{1, 4, 2, 3, 5}));  // by parent, then sort order
    categories->GetLeafCategories(list);
    EXPECT_EQ(IdsOf(list), (std::vector<int64_t>{4, 2, 3, 5}));
    EXPECT_TRUE(categories->HasCategory(1));
    EXPECT_TRUE(categories->HasCategory(5));
    // 9 occurs only as the parent of Five and has no row of its own, so being named as a parent
    // does not make a category known.
    EXPECT_FALSE(categories->HasCategory(9));
    EXPECT_FALSE(categories->HasCategory(0));
}

TEST_F(ShopCategoriesTest, NamesOfIdsNameOnlyLeavesInTheGivenOrder) {
    // In {2, 1, 3} the 1 drops out because it has children, and 2 and 3 keep their places. Unknown
    // ids drop out silently as well.
    const struct {
        std::vector<int64_t> ids;
        const char* names;
    } cases[] = {
        {{2, 1, 3}, "Two,Three"}, {{4, 2}, "Four,Two"}, {{1, 9, 0}, ""}, {{}, ""}, {{5}, "Five"},
    };
    for (const auto& c : cases) {
        // Old text must go even when no id yields a name, as for {1, 9, 0}.
        QString names = QStringLiteral("left over");
        categories->GetNamesOfIds(names, c.ids);
        EXPECT_EQ(names, QString::fromUtf8(c.names)) << c.names;
    }
}

TEST_F(ShopCategoriesTest, NamesOfAnIdTextReadEveryPieceAsANumber) {
    const struct {
        const char* text;
        const char* names;
    } cases[] = {
        {",2,1,3,", "Two,Three"},    {",", ""}, {"", ""}, {"4", "Four"},
        {",3x,abc,2,", "Three,Two"},  // digits up to the first other character; none give 0
        {" 4,,5", "Four,Five"},
    };
    for (const auto& c : cases) {
        QString names;
        categories->GetNamesOfIdText(names, QString::fromUtf8(c.text));
        EXPECT_EQ(names, QString::fromUtf8(c.names)) << c.text;
    }
}

TEST_F(ShopCategoriesTest, IdTextsStartWithACommaAndEndEachIdWithOne) {
    const struct {
        std::vector<int64_t> ids;
        const char* text;
    } cases[] = {
        {{}, ","},
        {{7, 12}, ",7,12,"},
        {{101, 205}, ",101,205,"},
        {{5001234567890LL, -3}, ",5001234567890,-3,"},
    };
    // No ids still give one comma, so the text is never empty.
    for (const auto& c : cases) {
        QString text;
        categories->FormatCategoryIds(text, c.ids);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
}

TEST_F(ShopCategoriesTest, LoadForgetsWhatWasHeldBefore) {
    store->ClearShopCategory();
    Add(8, "Eight", 0, 1);
    categories->Load();
    std::vector<ShopCategoryRecord> list;
    categories->GetLeafCategories(list);
    EXPECT_EQ(IdsOf(list), (std::vector<int64_t>{8}));
    EXPECT_FALSE(categories->HasCategory(2));
}

}  // namespace
