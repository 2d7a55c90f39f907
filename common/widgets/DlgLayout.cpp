#include "common/widgets/DlgLayout.h"

#include "common/widgets/ControlIds.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// A control with this window text is a decoration that the layout never moves.
const QString kGroupLineText = QStringLiteral("CGroupLine");

// Buttons, single-line edits, spin boxes with the date pickers, and combo boxes have a natural height of
// their own and keep their recorded height; a group box (not a button here) and every other control are
// stretched. A combo box sizes its drop-down list itself, so keeping its height keeps the list too.
bool HeightFollowsLayout(const QWidget* control) {
    if (qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QLineEdit*>(control) ||
        qobject_cast<const QAbstractSpinBox*>(control) || qobject_cast<const QComboBox*>(control))
        return false;
    return true;
}

// The control's rectangle in the page's client coordinates.
QRect RectInPage(const QWidget* control, const QWidget* page) {
    const QPoint topLeft = page->isAncestorOf(control) ? control->mapTo(page, QPoint(0, 0))
                                                       : page->mapFromGlobal(control->mapToGlobal(QPoint(0, 0)));
    return QRect(topLeft, control->size());
}

// Places the control at a rectangle given in the page's client coordinates.
void MoveInPage(QWidget* control, const QWidget* page, const QRect& rect) {
    QPoint topLeft = rect.topLeft();
    QWidget* parent = control->parentWidget();
    if (parent && parent != page && page->isAncestorOf(parent))
        topLeft = parent->mapFrom(page, topLeft);
    control->setGeometry(QRect(topLeft, rect.size()));
}

bool IsStretched(int newSize, int stretchSize) { return stretchSize <= 0 || newSize > stretchSize; }

// One direction of the anchored layout: the start position and size, then the direction's values.
struct AxisValues {
    int min, max, minPos, maxPos, fixedPos, margin, fixedReference, marginReference;
};
constexpr AxisValues kHorizontal{CDlgLayoutItem::MinWidth,
                                 CDlgLayoutItem::MaxWidth,
                                 CDlgLayoutItem::MinLeft,
                                 CDlgLayoutItem::MaxLeft,
                                 CDlgLayoutItem::FixedLeft,
                                 CDlgLayoutItem::RightMargin,
                                 CDlgLayoutItem::FixedLeftReference,
                                 CDlgLayoutItem::RightReference};
constexpr AxisValues kVertical{CDlgLayoutItem::MinHeight,
                               CDlgLayoutItem::MaxHeight,
                               CDlgLayoutItem::MinTop,
                               CDlgLayoutItem::MaxTop,
                               CDlgLayoutItem::FixedTop,
                               CDlgLayoutItem::BottomMargin,
                               CDlgLayoutItem::FixedTopReference,
                               CDlgLayoutItem::BottomReference};

void ApplyAxisValues(const CDlgLayoutItem& item, const AxisValues& axis, double scale, int scroll, int original,
                     int& pos, int& size) {
    if (item.IsGiven(axis.min))
        size = std::max(size, item.Value(axis.min));
    if (item.IsGiven(axis.max))
        size = std::min(size, item.Value(axis.max));
    if (item.IsGiven(axis.minPos))
        pos = std::max(pos, item.Value(axis.minPos) - scroll);
    if (item.IsGiven(axis.maxPos))
        pos = std::min(pos, item.Value(axis.maxPos) - scroll);
    if (item.IsGiven(axis.fixedPos)) {
        if (item.IsGiven(axis.fixedReference))
            pos = int(item.Value(axis.fixedPos) + (item.Value(axis.fixedReference) - scroll) * scale);
        else
            pos = item.Value(axis.fixedPos) - scroll;
    }
    if (item.IsGiven(axis.margin)) {
        const int reference =
            (item.IsGiven(axis.marginReference) ? item.Value(axis.marginReference) : original) - scroll;
        size = int(reference * scale - item.Value(axis.margin) - pos);
        if (size <= 0)
            size = 0;
        // The far edge stays at the margin: a size held to its limits moves the near edge instead.
        if (item.IsGiven(axis.max) && size > item.Value(axis.max)) {
            pos += size - item.Value(axis.max);
            size = item.Value(axis.max);
        }
        if (item.IsGiven(axis.min) && size < item.Value(axis.min)) {
            pos -= item.Value(axis.min) - size;
            size = item.Value(axis.min);
        }
    }
}

// The anchored rectangle of one record for a usable client size, the page's original size and scroll
// position. The height is the computed one, before heightFollows is applied.
QRect ComputeAnchoredRect(const CDlgLayoutItem& item, int width, int height, QSize original, QPoint scroll,
                          bool stretchX, bool stretchY) {
    const double scaleX = stretchX ? double(width) / original.width() : 1.0;
    const double scaleY = stretchY ? double(height) / original.height() : 1.0;
    const int sx = scroll.x();
    const int sy = scroll.y();

    // With stretching off the scale is 1 and the recorded values pass unchanged.
    int left = int((item.left - sx) * scaleX);
    int w = int(item.Width() * scaleX);
    int top = int((item.top - sy) * scaleY);
    int h = int(item.Height() * scaleY);

    ApplyAxisValues(item, kHorizontal, scaleX, sx, original.width(), left, w);
    ApplyAxisValues(item, kVertical, scaleY, sy, original.height(), top, h);

    if (item.IsGiven(CDlgLayoutItem::AspectRatio) && h > 0 && item.Value(CDlgLayoutItem::AspectRatio) > 0) {
        const double ratio = item.Value(CDlgLayoutItem::AspectRatio) * std::pow(10.0, -item.precision);
        const double fittedWidth = h * ratio;
        if (fittedWidth < w)
            w = int(fittedWidth);
        else
            h = int(w / ratio);
    }

    if (item.IsGiven(CDlgLayoutItem::HorizontalCentre))
        left = int((item.Value(CDlgLayoutItem::HorizontalCentre) - sx) * scaleX - w / 2);
    if (item.IsGiven(CDlgLayoutItem::VerticalCentre))
        top = int((item.Value(CDlgLayoutItem::VerticalCentre) - sy) * scaleY - h / 2);

    return QRect(left, top, w, h);
}

}  // namespace

void CDlgLayoutItem::Reset() {
    precision = 3;
    given.reset();
    values.fill(0);
    left = top = right = bottom = 0;
    heightFollows = true;
}

bool CDlgLayoutItem::SetValue(int n, int value) {
    if (n < 0 || n >= kValueCount)
        return false;
    values[size_t(n)] = value;
    given.set(size_t(n));
    return true;
}

CDlgLayout::~CDlgLayout() { Detach(); }

void CDlgLayout::Attach(QWidget* page) { m_page = page; }

void CDlgLayout::Detach() { m_page = nullptr; }

void CDlgLayout::SetResizeThreshold(int pixels) {
    m_threshold = pixels;
    m_lastSize = QSize(0, 0);
}

bool CDlgLayout::AddControl(QWidget* control, const CDlgLayoutItem& item) {
    if (!HasPage() || !control || GetControlText(control) == kGroupLineText)
        return false;

    CDlgLayoutItem record = item;
    if (item.Width() > 0 && item.Height() > 0) {
        record.heightFollows = true;
    } else {
        const QRect rect = RectInPage(control, m_page);
        record.left = rect.left();
        record.top = rect.top();
        record.right = rect.left() + rect.width();
        record.bottom = rect.top() + rect.height();
        record.heightFollows = HeightFollowsLayout(control);
    }

    Entry& entry = m_items[control];
    entry.control = control;
    if (entry.item)
        *entry.item = record;
    else
        entry.item = std::make_unique<CDlgLayoutItem>(record);
    return true;
}

bool CDlgLayout::AddControl(QWidget* control) { return AddControl(control, CDlgLayoutItem()); }

bool CDlgLayout::AddAllChildren() {
    if (!HasPage())
        return false;
    for (QWidget* child : m_page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Separate windows and the page's own scroll bars are not controls of the page.
        if (child->isWindow() || IsWindowScrollBar(child))
            continue;
        const auto found = m_items.find(child);
        if (found != m_items.end() && found->second.control == child)
            continue;
        AddControl(child);
    }
    return true;
}

const CDlgLayoutItem* CDlgLayout::FindItem(const QWidget* control) const {
    const auto found = m_items.find(control);
    if (found == m_items.end() || found->second.control != control)
        return nullptr;
    return found->second.item.get();
}

void CDlgLayout::OnSize(int sizeType, int cx, int cy) {
    if (!HasPage() || (sizeType != SizeRestored && sizeType != SizeMaximized) || cx <= 0 || cy <= 0)
        return;
    const QSize usable = GetUsableClientSize(m_page);
    if (m_threshold >= 2) {
        const int dx = std::abs(m_lastSize.width() - usable.width());
        const int dy = std::abs(m_lastSize.height() - usable.height());
        // Small changes are left to add up until one direction passes the threshold.
        if (dx <= m_threshold && dy <= m_threshold && (dx != 0 || dy != 0))
            return;
    }
    Relayout(usable.width(), usable.height());
    m_lastSize = usable;
}

void CDlgLayout::Relayout(int cx, int cy) {
    if (m_items.empty() || !HasPage() || m_originalSize.width() <= 0 || m_originalSize.height() <= 0)
        return;
    const bool stretchX = IsStretched(cx, m_stretchSize.width());
    const bool stretchY = IsStretched(cy, m_stretchSize.height());
    if (m_mode == kCentredMode)
        CentredLayout(cx, cy, stretchX, stretchY);
    else
        AnchoredLayout(cx, cy, stretchX, stretchY);
}

void CDlgLayout::AnchoredLayout(int width, int height, bool stretchX, bool stretchY) {
    const QPoint scroll(GetWindowScrollPos(m_page, Qt::Horizontal), GetWindowScrollPos(m_page, Qt::Vertical));
    for (const auto& [key, entry] : m_items) {
        const CDlgLayoutItem& item = *entry.item;
        if (!entry.control || item.Width() <= 0 || item.Height() <= 0)
            continue;
        const QRect rect = ComputeAnchoredRect(item, width, height, m_originalSize, scroll, stretchX, stretchY);
        MoveInPage(entry.control, m_page,
                   QRect(rect.left(), rect.top(), rect.width(), item.heightFollows ? rect.height() : item.Height()));
    }
}

// The group's box is taken from the recorded rectangles. A combo box's recorded rectangle is the part it
// shows (its drop-down list is a separate pop-up here), so it needs no special height.
void CDlgLayout::CentredLayout(int width, int height, bool stretchX, bool stretchY) {
    int minLeft = INT_MAX;
    int minTop = INT_MAX;
    int maxRight = INT_MIN;
    int maxBottom = INT_MIN;
    for (const auto& [key, entry] : m_items) {
        const CDlgLayoutItem& item = *entry.item;
        if (item.Width() <= 0 || item.Height() <= 0)
            continue;
        minLeft = std::min(minLeft, item.left);
        minTop = std::min(minTop, item.top);
        maxRight = std::max(maxRight, item.right);
        maxBottom = std::max(maxBottom, item.bottom);
    }
    if (minLeft == INT_MAX)
        return;

    const int boxWidth = std::abs(maxRight - minLeft);
    const int boxHeight = std::abs(maxBottom - minTop);
    const int offsetX = std::max((width - boxWidth) / 2, 0) - minLeft;
    const int offsetY = std::max((height - boxHeight) / 2, 0) - minTop;

    const int sx = GetWindowScrollPos(m_page, Qt::Horizontal);
    const int sy = GetWindowScrollPos(m_page, Qt::Vertical);
    for (const auto& [key, entry] : m_items) {
        const CDlgLayoutItem& item = *entry.item;
        if (!entry.control || item.Width() <= 0 || item.Height() <= 0)
            continue;
        const int left = item.left - sx + (stretchX ? offsetX : 0);
        const int top = item.top - sy + (stretchY ? offsetY : 0);
        MoveInPage(entry.control, m_page, QRect(left, top, item.Width(), item.Height()));
    }
}
