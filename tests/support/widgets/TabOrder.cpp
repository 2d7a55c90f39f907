/*
 * Follows Qt's focus chain to collect the Tab stops of a window, then compares the places of
 * neighbouring stops to find steps against reading order. Places are all mapped into the window's
 * coordinates, so widgets with different parents can be compared. Each problem is worded from the
 * widget's own text, a label beside it or its group title.
 */
#include "support/widgets/TabOrder.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRect>
#include <QWidget>

namespace test {

namespace {

QRect PlaceIn(QWidget& window, QWidget& widget) { return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size()); }

// One centre inside the other's height is enough, so heights may differ: a label spanning 10 to 29
// has its centre at 19 and shares the row of a box spanning 0 to 99, though the box's centre at 49
// misses the label.
bool SameRow(const QRect& a, const QRect& b) {
    return (b.center().y() >= a.top() && b.center().y() <= a.bottom()) ||
           (a.center().y() >= b.top() && a.center().y() <= b.bottom());
}

// The text of the nearest label on the widget's row left of it ("自定义三："), else of its group.
QString LabelBefore(QWidget& window, QWidget& stop, const QRect& place) {
    const QLabel* nearest = nullptr;
    int nearestRight = -1;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().trimmed().isEmpty())
            continue;
        const QRect at = PlaceIn(window, *label);
        if (SameRow(at, place) && at.right() <= place.left() && at.right() > nearestRight) {
            nearest = label;
            nearestRight = at.right();
        }
    }
    if (nearest != nullptr)
        return nearest->text().trimmed();
    // No label fits, so the closest enclosing group box names the widget; the climb stops below
    // the window itself.
    for (QWidget* up = stop.parentWidget(); up != nullptr && up != &window; up = up->parentWidget())
        if (const auto* group = qobject_cast<QGroupBox*>(up))
            return group->title();
    return QString();
}

}  // namespace

std::vector<QWidget*> TabStops(QWidget& window) {
    std::vector<QWidget*> stops;
    // The focus chain is a ring, so coming back to the window ends the walk. The window must be a
    // top-level one, or the window() test below skips every widget.
    for (QWidget* w = window.nextInFocusChain(); w != nullptr && w != &window; w = w->nextInFocusChain()) {
        if (w->window() != &window || !w->isVisibleTo(&window) || !w->isEnabled())
            continue;
        // Focus policies are bit sets: StrongFocus contains the TabFocus bit, ClickFocus does not.
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() != nullptr)
            continue;
        stops.push_back(w);
    }
    return stops;
}

QString DescribeTabStop(QWidget& window, QWidget& stop) {
    const QRect place = PlaceIn(window, stop);
    QString text;
    if (const auto* button = qobject_cast<QAbstractButton*>(&stop))
        text = button->text();
    if (text.isEmpty())
        text = LabelBefore(window, stop, place);
    return QStringLiteral("%1 \"%2\" at (%3,%4)")
        .arg(QString::fromLatin1(stop.metaObject()->className()), text)
        .arg(place.x())
        .arg(place.y());
}

std::vector<QString> TabOrderProblems(QWidget& window) {
    std::vector<QString> problems;
    const std::vector<QWidget*> stops = TabStops(window);
    for (size_t i = 1; i < stops.size(); ++i) {
        const QRect from = PlaceIn(window, *stops[i - 1]);
        const QRect to = PlaceIn(window, *stops[i]);
        // Leaving a widget that spans 10 to 109, a step up to one starting at 120 reads on as a
        // new column; a step up to one starting at 50 is a problem.
        const bool readsOn = SameRow(from, to) ? to.left() >= from.left()
                                               : to.center().y() > from.center().y() || to.left() > from.right();
        if (!readsOn)
            problems.push_back(DescribeTabStop(window, *stops[i - 1]) + QStringLiteral(" -> ") +
                               DescribeTabStop(window, *stops[i]));
    }
    return problems;
}

}  // namespace test
