#pragma once
// A thin bar in a dialog that the user drags to move or resize the sibling controls registered with it:
// a horizontal bar (at least as wide as high when created) moves up and down, a vertical one left and
// right. Resized controls keep a least size on either side, so the bar cannot be dragged past the point
// where one of them would vanish; without resized controls it moves freely within the parent.
//
// The arithmetic is in free functions so that it can be checked without a mouse. UI thread only.

#include <QCursor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QRect>

// Which side of the bar a registered control lies on.
enum class ESplitterSide : int { After = 0, Before = 1 };
// What a move does to a registered control.
enum class ESplitterMode : int { Ignored = 0, Resize = 1, Move = 2 };

// A registered control as the arithmetic sees it: its rectangle in the parent, side and mode.
struct SSplitterEntry {
    QRect rect;
    ESplitterSide side = ESplitterSide::After;
    ESplitterMode mode = ESplitterMode::Ignored;
};

// The positions the bar's near edge (left or top) may take along its axis, in parent coordinates.
struct SSplitterRange {
    int minimum = 0;
    int maximum = 0;
    int gapBefore = 0;  // the smallest gap between the bar and a resized control before it
    int gapAfter = 0;   // and after it
};

// The range: the parent's client extent along the axis, narrowed by every resized control so that it
// keeps at least minBefore (minAfter) pixels and its gap to the bar.
SSplitterRange ComputeSplitterRange(const QRect& parentClient, const QRect& bar, bool horizontalBar,
                                    const QList<SSplitterEntry>& entries, int minBefore, int minAfter);

// A control's rectangle after the bar moved by distance: a resized control before the bar moves its far
// edge, one after it its near edge; a moved control moves whole; an ignored one stays.
QRect MoveSplitterEntry(const SSplitterEntry& entry, bool horizontalBar, int distance);

// The cursor's coordinate along the axis while dragging, kept where the bar stays within the range
// (offset: where in the bar the drag started). No correction for a range of one point.
int ClampSplitterCursor(int cursor, const SSplitterRange& range, int offset);

class CSplitterControl : public QFrame {
    Q_OBJECT

public:
    // A bar with its rectangle in the parent; the rectangle's shape chooses the axis.
    CSplitterControl(const QRect& rect, QWidget* parent);

    bool IsHorizontalBar() const { return m_horizontal; }

    // Registers a sibling control: resized (else moved) with the bar, or ignored when not enabled. A
    // resized control narrows the range at once. Returns true.
    bool AddControl(QWidget* control, ESplitterSide side, bool resize, bool enabled = true);
    // The same for the parent's control with that control id; false when the parent has none.
    bool AddControlById(int id, ESplitterSide side, bool resize, bool enabled = true);

    // Moves the bar's near edge to the position when it lies within the range; otherwise nothing.
    void MoveTo(int position);
    // The bar's near edge along its axis, in parent coordinates.
    int GetPosition() const;
    SSplitterRange GetRange() const { return m_range; }

    // Whether a move is reported through splitterMoved (off by default).
    void SetNotify(bool notify) { m_notify = notify; }
    bool GetNotify() const { return m_notify; }

    // Computes the range again (after the parent or a control changed its size).
    void RecalcRange();

signals:
    // After every move while notifying: the distance moved in pixels, signed.
    void splitterMoved(int distance);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    struct SRegistered {
        QPointer<QWidget> control;
        ESplitterSide side;
        ESplitterMode mode;
    };

    void MoveBy(int distance);
    int AlongAxis(const QPoint& point) const { return m_horizontal ? point.y() : point.x(); }
    int CursorInParent(const QMouseEvent* event) const;
    void DragTo(int cursor);

    QList<SRegistered> m_controls;
    bool m_horizontal = true;
    bool m_notify = false;
    bool m_dragging = false;
    bool m_moving = false;
    int m_minBefore = 0;
    int m_minAfter = 0;
    SSplitterRange m_range;
    int m_dragStart = 0;
    int m_dragOffset = 0;
    int m_dragMoved = 0;
};
