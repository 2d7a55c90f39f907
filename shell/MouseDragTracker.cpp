/*
 * Turns a view's press, move and release events into a drag with one button, reported through
 * hooks. A press records time, place and button; later moves test these until the drag may begin,
 * and every end of a drag goes through one method that resets the state.
 */
#include "shell/MouseDragTracker.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>

uint32_t CMouseDragTracker::Now() const { return m_ticks ? m_ticks() : uint32_t(QDateTime::currentMSecsSinceEpoch()); }

bool CMouseDragTracker::Press(QMouseEvent* event) {
    if (IsDragging()) {
        // The other button cancels.
        Cancel();
        event->accept();
        return true;
    }
    // Recorded for either outcome: the press itself is left to the view, as it may be a plain
    // click.
    m_pressTick = Now();
    m_pressPosition = event->position().toPoint();
    m_pressButton = int(event->button());
    return false;
}

bool CMouseDragTracker::Move(QMouseEvent* event) {
    const Qt::MouseButtons buttons = event->buttons();
    if (IsDragging()) {
        const Qt::MouseButton held = m_kind == 1 ? Qt::LeftButton : Qt::RightButton;
        if (buttons != Qt::MouseButtons(held))
            Cancel();
        else if (m_hooks.track)
            m_hooks.track(event->position().toPoint(), event->globalPosition().toPoint());
        event->accept();
        return true;
    }
    const bool left = buttons == Qt::MouseButtons(Qt::LeftButton) && m_pressButton == int(Qt::LeftButton);
    const bool right = buttons == Qt::MouseButtons(Qt::RightButton) && m_pressButton == int(Qt::RightButton);
    if (!left && !right)
        return false;
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return false;
    const uint32_t delay = m_delay ? m_delay() : 100;
    // Unsigned subtraction survives a wrap of the clock: a press at 4294967290 and a move at 100
    // are 106 ms apart. The begin hook comes last, and after a refusal it is asked again on later
    // moves.
    if (uint32_t(Now() - m_pressTick) < delay || !m_hooks.begin || !m_hooks.begin(m_pressPosition))
        return false;
    m_kind = left ? 1 : 2;
    if (m_hooks.track)
        m_hooks.track(event->position().toPoint(), event->globalPosition().toPoint());
    event->accept();
    return true;
}

bool CMouseDragTracker::Release(QMouseEvent* event) {
    if (!IsDragging()) {
        m_pressButton = 0;
        return false;
    }
    const Qt::MouseButton held = m_kind == 1 ? Qt::LeftButton : Qt::RightButton;
    // Releasing any other button ends the drag as cancelled.
    End(event->button() == held);
    event->accept();
    return true;
}

void CMouseDragTracker::Cancel() { End(false); }

void CMouseDragTracker::End(bool drop) {
    if (!IsDragging())
        return;
    // Cleared before the hook runs, so a Cancel from inside the hook does nothing and Kind()
    // already reads 0 there.
    m_kind = 0;
    m_pressButton = 0;
    if (m_hooks.end)
        m_hooks.end(drop);
}
