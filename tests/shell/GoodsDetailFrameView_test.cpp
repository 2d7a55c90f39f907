/*
 * Drives the detail pane with the group tree and the goods list around it, over a real member's
 * data. A selection in the tree sets the list's group, a selection in the list sets the goods in
 * the embedded editor, and the tests read the editor's title box to see which goods arrived.
 * Changes also come from the side: a modal editor that saves, a new language catalogue, new
 * postage templates. The last test goes the other way, where unsaved text in the editor can hold
 * back a move in the list or the tree.
 */
#include "shell/GoodsDetailFrameView.h"

#include "common/widgets/ControlIds.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/GoodsListView.h"
#include "shell/MainFramePanes.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The host is a child of the view with the same rectangle, not a window of its own, and follows
// each resize at once: no events are processed between resize and check.
TEST(GoodsDetailFrameView, TheEditorHostCoversTheWholePaneAtEverySize) {
    QWidget window;
    // The window is the parent and destroys the view.
    auto* view = new CGoodsDetailFrameView(&window);
    view->setGeometry(0, 0, 640, 270);
    window.show();
    QApplication::processEvents();

    QWidget* host = view->GetEditorHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->parentWidget(), view);
    EXPECT_EQ(GetControlId(host), CGoodsDetailFrameView::kEditorId);
    EXPECT_FALSE(host->isWindow());
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->geometry(), QRect(0, 0, 640, 270));

    // Larger, smaller and empty: at 0 x 0 the host has to shrink to nothing too, not keep its last
    // size.
    for (const QSize size : {QSize(900, 310), QSize(200, 40), QSize(0, 0)}) {
        view->resize(size);
        EXPECT_EQ(host->geometry(), QRect(QPoint(0, 0), size)) << size.width() << "x" << size.height();
    }
}

// The program's panes over a real member: the detail pane's editor shows the goods selected in the list,
// and reloads when a modal editor opened from the list saved.
class DetailPaneEditorTest : public test::GoodsViewsTest {
protected:
    // The goods are added before the panes exist, so the first fill of the tree and list already
    // has them. Selecting the stock group comes last, because the tree must be filled first. A
    // failed ASSERT here keeps the test body from running with a null list.
    void SetUp() override {
        GoodsViewsTest::SetUp();
        stock = user->GetStockGroup();
        AddGoods(stock, {QStringLiteral("第一件宝贝"), QStringLiteral("第二件宝贝")});
        panes = CreateMainFramePanes();
        // One window holds all three panes, so the last test can lay them out side by side and
        // show them together.
        for (QWidget* pane :
             {panes->GetGroupTreeWidget(), panes->GetGoodsListWidget(), static_cast<QWidget*>(panes->GetDetailView())})
            pane->setParent(&window);
        panes->GetDetailView()->setGeometry(0, 0, 900, 420);
        panes->FillGroupTree(user);
        panes->SelectStockGroup();
        list = qobject_cast<CGoodsListView*>(panes->GetGoodsListWidget());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCurrentGroup(), stock);
    }
    // The panes go before the base fixture clears up, since they show groups of its member.
    void TearDown() override {
        panes.reset();
        GoodsViewsTest::TearDown();
    }
    // Finds the title box by its control id, 1010. A missing box gives "<no title>", which equals
    // none of the expected titles.
    QString EmbeddedTitle() {
        CEditGoodsDlg* editor = panes->GetDetailView()->GetEditor();
        for (QComboBox* combo : editor->GetBasicPage()->findChildren<QComboBox*>()) {
            if (GetControlId(combo) == 1010)
                return combo->currentText();
        }
        return QStringLiteral("<no title>");
    }

    // The same search, but returning the box itself so a test can type into it; null when there is
    // none.
    QComboBox* EmbeddedTitleBox() {
        for (QComboBox* combo : panes->GetDetailView()->GetEditor()->GetBasicPage()->findChildren<QComboBox*>()) {
            if (GetControlId(combo) == 1010)
                return combo;
        }
        return nullptr;
    }

    QWidget window;
    IGoodsGroup* stock = nullptr;
    std::unique_ptr<IMainFramePanes> panes;
    // Not owned: it belongs to the panes, so don't use it once TearDown has reset them.
    CGoodsListView* list = nullptr;
};

// The rows follow the order in which SetUp added the goods: row 0 is the first, row 1 the second.
TEST_F(DetailPaneEditorTest, TheEmbeddedEditorFollowsTheListsSelection) {
    list->selectRow(0);
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("第一件宝贝"));
    list->selectRow(1);
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("第二件宝贝"));
    EXPECT_TRUE(panes->GetDetailView()->GetEditor()->IsEmbedded());
}

// Plays the seller's whole path: the new goods opens in a modal editor, gets another title and is
// saved there, and the embedded editor must then show the saved title, not the one it was created
// with.
TEST_F(DetailPaneEditorTest, ANewGoodsFromATemplateSavedInAModalEditorReachesTheEmbeddedOne) {
    SGoodsListServices services;
    // Stands in for the modal editor the list would open. It gets the group and the positions,
    // types a title and saves without showing a window.
    services.features.editGoods = [](IGoodsGroup* group, const std::vector<int32_t>& positions) {
        SGoodsEditorSource source;
        // The source is asked through functions, so both capture copies and don't depend on the
        // arguments staying alive.
        source.group = [group] { return group; };
        source.positions = [positions] { return positions; };
        CEditGoodsDlg modal(source);
        for (QComboBox* combo : modal.GetBasicPage()->findChildren<QComboBox*>()) {
            if (GetControlId(combo) == 1010)
                combo->setEditText(QStringLiteral("改名的宝贝"));
        }
        // The result of the save is passed back to the list, as this is how it learns whether
        // anything was saved.
        return modal.Save();
    };
    // The services have to be in place before the goods is created, because creating it opens the
    // editor through them.
    panes->SetListServices(services);
    ui.messageBoxAnswers = {EMsgAnswer::Yes};  // the bare goods lacks a picture, a location, ...
    panes->NewGoodsFromTemplate(0);
    // SetUp added two goods, so the new one makes three.
    EXPECT_EQ(stock->GetGoodsCount(), 3);
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("改名的宝贝"));
}

// Both changes must reach the editor that already exists; it is not built again.
TEST_F(DetailPaneEditorTest, ALanguageSwitchAndNewPostageTemplatesReachTheEmbeddedEditor) {
    list->selectRow(0);
    CEditGoodsDlg* editor = panes->GetDetailView()->GetEditor();
    CMainLanguage* catalogue = CreateMainLanguage();
    catalogue->EditGoodsBasicDlg[QStringLiteral("Title")] = QStringLiteral("Basic data");
    // The label with id 1009 is checked with its "&" still in place, so the text must arrive
    // unchanged, with its shortcut mark.
    catalogue->EditGoodsBasicDlg[QStringLiteral("IDC_1009")] = QStringLiteral("&Title");
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
    panes->ApplyDetailLanguage();
    EXPECT_EQ(editor->GetTabs()->tabText(CEditGoodsDlg::kBasicTab), QStringLiteral("Basic data"));
    EXPECT_EQ(GetControlText(GetDlgItem(editor->GetBasicPage(), 1009)), QStringLiteral("&Title"));
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("第一件宝贝"));  // the goods shown again

    // Written straight to the database, so the editor can learn of it only through the refresh
    // that follows.
    user->GetUserDB()->InsertPostPage({31, QStringLiteral("新运费模板"), QString()});
    panes->RefreshPostageTemplates();
    QComboBox* templates = nullptr;
    for (QComboBox* combo : editor->GetBasicPage()->findChildren<QComboBox*>()) {
        if (GetControlId(combo) == 1235)
            templates = combo;
    }
    ASSERT_NE(templates, nullptr);
    // Only its presence counts, not its place: findText gives -1 when the text is missing.
    EXPECT_GE(templates->findText(QStringLiteral("新运费模板")), 0);
}

// A press of the seller's on a view: the press and its release at the point of the view's viewport.
void ClickAt(QAbstractItemView* view, const QPoint& at) {
    // Item views handle the mouse on their viewport, so the events go there, in viewport
    // coordinates. On release no button is held any more, though the left one is still the button
    // that caused it. sendEvent returns only when the event is handled, so any question it raised
    // has been answered by then.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
}

// The middle of a cell of the row that holds no tick box.
QPoint RowPoint(CGoodsListView* list, int row) {
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        const QModelIndex index = list->model()->index(row, column);
        // Hidden columns have no place to click, and a click on a tick box could change the tick
        // instead of just selecting the row.
        if (!list->isColumnHidden(column) && !index.data(Qt::CheckStateRole).isValid() &&
            list->visualRect(index).isValid())
            return list->visualRect(index).center();
    }
    // With no such column the first one has to do, tick box or not.
    return list->visualRect(list->model()->index(row, 0)).center();
}

// Keys go to the view itself, not to its viewport as the mouse does. Only the press is sent.
void PressKey(QWidget* view, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// What the seller typed into the pane's editor goes only when he agrees: a click on another row, a key
// that moves to another row, a click on another group or a key that moves to one asks first. No keeps
// the list where it was, its group and the typed text; Yes shows the other goods. Nothing typed, nothing
// is asked.
TEST_F(DetailPaneEditorTest, TypedChangesGoWithTheirGoodsOnlyWhenTheSellerAgrees) {
    // Real positions are needed here: the clicks are aimed at the rectangles of rows and items, so
    // the panes are laid out, shown and given time to process their events first.
    auto* tree = qobject_cast<CGoodsGroupTreeView*>(panes->GetGroupTreeWidget());
    ASSERT_NE(tree, nullptr);
    tree->setGeometry(0, 0, 220, 400);
    list->setGeometry(220, 0, 680, 200);
    panes->GetDetailView()->setGeometry(220, 200, 900, 420);
    window.resize(1120, 620);
    window.show();
    QApplication::processEvents();
    QTreeWidgetItem* stockItem = tree->FindItemOfGroup(stock);
    ASSERT_NE(stockItem, nullptr);
    // Another group the tree shows at its top level.
    QTreeWidgetItem* otherItem = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !otherItem; ++i) {
        // Top-level items without a group are passed over, since clicking one would not change the
        // list's group.
        if (tree->topLevelItem(i) != stockItem && CGoodsGroupTreeView::GroupOfItem(tree->topLevelItem(i)))
            otherItem = tree->topLevelItem(i);
    }
    ASSERT_NE(otherItem, nullptr);
    // The templates stand above the stock group: a key up goes there.
    ASSERT_EQ(tree->indexOfTopLevelItem(otherItem), tree->indexOfTopLevelItem(stockItem) - 1);

    // leave makes the move the seller tries; otherGroup tells whether a Yes ends in another group
    // or just on another row of the same one.
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool otherGroup;
    };
    const Case cases[] = {
        {"a click on another row", [&] { ClickAt(list, RowPoint(list, 1)); }, false},
        {"a key to another row", [&] { PressKey(list, Qt::Key_Down); }, false},
        {"a click on another group", [&] { ClickAt(tree, tree->visualItemRect(otherItem).center()); }, true},
        {"a key to another group", [&] { PressKey(tree, Qt::Key_Up); }, true},
    };
    const QString typed = QStringLiteral("卖家刚输入的标题");
    for (const Case& c : cases) {
        // Four moves with two answers each make eight rounds. No comes first, so each Yes round
        // also starts from an editor that still holds the text kept by the No.
        for (const EMsgAnswer answer : {EMsgAnswer::No, EMsgAnswer::Yes}) {
            const std::string name = std::string(c.name) + (answer == EMsgAnswer::Yes ? " / Yes" : " / No");
            // Each round starts from the stock group, row 0 and nothing typed. After a No the
            // group and row are already right and only the typed text is left over, which the
            // reload drops. After a Yes the group or row has moved and is put back. The reload
            // must come before the title is checked.
            tree->setCurrentItem(stockItem);
            list->selectRow(0);
            panes->GetDetailView()->GetEditor()->ReloadGoods();
            ASSERT_EQ(list->GetCurrentGroup(), stock) << name;
            ASSERT_EQ(EmbeddedTitle(), QStringLiteral("第一件宝贝")) << name;
            QComboBox* title = EmbeddedTitleBox();
            ASSERT_NE(title, nullptr);
            title->setEditText(typed);
            // Cleared after the setup steps, so the count below holds only the question raised by
            // this move.
            ui.messageBoxes.clear();
            ui.messageBoxAnswers = {answer};
            c.leave();
            // Exactly one: a move that changes both the group and the selected goods must not ask
            // twice.
            ASSERT_EQ(ui.messageBoxes.size(), 1) << name;
            EXPECT_EQ(ui.messageBoxes.front().text, CEditGoodsDlg::kDropPaneChangesQuestion) << name;
            EXPECT_EQ(ui.messageBoxes.front().buttons, EMsgButtons::YesNo) << name;
            if (answer == EMsgAnswer::No) {
                EXPECT_EQ(EmbeddedTitle(), typed) << name;
                EXPECT_EQ(list->GetCurrentGroup(), stock) << name;
                // Qt keeps the current item and the selection apart, so both have to be back on
                // the stock group; restoring one could leave the tree showing two different
                // groups.
                EXPECT_EQ(tree->currentItem(), stockItem) << name;
                EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{stockItem}) << name;
                // The same for the list: its selected rows and its current row are separate and
                // both must be row 0.
                std::vector<int32_t> selected;
                list->GetSelectedPositions(selected);
                EXPECT_EQ(selected, std::vector<int32_t>{0}) << name;
                EXPECT_EQ(list->currentIndex().row(), 0) << name;
                // Asked once is enough: what the seller kept is still his to keep.
                EXPECT_TRUE(panes->GetDetailView()->GetEditor()->HasUnsavedChanges()) << name;
            } else if (c.otherGroup) {
                // The first goods of the other group is not known here, so it is enough that the
                // group changed and the typed title is gone.
                EXPECT_NE(list->GetCurrentGroup(), stock) << name;
                EXPECT_EQ(tree->currentItem(), otherItem) << name;
                EXPECT_NE(EmbeddedTitle(), typed) << name;
            } else {
                EXPECT_EQ(EmbeddedTitle(), QStringLiteral("第二件宝贝")) << name;
            }
        }
    }

    // Nothing typed: the seller moves freely.
    tree->setCurrentItem(stockItem);
    // The last round ended in another group, so the list is brought back to the first goods before
    // the free moves are tried.
    list->selectRow(0);
    // From here on nothing may be asked: one click to another row and one to another group leave
    // this list empty.
    ui.messageBoxes.clear();
    ClickAt(list, RowPoint(list, 1));
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("第二件宝贝"));
    ClickAt(tree, tree->visualItemRect(otherItem).center());
    EXPECT_EQ(tree->currentItem(), otherItem);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

}  // namespace
