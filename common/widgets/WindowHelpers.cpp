/*
 * Gives windows shared helpers for tab order, enabling, the wait cursor, tips and searches, with
 * no state of its own between calls. Clipboard calls go to whatever GetUiServices() returns, so an
 * installed replacement receives them too. The two classes act in their constructor and undo it in
 * their destructor, so the caller's scope decides how long the effect lasts.
 */
#include "common/widgets/WindowHelpers.h"

#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <deque>

bool SetClipboardText(const QString& text) { return GetUiServices().SetClipboardText(text); }

QString GetClipboardText() { return GetUiServices().GetClipboardText(); }

void SetTabChain(std::initializer_list<QWidget*> chain) { SetTabChain(std::vector<QWidget*>(chain)); }

void SetTabChain(const std::vector<QWidget*>& chain) {
    QWidget* previous = nullptr;
    for (QWidget* next : chain) {
        if (!next)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, next);
        // Advances only past a real widget, so the chain a, null, b still links a directly to b.
        previous = next;
    }
}

void EnableChildWindows(QWidget* window, bool enable) {
    if (!window)
        return;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        child->setEnabled(enable);
        // Each descendant gets its own enabled flag, so a later enabling pass also turns on a
        // control that was disabled individually before.
        EnableChildWindows(child, enable);
    }
}

CWaitCursor::CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

CWaitCursor::~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

CWindowDisabler::CWindowDisabler(QWidget* window) : m_window(window) {
    if (m_window)
        m_window->setEnabled(false);
}

CWindowDisabler::~CWindowDisabler() {
    // The QPointer reads null here if the window was destroyed in the meantime.
    if (m_window)
        m_window->setEnabled(true);
}

namespace {

// The font's height in pixels, as a character height: its pixel size, else its point size at the
// screen's resolution. 0 when the font has neither.
int FontPixelHeight(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    if (font.pointSizeF() <= 0)
        return 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // A point is 1/72 inch: 12 points at 96 dpi give 12 * 96 / 72 = 16 pixels.
    return int(std::lround(font.pointSizeF() * dpi / 72.0));
}

}  // namespace

void SetHtmlBodyFont(CPPToolTip& tooltip, const QFont* font) {
    if (!font)
        return;
    const int height = FontPixelHeight(*font);
    if (height == 0)
        return;
    tooltip.SetHtmlStyle(
        QStringLiteral("body"),
        QStringLiteral("font-size: %1pt; color:black; font-family:%2").arg(std::abs(height)).arg(font->family()));
}

int FindComboItem(const QComboBox* combo, const QString& text) {
    if (!combo)
        return -1;
    const int count = combo->count();
    for (int i = 0; i < count; ++i) {
        if (combo->itemText(i) == text)
            return i;
    }
    return -1;
}

void ShowControlTip(CPPToolTip& tooltip, QWidget* control, const QString& text) {
    if (!control)
        return;
    const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
    const int right = topLeft.x() + control->width();
    const int bottom = topLeft.y() + control->height();
    const QPoint centre((topLeft.x() + right) / 2, (topLeft.y() + bottom) / 2);
    if (!text.isEmpty())
        tooltip.ShowHelpTooltip(centre, text, control);
    else if (tooltip.HasTool(control))
        tooltip.ShowHelpTooltip(centre, tooltip.GetTool(control), control);
    // Focus moves even when the text is empty and the control has no registered tip to show.
    control->setFocus();
}

QWidget* FindMenuItem(QWidget* menu, int commandId, int* position) {
    if (!menu)
        return nullptr;
    // The queue makes a command held by several menus resolve to the one nearest the top.
    std::deque<QWidget*> queue{menu};
    while (!queue.empty()) {
        QWidget* current = queue.front();
        queue.pop_front();
        const QList<QAction*> items = current->actions();
        for (int i = 0; i < items.size(); ++i) {
            if (GetMenuItemId(items[i]) == commandId) {
                // The index counts every action of that menu, separators included; without a match
                // `position` keeps its old value.
                if (position)
                    *position = i;
                return current;
            }
            if (QMenu* subMenu = items[i]->menu())
                queue.push_back(subMenu);
        }
    }
    return nullptr;
}
