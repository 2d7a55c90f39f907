// Dragging goods from the list onto a group of the tree, and the tick box of a row. The list keeps the
// mouse while a button is held, so it follows the cursor over the tree itself: the group under it is
// highlighted when it takes goods, and releasing the button that started the drag moves the selected
// goods there (CMouseDragTracker decides when a drag begins and ends).

#include "shell/GoodsListView.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/GuiConfig.h"
#include "shell/GoodsGroupTreeView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

using namespace goodsgroup;

bool TakesDraggedGoods(const IGoodsGroup* group) { return group && TakesDraggedItems(group->GetFlags()); }

}  // namespace

void CGoodsListView::SetUpDrag() {
    m_drag.SetDelaySource([] {
        const ref_ptr<CGuiConfig> gui = GetGuiConfig();
        return gui ? gui->GoodsList.DragDelay : 100u;
    });
    m_drag.SetHooks({
        .begin = [this](const QPoint&) { return BeginDrag(); },
        .track = [this](const QPoint&, const QPoint& global) { TrackDrag(global); },
        .end = [this](bool drop) { EndDrag(drop); },
    });
}

bool CGoodsListView::IsCheckBoxAt(const QPoint& position, int32_t& row) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !index.data(Qt::CheckStateRole).isValid())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    if (!box.contains(position))
        return false;
    row = index.row();
    return true;
}

void CGoodsListView::mousePressEvent(QMouseEvent* event) {
    if (m_drag.Press(event))
        return;
    const QScopedValueRollback sellerInput(m_sellerInput, true);
    const QPoint position = event->position().toPoint();
    int32_t row = -1;
    if (event->button() == Qt::LeftButton && IsCheckBoxAt(position, row)) {
        ToggleCheckMarks(row);
        event->accept();
        return;
    }
    // A right press on an unselected row selects it, so the menu and a right drag work on it.
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(position);
        if (index.isValid() && !selectionModel()->isRowSelected(index.row(), QModelIndex()))
            selectRow(index.row());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void CGoodsListView::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag.Move(event) || (event->buttons() & Qt::RightButton))
        return;
    QTableView::mouseMoveEvent(event);
}

void CGoodsListView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag.Release(event))
        return;
    QTableView::mouseReleaseEvent(event);
}

bool CGoodsListView::BeginDrag() {
    if (!m_tree || !TakesDraggedGoods(GetCurrentGroup()))
        return false;
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (positions.empty())
        return false;
    m_dropTarget = nullptr;
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
    return true;
}

void CGoodsListView::TrackDrag(const QPoint& globalPosition) {
    if (!m_tree)
        return;
    QWidget* treeArea = m_tree->viewport();
    const QPoint inTree = treeArea->mapFromGlobal(globalPosition);
    QTreeWidgetItem* item = treeArea->rect().contains(inTree) ? m_tree->itemAt(inTree) : nullptr;
    if (item && item == m_dropTarget)
        return;
    if (item && TakesDraggedGoods(CGoodsGroupTreeView::GroupOfItem(item))) {
        m_dropTarget = item;
        m_tree->SetDropHighlight(item);
        item->setExpanded(true);
        QApplication::changeOverrideCursor(Qt::DragMoveCursor);
    } else {
        m_dropTarget = nullptr;
        m_tree->SetDropHighlight(nullptr);
        QApplication::changeOverrideCursor(Qt::ForbiddenCursor);
    }
}

void CGoodsListView::EndDrag(bool drop) {
    QTreeWidgetItem* target = drop ? m_dropTarget : nullptr;
    m_dropTarget = nullptr;
    QApplication::restoreOverrideCursor();
    if (m_tree)
        m_tree->SetDropHighlight(nullptr);
    if (target)
        MoveSelectedToGroup(CGoodsGroupTreeView::GroupOfItem(target));
}
