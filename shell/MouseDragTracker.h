#pragma once
// The mouse side of dragging something out of a view while a button is held (the goods list's goods onto
// the group tree, a group of the tree onto another): a drag begins when the button that was pressed is
// still the only one held, the cursor has moved the desktop's drag distance, and the view's delay has
// passed since the press (a press followed at once by a move is a click that slipped); it follows the
// cursor until that button is released (a drop), and the other button, any other button state or a key
// (Cancel) end it without a drop. What a drag carries and where it may land is the view's: it answers
// through the hooks.
//
// UI thread only; the view passes its mouse events in first and handles an event itself only when the
// tracker did not take it.

#include <QPoint>

#include <cstdint>
#include <functional>

class QMouseEvent;

class CMouseDragTracker {
public:
    struct SHooks {
        // May a drag begin at the pressed point? True starts it.
        std::function<bool(const QPoint& pressPosition)> begin;
        // The cursor moved during the drag (view and screen coordinates).
        std::function<void(const QPoint& position, const QPoint& globalPosition)> track;
        // The drag ended: dropped, or cancelled.
        std::function<void(bool drop)> end;
    };

    void SetHooks(SHooks hooks) { m_hooks = std::move(hooks); }
    // The clock (milliseconds) and the delay between a press and the earliest drag.
    void SetTickSource(std::function<uint32_t()> ticks) { m_ticks = std::move(ticks); }
    void SetDelaySource(std::function<uint32_t()> delay) { m_delay = std::move(delay); }

    bool IsDragging() const { return m_kind != 0; }
    // 1 dragging with the left button, 2 with the right one, 0 none.
    int Kind() const { return m_kind; }

    // Each returns true when the event belonged to the drag.
    bool Press(QMouseEvent* event);
    bool Move(QMouseEvent* event);
    bool Release(QMouseEvent* event);
    // Ends a running drag without a drop.
    void Cancel();

private:
    uint32_t Now() const;
    void End(bool drop);

    SHooks m_hooks;
    std::function<uint32_t()> m_ticks;
    std::function<uint32_t()> m_delay;
    uint32_t m_pressTick = 0;
    QPoint m_pressPosition;
    int m_pressButton = 0;  // Qt::MouseButton of the press, 0 none
    int m_kind = 0;
};
