/*
 * Scrolls a page by moving its child controls and keeps its two scroll bars in step with them. Bar
 * actions and wheel turns both end in ScrollStep, which limits the step, stores the new position,
 * sets the bar and moves the contents the opposite way. Size changes go through UpdateScrollBars,
 * which works out both directions before moving the contents once. The position in each Axis is
 * the one that counts; the bars are made to follow it.
 */
#include "common/widgets/PageScroll.h"

#include "common/widgets/WindowScrollBars.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

// Actions not listed become ScrollEnd, which ScrollStep ignores.
int ScrollCodeOf(int sliderAction) {
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollLineDown;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollPageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollPageDown;
    case QAbstractSlider::SliderMove:
        return ScrollThumbTrack;
    case QAbstractSlider::SliderToMinimum:
        return ScrollTop;
    case QAbstractSlider::SliderToMaximum:
        return ScrollBottom;
    default:
        return ScrollEnd;
    }
}

// Range, page size and position in one go. A direction that does not scroll hides its bar: a disabled
// bar left on a page that has grown back would only take room from its controls.
void SetScrollBar(QScrollBar* bar, int rangeMax, int page, int pos) {
    if (page > 0) {
        // The bar's values run over the thumb's top positions: 0 to rangeMax - page + 1.
        bar->setRange(0, std::max(rangeMax - page + 1, 0));
        bar->setPageStep(page);
        bar->setSingleStep(CPageScroller::kLineStep);
        bar->setEnabled(true);
        // The range must be set before this, since Qt clamps a value to the range in force.
        bar->setValue(pos);
        bar->show();
        bar->update();
    } else {
        bar->setRange(0, 0);
        bar->setPageStep(0);
        bar->setEnabled(false);
        bar->setValue(pos);
        bar->hide();
    }
}

}  // namespace

CPageScroller::~CPageScroller() { Detach(); }

// Drops the former page first, so that its bars no longer drive this scroller. A null page leaves
// the scroller detached.
void CPageScroller::Attach(QWidget* page) {
    Detach();
    m_page = page;
    if (!page)
        return;
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar* bar = CreateWindowScrollBar(page, orientation);
        // The slot captures this scroller, which is no QObject, while the connection lives with
        // the bar. Detach therefore has to break it before the scroller goes.
        m_connections.push_back(
            QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                             [this, orientation](int action) { OnBarAction(orientation, action); }));
    }
}

void CPageScroller::Detach() {
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    m_page = nullptr;
}

void CPageScroller::SetDisplaySize(int cx, int cy) {
    m_horizontal.display = cx;
    m_vertical.display = cy;
    if (m_page)
        UpdateScrollBars();
}

void CPageScroller::OnSize(int, int, int) { UpdateScrollBars(); }

// Both directions are settled and the bars placed before the contents move, so one resize moves
// the controls at most once.
void CPageScroller::UpdateScrollBars() {
    if (!m_page)
        return;
    const QSize usable = GetUsableClientSize(m_page);
    const int dx = UpdateAxis(m_horizontal, usable.width(), Qt::Horizontal);
    const int dy = UpdateAxis(m_vertical, usable.height(), Qt::Vertical);
    PlaceWindowScrollBars(m_page);
    if (dx != 0 || dy != 0)
        ScrollWindowContents(m_page, dx, dy);
}

// Updates one direction and answers how far the contents must move.
int CPageScroller::UpdateAxis(Axis& axis, int visible, Qt::Orientation orientation) {
    QScrollBar* bar = CreateWindowScrollBar(m_page, orientation);
    // Read before SetScrollBar changes it: the bar's value tells how far the contents are shifted
    // now, and the difference from the new position is the distance to move.
    const int current = bar->value();
    int delta = 0;
    if (visible < axis.display) {
        axis.rangeMax = axis.display - 1;
        // Keeps the position in proportion to the visible extent: at 300 with 400 pixels visible,
        // shrinking to 200 gives 300 * 200 / 400 = 150, and the contents move back by 150. The
        // product is taken in 64 bits so that it cannot overflow.
        if (axis.page > 0 && axis.pos > 0)
            axis.pos = int(int64_t(axis.pos) * visible / axis.page);
        axis.page = visible;
        axis.pos = std::min(axis.pos, axis.display - visible - 1);
        delta = current - axis.pos;
    } else {
        axis.page = 0;
        axis.pos = 0;
        axis.rangeMax = 0;
        // Everything fits again, so the contents go back by the whole shift.
        delta = current;
    }
    SetScrollBar(bar, axis.rangeMax, axis.page, axis.pos);
    return delta;
}

void CPageScroller::OnHScroll(int code, int, QScrollBar*) { ScrollStep(m_horizontal, Qt::Horizontal, code); }

void CPageScroller::OnVScroll(int code, int, QScrollBar*) { ScrollStep(m_vertical, Qt::Vertical, code); }

void CPageScroller::ScrollStep(Axis& axis, Qt::Orientation orientation, int code) {
    if (!m_page)
        return;
    QScrollBar* bar = GetWindowScrollBar(m_page, orientation);
    int d = 0;
    switch (code) {
    case ScrollLineUp:
        d = -kLineStep;
        break;
    case ScrollLineDown:
        d = kLineStep;
        break;
    case ScrollPageUp:
        d = -axis.page;
        break;
    case ScrollPageDown:
        d = axis.page;
        break;
    case ScrollThumbPosition:
    case ScrollThumbTrack:
        // During a drag the slider position is already the new one while axis.pos is still the old
        // one: 260 against 100 gives a step of 160.
        d = (bar ? bar->sliderPosition() : axis.pos) - axis.pos;
        break;
    default:
        return;
    }
    const int p = axis.pos + d;
    // Cuts the step at either end. With a display of 1000, a page of 400 and a position of 580, a
    // line down would reach 640; the limit is 600, so the step becomes 20.
    if (p < 0)
        d = -axis.pos;
    else if (p > axis.display - axis.page)
        d = axis.display - axis.page - axis.pos;
    if (d == 0)
        return;
    axis.pos += d;
    if (bar)
        bar->setValue(axis.pos);
    if (orientation == Qt::Horizontal)
        ScrollWindowContents(m_page, -d, 0);
    else
        ScrollWindowContents(m_page, 0, -d);
}

// A bar moved by the user: the step is taken, and the bar then shows the page's position whatever the
// action asked for (an action the scroller does not take leaves it where it was).
void CPageScroller::OnBarAction(Qt::Orientation orientation, int action) {
    if (!m_page)
        return;
    const int code = ScrollCodeOf(action);
    if (orientation == Qt::Horizontal)
        OnHScroll(code, 0, nullptr);
    else
        OnVScroll(code, 0, nullptr);
    // Qt raises actionTriggered after moving the slider position but before taking it over as the
    // value. Setting the value here resets the slider position too, so Qt then takes over the
    // page's position.
    if (QScrollBar* bar = GetWindowScrollBar(m_page, orientation))
        bar->setValue(orientation == Qt::Horizontal ? m_horizontal.pos : m_vertical.pos);
}

int CPageScroller::WheelScrollLines() const {
    return m_wheelLinesReader ? m_wheelLinesReader() : QApplication::wheelScrollLines();
}

bool CPageScroller::OnMouseWheel(int, int delta, QPoint) {
    // A range of 0 means the page does not scroll vertically. ScrollStep does not test for that,
    // so the test here keeps a fitting page in place and lets the caller pass the event on.
    if (!m_page || m_vertical.rangeMax == 0)
        return false;
    const int lines = WheelScrollLines();
    if (lines == -1) {
        OnVScroll(delta > 0 ? ScrollPageUp : ScrollPageDown, 0, nullptr);
        return true;
    }
    // A notch is 120, and three lines make one step: 6 lines and a delta of -240 give 6 * 2 / 3 =
    // 4 steps down. A delta of 40 counts as 0 notches and is raised to one step.
    const int steps = std::max(lines * (std::abs(delta) / 120) / 3, 1);
    for (int i = 0; i < steps; ++i)
        OnVScroll(delta > 0 ? ScrollLineUp : ScrollLineDown, 0, nullptr);
    return true;
}
