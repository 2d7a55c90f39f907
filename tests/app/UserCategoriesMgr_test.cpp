/*
 * Checks the list of goods category ids that one shared manager keeps for the logged-in member.
 * The first use reads the ids from the member's goods, sorted, without zero and repeats, and later
 * calls answer from that list. Adding an unknown id appends it and calls the installed downloader,
 * which here only records the id. A failed read is tried again, and another member's login
 * replaces the list.
 */
#include "app/core/UserCategoriesMgr.h"

#include "common/XException.h"
#include "support/RaisedCode.h"
#include "tests/app/UserCenterFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class UserCategoriesMgrTest : public test::UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        // The callback holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is gone.
        CUserCategoriesMgr::InstallCategoryDownloader([this](int64_t id) { downloaded.push_back(id); });
    }
    void TearDown() override {
        CUserCategoriesMgr::InstallCategoryDownloader(nullptr);
        DestroyUserCategoriesMgr();
        UserCenterTest::TearDown();
    }

    static void AddGoods(ILoginedUser* user, const std::vector<int64_t>& categoryIds) {
        for (const int64_t id : categoryIds) {
            SGoodsRecord goods;
            goods.CategoryId = id;
            user->GetStockGroup()->InsertGoods(goods);
        }
    }

    std::vector<int64_t> downloaded;
};

}  // namespace

TEST_F(UserCategoriesMgrTest, TheListIsReadOnceAscendingWithoutZero) {
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    AddGoods(user, {50012345678LL, 0, 16, 16, 3});
    CUserCategoriesMgr* manager = GetUserCategoriesMgr();
    EXPECT_EQ(GetUserCategoriesMgr(), manager);
    EXPECT_EQ(manager->GetCategoryIds(), (std::vector<int64_t>{3, 16, 50012345678LL}));

    AddGoods(user, {1});
    // The list is already loaded, so this reads nothing and the new goods of category 1 do not
    // show up.
    manager->EnsureLoaded();
    EXPECT_EQ(manager->GetCategoryIds(), (std::vector<int64_t>{3, 16, 50012345678LL}));
}

TEST_F(UserCategoriesMgrTest, AddingDownloadsANewCategoryOnlyAndPutsItLast) {
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    AddGoods(user, {16, 3});
    CUserCategoriesMgr* manager = GetUserCategoriesMgr();
    manager->AddCategory(16);
    EXPECT_TRUE(downloaded.empty());
    manager->AddCategory(2);
    // The first call put 2 in the list, so the second neither downloads nor adds it again.
    manager->AddCategory(2);
    EXPECT_EQ(downloaded, (std::vector<int64_t>{2}));
    EXPECT_EQ(manager->GetCategoryIds(), (std::vector<int64_t>{3, 16, 2}));
}

TEST_F(UserCategoriesMgrTest, WithoutAMemberNothingIsReadAndTheNextCallTriesAgain) {
    CUserCategoriesMgr* manager = GetUserCategoriesMgr();
    // No member is open, so loading raises an error; it must not leave the list marked as loaded,
    // or the 8 below would never be read.
    EXPECT_EQ(test::RaisedCode([&] { manager->EnsureLoaded(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    AddGoods(user, {8});
    EXPECT_EQ(manager->GetCategoryIds(), (std::vector<int64_t>{8}));
}

TEST_F(UserCategoriesMgrTest, TheListFollowsAMemberLoggingInAfterAnother) {
    ILoginedUser* first = Open();
    ASSERT_NE(first, nullptr);
    AddGoods(first, {16});
    CUserCategoriesMgr* manager = GetUserCategoriesMgr();
    manager->AddCategory(99);
    EXPECT_EQ(manager->GetCategoryIds(), (std::vector<int64_t>{16, 99}));
    first->Logout();

    ILoginedUser* second = Open(test::SecondNick());
    ASSERT_NE(second, nullptr);
    AddGoods(second, {5});
    // The 99 added for the first member is gone too.
    EXPECT_EQ(manager->GetCategoryIds(), (std::vector<int64_t>{5}));
}
