// Moving a group with its subtree by dragging it onto another group of the tree (CMouseDragTracker
// decides when a drag begins and ends). Near the top or bottom edge a timer scrolls a line at a time.
// Only groups below the first level of the template, Dustbin and stock families are dragged, and only into
// groups of those families that are not below the dragged one.

#include "shell/GoodsGroupTreeView.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace {

using namespace goodsgroup;

constexpr int kScrollTimerMs = 100;
constexpr int kScrollEdge = 10;
// A cursor this close to the left edge is over no group.
constexpr int kLeftMargin = 20;

bool IsFamilyGroup(const IGoodsGroup* group) { return group && TakesDraggedItems(group->GetFlags()); }

bool IsSameOrBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

}  // namespace

void CGoodsGroupTreeView::SetUpGroupDrag() {
    m_drag.SetDelaySource([] {
        const ref_ptr<CGuiConfig> gui = GetGuiConfig();
        return gui ? gui->GoodsGroupTree.DragDelay : 100u;
    });
    m_drag.SetHooks({
        .begin = [this](const QPoint& pressed) { return BeginGroupDrag(itemAt(pressed)); },
        .track = [this](const QPoint& position, const QPoint&) { TrackGroupDrag(position); },
        .end = [this](bool drop) { EndGroupDrag(drop); },
    });
}

bool CGoodsGroupTreeView::AcceptsDraggedGroup(QTreeWidgetItem* item) const {
    return item && m_draggedItem && IsFamilyGroup(GroupOfItem(item)) && !IsSameOrBelow(item, m_draggedItem);
}

void CGoodsGroupTreeView::mousePressEvent(QMouseEvent* event) {
    if (m_drag.Press(event))
        return;
    m_keptItem = nullptr;
    {
        const QScopedValueRollback sellerInput(m_sellerInput, true);
        QTreeWidget::mousePressEvent(event);
    }
    // A group change the seller refused: the press went on to select the item it had made current.
    if (QTreeWidgetItem* kept = std::exchange(m_keptItem, nullptr))
        KeepItem(kept);
}

void CGoodsGroupTreeView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_drag.Move(event))
        QTreeWidget::mouseMoveEvent(event);
}

void CGoodsGroupTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_drag.Release(event))
        QTreeWidget::mouseReleaseEvent(event);
}

bool CGoodsGroupTreeView::BeginGroupDrag(QTreeWidgetItem* item) {
    // Groups of the first level are the built-in ones: they stay where they are.
    if (!item || !item->parent() || !IsFamilyGroup(GroupOfItem(item)))
        return false;
    m_draggedItem = item;
    SetDropHighlight(nullptr);
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
    if (!m_dragScrollTimer) {
        m_dragScrollTimer = new QTimer(this);
        m_dragScrollTimer->setInterval(kScrollTimerMs);
        connect(m_dragScrollTimer, &QTimer::timeout, this, &CGoodsGroupTreeView::OnDragScrollTimer);
    }
    m_dragScrollTimer->start();
    return true;
}

void CGoodsGroupTreeView::TrackGroupDrag(const QPoint& position) {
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
    QTreeWidgetItem* dragged = m_draggedItem;
    QTreeWidgetItem* target = drop ? m_dropTarget : nullptr;
    m_draggedItem = nullptr;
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
