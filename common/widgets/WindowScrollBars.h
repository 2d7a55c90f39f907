#pragma once
// A page's own scroll bars and client area.
//
// A resizable page can have a horizontal and a vertical scroll bar of its own. They are child widgets of
// the page that sit along its right and bottom edges and belong to the window rather than to its
// contents: the page's client area is what they leave free, scrolling the contents moves every other
// child, and they are never laid out as controls. The page layout and the page scroller both read the
// page through these functions, so that they agree on where a control lies.

#include <QSize>
#include <Qt>

class QScrollBar;
class QWidget;

// Kinds of size change, as the page's size handler reports them.
enum ESizeType : int {
    SizeRestored = 0,
    SizeMinimized = 1,
    SizeMaximized = 2,
};

// The kind of size change a page that was just resized went through: minimised or maximised when its
// window is, else restored.
ESizeType SizeTypeOf(const QWidget* page);

// The page's own scroll bar in one direction; null when it has none. CreateWindowScrollBar makes it
// (hidden) when it does not exist yet.
QScrollBar* GetWindowScrollBar(const QWidget* page, Qt::Orientation orientation);
QScrollBar* CreateWindowScrollBar(QWidget* page, Qt::Orientation orientation);

// Whether a child widget is one of the page's own scroll bars.
bool IsWindowScrollBar(const QWidget* child);

// The width of a vertical and the height of a horizontal scroll bar.
int ScrollBarExtent(const QWidget* page);

// Places the page's visible scroll bars along its right and bottom edges.
void PlaceWindowScrollBars(QWidget* page);

// The page's current scroll position in one direction: the value of its own scroll bar, 0 without one.
int GetWindowScrollPos(const QWidget* page, Qt::Orientation orientation);

// The page's client size: the page without the space of its visible scroll bars.
QSize GetClientSize(const QWidget* page);

// The usable client size: the client size widened by a scroll-bar extent in each direction whose scroll
// bar is visible, so that a layout is computed as if no scroll bar took space.
QSize GetUsableClientSize(const QWidget* page);

// Scrolls the page's contents: moves every child widget but its own scroll bars (and its separate
// windows) by (dx, dy).
void ScrollWindowContents(QWidget* page, int dx, int dy);
