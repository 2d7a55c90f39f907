// Dragging a group of the tree onto another over a real member: only after the delay, only groups below
// the first level, never onto the group's own subtree or current parent, into the Dustbin unticked and
// without marketplace ids, and a name the new parent already has refused with a message.

#include "shell/GoodsGroupTreeView.h"

#include "database/UserDB.h"
#include "shell/GoodsListView.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a small tree under the stock group, cups with mugs inside it and teas beside it, and
// plays the mouse by hand. Time comes from the now field, so the delay before a drag is tested
// without waiting.
class GoodsGroupTreeDragTest : public test::GoodsViewsTest {
protected:
    void SetUp() override {
        GoodsViewsTest::SetUp();
        stock = user->GetStockGroup();
        cups = stock->AddChildGroup(QStringLiteral("杯子"), QString());
        mugs = cups->AddChildGroup(QStringLiteral("马克杯"), QString());
        teas = stock->AddChildGroup(QStringLiteral("茶叶"), QString());
        list = std::make_unique<CGoodsListView>();
        tree = std::make_unique<CGoodsGroupTreeView>();
        // The tree gets its list before the groups are loaded into it.
        tree->SetGoodsListView(list.get());
        tree->resize(260, 400);
        tree->LoadUserGroups(user);
        // An item inside a closed parent has no rectangle, so without this At could not aim at the
        // subgroups.
        tree->expandAll();
        tree->show();
        // Read through the fixture at each call, so raising now moves the tree's clock at once.
        tree->SetTickSource([this] { return now; });
    }
    void TearDown() override {
        // The tree was given a plain pointer to the list, so it has to go first.
        tree.reset();
        list.reset();
        GoodsViewsTest::TearDown();
    }

    QTreeWidgetItem* ItemOf(IGoodsGroup* group) const { return tree->FindItemOfGroup(group); }
    // A point in viewport coordinates, 20 pixels to the right of the item's middle. The item must
    // be visible: every parent open.
    QPoint At(IGoodsGroup* group) const { return tree->visualItemRect(ItemOf(group)).center() + QPoint(20, 0); }
    // button is the one that changed, held those still down after the event; a plain move has no
    // button but keeps the left one held.
    void Send(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, tree->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &event);
    }
    // Presses on `from`, waits `wait` milliseconds, moves onto `to` and releases there.
    void Drag(IGoodsGroup* from, IGoodsGroup* to, uint32_t wait = 500) {
        Send(QEvent::MouseButtonPress, At(from), Qt::LeftButton, Qt::LeftButton);
        // No real time passes: with the default, a press at 5000 is followed by a move at 5500.
        now += wait;
        Send(QEvent::MouseMove, At(to), Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, At(to), Qt::LeftButton, Qt::NoButton);
    }

    uint32_t now = 5000;
    IGoodsGroup* stock = nullptr;
    IGoodsGroup* cups = nullptr;
    IGoodsGroup* mugs = nullptr;
    IGoodsGroup* teas = nullptr;
    std::unique_ptr<CGoodsListView> list;
    std::unique_ptr<CGoodsGroupTreeView> tree;
};

TEST_F(GoodsGroupTreeDragTest, AGroupMovesWithItsSubtreeOntoAnotherGroupAfterTheDelay) {
    // Too soon: nothing.
    Drag(cups, teas, 10);
    // The clock moved only 10 between press and move, so the release drops nothing.
    EXPECT_EQ(cups->GetParent(), stock);
    Drag(cups, teas);
    EXPECT_EQ(cups->GetParent(), teas);
    // The items are checked as well as the groups: cups must hang below teas on screen, with mugs
    // still below cups.
    EXPECT_EQ(ItemOf(cups)->parent(), ItemOf(teas));
    EXPECT_EQ(ItemOf(mugs)->parent(), ItemOf(cups));
    // A finished drop leaves neither a running drag nor a highlighted row behind.
    EXPECT_FALSE(tree->IsDraggingGroup());
    EXPECT_EQ(tree->GetDropHighlight(), nullptr);
}

// Each pair waits the full 500, so the refusal comes from the target or the dragged group and not
// from the delay.
TEST_F(GoodsGroupTreeDragTest, OwnSubtreesParentsAndFirstLevelGroupsAreNoDrops) {
    const struct {
        IGoodsGroup* from;
        IGoodsGroup* to;
    } cases[] = {
        {cups, mugs},   // into its own subgroup
        {cups, cups},   // onto itself
        {mugs, cups},   // onto its current parent
        {stock, teas},  // a first-level group
    };
    for (const auto& c : cases) {
        // Taken before the drag, since each pair has a different parent to keep.
        IGoodsGroup* parent = c.from->GetParent();
        Drag(c.from, c.to);
        EXPECT_EQ(c.from->GetParent(), parent) << c.from->GetName().toStdString();
        EXPECT_FALSE(tree->IsDraggingGroup());
    }
    // Onto the search results: no highlight while over them, nothing on release.
    Send(QEvent::MouseButtonPress, At(teas), Qt::LeftButton, Qt::LeftButton);
    now += 500;
    Send(QEvent::MouseMove, At(user->GetQueryItemGroup()), Qt::NoButton, Qt::LeftButton);
    // The drag itself is running; only the target is refused. The two states are separate, so a
    // drag can go on over groups that take nothing.
    EXPECT_TRUE(tree->IsDraggingGroup());
    EXPECT_EQ(tree->GetDropHighlight(), nullptr);
    Send(QEvent::MouseButtonRelease, At(user->GetQueryItemGroup()), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(teas->GetParent(), stock);
}

TEST_F(GoodsGroupTreeDragTest, IntoTheDustbinGoodsAreUntickedAndLoseTheirMarketplaceIds) {
    const std::vector<int64_t> rows = AddGoods(teas, {QStringLiteral("龙井")});
    // Both ids and the tick get values other than zero or empty first, so the checks below can
    // only pass if the drop cleared them.
    teas->SetGoodsServerId(rows, QStringLiteral("srv"), 99);
    teas->SetGoodsSyncStatusByRowIds(rows, 1);
    Drag(teas, user->GetDustbinGroup());
    EXPECT_EQ(teas->GetParent(), user->GetDustbinGroup());
    std::vector<SGoodsRecord> records;
    // Read from the database by row id, so the check covers what was stored and not only what the
    // tree shows.
    user->GetUserDB()->GetGoodsDetailsInfo(rows, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].SyncStatus, 0);
    EXPECT_EQ(records[0].NumberId, 0);
    EXPECT_TRUE(records[0].ServerId.isEmpty());
}

TEST_F(GoodsGroupTreeDragTest, ANameTheNewParentHasIsRefusedWithAMessage) {
    teas->AddChildGroup(QStringLiteral("杯子"), QString());
    // The second 杯子 was added to the group directly, so the tree is loaded again to show it.
    // Loading makes new items, which have to be opened again.
    tree->LoadUserGroups(user);
    tree->expandAll();
    Drag(cups, teas);
    // cups has the same name as that new child of teas, so it stays where it was and one message
    // tells why.
    EXPECT_EQ(cups->GetParent(), stock);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.FailedMoveBySameName);
}

// Way 0 presses Escape, way 1 the right button while the left is still held. In both the drag is
// well under way over a valid target, so only the cancel can stop it.
TEST_F(GoodsGroupTreeDragTest, AKeyOrTheOtherButtonCancelsTheDrag) {
    for (int way = 0; way < 2; ++way) {
        Send(QEvent::MouseButtonPress, At(cups), Qt::LeftButton, Qt::LeftButton);
        now += 500;
        Send(QEvent::MouseMove, At(teas), Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(tree->IsDraggingGroup());
        EXPECT_EQ(tree->GetDropHighlight(), ItemOf(teas));
        if (way == 0) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // The key goes to the tree, while the mouse events go to its viewport.
            QApplication::sendEvent(tree.get(), &key);
        } else {
            Send(QEvent::MouseButtonPress, At(teas), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        }
        EXPECT_FALSE(tree->IsDraggingGroup());
        // The left button is still let go over teas after the cancel; that late release must not
        // count as a drop.
        Send(QEvent::MouseButtonRelease, At(teas), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(cups->GetParent(), stock);
    }
}

TEST_F(GoodsGroupTreeDragTest, ScrollingAtTheEdgeOffersOnlyGroupsThatTakeTheDrop) {
    // Rows: templates, stock, 杯子, 马克杯, 茶叶, OnlineSelling, ...; four fit.
    const int row = tree->visualItemRect(ItemOf(stock)).height();
    // Four rows plus the frame above and below, so the rows further down can only be reached by
    // scrolling.
    tree->resize(260, row * 4 + 2 * tree->frameWidth());
    tree->scrollToTop();
    Send(QEvent::MouseButtonPress, At(teas), Qt::LeftButton, Qt::LeftButton);
    now += 500;
    // cups would take teas, so the drag starts over a valid target and any highlight has to be
    // gone by the end of the scroll.
    Send(QEvent::MouseMove, At(cups), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(tree->IsDraggingGroup());
    // Puts the real cursor 2 pixels above the lower edge; no move event is sent after this, and
    // the scroll steps are made by calling the timer's handler directly.
    QCursor::setPos(tree->viewport()->mapToGlobal(QPoint(60, tree->viewport()->height() - 2)));
    // Down to OnlineSelling, which takes no dragged group.
    while (!tree->itemAt(QPoint(30, tree->viewport()->height() - 2)) ||
           tree->itemAt(QPoint(30, tree->viewport()->height() - 2)) != ItemOf(user->GetOnlineSellingGroup())) {
        // Every step must move the scroll bar. If it stands still the end is reached, and the
        // ASSERT ends a loop that would otherwise never stop.
        const int before = tree->verticalScrollBar()->value();
        tree->OnDragScrollTimer();
        ASSERT_NE(tree->verticalScrollBar()->value(), before) << "OnlineSelling never came into view";
    }
    // The row under the cursor changed without a mouse move, so the highlight has to follow the
    // scrolling as well.
    EXPECT_EQ(tree->GetDropHighlight(), nullptr);
    Send(QEvent::MouseButtonRelease, tree->viewport()->rect().bottomLeft() + QPoint(60, -2), Qt::LeftButton,
         Qt::NoButton);
    // Released over a group that takes no drop, teas keeps its parent.
    EXPECT_EQ(teas->GetParent(), stock);
}

}  // namespace
