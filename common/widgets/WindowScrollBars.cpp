/*
 * Keeps a page's own scroll bars apart from its other children by a dynamic property that holds
 * the bar's orientation. CreateWindowScrollBar sets that mark, and lookup, placement, client size
 * and scrolling all rely on it, so no pointer to a bar is stored anywhere. Space is taken off only
 * for bars that are not hidden.
 */
#include "common/widgets/WindowScrollBars.h"

#include <QScrollBar>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

// Marks a page's own scroll bar with its direction.
constexpr const char* kWindowScrollBarProperty = "windowScrollBar";

// Tests isHidden() rather than isVisible(), so a bar already switched on counts even while the
// page itself is not on screen yet.
bool IsVisibleBar(const QScrollBar* bar) { return bar && !bar->isHidden(); }

}  // namespace

ESizeType SizeTypeOf(const QWidget* page) {
    const QWidget* window = page ? page->window() : nullptr;
    // Minimised is tested first because a minimised window can still carry the maximised state.
    if (window && window->isMinimized())
        return SizeMinimized;
    if (window && window->isMaximized())
        return SizeMaximized;
    return SizeRestored;
}

QScrollBar* GetWindowScrollBar(const QWidget* page, Qt::Orientation orientation) {
    if (!page)
        return nullptr;
    for (QScrollBar* bar : page->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        // An unmarked scroll bar yields 0 here, which matches neither Qt::Horizontal (1) nor
        // Qt::Vertical (2).
        if (bar->property(kWindowScrollBarProperty).toInt() == int(orientation))
            return bar;
    }
    return nullptr;
}

QScrollBar* CreateWindowScrollBar(QWidget* page, Qt::Orientation orientation) {
    if (!page)
        return nullptr;
    if (QScrollBar* bar = GetWindowScrollBar(page, orientation))
        return bar;
    auto* bar = new QScrollBar(orientation, page);
    bar->setProperty(kWindowScrollBarProperty, int(orientation));
    // Without an explicit hide, Qt would show the new child together with its page.
    bar->hide();
    return bar;
}

bool IsWindowScrollBar(const QWidget* child) { return child && child->property(kWindowScrollBarProperty).isValid(); }

int ScrollBarExtent(const QWidget* page) {
    return page ? page->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, page) : 0;
}

void PlaceWindowScrollBars(QWidget* page) {
    if (!page)
        return;
    QScrollBar* horizontal = GetWindowScrollBar(page, Qt::Horizontal);
    QScrollBar* vertical = GetWindowScrollBar(page, Qt::Vertical);
    const int extent = ScrollBarExtent(page);
    const bool hasHorizontal = IsVisibleBar(horizontal);
    const bool hasVertical = IsVisibleBar(vertical);
    // With both bars on a 300 x 200 page and an extent of 16, the vertical bar gets (284, 0, 16,
    // 184) and the horizontal one (0, 184, 284, 16), leaving the corner free. Raising keeps
    // sibling controls from covering them.
    if (hasVertical) {
        vertical->setGeometry(page->width() - extent, 0, extent, page->height() - (hasHorizontal ? extent : 0));
        vertical->raise();
    }
    if (hasHorizontal) {
        horizontal->setGeometry(0, page->height() - extent, page->width() - (hasVertical ? extent : 0), extent);
        horizontal->raise();
    }
}

int GetWindowScrollPos(const QWidget* page, Qt::Orientation orientation) {
    const QScrollBar* bar = GetWindowScrollBar(page, orientation);
    return bar ? bar->value() : 0;
}

QSize GetClientSize(const QWidget* page) {
    if (!page)
        return {};
    const int extent = ScrollBarExtent(page);
    int width = page->width();
    int height = page->height();
    if (IsVisibleBar(GetWindowScrollBar(page, Qt::Vertical)))
        width -= extent;
    if (IsVisibleBar(GetWindowScrollBar(page, Qt::Horizontal)))
        height -= extent;
    // A page narrower or lower than a bar gives 0, not a negative size.
    return {qMax(width, 0), qMax(height, 0)};
}

QSize GetUsableClientSize(const QWidget* page) {
    if (!page)
        return {};
    const int extent = ScrollBarExtent(page);
    QSize size = GetClientSize(page);
    if (IsVisibleBar(GetWindowScrollBar(page, Qt::Vertical)))
        size.rwidth() += extent;
    if (IsVisibleBar(GetWindowScrollBar(page, Qt::Horizontal)))
        size.rheight() += extent;
    return size;
}

void ScrollWindowContents(QWidget* page, int dx, int dy) {
    if (!page || (dx == 0 && dy == 0))
        return;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || IsWindowScrollBar(child))
            continue;
        // The move is relative, so offsets of successive calls add up.
        child->move(child->pos() + QPoint(dx, dy));
    }
    page->update();
}
