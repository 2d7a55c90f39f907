// The goods list's commands over a real member and a real group tree: the goods clipboard, delete into
// the Dustbin and for good, moving, ticks, the attribute commands, the context menu's graying, the goods'
// marketplace page, the CSV transfer started from the list, new goods from templates and dragging goods
// onto the tree. Message boxes and file dialogs are scripted.

#include "shell/GoodsListView.h"

#include "app/core/AppNotifier.h"
#include "app/core/groups/QueryGoodsGroup.h"
#include "app/widgets/WorkspaceHost.h"
#include "common/NetworkCfg.h"
#include "common/widgets/ControlIds.h"
#include "database/UserDB.h"
#include "goodscsv/widgets/GoodsCsvFeature.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/GoodsListCache.h"
#include "shell/GoodsListCommandIds.h"
#include "shell/GoodsListMenu.h"
#include "shell/MainMenu.h"
#include "support/TestRoot.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace goodslist;
using namespace goodsgroup;

namespace {

// The main window's face for features over the list and the tree alone, as the window's panes give it;
// the busy states the list went through are recorded.
class CGoodsListTestHost : public IWorkspaceHost {
public:
    // Keeps references, so the host must not outlive the list and the tree. The tests make it a
    // local, which is gone before TearDown destroys them.
    CGoodsListTestHost(CGoodsListView& list, CGoodsGroupTreeView& tree) : m_list(list), m_tree(tree) {}

    QWidget* GetParentWindow() override { return m_list.window(); }
    // The selected group comes from the tree and the shown one from the list, as they are two
    // questions even if selecting normally makes them agree.
    IGoodsGroup* GetSelectedGroup() override { return CGoodsGroupTreeView::GroupOfItem(m_tree.currentItem()); }
    IGoodsGroup* GetShownGroup() override { return m_list.GetCurrentGroup(); }
    std::vector<int32_t> GetSelectedPositions() override {
        std::vector<int32_t> positions;
        m_list.GetSelectedPositions(positions);
        return positions;
    }
    // Notes the state and passes it on, so a test can check the order of the calls as well as the
    // lock on the real list.
    void SetGoodsListBusy(bool busy) override {
        busyStates.push_back(busy);
        m_list.SetLocked(busy);
    }
    void ReloadGoodsList() override { m_list.ResetItemCount(); }
    // Clearing and loading the tree do nothing here, so items and group pointers a test holds stay
    // as they are while a feature runs.
    void ClearGroupTree() override {}
    void LoadGroupTree() override {}
    void ReloadViews() override { m_list.ResetItemCount(); }

    std::vector<bool> busyStates;

private:
    CGoodsListView& m_list;
    CGoodsGroupTreeView& m_tree;
};

// Fixture for commands that need list and tree together. Tests choose a group through the tree,
// select rows, run a command by its id, and then check three places: the store, the groups' counts
// and the list's own rows.
class GoodsListCommandsTest : public test::GoodsViewsTest {
protected:
    void SetUp() override {
        GoodsViewsTest::SetUp();
        stock = user->GetStockGroup();
        dustbin = user->GetDustbinGroup();
        templates = user->GetTemplateGroup();
        // Added before the tree is loaded, so that it has an item which Show can select.
        subgroup = stock->AddChildGroup(QStringLiteral("夏装"), QString());
        list = std::make_unique<CGoodsListView>();
        tree = std::make_unique<CGoodsGroupTreeView>();
        // The link goes both ways: the tree tells the list which group to show, and the list
        // reaches the tree for things such as the group under a drag.
        tree->SetGoodsListView(list.get());
        list->SetGroupTreeView(tree.get());
        list->resize(600, 300);
        tree->resize(220, 400);
        tree->LoadUserGroups(user);
    }
    void TearDown() override {
        // Result groups are handed out by GetQueryGoodsGroup for a group id and are not owned by
        // this fixture. Clearing them keeps the results of one test out of the next.
        ClearQueryGoodsGroups();
        tree.reset();
        list.reset();
        GoodsViewsTest::TearDown();
    }

    // Goes through the tree, as a click would, instead of setting the list's group directly. A
    // failed ASSERT leaves this helper but not the test that called it.
    void Show(IGoodsGroup* group) {
        QTreeWidgetItem* item = tree->FindItemOfGroup(group);
        ASSERT_NE(item, nullptr) << group->GetName().toStdString();
        tree->setCurrentItem(item);
        ASSERT_EQ(list->GetCurrentGroup(), group);
    }
    // Starts from no selection and then adds whole rows one by one, so an empty vector simply
    // leaves nothing selected.
    void Select(const std::vector<int>& rows) {
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->GetModel()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads from the store by row id, past the list and its cache, and so shows what a command
    // really wrote. A goods that is not found gives a default record, whose fields are empty or 0.
    SGoodsRecord Stored(int64_t rowId) {
        std::vector<SGoodsRecord> records;
        user->GetUserDB()->GetGoodsDetailsInfo({rowId}, records);
        return records.empty() ? SGoodsRecord() : records.front();
    }
    // A deleted goods may come back as no record or as one without a ClientId; both count as gone.
    bool Exists(int64_t rowId) {
        std::vector<SGoodsRecord> records;
        user->GetUserDB()->GetGoodsDetailsInfo({rowId}, records);
        return !records.empty() && !records.front().ClientId.isEmpty();
    }
    // The map is keyed by row id, so two goods with one title both appear, as the check after a
    // double paste needs. Sorting makes the result independent of the order of the ids.
    QStringList Titles(IGoodsGroup* group) {
        std::map<int64_t, QString> titles;
        group->GetAllGoodsTitles(titles);
        QStringList result;
        for (const auto& [rowId, title] : titles)
            result << title;
        result.sort();
        return result;
    }
    // Goods with marketplace ids and ticked for upload.
    std::vector<int64_t> AddOnlineGoods(IGoodsGroup* group, const QStringList& titles) {
        // All goods get the same server id and number, 4242, which lets a test see whether a
        // command cleared or kept them.
        std::vector<int64_t> rowIds = AddGoods(group, titles);
        group->SetGoodsServerId(rowIds, QStringLiteral("srv-1"), 4242);
        group->SetGoodsSyncStatusByRowIds(rowIds, 1);
        return rowIds;
    }
    // Builds by hand what a search leaves behind: a group below the query group, holding row ids
    // of goods that still belong to the searched group. The results stand in the order of `found`,
    // so position 0 is its first id.
    CQueryGoodsGroup& Results(IGoodsGroup* searched, const std::vector<int64_t>& found) {
        CQueryGoodsGroup& results = GetQueryGoodsGroup(searched->GetId());
        results.SetParent(user->GetQueryItemGroup());
        // The results take over the flags of the searched group, which is how the list can treat
        // results from the Dustbin in the Dustbin's way.
        results.SetFlags(searched->GetFlags());
        results.SetQueryRecord(searched);
        results.SetName(searched->GetName());
        for (int64_t rowId : found)
            results.AddResult(rowId);
        // Without an item in the tree, Show could not select the results. The tree must be loaded
        // by then, as the parent's item is looked up.
        tree->InsertGroupItem(tree->FindItemOfGroup(results.GetParent()), &results);
        return results;
    }
    // Gives null when the menu lacks the command, which is how a test tells an absent command from
    // a grayed one.
    QAction* Item(QMenu& menu, int id) { return FindCommandAction(&menu, id); }

    IGoodsGroup* stock = nullptr;
    IGoodsGroup* dustbin = nullptr;
    IGoodsGroup* templates = nullptr;
    IGoodsGroup* subgroup = nullptr;
    std::unique_ptr<CGoodsListView> list;
    std::unique_ptr<CGoodsGroupTreeView> tree;
};

// ---- the goods clipboard ----

TEST_F(GoodsListCommandsTest, ACopyPastesTwiceAndStaysOnTheClipboard) {
    AddGoods(stock, {QStringLiteral("衬衫"), QStringLiteral("短裤")});
    Show(stock);
    Select({0, 1});
    ASSERT_TRUE(list->RunCommand(kCopyCmd));
    EXPECT_EQ(list->GetClipboardMode(), CGoodsListView::kCopied);
    Show(subgroup);
    // Paste has two command ids, this one and the keyboard's. Each is used once, and two goods
    // pasted twice make four.
    list->RunCommand(kPasteCmd);
    list->RunCommand(kPasteKeyCmd);
    EXPECT_EQ(Titles(subgroup), (QStringList{QStringLiteral("短裤"), QStringLiteral("短裤"), QStringLiteral("衬衫"),
                                             QStringLiteral("衬衫")}));
    EXPECT_EQ(list->GetModel()->rowCount(), 4);
    EXPECT_EQ(list->GetClipboardMode(), CGoodsListView::kCopied);
    EXPECT_EQ(list->GetClipboardRowIds().size(), 2u);
    // A copy leaves the source group as it was.
    EXPECT_EQ(stock->GetGoodsCount(), 2);
}

// The source is ticked and has the number 4242; the copy among the templates must have neither.
// The copy is a row of its own, so it is looked up through the template group and not by the
// source's row id.
TEST_F(GoodsListCommandsTest, GoodsPastedAmongTheTemplatesAreNotForUpload) {
    AddOnlineGoods(stock, {QStringLiteral("热卖款")});
    Show(stock);
    Select({0});
    list->RunCommand(kCopyCmd);
    Show(templates);
    list->RunCommand(kPasteCmd);
    ASSERT_EQ(templates->GetGoodsCount(), 1);
    // The paste must leave the list unlocked when it is done.
    EXPECT_FALSE(list->IsLocked());
    std::map<int64_t, QString> pasted;
    templates->GetAllGoodsTitles(pasted);
    const SGoodsRecord copy = Stored(pasted.begin()->first);
    EXPECT_EQ(copy.SyncStatus, 0);
    EXPECT_EQ(copy.NumberId, 0);
    EXPECT_EQ(list->GetModel()->index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("热卖款"));
}

TEST_F(GoodsListCommandsTest, ACutMovesOnceWithoutItsMarketplaceIdsAndIntoTheSameGroupMovesNothing) {
    const std::vector<int64_t> rows = AddOnlineGoods(stock, {QStringLiteral("外套"), QStringLiteral("帽子")});
    Show(stock);
    Select({0});
    list->RunCommand(kCutCmd);
    EXPECT_EQ(list->GetClipboardMode(), CGoodsListView::kCut);
    // Into the same group: nothing moves and the clipboard is emptied.
    list->RunCommand(kPasteCmd);
    // Had the clipboard kept the cut after this paste, it would still move the goods at the next
    // one.
    EXPECT_EQ(stock->GetGoodsCount(), 2);
    EXPECT_EQ(list->GetClipboardMode(), CGoodsListView::kEmpty);

    Select({1});
    std::vector<int64_t> cut;
    // The row id is noted before the move, since a position means nothing once the goods are in
    // another group. The row id stays the same, so the record can be read by it afterwards.
    list->GetSelectedGoodsRowIds(cut);
    // The cut through the keyboard's command id must behave like the one through the menu's.
    list->RunCommand(kCutKeyCmd);
    Show(subgroup);
    list->RunCommand(kPasteCmd);
    EXPECT_EQ(subgroup->GetGoodsCount(), 1);
    EXPECT_EQ(stock->GetGoodsCount(), 1);
    EXPECT_EQ(list->GetModel()->rowCount(), 1);
    const SGoodsRecord moved = Stored(cut.front());
    EXPECT_TRUE(moved.ServerId.isEmpty());
    EXPECT_EQ(moved.NumberId, 0);
    EXPECT_EQ(list->GetClipboardMode(), CGoodsListView::kEmpty);
    // A second paste has nothing to paste.
    list->RunCommand(kPasteCmd);
    EXPECT_EQ(subgroup->GetGoodsCount(), 1);
}

// The clipboard remembers cut goods by row id. If it kept them after the delete, a later paste
// could take them out of the Dustbin again.
TEST_F(GoodsListCommandsTest, DeletingTheCutGoodsForgetsTheCut) {
    AddGoods(stock, {QStringLiteral("围巾")});
    Show(stock);
    Select({0});
    list->RunCommand(kCutCmd);
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    list->RunCommand(kDeleteCmd);
    EXPECT_EQ(list->GetClipboardMode(), CGoodsListView::kEmpty);
    EXPECT_EQ(dustbin->GetGoodsCount(), 1);
}

TEST_F(GoodsListCommandsTest, PastingIntoGroupsThatTakeNoNewGoodsDoesNothing) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("手套")});
    // Gives the Dustbin a count other than 0, so the comparison with `before` says something there
    // too.
    AddGoods(dustbin, {QStringLiteral("旧鞋")});
    Show(stock);
    Select({0});
    // Something must be on the clipboard, or an unchanged count would prove nothing about the
    // groups.
    list->RunCommand(kCopyCmd);
    CQueryGoodsGroup& results = Results(stock, rows);
    IGoodsGroup* onlineSelling = user->GetOnlineSellingGroup();
    // Three kinds of group refuse a paste: the marketplace's goods, search results and the
    // Dustbin.
    for (IGoodsGroup* group : std::vector<IGoodsGroup*>{onlineSelling, &results, dustbin}) {
        const int32_t before = group->GetGoodsCount();
        Show(group);
        list->RunCommand(kPasteCmd);
        EXPECT_EQ(group->GetGoodsCount(), before) << group->GetName().toStdString();
    }
    EXPECT_EQ(stock->GetGoodsCount(), 1);
}

// ---- delete and move ----

TEST_F(GoodsListCommandsTest, DeleteMovesIntoTheDustbinUntickedThenRemovesForGoodAfterTheSecondQuestion) {
    // The goods start ticked and with marketplace ids, so the later checks for cleared fields
    // cannot pass by accident.
    const std::vector<int64_t> rows = AddOnlineGoods(stock, {QStringLiteral("毛衣"), QStringLiteral("长裙")});
    Show(stock);
    Select({0, 1});
    // No keeps them.
    ui.messageBoxAnswers = {EMsgAnswer::No};
    list->RunCommand(kDeleteCmd);
    EXPECT_EQ(stock->GetGoodsCount(), 2);
    // The log of boxes is not emptied in this test: index 0 is the question answered No, 1 the
    // same question answered Yes, and 2 the one asked inside the Dustbin.
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.DeleteGoodsMsg);
    EXPECT_EQ(ui.messageBoxes[0].caption, GetMainLanguage()->Messages.SureDeleteGoods);
    EXPECT_EQ(ui.messageBoxes[0].buttons, EMsgButtons::YesNo);

    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    list->RunCommand(kDeleteCmd);
    EXPECT_EQ(stock->GetGoodsCount(), 0);
    EXPECT_EQ(dustbin->GetGoodsCount(), 2);
    EXPECT_EQ(list->GetModel()->rowCount(), 0);
    // The old row ids still find the goods, so the delete moved them rather than storing copies.
    for (int64_t rowId : rows) {
        const SGoodsRecord goods = Stored(rowId);
        EXPECT_EQ(goods.SyncStatus, 0);
        EXPECT_TRUE(goods.ServerId.isEmpty());
        EXPECT_EQ(goods.NumberId, 0);
    }

    Show(dustbin);
    Select({0});
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    list->RunCommand(kDeleteCmd);
    ASSERT_EQ(ui.messageBoxes.size(), 3);
    EXPECT_EQ(ui.messageBoxes[2].text, GetMainLanguage()->Messages.DustbinDeleteMsg);
    EXPECT_EQ(dustbin->GetGoodsCount(), 1);
    // The test does not assume which of the two goods stands at position 0; it asks that exactly
    // one of them is left.
    EXPECT_EQ(int(Exists(rows[0])) + int(Exists(rows[1])), 1);
}

TEST_F(GoodsListCommandsTest, DeletingDustbinSearchResultsRemovesThemForGoodWithoutAQuestion) {
    const std::vector<int64_t> rows =
        AddGoods(dustbin, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    // The results are in the order third, first, unlike the group's own order. A command that used
    // the position in the results as one in the Dustbin would remove the wrong goods.
    CQueryGoodsGroup& results = Results(dustbin, {rows[2], rows[0]});
    Show(&results);
    Select({0});
    list->RunCommand(kDeleteCmd);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    EXPECT_FALSE(Exists(rows[2]));
    EXPECT_TRUE(Exists(rows[0]));
    EXPECT_TRUE(Exists(rows[1]));
    // The goods leave both places: the Dustbin goes from three to two and the results from two to
    // one.
    EXPECT_EQ(dustbin->GetGoodsCount(), 2);
    EXPECT_EQ(results.GetGoodsCount(), 1);
    EXPECT_EQ(list->GetModel()->rowCount(), 1);
}

TEST_F(GoodsListCommandsTest, MovingIntoTheTemplatesUnticksAndAMoveIntoTheOwnGroupDoesNothing) {
    const std::vector<int64_t> rows = AddOnlineGoods(stock, {QStringLiteral("模板候选")});
    Show(stock);
    Select({0});
    // A real move would clear the number, so 4242 still being there shows that nothing was done.
    // The move into the templates then does clear it, along with the tick.
    list->MoveSelectedToGroup(stock);
    EXPECT_EQ(Stored(rows[0]).NumberId, 4242);
    list->MoveSelectedToGroup(templates);
    EXPECT_EQ(templates->GetGoodsCount(), 1);
    EXPECT_EQ(Stored(rows[0]).SyncStatus, 0);
    EXPECT_EQ(Stored(rows[0]).NumberId, 0);
}

// ---- ticks ----

TEST_F(GoodsListCommandsTest, TicksFollowTheRulesOfTheFirstGoodsAndSkipTheDustbin) {
    const std::vector<int64_t> rows =
        AddGoods(stock, {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
    // Starts with a mix, the first goods ticked and the second not. Toggling takes the state of
    // the first and gives its opposite to the whole selection: both go to 0, and at the next
    // toggle both go to 1.
    stock->SetGoodsSyncStatusByRowIds({rows[0]}, 1);
    Show(stock);
    Select({0, 1});
    // The first is ticked: both are unticked.
    list->RunCommand(kToggleCheckCmd);
    EXPECT_EQ(Stored(rows[0]).SyncStatus, 0);
    EXPECT_EQ(Stored(rows[1]).SyncStatus, 0);
    list->RunCommand(kToggleCheckCmd);
    EXPECT_EQ(Stored(rows[0]).SyncStatus, 1);
    EXPECT_EQ(Stored(rows[1]).SyncStatus, 1);
    // The list's own check box must follow without a reload, not just the store.
    EXPECT_EQ(list->GetModel()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    Select({2});
    list->RunCommand(kCheckCmd);
    EXPECT_EQ(Stored(rows[2]).SyncStatus, 1);
    list->RunCommand(kUncheckCmd);
    EXPECT_EQ(Stored(rows[2]).SyncStatus, 0);
    // Row 2 alone is selected here, yet rows 0 and 1 lose their ticks: this command goes beyond
    // the selection.
    list->RunCommand(kClearChecksCmd);
    EXPECT_EQ(Stored(rows[0]).SyncStatus, 0);
    EXPECT_EQ(Stored(rows[1]).SyncStatus, 0);
    EXPECT_EQ(list->GetModel()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    const std::vector<int64_t> binned = AddGoods(dustbin, {QStringLiteral("废")});
    Show(dustbin);
    Select({0});
    // Both ways of setting a tick are tried, since either could miss the rule for the Dustbin.
    for (int command : {kCheckCmd, kToggleCheckCmd})
        list->RunCommand(command);
    EXPECT_EQ(Stored(binned[0]).SyncStatus, 0);
}

// The events go straight to the list, so the test needs neither a window nor the focus. Each key
// is recognised by the effect of its command.
TEST_F(GoodsListCommandsTest, KeysRunTheirCommands) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("键一"), QStringLiteral("键二")});
    Show(stock);
    Select({1});
    // The goods is not ticked yet, so the toggle behind the space bar ticks it.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(list.get(), &space);
    EXPECT_EQ(Stored(rows[1]).SyncStatus, 1);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(list.get(), &copy);
    EXPECT_EQ(list->GetClipboardMode(), CGoodsListView::kCopied);
    QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(list.get(), &all);
    std::vector<int32_t> selected;
    list->GetSelectedPositions(selected);
    EXPECT_EQ(selected.size(), 2u);
    // The question itself is the proof that the key ran the delete; No keeps the goods where they
    // are.
    ui.messageBoxAnswers = {EMsgAnswer::No};
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &del);
    EXPECT_EQ(ui.messageBoxes.size(), 1);
}

// ---- attribute commands ----

TEST_F(GoodsListCommandsTest, EachAttributeCommandWritesItsColumnOfEverySelectedGoods) {
    SUserInfo info = user->GetUserInfo();
    // Switched on because the fast delivery commands are not offered to a member without that
    // service.
    info.FastDeliver_ = true;
    user->SetUserInfo(info);
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("甲"), QStringLiteral("乙")});
    Show(stock);
    // Walks the table the program itself uses, so a command added there is tested as well. Both
    // goods are selected again for each command, and both are read back from the store.
    for (const SAttributeCommand& command : kAttributeCommands) {
        Select({0, 1});
        ASSERT_TRUE(list->RunCommand(command.Id));
        for (int64_t rowId : rows) {
            const SGoodsRecord goods = Stored(rowId);
            const QString column = QString::fromLatin1(command.Column);
            // Stays at this value when the table names a column that the chain below does not
            // know, so such a command fails the check instead of slipping through.
            int64_t value = -99;
            if (column == u"HaveInvoice")
                value = goods.HaveInvoice;
            else if (column == u"HaveGuarantee")
                value = goods.HaveGuarantee;
            else if (column == u"HaveFastDeliver")
                value = goods.HaveFastDeliver;
            else if (column == u"AutoRepost")
                value = goods.AutoRepost;
            else if (column == u"InShopWindow")
                value = goods.InShopWindow;
            else if (column == u"Rebate")
                value = goods.Rebate;
            else if (column == u"ApproveStatus") {
                // Commands on this column also set the start date to one fixed value, so it is
                // checked together with the status.
                value = goods.ApproveStatus;
                EXPECT_EQ(goods.StartDate, QStringLiteral("1980-01-01 00:00:00"));
            }
            EXPECT_EQ(value, command.Value) << command.Id;
        }
    }
}

// User type 1 makes the member a mall seller, for whom taking goods out of the shop window is
// refused with a message.
TEST_F(GoodsListCommandsTest, AMallSellersGoodsStayInTheShopWindow) {
    SUserInfo info = user->GetUserInfo();
    info.UserType = 1;
    user->SetUserInfo(info);
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("商城货")});
    Show(stock);
    Select({0});
    list->RunCommand(32996);
    // The goods must be in the window first, or the value 1 after the refused command would prove
    // nothing.
    ASSERT_EQ(Stored(rows[0]).InShopWindow, 1);
    list->RunCommand(kNotInShopWindowCmd);
    EXPECT_EQ(Stored(rows[0]).InShopWindow, 1);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.ErrInShopWindow);
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
}

// ---- the context menu ----

TEST_F(GoodsListCommandsTest, TheContextMenuGraysWhatDoesNotApply) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("一"), QStringLiteral("二")});
    stock->SetGoodsServerId({rows[0]}, QStringLiteral("srv"), 77);
    Show(stock);

    // Lists, for a selection, commands that must be there but grayed and commands that must be
    // enabled.
    struct SCase {
        std::vector<int> selected;
        std::vector<int> grayed;
        std::vector<int> enabled;
    };
    // With nothing selected, commands on goods are grayed, and so is paste, as nothing has been
    // copied yet. Ticking stays enabled without a selection.
    const SCase cases[] = {
        {{},
         {kCopyCmd, kCutCmd, kDeleteCmd, kExportCsvCmd, kOpenItemPageCmd, kCopyItemLinkCmd, kPasteCmd,
          kImportCsvOverCmd},
         {kSelectAllCmd, kImportCsvCmd, kCheckCmd}},
        // Two selected: no page.
        {{0, 1}, {kOpenItemPageCmd, kCopyItemLinkCmd}, {kCopyCmd, kCutCmd, kDeleteCmd, kExportCsvCmd}},
    };
    for (const SCase& c : cases) {
        Select(c.selected);
        const std::unique_ptr<QMenu> menu = list->BuildContextMenu();
        for (int id : c.grayed) {
            // A missing command must not count as a grayed one, and the next line needs the
            // action.
            ASSERT_NE(Item(*menu, id), nullptr) << id;
            EXPECT_FALSE(Item(*menu, id)->isEnabled()) << id;
        }
        for (int id : c.enabled)
            EXPECT_TRUE(Item(*menu, id)->isEnabled()) << id;
        // The batch popup comes with a selection only.
        EXPECT_EQ(Item(*menu, 32925) != nullptr, !c.selected.empty());
    }

    // After a copy, paste is there in the stock family, but not in the Dustbin; the Dustbin grays the ticks.
    Select({0});
    list->RunCommand(kCopyCmd);
    // The menu is a temporary that lives to the end of this statement, long enough for the action
    // to be asked.
    EXPECT_TRUE(Item(*list->BuildContextMenu(), kPasteCmd)->isEnabled());
    AddGoods(dustbin, {QStringLiteral("废")});
    Show(dustbin);
    Select({0});
    const std::unique_ptr<QMenu> binMenu = list->BuildContextMenu();
    for (int id : {kPasteCmd, kCheckCmd, kUncheckCmd, kToggleCheckCmd, kImportCsvCmd, kImportCsvOverCmd})
        EXPECT_FALSE(Item(*binMenu, id)->isEnabled()) << id;
}

// A group of the marketplace's goods takes no new goods from a file: the command is not dead there, it
// says why and where new goods can go, and asks for no file.
TEST_F(GoodsListCommandsTest, ImportingAsNewGoodsIntoAGroupOfTheMarketplacesGoodsSaysWhyItCannot) {
    CGoodsListTestHost host(*list, *tree);
    SGoodsListServices services;
    // Fills in the callbacks for the CSV commands. It does so on a local set of services, which
    // the list gets afterwards.
    InstallGoodsCsv(services.features, host);
    list->SetServices(services);
    for (IGoodsGroup* online : {user->GetOnlineSellingGroup(), user->GetOnlineStorageGroup()}) {
        Show(online);
        const std::unique_ptr<QMenu> menu = list->BuildContextMenu();
        ASSERT_NE(Item(*menu, kImportCsvCmd), nullptr);
        EXPECT_TRUE(Item(*menu, kImportCsvCmd)->isEnabled());
        // Both logs are emptied for each group, so that a count of one means a box for this group.
        ui.messageBoxes.clear();
        ui.fileDialogs.clear();
        list->RunCommand(kImportCsvCmd);
        ASSERT_EQ(ui.messageBoxes.size(), 1);
        EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.CsvNewGoodsOnlyInLocalGroups);
        // The refusal comes before the seller is asked for a file, not after one was chosen.
        EXPECT_TRUE(ui.fileDialogs.isEmpty());
        EXPECT_EQ(online->GetGoodsCount(), 0);
    }
}

TEST_F(GoodsListCommandsTest, ThePageOfOneGoodsIsOfferedOnlyWhenTheMarketplaceKnowsIt) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("未上传"), QStringLiteral("已上传")});
    // One of the two goods gets ids, so the page must be offered for that one and refused for the
    // other.
    stock->SetGoodsServerId({rows[1]}, QStringLiteral("srv"), 77);
    // Goods shown in an online group have pages; a stock group grays them anyway.
    IGoodsGroup* storage = user->GetOnlineStorageGroup();
    // Unlike a move into the Dustbin, this one leaves the marketplace ids in place, which the
    // checks for the known goods rely on.
    stock->MoveGoodsTo(rows, storage, true);
    Show(storage);
    for (int row : {0, 1}) {
        Select({row});
        std::vector<int64_t> selected;
        list->GetSelectedGoodsRowIds(selected);
        // Which goods stands in which row is read from the list rather than assumed.
        const bool known = selected.front() == rows[1];
        const std::unique_ptr<QMenu> menu = list->BuildContextMenu();
        EXPECT_EQ(Item(*menu, kOpenItemPageCmd)->isEnabled(), known);
        EXPECT_EQ(Item(*menu, kCopyItemLinkCmd)->isEnabled(), known);
        // Menu and address must agree: where the page commands are grayed the address is empty, so
        // there is nothing to open or copy.
        EXPECT_EQ(list->GetSelectedItemAddress().isEmpty(), !known);
    }
}

TEST_F(GoodsListCommandsTest, TheBatchPopupFollowsTheMembersShopServices) {
    AddGoods(stock, {QStringLiteral("一")});
    Show(stock);
    Select({0});
    // A batch editor that does nothing is still needed, because without one its pages are grayed
    // whatever the member's services are, as the end of this test shows.
    list->SetServices({.features = {.batchEdit = [](int) {}}});
    // The first three fields are set on the member, the last three are the expected states of the
    // rebate page and of the two fast delivery commands.
    struct SCase {
        int32_t userType;
        int32_t services;
        bool fastDeliver;
        bool rebate, fastOn, fastOff;
    };
    // An ordinary seller without services gets none of the three. A mall seller with fast delivery
    // gets all. An ordinary seller with 0x10 in the shop services gets the rebate page alone.
    for (const SCase& c : {SCase{0, 0, false, false, false, false}, SCase{1, 0, true, true, true, true},
                           SCase{0, 0x10, false, true, false, false}}) {
        SUserInfo info = user->GetUserInfo();
        info.UserType = c.userType;
        info.Is_Service_W_Shop = c.services;
        info.FastDeliver_ = c.fastDeliver;
        user->SetUserInfo(info);
        const std::unique_ptr<QMenu> menu = list->BuildContextMenu();
        EXPECT_EQ(Item(*menu, kRebateBatchCmd)->isEnabled(), c.rebate);
        EXPECT_EQ(Item(*menu, kFastDeliverOnCmd)->isEnabled(), c.fastOn);
        EXPECT_EQ(Item(*menu, kFastDeliverOffCmd)->isEnabled(), c.fastOff);
        EXPECT_TRUE(Item(*menu, 32925)->isEnabled());
        // The list's own answer must match the menu's, since the main window asks the list and not
        // this menu.
        EXPECT_EQ(list->IsCommandEnabled(kRebateBatchCmd), c.rebate);
    }
    // Without the batch editor its pages are grayed; the attribute commands stay.
    list->SetServices({});
    const std::unique_ptr<QMenu> menu = list->BuildContextMenu();
    EXPECT_FALSE(Item(*menu, 32925)->isEnabled());
    // This attribute command is in the same popup but does its work without the batch editor.
    EXPECT_TRUE(Item(*menu, 32946)->isEnabled());
}

TEST_F(GoodsListCommandsTest, TheBatchEditorOpensOnThePageOfItsCommand) {
    AddGoods(stock, {QStringLiteral("一")});
    Show(stock);
    Select({0});
    std::vector<int> pages;
    // The callback records the page numbers in the order of the calls, and the comparison below
    // checks that order too.
    list->SetServices({.features = {.batchEdit = [&pages](int page) { pages.push_back(page); }}});
    for (const SBatchEditCommand& command : kBatchEditCommands)
        list->RunCommand(command.Id);
    // The rebate page is not offered to an ordinary seller.
    std::vector<int> expected;
    // Built from the same table as the calls. All commands were run, so the missing rebate page
    // shows that a grayed command does nothing even when it is run directly.
    for (const SBatchEditCommand& command : kBatchEditCommands) {
        if (command.Id != kRebateBatchCmd)
            expected.push_back(command.Page);
    }
    EXPECT_EQ(pages, expected);
}

// The batch commands take the selected goods. A seller who only ticked goods finds them not grayed: they
// say that they take the selection, and open nothing. With nothing ticked and nothing selected they stay
// grayed.
TEST_F(GoodsListCommandsTest, ABatchCommandWithGoodsOnlyTickedSaysItTakesTheSelection) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("一"), QStringLiteral("二")});
    Show(stock);
    std::vector<int> pages;
    list->SetServices({.features = {.batchEdit = [&pages](int page) { pages.push_back(page); }}});
    // One command that opens the editor and one that writes a column directly: both take the
    // selection and must answer alike.
    const int batchCommand = kBatchEditCommands[0].Id;
    const int attributeCommand = kNotInShopWindowCmd;
    // `told` expects the message about the selection, `opened` expects the editor's callback. At
    // most one of them is true in a case, and neither when the commands are grayed.
    const struct {
        const char* what;
        bool ticked;
        std::vector<int> selected;
        bool enabled;
        bool told;
        bool opened;
    } cases[] = {
        {"nothing ticked or selected", false, {}, false, false, false},
        {"ticked, nothing selected", true, {}, true, true, false},
        {"ticked and selected", true, {1}, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the ticks to the group directly, past the list, which is why the list has to be
        // reloaded next.
        stock->SetGoodsSyncStatusByRowIds(rows, c.ticked ? 1 : 0);
        list->ResetItemCount();  // as the program reloads the list after changing goods
        Select(c.selected);
        pages.clear();
        ui.messageBoxes.clear();
        EXPECT_EQ(list->IsCommandEnabled(batchCommand), c.enabled);
        EXPECT_EQ(list->IsCommandEnabled(attributeCommand), c.enabled);
        list->RunCommand(batchCommand);
        EXPECT_EQ(pages.size(), c.opened ? 1u : 0u);
        ASSERT_EQ(ui.messageBoxes.size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(ui.messageBoxes[0].text,
                      QStringLiteral("批量编辑只处理列表中选中（高亮）的宝贝，不处理勾选的宝贝。\n"
                                     "请先在列表中选中要编辑的宝贝（Ctrl+A 选中全部）。"));
            // The first box has been checked; emptying the log makes the next count stand for the
            // attribute command alone.
            ui.messageBoxes.clear();
            list->RunCommand(attributeCommand);
            EXPECT_EQ(ui.messageBoxes.size(), 1) << "the attribute commands say it too";
        }
    }
}

// The batch menu grays its commands by the ticks while nothing is selected: it follows them as they change,
// by the list's own commands, by another window (an editor's save) and by a run after which the list reloads,
// each time the menu opens.
TEST_F(GoodsListCommandsTest, TheBatchMenuFollowsTheTicksAsTheyChange) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("一"), QStringLiteral("二")});
    // Goods in a group the list does not show, to find out whether ticks elsewhere count as well.
    const std::vector<int64_t> elsewhere = AddGoods(subgroup, {QStringLiteral("三")});
    Show(stock);
    list->SetServices({.features = {.batchEdit = [](int) {}}});
    QMenu popup;
    // Fills a menu of the test's own with the batch commands, apart from the list's context menu.
    // It lives through all steps, like a main menu that is opened again and again.
    AddBatchEditItems(&popup);
    const int batchCommand = kBatchEditCommands[0].Id;
    // As the main window's menu does when it opens: every command asks the list.
    const auto openMenu = [&] {
        // Actions without a command id, such as separators, have nothing to ask the list about and
        // are passed over.
        for (QAction* item : popup.actions())
            if (const int id = GetControlId(item); id > 0)
                item->setEnabled(list->IsCommandEnabled(id));
        return Item(popup, batchCommand)->isEnabled();
    };
    // The steps build on one another and their order matters. Each one that ticks follows one that
    // left nothing ticked, so a menu that kept its old state would be caught at the next step.
    const struct {
        const char* what;
        std::function<void()> change;
        bool enabled;
    } steps[] = {
        {"nothing ticked", [&] { Select({}); }, false},
        {"ticked with 勾选, then unselected",
         [&] {
             // Goods must be selected to be ticked by the command. The selection is dropped again
             // at the end because the menu goes by the ticks just while nothing is selected.
             Select({0, 1});
             list->RunCommand(kCheckCmd);
             Select({});
         },
         true},
        {"unticked with 取消勾选",
         [&] {
             Select({0, 1});
             list->RunCommand(kUncheckCmd);
             Select({});
         },
         false},
        {"ticked in another group by an editor's save",
         [&] {
             // The tick is written behind the list's back in a group it does not show, so the list
             // can learn of it from the notification alone. The menu must still become enabled.
             subgroup->SetGoodsSyncStatusByRowIds(elsewhere, 1);
             NotifyAllGoodsChanged(nullptr);
         },
         true},
        {"every tick cleared", [&] { list->RunCommand(kClearChecksCmd); }, false},
        {"ticked by a run, the list reloaded",
         [&] {
             // No notification is sent here; the reload has to be enough for the list to notice
             // the new ticks.
             stock->SetGoodsSyncStatusByRowIds(rows, 1);
             list->ResetItemCount();
             Select({});
         },
         true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Asked twice, because the first opening must not use up or change what the second one
        // goes by.
        EXPECT_EQ(openMenu(), step.enabled);
        EXPECT_EQ(openMenu(), step.enabled) << "the menu opened again";
    }
}

TEST_F(GoodsListCommandsTest, OnlyThePagesTheBatchEditorOffersAreEnabled) {
    AddGoods(stock, {QStringLiteral("一")});
    Show(stock);
    Select({0});
    std::vector<int> pages;
    // The second callback lets the editor turn down single pages; here it offers page 1 and no
    // other. The command behind 32926 opens that page, the one behind 32925 does not.
    list->SetServices({.features = {.batchEdit = [&pages](int page) { pages.push_back(page); },
                                    .batchEditOffers = [](int page) { return page == 1; }}});
    const std::unique_ptr<QMenu> menu = list->BuildContextMenu();
    EXPECT_FALSE(Item(*menu, 32925)->isEnabled());
    EXPECT_TRUE(Item(*menu, 32926)->isEnabled());
    for (const SBatchEditCommand& command : kBatchEditCommands)
        list->RunCommand(command.Id);
    // Every batch command was run, but the editor was called once: a page that is not offered
    // stays shut even when its command is run without the menu.
    EXPECT_EQ(pages, std::vector<int>{1});
}

// ---- the marketplace page ----

TEST_F(GoodsListCommandsTest, TheGoodsPageUsesTheWholeNumericIdElseTheItemIdAndTheDatabaseNumber) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("数字号"), QStringLiteral("老商品")});
    IGoodsGroup* selling = user->GetOnlineStorageGroup();
    // Too large for 32 bits, so a number cut short on its way into the address would not match the
    // digits expected below.
    stock->SetGoodsServerId({rows[0]}, QStringLiteral("a1"), 9876543210123LL);
    // A number of 0 means there is no numeric id, so this goods falls back to its item id "b2c3",
    // followed by the member's database number as x_id.
    stock->SetGoodsServerId({rows[1]}, QStringLiteral("b2c3"), 0);
    stock->MoveGoodsTo(rows, selling, true);
    SUserInfo info = user->GetUserInfo();
    // Needed for the address of the second goods; the numeric form is checked without it.
    info.DbNum = QStringLiteral("4321");
    user->SetUserInfo(info);
    Show(selling);
    const ref_ptr<CNetworkCfg> settings = GetNetworkCfg();
    for (int row : {0, 1}) {
        Select({row});
        std::vector<int64_t> selected;
        list->GetSelectedGoodsRowIds(selected);
        const QString address = list->GetSelectedItemAddress();
        if (selected.front() == rows[0]) {
            EXPECT_TRUE(address.endsWith(QStringLiteral("9876543210123"))) << address.toStdString();
            EXPECT_FALSE(address.contains(u'%'));
        } else {
            EXPECT_EQ(address, settings->LoginServer.DetailUrlPrex + QStringLiteral("b2c3&x_id=4321"));
        }
        // Copying the link must put the same text on the clipboard that the list gives as the
        // address.
        list->RunCommand(kCopyItemLinkCmd);
        EXPECT_EQ(ui.clipboard, address);
    }
}

// ---- CSV from the list ----

TEST_F(GoodsListCommandsTest, ExportAddsTheEndingAsksBeforeOverwritingAndImportTakesTheFileBack) {
    // The CSV transfer as the program plugs it in, over the list; an import that stored goods is followed
    // by the data upgrade.
    CGoodsListTestHost host(*list, *tree);
    SGoodsListServices services;
    InstallGoodsCsv(services.features, host);
    int upgrades = 0;
    // Set after InstallGoodsCsv, so the counter is what the list finds in place. It counts how
    // often an import is followed by the upgrade.
    services.features.dataUpgrade = [&upgrades] {
        ++upgrades;
        return false;
    };
    list->SetServices(services);
    AddGoods(stock, {QStringLiteral("导出一"), QStringLiteral("导出二")});
    Show(stock);
    Select({0, 1});
    const QString folder = test::NewTempFolder();
    // The name is given without an ending, and the file must still come out as goods.csv.
    ui.fileDialogAnswers = {{folder + QStringLiteral("/goods")}};
    list->RunCommand(kExportCsvCmd);
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/goods.csv")));
    ASSERT_EQ(ui.fileDialogs.size(), 1);
    // The export uses a dialog for saving, not one for opening.
    EXPECT_FALSE(ui.fileDialogs[0].open);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes.back().text, FormatStringText(*GetMainLanguage(), &SStringTexts::ExportCSVsuccess, {2}));

    // The same name in other letter case keeps its ending; an existing file is kept on No.
    const QByteArray before = test::ReadBytes(folder + QStringLiteral("/goods.csv"));
    QFile::rename(folder + QStringLiteral("/goods.csv"), folder + QStringLiteral("/goods.CSV"));
    ui.fileDialogAnswers = {{folder + QStringLiteral("/goods.CSV")}};
    // The file exists now, so the export has to ask first, and No must leave its bytes alone.
    ui.messageBoxAnswers = {EMsgAnswer::No};
    list->RunCommand(kExportCsvCmd);
    EXPECT_EQ(ui.messageBoxes.back().text, GetMainLanguage()->Messages.CoverFileMsg);
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/goods.CSV")), before);
    // This name would appear if the ending were compared with its letter case and ".CSV" were
    // taken for a name without one.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/goods.CSV.csv")));

    // A name without the ending is not imported, and nothing is said.
    Show(subgroup);
    // The boxes of the export are still in the log, so silence is checked by an unchanged number.
    const int boxes = ui.messageBoxes.size();
    ui.fileDialogAnswers = {{folder + QStringLiteral("/goods.txt")}};
    list->RunCommand(kImportCsvCmd);
    EXPECT_EQ(ui.messageBoxes.size(), boxes);
    EXPECT_EQ(subgroup->GetGoodsCount(), 0);
    EXPECT_EQ(upgrades, 0);
    // The file is turned down before the import begins: the list was never locked and no upgrade
    // ran.
    EXPECT_TRUE(host.busyStates.empty());

    ui.fileDialogAnswers = {{folder + QStringLiteral("/goods.CSV")}};
    list->RunCommand(kImportCsvCmd);
    // The import brings back the two goods the export wrote, now in the subgroup.
    EXPECT_EQ(Titles(subgroup), (QStringList{QStringLiteral("导出一"), QStringLiteral("导出二")}));
    EXPECT_EQ(list->GetModel()->rowCount(), 2);
    EXPECT_EQ(ui.messageBoxes.back().text, FormatStringText(*GetMainLanguage(), &SStringTexts::ImportCSVSuccess, {2}));
    EXPECT_EQ(upgrades, 1);
    // Locked once and released once, in that order, and the list is free at the end.
    EXPECT_EQ(host.busyStates, (std::vector<bool>{true, false}));
    EXPECT_FALSE(list->IsLocked());
}

TEST_F(GoodsListCommandsTest, AFileThatCannotBeOpenedIsReportedAndNothingIsImported) {
    CGoodsListTestHost host(*list, *tree);
    SGoodsListServices services;
    InstallGoodsCsv(services.features, host);
    list->SetServices(services);
    Show(stock);
    // The folder is new, so the file cannot exist. The name does end in .csv, so the import gets
    // past the check of the ending and fails at opening.
    ui.fileDialogAnswers = {{test::NewTempFolder() + QStringLiteral("/missing.csv")}};
    list->RunCommand(kImportCsvCmd);
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_FALSE(ui.messageBoxes[0].text.isEmpty());
    EXPECT_EQ(stock->GetGoodsCount(), 0);
}

// ---- new goods from templates, the editor and the marketplace update ----

TEST_F(GoodsListCommandsTest, ANewGoodsTheEditorDoesNotSaveIsNotKept) {
    const std::vector<int64_t> model = AddGoods(templates, {QStringLiteral("模板")});
    Show(stock);
    // The editor's callback reads this variable by reference, so changing it later changes the
    // answer without setting the services again.
    bool save = false;
    int edits = 0;
    list->SetServices({.features = {.editGoods = [&](IGoodsGroup*, const std::vector<int32_t>&) {
                           ++edits;
                           return save;
                       }}});
    list->NewGoodsFromTemplate(model[0]);
    EXPECT_EQ(edits, 1);
    // The editor was asked, said it had not saved, and the stock group is left without the new
    // goods.
    EXPECT_EQ(stock->GetGoodsCount(), 0);
    save = true;
    list->NewGoodsFromTemplate(model[0]);
    // 0 stands for no template: the goods starts empty, which is the title of no text in the list
    // below.
    list->NewGoodsFromTemplate(0);
    EXPECT_EQ(Titles(stock), (QStringList{QString(), QStringLiteral("模板")}));
    std::vector<int32_t> selected;
    list->GetSelectedPositions(selected);
    // Two goods have been kept, and the selection is on the last one made, at position 1.
    EXPECT_EQ(selected, std::vector<int32_t>{1});
}

TEST_F(GoodsListCommandsTest, ASaveInTheEditorOverSearchResultsDropsTheSearchedGroupsCachedList) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("甲"), QStringLiteral("乙")});
    Show(stock);
    list->GetModel()->data(list->GetModel()->index(0, 0), Qt::DisplayRole);  // read through the cache
    // The cache belongs to the tree and stays while the list shows something else, so this pointer
    // can be used to watch it from the results.
    CGoodsListCache* cache = tree->GetGroupCache(stock);
    ASSERT_NE(cache, nullptr);
    // The cache must hold something now, or finding it empty at the end would mean nothing.
    ASSERT_GT(cache->GetEntryCount(), 0);
    CQueryGoodsGroup& results = Results(stock, rows);
    Show(&results);
    Select({0});
    bool save = false;
    list->SetServices({.features = {.editGoods = [&](IGoodsGroup*, const std::vector<int32_t>&) { return save; }}});
    // An edit that was not saved changed no goods, so the searched group's rows may stay cached.
    EXPECT_FALSE(list->EditSelectedGoods());
    EXPECT_GT(cache->GetEntryCount(), 0);
    save = true;
    EXPECT_TRUE(list->EditSelectedGoods());
    // The goods was edited through the results but belongs to stock. Rows left in stock's cache
    // would show the old values when the seller goes back there.
    EXPECT_EQ(cache->GetEntryCount(), 0);
}

TEST_F(GoodsListCommandsTest, UpdatedGoodsLeaveTheSearchResults) {
    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("甲"), QStringLiteral("乙")});
    CQueryGoodsGroup& results = Results(stock, rows);
    Show(&results);
    Select({0});
    std::vector<int64_t> asked;
    // The callback returns the row ids that were updated, here all that were asked for, and the
    // list takes those out of the results.
    list->SetServices({.features = {.updateGoods = [&](const std::vector<int64_t>& rowIds) {
                           asked = rowIds;
                           return rowIds;
                       }}});
    list->RunCommand(kUpdateSelectedCmd);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(results.GetGoodsCount(), 1);
    EXPECT_EQ(list->GetModel()->rowCount(), 1);
    // Leaving the results is not a delete: stock still has both goods.
    EXPECT_EQ(stock->GetGoodsCount(), 2);
}

// ---- dragging goods onto the tree ----

TEST_F(GoodsListCommandsTest, DraggingGoodsOntoAGroupMovesThemOnlyAfterTheDelayAndNotOntoTheirOwnGroup) {
    AddGoods(stock, {QStringLiteral("拖一"), QStringLiteral("拖二")});
    // Both widgets must be shown, as the drag works with their places on the screen.
    tree->show();
    list->show();
    Show(stock);
    Select({0});
    // A clock the test moves by hand, so the delay between press and drag does not depend on real
    // time.
    uint32_t now = 1000;
    list->SetTickSource([&now] { return now; });
    // A point in the first row, in the coordinates of the list's viewport. All presses below start
    // from it.
    const QPoint start = list->visualRect(list->GetModel()->index(0, 0)).center();
    auto press = [&](Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonPress, start, list->viewport()->mapToGlobal(start), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    };
    // The targets lie over the tree, but the events still go to the list's viewport, as they do
    // while a pressed button holds the mouse. The local point may therefore lie outside the list.
    auto moveTo = [&](const QPoint& global) {
        const QPoint local = list->viewport()->mapFromGlobal(global);
        QMouseEvent event(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    };
    auto release = [&](const QPoint& global) {
        const QPoint local = list->viewport()->mapFromGlobal(global);
        QMouseEvent event(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    };
    // Scrolls to the item first, so that its centre lies in the visible part of the tree.
    auto centreOf = [&](IGoodsGroup* group) {
        QTreeWidgetItem* item = tree->FindItemOfGroup(group);
        tree->scrollToItem(item);
        return tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
    };

    // Too soon after the press: no drag.
    press(Qt::LeftButton);
    // 10 ticks after the press is too short for a drag and the 500 used further down is enough;
    // the delay lies between the two.
    now += 10;
    moveTo(centreOf(dustbin));
    EXPECT_FALSE(list->IsDragging());
    release(centreOf(dustbin));

    // After the delay: the Dustbin takes them; the own group does not.
    press(Qt::LeftButton);
    now += 500;
    moveTo(centreOf(stock));
    ASSERT_TRUE(list->IsDragging());
    // The own group does count as a target while the mouse is over it; it is at the release that
    // nothing is moved.
    EXPECT_EQ(list->GetDropTarget(), tree->FindItemOfGroup(stock));
    release(centreOf(stock));
    EXPECT_FALSE(list->IsDragging());
    EXPECT_EQ(stock->GetGoodsCount(), 2);

    // Selects anew, so that the drag carries one known goods whatever the last press and release
    // did to the selection.
    Select({0});
    press(Qt::LeftButton);
    now += 500;
    moveTo(centreOf(dustbin));
    ASSERT_TRUE(list->IsDragging());
    EXPECT_EQ(list->GetDropTarget(), tree->FindItemOfGroup(dustbin));
    release(centreOf(dustbin));
    EXPECT_EQ(stock->GetGoodsCount(), 1);
    EXPECT_EQ(dustbin->GetGoodsCount(), 1);

    // A key cancels without moving.
    Select({0});
    press(Qt::LeftButton);
    now += 500;
    moveTo(centreOf(dustbin));
    ASSERT_TRUE(list->IsDragging());
    // The key goes to the list itself, not to its viewport where the mouse events went. The drag
    // must end at once, without waiting for the button.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &key);
    EXPECT_FALSE(list->IsDragging());
    // One goods went to the Dustbin in the drag before; the cancelled one leaves the other in
    // stock.
    EXPECT_EQ(stock->GetGoodsCount(), 1);
}

}  // namespace
