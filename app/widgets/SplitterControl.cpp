/*
 * Moves a bar and its registered siblings together along one axis. AddControl() and RecalcRange()
 * turn the current geometries into a permitted range; a drag goes from the mouse handlers through
 * DragTo(), which clamps the cursor to that range, to MoveBy(), which shifts the bar and then each
 * control. MoveTo() reaches MoveBy() too, but refuses a position outside the range instead of
 * clamping it.
 */
#include "app/widgets/SplitterControl.h"

#include "common/widgets/ControlIds.h"

#include <QMouseEvent>
#include <QMoveEvent>

#include <algorithm>

namespace {

int NearEdge(const QRect& rect, bool horizontalBar) { return horizontalBar ? rect.top() : rect.left(); }
// Just outside the rectangle, as a control's extent ends.
int FarEdge(const QRect& rect, bool horizontalBar) {
    // QRect::bottom() and right() name the last pixel inside: top 10 and height 20 give bottom()
    // 29, while the edge wanted here is 30.
    return horizontalBar ? rect.top() + rect.height() : rect.left() + rect.width();
}

}  // namespace

SSplitterRange ComputeSplitterRange(const QRect& parentClient, const QRect& bar, bool horizontalBar,
                                    const QList<SSplitterEntry>& entries, int minBefore, int minAfter) {
    SSplitterRange range;
    range.minimum = NearEdge(parentClient, horizontalBar);
    range.maximum = FarEdge(parentClient, horizontalBar);
    const int position = NearEdge(bar, horizontalBar);
    bool anyBefore = false;
    bool anyAfter = false;
    for (const SSplitterEntry& entry : entries) {
        if (entry.mode != ESplitterMode::Resize)
            continue;
        if (entry.side == ESplitterSide::Before) {
            const int gap = position - FarEdge(entry.rect, horizontalBar);
            // Example for a vertical bar at 200: a control from 10 to 190 has gap 10, so with
            // minBefore 30 the minimum is 10 + 30 + 10 = 50. There the control ends at 40 and is
            // 30 wide.
            range.minimum = std::max(range.minimum, NearEdge(entry.rect, horizontalBar) + minBefore + gap);
            // The first gap is taken as it is; compared with the initial 0, a larger one would
            // never be recorded.
            range.gapBefore = anyBefore ? std::min(range.gapBefore, gap) : gap;
            anyBefore = true;
        } else {
            // Measured from the bar's near edge, so this gap includes the bar's own thickness.
            const int gap = NearEdge(entry.rect, horizontalBar) - position;
            range.maximum = std::min(range.maximum, FarEdge(entry.rect, horizontalBar) - minAfter - gap);
            range.gapAfter = anyAfter ? std::min(range.gapAfter, gap) : gap;
            anyAfter = true;
        }
    }
    return range;
}

QRect MoveSplitterEntry(const SSplitterEntry& entry, bool horizontalBar, int distance) {
    QRect rect = entry.rect;
    switch (entry.mode) {
    case ESplitterMode::Resize:
        // For a distance of 5, a control before the bar grows by 5 at its far edge, while one
        // after it shrinks by 5 because its far edge stays put.
        if (entry.side == ESplitterSide::Before) {
            if (horizontalBar)
                rect.setBottom(rect.bottom() + distance);
            else
                rect.setRight(rect.right() + distance);
        } else {
            if (horizontalBar)
                rect.setTop(rect.top() + distance);
            else
                rect.setLeft(rect.left() + distance);
        }
        break;
    case ESplitterMode::Move:
        rect.translate(horizontalBar ? 0 : distance, horizontalBar ? distance : 0);
        break;
    case ESplitterMode::Ignored:
        break;
    }
    return rect;
}

int ClampSplitterCursor(int cursor, const SSplitterRange& range, int offset) {
    if (range.minimum == range.maximum)
        return cursor;
    // A range turned upside down by controls that are already too small keeps the bar where the
    // larger bound puts it rather than failing the clamp.
    const int low = range.minimum + offset;
    const int high = std::max(range.maximum + offset, low);
    return std::clamp(cursor, low, high);
}

CSplitterControl::CSplitterControl(const QRect& rect, QWidget* parent) : QFrame(parent) {
    setGeometry(rect);
    m_horizontal = rect.width() >= rect.height();
    setCursor(m_horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    RecalcRange();
}

bool CSplitterControl::AddControl(QWidget* control, ESplitterSide side, bool resize, bool enabled) {
    ESplitterMode mode = resize ? ESplitterMode::Resize : ESplitterMode::Move;
    if (!enabled)
        mode = ESplitterMode::Ignored;
    m_controls.append(SRegistered{control, side, mode});
    // Moved and ignored controls do not enter the range, so it needs no update for them.
    if (mode == ESplitterMode::Resize)
        RecalcRange();
    return true;
}

bool CSplitterControl::AddControlById(int id, ESplitterSide side, bool resize, bool enabled) {
    QWidget* control = GetDlgItem(parentWidget(), id);
    if (!control)
        return false;
    return AddControl(control, side, resize, enabled);
}

int CSplitterControl::GetPosition() const { return NearEdge(geometry(), m_horizontal); }

void CSplitterControl::RecalcRange() {
    if (m_moving || !parentWidget())
        return;
    QList<SSplitterEntry> entries;
    // The QPointer turns null when its control is destroyed; such entries are passed over here and
    // in MoveBy().
    for (const SRegistered& registered : m_controls) {
        if (registered.control)
            entries.append(SSplitterEntry{registered.control->geometry(), registered.side, registered.mode});
    }
    m_range = ComputeSplitterRange(parentWidget()->rect(), geometry(), m_horizontal, entries, m_minBefore, m_minAfter);
}

void CSplitterControl::MoveTo(int position) {
    if (position < m_range.minimum || position > m_range.maximum)
        return;
    MoveBy(position - GetPosition());
}

void CSplitterControl::MoveBy(int distance) {
    if (distance == 0)
        return;
    // move() can trigger moveEvent() and with it RecalcRange() while the controls still have their
    // old places; the flag holds that off, as the gaps would come out wrong. The range stays
    // valid, since bar and controls shift by the same distance.
    m_moving = true;
    move(m_horizontal ? pos() + QPoint(0, distance) : pos() + QPoint(distance, 0));
    for (const SRegistered& registered : m_controls) {
        if (!registered.control || registered.mode == ESplitterMode::Ignored)
            continue;
        const SSplitterEntry entry{registered.control->geometry(), registered.side, registered.mode};
        registered.control->setGeometry(MoveSplitterEntry(entry, m_horizontal, distance));
    }
    // Sent after all controls have moved but with the flag still set, so RecalcRange() called from
    // a directly connected slot does nothing.
    if (m_notify)
        emit splitterMoved(distance);
    m_moving = false;
}

int CSplitterControl::CursorInParent(const QMouseEvent* event) const {
    return AlongAxis(mapToParent(event->position().toPoint()));
}

void CSplitterControl::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || m_dragging)
        return;
    // Qt keeps delivering the mouse to the bar while the button is held.
    m_dragging = true;
    m_dragOffset = AlongAxis(event->position().toPoint());
    // Kept in parent coordinates, because local ones shift as the bar moves under the cursor.
    m_dragStart = CursorInParent(event);
    m_dragMoved = 0;
}

void CSplitterControl::DragTo(int cursor) {
    const int clamped = ClampSplitterCursor(cursor, m_range, m_dragOffset);
    // The step is the whole way from the start less what was already moved: start 203 and cursor
    // 230 give 27, then cursor 225 gives 225 - 203 - 27 = -5.
    const int step = clamped - m_dragStart - m_dragMoved;
    MoveBy(step);
    m_dragMoved += step;
}

void CSplitterControl::mouseMoveEvent(QMouseEvent* event) {
    QFrame::mouseMoveEvent(event);
    if (m_dragging)
        DragTo(CursorInParent(event));
}

void CSplitterControl::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // Applies the final cursor position before the drag ends, in case it differs from the last
    // move event.
    DragTo(CursorInParent(event));
    m_dragging = false;
}

void CSplitterControl::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    RecalcRange();
}
