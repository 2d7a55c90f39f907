// Moving a group with its subtree by dragging it onto another group of the tree. The tree keeps the
// mouse while the button is held; near the top or bottom edge a timer scrolls a line at a time. Only
// groups below the first level of the template, Dustbin and stock families are dragged, and only into
// groups of those families that are not below the dragged one. The other button or any key cancels.

#include "app/shell/GoodsGroupTreeView.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

using namespace goodsgroup;

constexpr int kScrollTimerMs = 100;
constexpr int kScrollEdge = 10;
// A cursor this close to the left edge is over no group.
constexpr int kLeftMargin = 20;

bool IsFamilyGroup(const IGoodsGroup* group) {
    if (!group)
        return false;
    const int32_t flags = group->GetFlags();
    return !(flags & kUserStore) && (flags & (kTemplateFamily | kDustbinFamily | kStockFamily));
}

bool IsSameOrBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

uint32_t WallTicks() { return uint32_t(QDateTime::currentMSecsSinceEpoch()); }

}  // namespace

bool CGoodsGroupTreeView::AcceptsDraggedGroup(QTreeWidgetItem* item) const {
    return item && m_draggedItem && IsFamilyGroup(GroupOfItem(item)) && !IsSameOrBelow(item, m_draggedItem);
}

void CGoodsGroupTreeView::mousePressEvent(QMouseEvent* event) {
    if (IsDraggingGroup()) {
        // The other button cancels the drag.
        EndGroupDrag(false);
        event->accept();
        return;
    }
    m_lastPressTick = m_ticks ? m_ticks() : WallTicks();
    m_pressPosition = event->position().toPoint();
    m_pressButton = event->button();
    QTreeWidget::mousePressEvent(event);
}

void CGoodsGroupTreeView::mouseMoveEvent(QMouseEvent* event) {
    const Qt::MouseButtons buttons = event->buttons();
    if (IsDraggingGroup()) {
        const Qt::MouseButton held = m_dragKind == 1 ? Qt::LeftButton : Qt::RightButton;
        if (buttons != Qt::MouseButtons(held)) {
            EndGroupDrag(false);
            return;
        }
        TrackGroupDrag(event->position().toPoint());
        event->accept();
        return;
    }
    const bool left = buttons == Qt::MouseButtons(Qt::LeftButton) && m_pressButton == Qt::LeftButton;
    const bool right = buttons == Qt::MouseButtons(Qt::RightButton) && m_pressButton == Qt::RightButton;
    if ((left || right) &&
        (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        BeginGroupDrag(left ? 1 : 2, itemAt(m_pressPosition));
        if (IsDraggingGroup()) {
            TrackGroupDrag(event->position().toPoint());
            event->accept();
            return;
        }
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CGoodsGroupTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (IsDraggingGroup()) {
        const Qt::MouseButton held = m_dragKind == 1 ? Qt::LeftButton : Qt::RightButton;
        EndGroupDrag(event->button() == held);
        event->accept();
        return;
    }
    m_pressButton = Qt::NoButton;
    QTreeWidget::mouseReleaseEvent(event);
}

void CGoodsGroupTreeView::BeginGroupDrag(int kind, QTreeWidgetItem* item) {
    // Groups of the first level are the built-in ones: they stay where they are.
    if (IsDraggingGroup() || !item || !item->parent() || !IsFamilyGroup(GroupOfItem(item)))
        return;
    const uint32_t now = m_ticks ? m_ticks() : WallTicks();
    const ref_ptr<CGuiConfig> gui = GetGuiConfig();
    const uint32_t delay = gui ? gui->GoodsGroupTree.DragDelay : 100;
    if (uint32_t(now - m_lastPressTick) < delay)
        return;
    m_dragKind = kind;
    m_draggedItem = item;
    SetDropHighlight(nullptr);
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
    if (!m_dragScrollTimer) {
        m_dragScrollTimer = new QTimer(this);
        m_dragScrollTimer->setInterval(kScrollTimerMs);
        connect(m_dragScrollTimer, &QTimer::timeout, this, &CGoodsGroupTreeView::OnDragScrollTimer);
    }
    m_dragScrollTimer->start();
}

void CGoodsGroupTreeView::TrackGroupDrag(const QPoint& position) {
    if (!IsDraggingGroup())
        return;
    QTreeWidgetItem* item = position.x() < kLeftMargin ? nullptr : itemAt(position);
    if (item && item == m_dropTarget)
        return;
    if (AcceptsDraggedGroup(item)) {
        SetDropHighlight(item);
        item->setExpanded(true);
        QApplication::changeOverrideCursor(Qt::DragMoveCursor);
    } else {
        SetDropHighlight(nullptr);
        QApplication::changeOverrideCursor(Qt::ForbiddenCursor);
    }
}

void CGoodsGroupTreeView::OnDragScrollTimer() {
    if (!IsDraggingGroup())
        return;
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    QTreeWidgetItem* edgeItem = nullptr;
    if (cursor.y() < kScrollEdge) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        edgeItem = itemAt(QPoint(kLeftMargin, 1));
    } else if (cursor.y() > viewport()->height() - kScrollEdge) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        edgeItem = itemAt(QPoint(kLeftMargin, viewport()->height() - 2));
    } else {
        return;
    }
    // The item scrolled in takes the drop only when it could take it under the cursor too.
    SetDropHighlight(AcceptsDraggedGroup(edgeItem) ? edgeItem : nullptr);
}

void CGoodsGroupTreeView::EndGroupDrag(bool drop) {
    if (!IsDraggingGroup())
        return;
    QTreeWidgetItem* dragged = m_draggedItem;
    QTreeWidgetItem* target = drop ? m_dropTarget : nullptr;
    m_dragKind = 0;
    m_draggedItem = nullptr;
    m_pressButton = Qt::NoButton;
    if (m_dragScrollTimer)
        m_dragScrollTimer->stop();
    SetDropHighlight(nullptr);
    QApplication::restoreOverrideCursor();
    if (target)
        DropGroup(dragged, target);
}

void CGoodsGroupTreeView::DropGroup(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    if (!dragged || !target || target == dragged || target == dragged->parent() || IsSameOrBelow(target, dragged))
        return;
    IGoodsGroup* group = GroupOfItem(dragged);
    IGoodsGroup* targetGroup = GroupOfItem(target);
    if (!group || !targetGroup)
        return;
    if (!group->SetParent(targetGroup)) {
        const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
        ShowMessageBox(this, catalogue->Messages.FailedMoveBySameName, catalogue->Strings.TxtDescr_MainPage_MainAppName,
                       EMsgButtons::Ok, EMsgIcon::Information);
        return;
    }
    // Goods put among templates or into the Dustbin are not for upload; moved goods leave their
    // marketplace items behind.
    if (targetGroup->GetFlags() & (kDustbinFamily | kTemplateFamily)) {
        group->SetAllGoodsSyncStatus(0);
        ClearGroupCache(group);
    }
    group->SetAllGoodsServerId(QString(), 0);
    viewport()->update();
    MoveItem(dragged, target);
}
