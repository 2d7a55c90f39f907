// The groups under OnlineSelling that mirror the shop categories (CLoginedUser::BuildShopCategoryGroups).

#include "app/core/LoginedUser.h"

#include "common/MainLanguage.h"
#include "common/XException.h"
#include "tests/app/UserCenterFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Gives each test an opened user and that user's store. Both are plain pointers that the fixture
// does not delete.
class ShopCategoryGroupsTest : public test::UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        user = Open();
        // A fatal failure here ends SetUp before the pointer is used, and gtest then skips the
        // test body.
        ASSERT_NE(user, nullptr);
        store = user->GetUserDB();
    }

    // The parent comes before the sort order in this helper but after it in the record, so the
    // braces below swap the two.
    void AddShopCategory(int64_t id, const QString& name, int64_t parentId, int32_t sortOrder = 1) {
        store->InsertShopCategory(ShopCategoryRecord{id, name, sortOrder, parentId});
    }
    // The ids are written with a comma on both sides, as in ",2,4,", so a whole id can be told
    // from part of a longer one. The ids also go into the title, which keeps the goods of one test
    // apart.
    void AddOnlineGoods(const QString& shopCategoryIds) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("在售") + shopCategoryIds;
        goods.ShopCategoryIds = shopCategoryIds;
        user->GetOnlineSellingGroup()->InsertGoods(goods);
    }

    // The tree under OnlineSelling as "name(goods count)[children]" texts, children in order.
    static QString TreeText(IGoodsGroup* group) {
        // Each child adds its own text and then, in brackets, that of its children, found by the
        // same method. A group without children returns an empty text, so it gets no brackets.
        std::vector<IGoodsGroup*> children;
        group->GetChildren(children);
        QString text;
        for (IGoodsGroup* child : children) {
            text += child->GetName() + QStringLiteral("(%1)").arg(child->GetGoodsCount());
            const QString below = TreeText(child);
            if (!below.isEmpty())
                text += QLatin1Char('[') + below + QLatin1Char(']');
            text += QLatin1Char(' ');
        }
        // Every child leaves a space behind it; trimming at each level keeps the last one out of
        // the closing bracket.
        return text.trimmed();
    }
    QString Tree() { return TreeText(user->GetOnlineSellingGroup()); }

    // Shop category id -> mapped group's name, from the store's rows, checked against the user's map.
    std::map<int64_t, QString> MapRows() {
        std::vector<SShopCategoryMapRow> rows;
        store->GetShopCategoryMapGroups(rows);
        std::map<int64_t, QString> mapped;
        // Each row is checked both ways: the user must lead from the group back to the same
        // category, and the group id must lead to a group. A row whose group is gone gets an empty
        // name, which then differs from the expected one.
        for (const SShopCategoryMapRow& row : rows) {
            EXPECT_EQ(user->GetShopCategoryIdOfGroup(row.groupId), row.ShopCategoryId);
            IGoodsGroup* group = user->GetGroup(row.groupId);
            mapped[row.ShopCategoryId] = group ? group->GetName() : QString();
        }
        return mapped;
    }

    ILoginedUser* user = nullptr;
    CUserDB* store = nullptr;
};

TEST_F(ShopCategoryGroupsTest, EveryShopCategoryGetsAGroupUnderItsParentsGroupWithItsGoods) {
    AddShopCategory(1, QStringLiteral("上衣"), 0, 1);
    AddShopCategory(2, QStringLiteral("T恤"), 1, 1);
    AddShopCategory(3, QStringLiteral("衬衫"), 1, 2);
    AddShopCategory(4, QStringLiteral("裤子"), 0, 2);
    AddOnlineGoods(QStringLiteral(",2,4,"));
    AddOnlineGoods(QStringLiteral(",2,"));
    AddOnlineGoods(QStringLiteral(",12,"));  // 12 is not 1 or 2

    EXPECT_EQ(user->BuildShopCategoryGroups(), QString());
    // The goods ",2,4," count in both groups, so 2 has two goods with ",2," and 4 has one.
    // Category 1 shows 0 although its child has goods: a count covers the group's own goods only.
    EXPECT_EQ(Tree(), QStringLiteral("上衣(0)[T恤(2) 衬衫(0)] 裤子(1)"));
    EXPECT_EQ(MapRows(), (std::map<int64_t, QString>{{1, QStringLiteral("上衣")},
                                                     {2, QStringLiteral("T恤")},
                                                     {3, QStringLiteral("衬衫")},
                                                     {4, QStringLiteral("裤子")}}));
    EXPECT_EQ(user->GetShopCategoryIdOfGroup(QStringLiteral("no group")), 0);

    // A rebuild replaces the earlier groups and rows.
    store->ClearShopCategory();
    AddShopCategory(4, QStringLiteral("裤子"), 0, 1);
    EXPECT_EQ(user->BuildShopCategoryGroups(), QString());
    // The goods still name category 2, but with its row gone only 4 gets a group, and ",2,4,"
    // still counts there.
    EXPECT_EQ(Tree(), QStringLiteral("裤子(1)"));
    EXPECT_EQ(MapRows(), (std::map<int64_t, QString>{{4, QStringLiteral("裤子")}}));
    EXPECT_EQ(user->GetOnlineSellingGroup()->GetGoodsCount(), 3);  // the view groups take no goods away
}

TEST_F(ShopCategoryGroupsTest, EveryCategoryThatGetsNoGroupIsNamedInTheCatalogueText) {
    AddShopCategory(1, QStringLiteral("上衣"), 0, 1);
    // Same name and same parent as category 1, which sorts first and takes the group.
    AddShopCategory(2, QStringLiteral("上衣"), 0, 2);
    AddShopCategory(3, QStringLiteral("外套"), 2, 1);  // below the duplicate: no parent group either
    AddShopCategory(4, QStringLiteral("裤子"), 0, 3);
    AddShopCategory(5, QStringLiteral("大衣"), 3, 1);  // two levels below it

    const QString text = user->BuildShopCategoryGroups();
    // The rows come by parent: 1, 2, 4 under 0, then 3 under 2, then 5 under 3. Categories 2, 3
    // and 5 fail in that order, and each name is followed by a space, hence the two spaces in the
    // full text below.
    EXPECT_EQ(text, FormatMessageText(&SMessageTexts::DumpliShopCatErr, {QStringLiteral("上衣 外套 大衣 ")}));
    EXPECT_EQ(text, QStringLiteral("发现您这些店内类目 上衣 外套 大衣  存在重复名字，请重新到店铺管理中命名"));
    EXPECT_EQ(Tree(), QStringLiteral("上衣(0) 裤子(0)"));
    EXPECT_EQ(MapRows(), (std::map<int64_t, QString>{{1, QStringLiteral("上衣")}, {4, QStringLiteral("裤子")}}));
}

TEST_F(ShopCategoryGroupsTest, AFaultyCatalogueTextFallsBackToTheBuiltInOne) {
    CMainLanguage* catalogue = CreateMainLanguage();
    // These placeholders do not suit the single text argument, so the message has to come from the
    // built-in wording.
    catalogue->Messages.DumpliShopCatErr = QStringLiteral("%d %s %n");
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
    AddShopCategory(1, QStringLiteral("A"), 0, 1);
    AddShopCategory(2, QStringLiteral("A"), 0, 2);
    EXPECT_EQ(user->BuildShopCategoryGroups(),
              QStringLiteral("发现您这些店内类目 A  存在重复名字，请重新到店铺管理中命名"));
    // The catalogue instance is shared by the whole process, so a fresh one is put back for the
    // tests that follow.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
}

TEST_F(ShopCategoryGroupsTest, AParentListedAfterItsChildIsHandledWhenItArrives) {
    // Listed by parent id: 900 (parent 0), 11 (parent 10), 10 (parent 900): the child comes first.
    AddShopCategory(900, QStringLiteral("女装"), 0);
    AddShopCategory(10, QStringLiteral("裙子"), 900);
    AddShopCategory(11, QStringLiteral("长裙"), 10);
    AddShopCategory(12, QStringLiteral("无主"), 555);  // its parent is not listed: no group, and named
    AddOnlineGoods(QStringLiteral(",11,"));

    EXPECT_EQ(user->BuildShopCategoryGroups(),
              FormatMessageText(&SMessageTexts::DumpliShopCatErr, {QStringLiteral("无主 ")}));
    // The goods of 11 are counted two levels down, which shows that the group made late still got
    // its goods.
    EXPECT_EQ(Tree(), QStringLiteral("女装(0)[裙子(0)[长裙(1)]]"));
    EXPECT_EQ(MapRows(),
              (std::map<int64_t, QString>{
                  {900, QStringLiteral("女装")}, {10, QStringLiteral("裙子")}, {11, QStringLiteral("长裙")}}));
}

TEST_F(ShopCategoryGroupsTest, AFailedRebuildLeavesTheEarlierGroupsAndMapRows) {
    AddShopCategory(1, QStringLiteral("上衣"), 0, 1);
    AddShopCategory(2, QStringLiteral("T恤"), 1, 1);
    AddOnlineGoods(QStringLiteral(",2,"));
    // This build has to succeed, or there would be no earlier groups and rows to compare with.
    ASSERT_EQ(user->BuildShopCategoryGroups(), QString());
    const QString treeBefore = Tree();
    const std::map<int64_t, QString> rowsBefore = MapRows();

    // The store refuses the map row of category 3, after the old groups and rows were deleted and the
    // groups of 1 and 2 made again.
    AddShopCategory(3, QStringLiteral("衬衫"), 1, 2);
    // RAISE(ABORT) makes the insert fail with an error, which reaches the caller as CXException.
    // Rows for 1 and 2 still pass, so the failure comes in the middle of the rebuild.
    store->GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER refuse_three BEFORE INSERT ON ShopCategoryMapGroup WHEN NEW.ShopCategoryId = 3 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(user->BuildShopCategoryGroups(), CXException);

    // Both the group tree and the map must be back, and MapRows also asks the user's own map, so
    // undoing only the store's rows would not be enough.
    EXPECT_EQ(Tree(), treeBefore);
    EXPECT_EQ(MapRows(), rowsBefore);
}

}  // namespace
