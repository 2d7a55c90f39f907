// The goods group tree over a real member: its items, the delete into the Dustbin, renaming, and the
// main window's refreshes of the online groups.

#include "shell/GoodsGroupTreeView.h"

#include "common/XException.h"
#include "shell/GoodsGroupCountDelegate.h"
#include "shell/GoodsListCache.h"
#include "shell/GoodsListView.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture with a goods list and a group tree over `user`, the member the base fixture provides. A
// test first puts groups and goods in place, then has the tree load the member's groups, then
// selects items. The selection is what drives the list, through the link made in SetUp.
class GoodsGroupTreeViewTest : public test::GoodsViewsTest {
protected:
    // The base fixture comes first because it supplies `user` and the scripted `ui`. The column
    // settings are put in place before the list exists, so that it has one known visible column.
    void SetUp() override {
        GoodsViewsTest::SetUp();
        test::UseListCtrlIni("[Column]\r\nColumnField=Title\r\nVisible=1\r\nOrder=0\r\nWidth=200\r\n");
        list = std::make_unique<CGoodsListView>();
        tree = std::make_unique<CGoodsGroupTreeView>();
        // The tree gets a plain pointer; the list stays owned by the fixture.
        tree->SetGoodsListView(list.get());
    }
    void TearDown() override {
        // The tree goes before the list it points to, and both go before the base fixture takes
        // down the member whose groups they show.
        tree.reset();
        list.reset();
        GoodsViewsTest::TearDown();
    }

    QTreeWidgetItem* ItemOf(IGoodsGroup* group) const { return tree->FindItemOfGroup(group); }
    // The counts sit in a data role of their own, apart from the item's text, which holds just the
    // name. An item without counts gives an empty string here.
    static QString Counts(QTreeWidgetItem* item) {
        return item->data(0, CGoodsGroupCountDelegate::kCountsRole).toString();
    }
    // A role that was never set converts to 0, which matches none of the icon numbers the tests
    // expect.
    static int Icon(QTreeWidgetItem* item) { return item->data(0, CGoodsGroupTreeView::kIconRole).toInt(); }
    // Fills the group's cache through the list, as showing it does.
    void Show(IGoodsGroup* group) {
        // Selecting the item puts the list's model on this group's cache. The explicit hint then
        // fills it, so the result does not depend on whether the widget gets painted. A range
        // beyond the last goods does no harm: with one goods, 0 to 100 leaves one entry.
        tree->setCurrentItem(ItemOf(group));
        list->GetModel()->Hint(0, 100);
    }

    std::unique_ptr<CGoodsListView> list;
    std::unique_ptr<CGoodsGroupTreeView> tree;
};

// The first number of a count is the group's own goods, the second adds those of its subgroups.
// Stock holds 1 itself and mugs 2, so stock shows 1 and 1+0+2=3, cups in between shows 0 and 2,
// and mugs, with nothing below it, shows 2 and 2.
TEST_F(GoodsGroupTreeViewTest, TheTreeShowsTheBuiltInGroupsWithTheirNamesIconsAndCounts) {
    IGoodsGroup* stock = user->GetStockGroup();
    IGoodsGroup* cups = stock->AddChildGroup(QStringLiteral("杯子"), QString());
    IGoodsGroup* mugs = cups->AddChildGroup(QStringLiteral("马克杯"), QString());
    AddGoods(stock, {QStringLiteral("s1")});
    AddGoods(mugs, {QStringLiteral("m1"), QStringLiteral("m2")});
    tree->LoadUserGroups(user);

    struct SCase {
        IGoodsGroup* group;
        QString text;
        int icon;
        QString counts;
    };
    // The two subgroups carry 235 like the stock group above them, while the seven built-in groups
    // all differ from one another.
    const SCase cases[] = {
        {user->GetTemplateGroup(), QStringLiteral("宝贝模版"), 226, QStringLiteral("[0/0]")},
        {stock, QStringLiteral("库存宝贝"), 235, QStringLiteral("[1/3]")},
        {cups, QStringLiteral("杯子"), 235, QStringLiteral("[0/2]")},
        {mugs, QStringLiteral("马克杯"), 235, QStringLiteral("[2/2]")},
        {user->GetOnlineSellingGroup(), QStringLiteral("出售中的宝贝"), 229, QStringLiteral("[0/0]")},
        {user->GetOnlineStorageGroup(), QStringLiteral("线上仓库中的宝贝"), 237, QStringLiteral("[0/0]")},
        {user->GetContrabandGroup(), QStringLiteral("待您处理的违规宝贝"), 230, QStringLiteral("[0/0]")},
        {user->GetQueryItemGroup(), QStringLiteral("查询结果"), 228, QStringLiteral("[0/0]")},
        {user->GetDustbinGroup(), QStringLiteral("回收站"), 234, QStringLiteral("[0/0]")},
    };
    for (const SCase& c : cases) {
        QTreeWidgetItem* item = ItemOf(c.group);
        // This has to stop the test, as the lines below use the item without a further check.
        ASSERT_NE(item, nullptr) << c.text.toStdString();
        EXPECT_EQ(item->text(0), c.text);
        EXPECT_EQ(Icon(item), c.icon) << c.text.toStdString();
        EXPECT_FALSE(item->icon(0).isNull());
        EXPECT_EQ(Counts(item), c.counts) << c.text.toStdString();
        EXPECT_EQ(CGoodsGroupTreeView::GroupOfItem(item), c.group);
        // A group has its cache from the moment the tree is loaded, before the list has ever shown
        // it.
        EXPECT_NE(tree->GetGroupCache(c.group), nullptr);
    }
    EXPECT_EQ(ItemOf(mugs)->parent(), ItemOf(cups));
    // The nine groups of the table less cups and mugs, which hang below stock.
    EXPECT_EQ(tree->topLevelItemCount(), 7);
    // Built-in groups cannot be renamed; groups of the seller can.
    EXPECT_FALSE(ItemOf(stock)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(ItemOf(cups)->flags() & Qt::ItemIsEditable);

    // Selecting an item shows its group in the list; the counts follow the goods without a rebuild.
    tree->setCurrentItem(ItemOf(mugs));
    EXPECT_EQ(list->GetCurrentGroup(), mugs);
    // The list must work on the tree's own cache object, not on a second one for the same group;
    // otherwise emptying the cache through the tree would not reach what the list shows.
    EXPECT_EQ(list->GetModel()->GetCache(), tree->GetGroupCache(mugs));
    EXPECT_EQ(list->GetModel()->rowCount(), 2);
    // The goods go into mugs but the check is on cups, one level up: its own number stays 0 and
    // the total goes from 2 to 3.
    AddGoods(mugs, {QStringLiteral("m3")});
    EXPECT_EQ(Counts(ItemOf(cups)), QStringLiteral("[0/3]"));
}

// The counts of a group whose goods came in (a download) grow as they are painted: the tree widens to show
// them whole beside its vertical scroll bar, in the main window's splitter at its first width, rather than
// ending "[352/352]" under the bar.
TEST_F(GoodsGroupTreeViewTest, ACountThatGrowsIsShownWholeBesideTheScrollBar) {
    IGoodsGroup* stock = user->GetStockGroup();
    // Twelve subgroups plus the built-in groups are more rows than a height of 220 can show once
    // expanded, which forces the vertical scroll bar.
    for (int i = 0; i < 12; ++i)
        stock->AddChildGroup(QStringLiteral("春季新品%1").arg(i), QString());
    QSplitter window;
    window.resize(900, 220);
    // The width the items need, as the view measures it for its column.
    struct CMeasuredTree : CGoodsGroupTreeView {
        using CGoodsGroupTreeView::CGoodsGroupTreeView;
        using CGoodsGroupTreeView::sizeHintForColumn;
    };
    // The splitter is the parent of both widgets and deletes them when it goes out of scope, so
    // there is no delete in the test.
    auto* shown = new CMeasuredTree(&window);
    auto* goods = new CGoodsListView(&window);
    window.addWidget(shown);
    window.addWidget(goods);
    window.setSizes({150, 750});
    shown->SetGoodsListView(goods);
    shown->LoadUserGroups(user);
    shown->expandAll();
    window.show();
    // Repaints at once and then runs the event loop twice, so that work queued by the repaint, and
    // work which that work queues in turn, is done before widths are compared.
    const auto painted = [&] {
        shown->viewport()->repaint();
        QApplication::processEvents();
        QApplication::processEvents();
    };
    painted();
    ASSERT_TRUE(shown->verticalScrollBar()->isVisible()) << "more groups than the tree's height";
    // The widths are read when the message is built, so a failure reports the values at that
    // moment.
    const auto wholeText = [&] {
        return std::to_string(shown->viewport()->width()) + " wide for " + std::to_string(shown->sizeHintForColumn(0));
    };
    // Both widths matter. The viewport leaves out the scroll bar, so it tells whether the text
    // fits beside it; the header section is the column itself, which would cut the text even in a
    // viewport wide enough.
    const auto shownWhole = [&] {
        return shown->viewport()->width() >= shown->sizeHintForColumn(0) &&
               shown->header()->sectionSize(0) >= shown->sizeHintForColumn(0);
    };
    EXPECT_TRUE(shownWhole()) << wholeText();

    QStringList titles;
    for (int i = 0; i < 352; ++i)
        titles << QStringLiteral("g%1").arg(i);
    // The online storage group goes from "[0/0]" to "[352/352]", four characters more than the
    // tree was laid out for.
    AddGoods(user->GetOnlineStorageGroup(), titles);
    EXPECT_EQ(Counts(shown->FindItemOfGroup(user->GetOnlineStorageGroup())), QStringLiteral("[352/352]"));
    painted();
    EXPECT_TRUE(shownWhole()) << wholeText();
    // The text must be whole because the tree got wider, not because it scrolled sideways and
    // pushed the start of the names out of sight.
    EXPECT_EQ(shown->horizontalScrollBar()->value(), 0);
    // The tree lets go of the list while both still exist, so nothing depends on which child the
    // splitter deletes first.
    shown->SetGoodsListView(nullptr);
}

// A shop category's group is a view of goods that belong to OnlineSelling. The one goods here is
// tied to category 7 by its id list, and the parent still reads 1 of 1: if the view's goods were
// added on top, it would read 1 of 2.
TEST_F(GoodsGroupTreeViewTest, AShopCategoryViewShowsNoCounts) {
    user->GetUserDB()->InsertShopCategory(ShopCategoryRecord{7, QStringLiteral("茶具"), 1, 0});
    SGoodsRecord goods;
    goods.Title = QStringLiteral("茶杯");
    goods.ShopCategoryIds = QStringLiteral(",7,");
    user->GetOnlineSellingGroup()->InsertGoods(goods);
    // An empty string means the groups were built without a complaint; a duplicate name, for one,
    // gives a text instead.
    ASSERT_EQ(user->BuildShopCategoryGroups(), QString());
    tree->LoadUserGroups(user);
    QTreeWidgetItem* selling = ItemOf(user->GetOnlineSellingGroup());
    ASSERT_EQ(selling->childCount(), 1);
    EXPECT_EQ(selling->child(0)->text(0), QStringLiteral("茶具"));
    EXPECT_EQ(Counts(selling->child(0)), QString());
    EXPECT_EQ(Icon(selling->child(0)), 229);  // the parent's
    EXPECT_EQ(Counts(selling), QStringLiteral("[1/1]"));
}

// Both groups get one goods that is ticked and has marketplace ids, so that the test can tell the
// deleted group, whose goods lose them, from its subgroup, whose goods keep them.
TEST_F(GoodsGroupTreeViewTest, DeletingAGroupMovesItWithItsSubgroupsIntoTheDustbinWhenTheSellerSaysYes) {
    IGoodsGroup* stock = user->GetStockGroup();
    IGoodsGroup* cups = stock->AddChildGroup(QStringLiteral("杯子"), QString());
    IGoodsGroup* mugs = cups->AddChildGroup(QStringLiteral("马克杯"), QString());
    for (IGoodsGroup* group : {cups, mugs}) {
        SGoodsRecord goods;
        goods.Title = group->GetName();
        goods.SyncStatus = 1;
        goods.ServerId = QStringLiteral("S-") + group->GetName();
        // Larger than 4294967295, the highest unsigned 32-bit number, so a narrowing on the way to
        // the store and back would show in the check on the subgroup's goods.
        goods.NumberId = 5000000001;
        group->InsertGoods(goods);
    }
    tree->LoadUserGroups(user);
    // The tree's commands act on the current item, so each delete below is preceded by a selection
    // or relies on this one.
    tree->setCurrentItem(ItemOf(cups));

    // No: nothing happens.
    ui.messageBoxAnswers = {EMsgAnswer::No};
    ASSERT_TRUE(tree->IsCommandEnabled(CGoodsGroupTreeView::kDeleteGroup));
    tree->RunCommand(CGoodsGroupTreeView::kDeleteGroup);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("您确定要删除这个分组上以及分组下的所有宝贝吗?"));
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::YesNo);
    EXPECT_EQ(ItemOf(cups)->parent(), ItemOf(stock));

    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    tree->RunCommand(CGoodsGroupTreeView::kDeleteGroup);
    IGoodsGroup* dustbin = user->GetDustbinGroup();
    // The group object itself changes its parent, so the pointers to cups and mugs stay good after
    // the move. The items are looked up again by group rather than kept.
    EXPECT_EQ(cups->GetParent(), dustbin);
    EXPECT_EQ(ItemOf(cups)->parent(), ItemOf(dustbin));
    EXPECT_EQ(ItemOf(mugs)->parent(), ItemOf(cups));
    // Icon and family flag change for the whole subtree, from 235 to the Dustbin's 234, although
    // the command was given on cups alone.
    EXPECT_EQ(Icon(ItemOf(cups)), 234);
    EXPECT_EQ(Icon(ItemOf(mugs)), 234);
    EXPECT_TRUE(cups->GetFlags() & goodsgroup::kDustbinFamily);
    EXPECT_TRUE(mugs->GetFlags() & goodsgroup::kDustbinFamily);
    // The stock bit has to go; it is not enough that the Dustbin bit joins it.
    EXPECT_FALSE(cups->GetFlags() & goodsgroup::kStockFamily);
    // Only the deleted group's own goods are unticked and lose their marketplace identity.
    std::vector<SGoodsRecord> own, below;
    // Goods are addressed by position in their group, and 0 is the single goods of each.
    cups->GetGoodsRecord({0}, own);
    mugs->GetGoodsRecord({0}, below);
    ASSERT_EQ(own.size(), 1u);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(own[0].SyncStatus, 0);
    EXPECT_EQ(own[0].ServerId, QString());
    EXPECT_EQ(own[0].NumberId, 0);
    EXPECT_EQ(below[0].SyncStatus, 1);
    EXPECT_EQ(below[0].NumberId, 5000000001);
    EXPECT_EQ(list->GetCurrentGroup(), cups);

    // Inside the Dustbin a delete is for good.
    tree->setCurrentItem(ItemOf(mugs));
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    tree->RunCommand(CGoodsGroupTreeView::kDeleteGroup);
    // From here on the test no longer touches the mugs pointer, as that group has been deleted.
    // The list showed it and now falls back to its parent.
    EXPECT_EQ(ItemOf(cups)->childCount(), 0);
    EXPECT_EQ(cups->GetChildCount(), 0);
    EXPECT_EQ(list->GetCurrentGroup(), cups);

    // Built-in groups are never deleted.
    tree->setCurrentItem(ItemOf(stock));
    EXPECT_FALSE(tree->IsCommandEnabled(CGoodsGroupTreeView::kDeleteGroup));
    EXPECT_FALSE(tree->IsCommandEnabled(CGoodsGroupTreeView::kRenameGroup));
    EXPECT_TRUE(tree->IsCommandEnabled(CGoodsGroupTreeView::kAddGroup));
}

// The Dustbin already holds a child of the same name, and the move would give it two. The refusal
// comes after the seller's Yes, so there are two boxes: the question at index 0 and the refusal at
// index 1. Group and item both stay under stock.
TEST_F(GoodsGroupTreeViewTest, ADeleteRefusedForANameTheDustbinHasLeavesTheTreeAsItWas) {
    IGoodsGroup* taken = user->GetDustbinGroup()->AddChildGroup(QStringLiteral("杯子"), QString());
    IGoodsGroup* cups = user->GetStockGroup()->AddChildGroup(QStringLiteral("杯子"), QString());
    ASSERT_NE(taken, nullptr);
    tree->LoadUserGroups(user);
    tree->setCurrentItem(ItemOf(cups));
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    tree->RunCommand(CGoodsGroupTreeView::kDeleteGroup);
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].text, QStringLiteral("回收站下有同名子组，请重命名后再删除!"));
    EXPECT_EQ(cups->GetParent(), user->GetStockGroup());
    EXPECT_EQ(ItemOf(cups)->parent(), ItemOf(user->GetStockGroup()));
}

// Three names are tried on one item: that of a sibling and an empty one, which are both turned
// down, and then a free one. Item and group must agree after each change, since the item is just
// the face of the group's name.
TEST_F(GoodsGroupTreeViewTest, RenamingToASiblingsNameKeepsTheOldName) {
    IGoodsGroup* stock = user->GetStockGroup();
    IGoodsGroup* cups = stock->AddChildGroup(QStringLiteral("杯子"), QString());
    stock->AddChildGroup(QStringLiteral("茶具"), QString());
    tree->LoadUserGroups(user);
    QTreeWidgetItem* item = ItemOf(cups);

    // What the label editor commits.
    item->setData(0, Qt::EditRole, QStringLiteral("茶具"));
    EXPECT_EQ(item->text(0), QStringLiteral("杯子"));
    EXPECT_EQ(cups->GetName(), QStringLiteral("杯子"));
    item->setData(0, Qt::EditRole, QString());
    EXPECT_EQ(item->text(0), QStringLiteral("杯子"));

    item->setData(0, Qt::EditRole, QStringLiteral("马克杯"));
    EXPECT_EQ(item->text(0), QStringLiteral("马克杯"));
    EXPECT_EQ(cups->GetName(), QStringLiteral("马克杯"));
    // Loading the tree again takes the text from the group, which shows that the new name did not
    // live in the item alone.
    tree->LoadUserGroups(user);
    EXPECT_EQ(ItemOf(cups)->text(0), QStringLiteral("马克杯"));
}

TEST_F(GoodsGroupTreeViewTest, AddingAGroupNamesItUniquelyUnderTheTarget) {
    IGoodsGroup* stock = user->GetStockGroup();
    tree->LoadUserGroups(user);
    tree->show();
    tree->setCurrentItem(ItemOf(stock));
    tree->RunCommand(CGoodsGroupTreeView::kAddGroup);
    // Stock is selected again so that the second group has the same target, whatever the first add
    // left selected.
    tree->setCurrentItem(ItemOf(stock));
    tree->RunCommand(CGoodsGroupTreeView::kAddGroup);
    QTreeWidgetItem* item = ItemOf(stock);
    ASSERT_EQ(item->childCount(), 2);
    EXPECT_EQ(item->child(0)->text(0), QStringLiteral("新建分组"));
    // The first new group has taken the plain name, so the second gets a number behind it.
    EXPECT_EQ(item->child(1)->text(0), QStringLiteral("新建分组 (1)"));
    EXPECT_TRUE(item->isExpanded());
    EXPECT_EQ(Icon(item->child(1)), 235);
    tree->hide();
}

TEST_F(GoodsGroupTreeViewTest, TheOnlineGroupRefreshEmptiesTheCachesOfTheGroupAndItsChildren) {
    IGoodsGroup* storage = user->GetOnlineStorageGroup();
    IGoodsGroup* selling = user->GetOnlineSellingGroup();
    IGoodsGroup* child = storage->AddChildGroupNamed(QStringLiteral("旧款"), QString());
    ASSERT_NE(child, nullptr);
    AddGoods(storage, {QStringLiteral("a")});
    AddGoods(child, {QStringLiteral("b")});
    AddGoods(selling, {QStringLiteral("c")});
    tree->LoadUserGroups(user);
    // The first two fields are the arguments of the refresh, the other three say which caches must
    // be empty after it. A false one is checked too: that cache must have kept its entry.
    struct SCase {
        EGoodsPosition type;
        // With the storage position, kWholeGroupTree reaches the storage group and its child. The
        // other values tried, 0 and 2 to the power of 40, empty the selling group's cache instead
        // and leave storage alone.
        int64_t value;
        bool storageCleared;
        bool childCleared;
        bool sellingCleared;
    };
    // A shop category past 32 bits names OnlineSelling's goods like any other.
    const SCase cases[] = {
        {GoodsPositionStorage, kWholeGroupTree, true, true, false},
        {GoodsPositionStorage, 0, false, false, true},
        {GoodsPositionStorage, int64_t(1) << 40, false, false, true},
        {GoodsPositionSelling, kWholeGroupTree, false, false, true},
        {GoodsPositionHeld, kWholeGroupTree, false, false, false},
        {GoodsPositionAll, kWholeGroupTree, false, false, false},
    };
    // Each case fills all three caches anew, so it does not build on what an earlier one emptied.
    for (const SCase& c : cases) {
        for (IGoodsGroup* group : {selling, child, storage})
            Show(group);
        // Without this, a cache that was never filled would pass for one the refresh had emptied.
        for (IGoodsGroup* group : {storage, child, selling})
            ASSERT_EQ(tree->GetGroupCache(group)->GetEntryCount(), 1);
        // The list reloads the group it shows after a refresh: let it show another one.
        tree->setCurrentItem(ItemOf(user->GetTemplateGroup()));
        tree->RefreshOnlineGroup(c.type, c.value);
        EXPECT_EQ(tree->GetGroupCache(storage)->GetEntryCount() == 0, c.storageCleared) << c.type << c.value;
        EXPECT_EQ(tree->GetGroupCache(child)->GetEntryCount() == 0, c.childCleared) << c.type << c.value;
        EXPECT_EQ(tree->GetGroupCache(selling)->GetEntryCount() == 0, c.sellingCleared) << c.type << c.value;
    }
    // The list shows the new count of its group.
    tree->setCurrentItem(ItemOf(storage));
    // Storage held "a" from the start, so with "d" the list must come to two rows.
    AddGoods(storage, {QStringLiteral("d")});
    tree->RefreshOnlineGroup(GoodsPositionStorage, kWholeGroupTree);
    EXPECT_EQ(list->GetModel()->rowCount(), 2);
}

// The rebuild fails halfway. The tree must then not keep items for groups the member has dropped,
// nor may the list go on showing one.
TEST_F(GoodsGroupTreeViewTest, AFailedRebuildOfTheShopCategoryGroupsLeavesTheTreeOnTheMembersCurrentGroups) {
    CUserDB& store = *user->GetUserDB();
    store.InsertShopCategory(ShopCategoryRecord{1, QStringLiteral("上衣"), 1, 0});
    ASSERT_EQ(user->BuildShopCategoryGroups(), QString());
    tree->LoadUserGroups(user);
    tree->setCurrentItem(ItemOf(user->GetOnlineSellingGroup())->child(0));
    // The store refuses the rebuild's map rows: the member rolls back and reads its groups afresh.
    store.GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER RefuseMap BEFORE INSERT ON ShopCategoryMapGroup "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // The exception still reaches the caller; the tree puts itself in order on the way out rather
    // than swallowing it.
    EXPECT_THROW(tree->RebuildShopCategoryGroups(), CXException);
    store.GetThreadConnection().Exec(QStringLiteral("DROP TRIGGER RefuseMap"));

    // Every item stands for a group the member has now; the old category view came back from the store.
    IGoodsGroup* selling = user->GetOnlineSellingGroup();
    QTreeWidgetItem* sellingItem = ItemOf(selling);
    ASSERT_NE(sellingItem, nullptr);
    ASSERT_EQ(sellingItem->childCount(), 1);
    // Asking the group for its parent also checks that the item points to a group the member has
    // now, not to one from before the failure.
    EXPECT_EQ(CGoodsGroupTreeView::GroupOfItem(sellingItem->child(0))->GetParent(), selling);
    EXPECT_NE(ItemOf(user->GetStockGroup()), nullptr);
    // Either outcome is fine, no group at all or one that has an item. A pointer left from the old
    // groups would be neither.
    EXPECT_TRUE(list->GetCurrentGroup() == nullptr || tree->FindItemOfGroup(list->GetCurrentGroup()) != nullptr);
}

TEST_F(GoodsGroupTreeViewTest, RebuildingTheShopCategoryGroupsReplacesTheItemsUnderOnlineSelling) {
    CUserDB& store = *user->GetUserDB();
    store.InsertShopCategory(ShopCategoryRecord{1, QStringLiteral("上衣"), 1, 0});
    // The last value is the id of the parent category, 0 for none: this one hangs below category
    // 1. So OnlineSelling has one child, and that child has one of its own.
    store.InsertShopCategory(ShopCategoryRecord{2, QStringLiteral("T恤"), 1, 1});
    ASSERT_EQ(user->BuildShopCategoryGroups(), QString());
    tree->LoadUserGroups(user);
    QTreeWidgetItem* selling = ItemOf(user->GetOnlineSellingGroup());
    ASSERT_EQ(selling->childCount(), 1);
    // The list shows a view that the rebuild replaces.
    tree->setCurrentItem(selling->child(0)->child(0));

    store.ClearShopCategory();
    store.InsertShopCategory(ShopCategoryRecord{3, QStringLiteral("裤子"), 1, 0});
    store.InsertShopCategory(ShopCategoryRecord{4, QStringLiteral("裙子"), 2, 0});
    EXPECT_EQ(tree->RebuildShopCategoryGroups(), QString());
    // The OnlineSelling item outlives the rebuild, which replaces what is below it, so the pointer
    // taken earlier can still be used.
    ASSERT_EQ(selling->childCount(), 2);
    EXPECT_EQ(selling->child(0)->text(0), QStringLiteral("裤子"));
    EXPECT_EQ(selling->child(1)->text(0), QStringLiteral("裙子"));
    EXPECT_EQ(CGoodsGroupTreeView::GroupOfItem(selling->child(0))->GetParent(), user->GetOnlineSellingGroup());
    // The view the list was showing is gone, so it falls back to the group the views belong to.
    EXPECT_EQ(list->GetCurrentGroup(), user->GetOnlineSellingGroup());

    // A duplicate name is told to the seller.
    store.InsertShopCategory(ShopCategoryRecord{5, QStringLiteral("裙子"), 3, 0});
    EXPECT_FALSE(tree->RebuildShopCategoryGroups().isEmpty());
    EXPECT_EQ(selling->childCount(), 2);

    // Without an OnlineSelling item there is nothing to rebuild.
    tree->LoadUserGroups(nullptr);
    // This gives an empty string, as a rebuild without complaint does, so a caller has no message
    // to show.
    EXPECT_EQ(tree->RebuildShopCategoryGroups(), QString());
}

}  // namespace
