#pragma once
// Scrolls a page that has become smaller than its display size (the size its controls were made for).
//
// The scroller gives the page its own horizontal and vertical scroll bar (WindowScrollBars.h), shown only
// while the page is smaller than its contents in that direction, keeps the bars' range, page size and
// position, and moves the page's controls when the user moves a bar or turns
// the mouse wheel. The page layout reads the same positions, so both agree on where a control lies.
//
// The owning page creates a scroller with its layout and attaches both; on its first size change with a
// positive size it sets the display size to that size; it forwards every size change to the scroller
// before the layout, and every wheel turn; it detaches both when it is destroyed. The bars' own actions
// reach the scroller directly.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollBar;

// What a scroll-bar action asks for.
enum EScrollCode : int {
    ScrollLineUp = 0,    // also line left
    ScrollLineDown = 1,  // also line right
    ScrollPageUp = 2,
    ScrollPageDown = 3,
    ScrollThumbPosition = 4,
    ScrollThumbTrack = 5,
    ScrollTop = 6,
    ScrollBottom = 7,
    ScrollEnd = 8,
};

class CPageScroller {
public:
    // Pixels of one line step.
    static constexpr int kLineStep = 60;

    CPageScroller() = default;
    CPageScroller(const CPageScroller&) = delete;
    CPageScroller& operator=(const CPageScroller&) = delete;
    ~CPageScroller();

    void Attach(QWidget* page);
    void Detach();

    // Stores the display size and, with a page attached, updates the scroll bars.
    void SetDisplaySize(int cx, int cy);
    // Updates the scroll bars; the arguments are not used.
    void OnSize(int sizeType, int cx, int cy);
    // One step in a direction. `position` and `bar` are not used: a thumb position is read from the
    // page's own bar.
    void OnHScroll(int code, int position, QScrollBar* bar);
    void OnVScroll(int code, int position, QScrollBar* bar);
    // True when the wheel turn was handled (the page scrolls vertically).
    bool OnMouseWheel(int keyFlags, int delta, QPoint point);
    // Recomputes both bars from the page's usable client size.
    void UpdateScrollBars();

    int PageWidth() const { return m_horizontal.page; }
    int PageHeight() const { return m_vertical.page; }
    int DisplayWidth() const { return m_horizontal.display; }
    int DisplayHeight() const { return m_vertical.display; }
    int PosX() const { return m_horizontal.pos; }
    int PosY() const { return m_vertical.pos; }

    // Where the system's wheel-scroll lines setting is read; -1 there asks for a page per notch. By
    // default the application's setting.
    void SetWheelScrollLinesReader(std::function<int()> reader) { m_wheelLinesReader = std::move(reader); }

private:
    struct Axis {
        int page = 0;      // the visible extent while the direction scrolls, else 0
        int display = 0;   // the full extent of the contents
        int pos = 0;       // the scroll position
        int rangeMax = 0;  // display - 1 while the direction scrolls, else 0
    };

    int UpdateAxis(Axis& axis, int visible, Qt::Orientation orientation);
    void ScrollStep(Axis& axis, Qt::Orientation orientation, int code);
    void OnBarAction(Qt::Orientation orientation, int action);
    int WheelScrollLines() const;

    QPointer<QWidget> m_page;
    Axis m_horizontal;
    Axis m_vertical;
    std::vector<QMetaObject::Connection> m_connections;
    std::function<int()> m_wheelLinesReader;
};
