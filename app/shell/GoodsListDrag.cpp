// Dragging goods from the list onto a group of the tree, and the tick box of a row. The list keeps the
// mouse while a button is held, so it follows the cursor over the tree itself: the group under it is
// highlighted when it takes goods, and releasing the button that started the drag moves the selected
// goods there. The other button, any key or a move with other buttons held cancel without moving.

#include "app/shell/GoodsListView.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "app/shell/GoodsGroupTreeView.h"
#include "common/GuiConfig.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

using namespace goodsgroup;

// Goods can be dragged out of, and dropped into, the template, Dustbin and stock families, never search
// results.
bool TakesDraggedGoods(const IGoodsGroup* group) {
    if (!group)
        return false;
    const int32_t flags = group->GetFlags();
    return !(flags & kUserStore) && (flags & (kTemplateFamily | kDustbinFamily | kStockFamily));
}

uint32_t SteadyTicks() { return uint32_t(QDateTime::currentMSecsSinceEpoch()); }

}  // namespace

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
    if (IsDragging()) {
        // The other button cancels the drag.
        EndDrag(false);
        event->accept();
        return;
    }
    m_lastPressTick = m_ticks ? m_ticks() : SteadyTicks();
    m_pressPosition = event->position().toPoint();
    m_pressButton = event->button();
    int32_t row = -1;
    if (event->button() == Qt::LeftButton && IsCheckBoxAt(m_pressPosition, row)) {
        ToggleCheckMarks(row);
        event->accept();
        return;
    }
    // A right press on an unselected row selects it, so the menu and a right drag work on it.
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(m_pressPosition);
        if (index.isValid() && !selectionModel()->isRowSelected(index.row(), QModelIndex()))
            selectRow(index.row());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void CGoodsListView::mouseMoveEvent(QMouseEvent* event) {
    const Qt::MouseButtons buttons = event->buttons();
    if (IsDragging()) {
        const Qt::MouseButton held = m_dragKind == 1 ? Qt::LeftButton : Qt::RightButton;
        if (buttons != Qt::MouseButtons(held)) {
            EndDrag(false);
            return;
        }
        TrackDrag(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    const bool left = buttons == Qt::MouseButtons(Qt::LeftButton) && m_pressButton == Qt::LeftButton;
    const bool right = buttons == Qt::MouseButtons(Qt::RightButton) && m_pressButton == Qt::RightButton;
    if ((left || right) &&
        (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        BeginDrag(left ? 1 : 2);
        if (IsDragging()) {
            TrackDrag(event->globalPosition().toPoint());
            event->accept();
            return;
        }
    }
    if (right)
        return;
    QTableView::mouseMoveEvent(event);
}

void CGoodsListView::mouseReleaseEvent(QMouseEvent* event) {
    if (IsDragging()) {
        const Qt::MouseButton held = m_dragKind == 1 ? Qt::LeftButton : Qt::RightButton;
        EndDrag(event->button() == held);
        event->accept();
        return;
    }
    m_pressButton = Qt::NoButton;
    QTableView::mouseReleaseEvent(event);
}

void CGoodsListView::BeginDrag(int kind) {
    if (IsDragging() || !m_tree || !TakesDraggedGoods(GetCurrentGroup()))
        return;
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (positions.empty())
        return;
    // A press followed at once by a move is a click that slipped, not a drag.
    const uint32_t now = m_ticks ? m_ticks() : SteadyTicks();
    const ref_ptr<CGuiConfig> gui = GetGuiConfig();
    const uint32_t delay = gui ? gui->GoodsList.DragDelay : 100;
    if (uint32_t(now - m_lastPressTick) < delay)
        return;
    m_dragKind = kind;
    m_dragPosition = positions.front();
    m_dropTarget = nullptr;
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
}

void CGoodsListView::TrackDrag(const QPoint& globalPosition) {
    if (!IsDragging() || !m_tree)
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
    if (!IsDragging())
        return;
    QTreeWidgetItem* target = drop ? m_dropTarget : nullptr;
    m_dragKind = 0;
    m_dragPosition = -1;
    m_dropTarget = nullptr;
    m_pressButton = Qt::NoButton;
    QApplication::restoreOverrideCursor();
    if (m_tree)
        m_tree->SetDropHighlight(nullptr);
    if (target)
        MoveSelectedToGroup(CGoodsGroupTreeView::GroupOfItem(target));
}
