/*
 * Drives the category dialog over a small in-memory tree and checks how selection, path text and
 * buttons follow each other. The current tree item is the shared state: the start category, a
 * search and find-next all move it, and the OK button and accept depend on whether it is a leaf.
 */
#include "app/widgets/CategoryChooseDlg.h"

#include "app/core/Categories.h"
#include "common/widgets/ControlIds.h"
#include "tests/app_widgets/MemoryCategoryTree.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

using CategoryChooseFakeTree = test::CMemoryCategoryTree;

// 服饰 (1) > 男鞋 (11) > 运动鞋 (111), 皮鞋 (112); 服饰 > 衬衫 (12); 箱包 (2) > 鞋包 (21);
// 50023724 > 50011150 (closed to mall sellers), 50011151.
void CategoryChooseFillTree(CategoryChooseFakeTree& tree) {
    tree.Add(1, 0, QStringLiteral("服饰"));
    tree.Add(2, 0, QStringLiteral("箱包"));
    tree.Add(50023724, 0, QStringLiteral("收藏品"));
    tree.Add(11, 1, QStringLiteral("男鞋"));
    tree.Add(12, 1, QStringLiteral("衬衫 Shirts"));
    tree.Add(21, 2, QStringLiteral("鞋包"));
    tree.Add(111, 11, QStringLiteral("运动鞋"));
    tree.Add(112, 11, QStringLiteral("皮鞋"));
    tree.Add(50011150, 50023724, QStringLiteral("古董"));
    tree.Add(50011151, 50023724, QStringLiteral("邮票"));
}

// Each item carries its category id in the user role of column 0. The result is 0 when nothing is
// selected, an id the test tree does not use.
int64_t CategoryChooseCurrentId(const CCategoryChooseDlg& dialog) {
    const QTreeWidgetItem* item = dialog.GetTree()->currentItem();
    return item != nullptr ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

TEST(CategoryChooseDlg, OpensAtTheStartCategoryWithItsPath) {
    CategoryChooseFakeTree tree;
    CategoryChooseFillTree(tree);
    CCategoryChooseDlg dialog(tree, 0, 112);
    EXPECT_EQ(CategoryChooseCurrentId(dialog), 112);
    EXPECT_EQ(qobject_cast<QLineEdit*>(GetDlgItem(&dialog, CCategoryChooseDlg::kPathEditId))->text(),
              QStringLiteral("服饰>>男鞋>>皮鞋"));
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    // Find-next stays off until a search has found something.
    EXPECT_FALSE(dialog.GetFindNextButton()->isEnabled());

    // An id missing from the tree is no error: the dialog opens with no selection, an empty path
    // and OK disabled.
    CCategoryChooseDlg unknown(tree, 0, 999);
    EXPECT_EQ(unknown.GetTree()->currentItem(), nullptr);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(GetDlgItem(&unknown, CCategoryChooseDlg::kPathEditId))->text().isEmpty());
    EXPECT_FALSE(unknown.GetOkButton()->isEnabled());
}

TEST(CategoryChooseDlg, HidesTheClosedCategoryFromMallSellersOnly) {
    CategoryChooseFakeTree tree;
    CategoryChooseFillTree(tree);
    CCategoryChooseDlg ordinary(tree, 0, 0);
    EXPECT_NE(ordinary.FindItem(50011150), nullptr);
    // The second argument is 1 for a mall seller and 0 for an ordinary one.
    CCategoryChooseDlg mall(tree, 1, 0);
    EXPECT_EQ(mall.FindItem(50011150), nullptr);
    // Its sibling is still there, so only the closed category is left out and not the whole
    // branch.
    EXPECT_NE(mall.FindItem(50011151), nullptr);
}

TEST(CategoryChooseDlg, SearchGoesDepthFirstAndFindNextWrapsToTheFirstMatch) {
    CategoryChooseFakeTree tree;
    CategoryChooseFillTree(tree);
    CCategoryChooseDlg dialog(tree, 0, 0);
    // Setting the text is enough to start the search; no button is pressed for the first match.
    dialog.GetSearchEdit()->setText(QStringLiteral("鞋"));
    // Depth first: 男鞋 (11), its children 运动鞋 (111) and 皮鞋 (112), then 鞋包 (21) in the next top category.
    EXPECT_EQ(CategoryChooseCurrentId(dialog), 11);
    EXPECT_TRUE(dialog.GetFindNextButton()->isEnabled());
    // The first match, 11, is already selected, so the clicks go on from there: after 21 the
    // search wraps to 11, and one more click shows that it continues normally.
    const int64_t expected[] = {111, 112, 21, 11, 111};
    for (int64_t id : expected) {
        dialog.GetFindNextButton()->click();
        EXPECT_EQ(CategoryChooseCurrentId(dialog), id);
    }
    // A match inside a closed branch would be invisible, so its parent has to be opened.
    EXPECT_TRUE(dialog.FindItem(111)->parent()->isExpanded());

    // Case-insensitive.
    dialog.GetSearchEdit()->setText(QStringLiteral("SHIRT"));
    EXPECT_EQ(CategoryChooseCurrentId(dialog), 12);

    // No match: the selection stays and find-next is off.
    dialog.GetSearchEdit()->setText(QStringLiteral("手机"));
    EXPECT_EQ(CategoryChooseCurrentId(dialog), 12);
    EXPECT_FALSE(dialog.GetFindNextButton()->isEnabled());
}

TEST(CategoryChooseDlg, OnlyALeafCanBeConfirmed) {
    CategoryChooseFakeTree tree;
    CategoryChooseFillTree(tree);
    CCategoryChooseDlg dialog(tree, 0, 0);
    // 11 has the children 111 and 112 and is therefore no leaf.
    dialog.GetTree()->setCurrentItem(dialog.FindItem(11));
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    // Called directly because the disabled button does not cover every way to confirm; accept has
    // to check the selection itself.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A refused confirmation must leave the chosen id at 0.
    EXPECT_EQ(dialog.GetCategoryId(), 0);

    dialog.GetTree()->setCurrentItem(dialog.FindItem(111));
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    // The same dialog can still be confirmed after the refusal, once a leaf is selected; id and
    // path then describe that leaf.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetCategoryId(), 111);
    EXPECT_EQ(dialog.GetPathText(), QStringLiteral("服饰>>男鞋>>运动鞋"));
}

}  // namespace
