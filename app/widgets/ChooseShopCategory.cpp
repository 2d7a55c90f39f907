/*
 * Shows shop categories as a two-level tree with check marks and turns the marks into a list of
 * ids. SetSelectedIds has to come before the first show, because the tree is filled once, in
 * showEvent, from the ids held at that moment. Until OK the list keeps what was set; accept
 * replaces it with the checked entries, and the two text getters work from whatever the list
 * holds.
 */
#include "app/widgets/ChooseShopCategory.h"

#include "app/core/ShopCategories.h"
#include "app/core/UserCenter.h"
#include "app/widgets/ShopCategoryTreeCtrl.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kCategoryIdRole = Qt::UserRole;

// Reads the leading number of the piece: " 12 " gives 12, "7x" gives 7, and a piece without a
// number gives 0.
int64_t ParseIdPiece(const QString& piece) {
    const QByteArray digits = piece.trimmed().toLatin1();
    return std::strtoll(digits.constData(), nullptr, 10);
}

int64_t CategoryIdOf(const QTreeWidgetItem* item) { return item->data(0, kCategoryIdRole).toLongLong(); }

}  // namespace

CChooseShopCategory::CChooseShopCategory(IShopCategories* categories, QWidget* parent)
    : QDialog(parent), m_categories(categories) {
    // Without a store from the caller, the logged-in user's own is taken. The pointer may still be
    // null afterwards; the tree and the texts are then empty.
    if (m_categories == nullptr) {
        if (ILoginedUser* user = GetUserCenter()->GetLoginedUser())
            m_categories = user->GetShopCategories();
    }
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("选择店铺类目"));

    m_tree = new CShopCategoryTreeCtrl(this);
    SetControlId(m_tree, kTreeId);
    const SChooserButtons buttons =
        MakeChooserButtons(*this, QStringLiteral("确定"), kOkId, QStringLiteral("取消"), kCancelId);
    m_ok = buttons.ok;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons.row);
    resize(300, 380);
}

void CChooseShopCategory::SetSelectedIds(const QString& idText) {
    m_selectedIds.clear();
    if (idText.isEmpty())
        return;
    // The split keeps empty pieces, so "12,,15" stores 12, 0 and 15.
    for (const QString& piece : idText.split(QLatin1Char(',')))
        m_selectedIds.push_back(ParseIdPiece(piece));
}

void CChooseShopCategory::FormatSelectedIds(QString& idText) const {
    idText.clear();
    if (m_categories != nullptr)
        m_categories->FormatCategoryIds(idText, m_selectedIds);
}

void CChooseShopCategory::GetSelectedNames(QString& names) const {
    names.clear();
    if (m_categories != nullptr)
        m_categories->GetNamesOfIds(names, m_selectedIds);
}

void CChooseShopCategory::showEvent(QShowEvent* event) {
    // A dialog can be shown more than once, and filling it again would discard the marks made
    // since the first time.
    if (!m_filled) {
        m_filled = true;
        FillTree();
    }
    QDialog::showEvent(event);
}

void CChooseShopCategory::FillTree() {
    m_tree->clear();
    if (m_categories == nullptr)
        return;
    std::vector<ShopCategoryRecord> all;
    m_categories->GetAllCategories(all);
    const auto stateOf = [this](int64_t id) {
        const bool selected = std::find(m_selectedIds.begin(), m_selectedIds.end(), id) != m_selectedIds.end();
        return selected ? CShopCategoryTreeCtrl::kChecked : CShopCategoryTreeCtrl::kUnchecked;
    };
    for (const ShopCategoryRecord& top : all) {
        // Parents and children are matched by id in nested passes, so the order of the records
        // does not matter. A record whose parent is not a top-level category gets no item.
        if (top.ParentId != 0)
            continue;
        QTreeWidgetItem* topItem = m_tree->InsertItem(top.Name, nullptr, stateOf(top.Id));
        topItem->setData(0, kCategoryIdRole, QVariant::fromValue<qlonglong>(top.Id));
        for (const ShopCategoryRecord& child : all) {
            if (child.ParentId != top.Id)
                continue;
            QTreeWidgetItem* childItem = m_tree->InsertItem(child.Name, topItem, stateOf(child.Id));
            childItem->setData(0, kCategoryIdRole, QVariant::fromValue<qlonglong>(child.Id));
        }
    }
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* topItem = m_tree->topLevelItem(i);
        topItem->setExpanded(true);
        // Called in a second pass, when each top item already has all its children.
        m_tree->DeriveState(topItem);
    }
}

void CChooseShopCategory::accept() {
    // The list is rebuilt from the tree alone, so an id set earlier that has no item there is gone
    // after OK.
    m_selectedIds.clear();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* topItem = m_tree->topLevelItem(i);
        // A top category is stored itself only when it has no children; otherwise its checked
        // children stand for it. If 5 holds 6 and 7 and both are checked, the list gets 6 and 7
        // but not 5.
        if (topItem->childCount() == 0) {
            if (m_tree->GetState(topItem) == CShopCategoryTreeCtrl::kChecked)
                m_selectedIds.push_back(CategoryIdOf(topItem));
            continue;
        }
        for (int j = 0; j < topItem->childCount(); ++j)
            if (m_tree->GetState(topItem->child(j)) == CShopCategoryTreeCtrl::kChecked)
                m_selectedIds.push_back(CategoryIdOf(topItem->child(j)));
    }
    QDialog::accept();
}
