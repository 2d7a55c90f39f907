#pragma once
// Where the Tab key leads in a window, for the tests that check a form is filled in reading order. The
// UI thread only; the window must be shown, so that its widgets have their places.

#include <QString>

#include <vector>

class QWidget;

namespace test {

// The widgets Tab visits in `window`, in order, from the first after the window itself: those Qt's own
// Tab would stop at (visible in the window, enabled, taking focus by Tab, not handing it to a proxy).
std::vector<QWidget*> TabStops(QWidget& window);

// A line for each step of the Tab order that goes against reading order, empty when there is none. A
// step reads on when it goes to the right on the same row, down to a later row, or up into a column
// that starts right of the widget it leaves (a form of two columns read one after the other).
std::vector<QString> TabOrderProblems(QWidget& window);

// The widget as a seller finds it on screen: its class, its text or the label left of it, its place.
QString DescribeTabStop(QWidget& window, QWidget& stop);

}  // namespace test
