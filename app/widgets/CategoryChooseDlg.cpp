/*
 * Shows a category tree in a modal dialog and accepts only a leaf. Building the dialog fills the
 * tree, a map from id to item and a flat search list; the map and the list point to items the tree
 * owns, so they must be rebuilt whenever the tree is cleared. Typing restarts the search from the
 * top and find-next goes on after the last hit. Both move the tree's current item, and that signal
 * updates the path box and the OK button. ChooseCategory wraps all this and writes its outputs
 * only on OK.
 */
#include "app/widgets/CategoryChooseDlg.h"

#include "app/core/Categories.h"
#include "app/core/UserCenter.h"
#include "common/MainLanguage.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <deque>

namespace {

constexpr int kCategoryIdRole = Qt::UserRole;

// A category that mall sellers may not publish in, with the parent it sits under.
constexpr int64_t kMallClosedParentId = 50023724;
constexpr int64_t kMallClosedCategoryId = 50011150;
constexpr int32_t kMallSellerType = 1;

// Gives 0 for no item; 0 is also the parent id under which the top-level categories are fetched.
int64_t CategoryIdOf(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, kCategoryIdRole).toLongLong() : 0;
}

}  // namespace

CCategoryChooseDlg::CCategoryChooseDlg(ICategories& categories, int32_t userType, int64_t startCategoryId,
                                       QWidget* parent)
    : QDialog(parent), m_categories(categories), m_categoryId(startCategoryId) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("选择类目"));

    auto* label = new QLabel(QStringLiteral("输入部分类目名称进行查找"), this);
    SetControlId(label, kSearchLabelId);
    m_searchEdit = new QLineEdit(this);
    SetControlId(m_searchEdit, kSearchEditId);
    m_findNext = new QPushButton(QStringLiteral("下一个(&N)"), this);
    SetControlId(m_findNext, kFindNextId);
    m_findNext->setAutoDefault(false);
    m_pathEdit = new QLineEdit(this);
    SetControlId(m_pathEdit, kPathEditId);
    m_pathEdit->setReadOnly(true);
    m_tree = new QTreeWidget(this);
    SetControlId(m_tree, kTreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    const SChooserButtons buttons =
        MakeChooserButtons(*this, QStringLiteral("确定(&O)"), kOkId, QStringLiteral("取消(&C)"), kCancelId);
    m_ok = buttons.ok;

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_searchEdit, 1);
    searchRow->addWidget(m_findNext);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(searchRow);
    layout->addWidget(m_pathEdit);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons.row);
    resize(420, 460);

    connect(m_findNext, &QPushButton::clicked, this, &CCategoryChooseDlg::OnFindNext);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &CCategoryChooseDlg::OnSearchTextChanged);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CCategoryChooseDlg::OnSelectionChanged);
    // A double click goes through the overridden accept, so on a category with children it leaves
    // the dialog open.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &CCategoryChooseDlg::accept);

    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->CategoryChooseDlg, m_font);

    FillTree(userType);
}

void CCategoryChooseDlg::FillTree(int32_t userType) {
    m_tree->clear();
    m_items.clear();
    // OK stays disabled unless the start category found below is a leaf.
    m_ok->setEnabled(false);

    // Each entry pairs a category id with its item, so children are always added under an item
    // that already exists.
    std::deque<std::pair<int64_t, QTreeWidgetItem*>> queue{{0, m_tree->invisibleRootItem()}};
    std::vector<const CategoryRecord*> children;
    while (!queue.empty()) {
        const auto [parentId, parentItem] = queue.front();
        queue.pop_front();
        m_categories.GetChildCategories(parentId, children);
        for (const CategoryRecord* child : children) {
            // A skipped category is not queued either, so its children are not reached through it.
            if (userType == kMallSellerType && parentId == kMallClosedParentId && child->Id == kMallClosedCategoryId)
                continue;
            // A damaged tree can name a category twice; it is shown once, so the walk always ends.
            if (m_items.count(child->Id) != 0)
                continue;
            auto* item = new QTreeWidgetItem(parentItem, QStringList{child->Name});
            item->setData(0, kCategoryIdRole, QVariant::fromValue<qlonglong>(child->Id));
            m_items.emplace(child->Id, item);
            queue.emplace_back(child->Id, item);
        }
    }

    if (QTreeWidgetItem* start = FindItem(m_categoryId)) {
        m_tree->scrollToItem(start);
        m_tree->setCurrentItem(start);
        // Called directly too, so the path and the OK button do not depend on setCurrentItem
        // reporting a change.
        OnSelectionChanged();
    }
    // Has to follow the walk, because it reads the finished tree.
    BuildSearchList();
    m_findNext->setEnabled(false);
}

void CCategoryChooseDlg::BuildSearchList() {
    m_searchList.clear();
    m_searchPos = 0;
    std::vector<QTreeWidgetItem*> stack;
    const QTreeWidgetItem* root = m_tree->invisibleRootItem();
    // Children are pushed last to first, so the stack returns them in display order: for A with
    // children A1 and A2, followed by B, the list reads A, A1, A2, B.
    for (int i = root->childCount() - 1; i >= 0; --i)
        stack.push_back(root->child(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        m_searchList.emplace_back(item->text(0).toLower(), item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
}

QTreeWidgetItem* CCategoryChooseDlg::FindItem(int64_t categoryId) const {
    const auto found = m_items.find(categoryId);
    return found != m_items.end() ? found->second : nullptr;
}

void CCategoryChooseDlg::OnSelectionChanged() {
    QTreeWidgetItem* item = m_tree->currentItem();
    m_pathText = item != nullptr ? m_categories.GetCategoryPath(CategoryIdOf(item)) : QString();
    m_pathEdit->setText(m_pathText);
    m_ok->setEnabled(item != nullptr && item->childCount() == 0);
}

void CCategoryChooseDlg::OnSearchTextChanged() {
    // Forgets the earlier hit, since it belonged to the old text, and searches the whole list from
    // the top. Find-next is enabled only when the new text matches something.
    m_found = false;
    m_searchPos = 0;
    m_findNext->setEnabled(Search());
}

void CCategoryChooseDlg::OnFindNext() {
    // After a hit on the last entry, or a search without a hit, the position equals the list size;
    // going back to 0 makes the next search wrap.
    if (m_searchPos >= m_searchList.size())
        m_searchPos = 0;
    Search();
}

bool CCategoryChooseDlg::Search() {
    const QString text = m_searchEdit->text().toLower();
    if (text.isEmpty())
        return false;
    // One pass from the current position to the end; after an earlier hit a second pass from the start
    // up to the position, so find-next cycles through every match.
    const size_t start = m_searchPos;
    const size_t count = m_searchList.size();
    // With 10 entries and the last hit at index 6, start is 7 and span is 10: indexes 7 to 9 are
    // tried, then 0 to 6, so a sole match is found again. An empty list gives span 0, so the
    // modulo by count is never reached.
    const size_t span = m_found ? count : count - std::min(start, count);
    for (size_t step = 0; step < span; ++step) {
        const size_t index = (start + step) % count;
        if (!m_searchList[index].first.contains(text))
            continue;
        QTreeWidgetItem* item = m_searchList[index].second;
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
        item->setExpanded(true);
        m_found = true;
        // One past the hit, so that the next search does not stop at the same item first. This may
        // equal the list size.
        m_searchPos = index + 1;
        return true;
    }
    if (!m_found)
        m_searchPos = count;
    return false;
}

void CCategoryChooseDlg::accept() {
    QTreeWidgetItem* item = m_tree->currentItem();
    // The leaf test is repeated here because a double click arrives whatever the state of the OK
    // button.
    if (item == nullptr || item->childCount() != 0)
        return;
    m_categoryId = CategoryIdOf(item);
    m_pathText = m_categories.GetCategoryPath(m_categoryId);
    QDialog::accept();
}

bool ChooseCategory(int64_t& categoryId, QString& pathText, QWidget* parent) {
    ILoginedUser* user = GetUserCenter()->GetLoginedUser();
    if (user == nullptr || user->GetCategories() == nullptr)
        return false;
    // The dialog keeps a reference to the category tree, which must stay alive until exec returns
    // and the results are read.
    CCategoryChooseDlg dialog(*user->GetCategories(), user->GetUserInfo().UserType, categoryId, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    categoryId = dialog.GetCategoryId();
    pathText = dialog.GetPathText();
    return true;
}
