#pragma once
// Small helpers that the windows share: clipboard text, enabling and disabling windows, combo and menu
// searches, the wait cursor, HTML tooltips and help balloons on controls.

#include "common/widgets/PPToolTip.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <vector>

class QComboBox;
class QFont;

// Puts the text on the clipboard as Unicode text; false when there is no clipboard.
bool SetClipboardText(const QString& text);
// The clipboard's text, as Unicode; empty when it holds none.
QString GetClipboardText();

// Enables or disables every descendant control of the window at every depth (its separate windows
// excepted); the window itself is not changed.
void EnableChildWindows(QWidget* window, bool enable);

// Tab goes through the widgets in the order given, each after the one before it: for a window whose
// widgets are made in another order than they read (null entries are passed over).
void SetTabChain(std::initializer_list<QWidget*> chain);
void SetTabChain(const std::vector<QWidget*>& chain);

// Shows the wait cursor for its lifetime, also when a handler leaves by an exception.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Disables a window for its lifetime; the window is enabled again afterwards if it still exists. Callers
// that wait for a long request hold one for the duration of the request.
class CWindowDisabler {
public:
    explicit CWindowDisabler(QWidget* window);
    ~CWindowDisabler();
    CWindowDisabler(const CWindowDisabler&) = delete;
    CWindowDisabler& operator=(const CWindowDisabler&) = delete;

private:
    QPointer<QWidget> m_window;
};

// Creates the tooltip for the parent in balloon form and applies the seven values of the GUI settings'
// "TooltipCtrl" section (any record with the members Behaviour, BeginColor, MidColor, EndColor, EffectBk,
// Transparency and MaxWidth).
template <class TooltipCtrlSettings>
void InitToolTip(CPPToolTip& tooltip, QWidget* parent, const TooltipCtrlSettings& settings) {
    tooltip.Create(parent, true);
    tooltip.SetBehaviour(settings.Behaviour);
    tooltip.SetColorBk(settings.BeginColor, settings.MidColor, settings.EndColor);
    tooltip.SetEffectBk(settings.EffectBk, 5);
    tooltip.SetTransparency(settings.Transparency);
    tooltip.SetMaxTipWidth(settings.MaxWidth);
}

// Makes the tooltip's HTML use the font: the "body" style becomes
// "font-size: <height>pt; color:black; font-family:<face>", with the font's height in pixels. Nothing
// happens without a font.
void SetHtmlBodyFont(CPPToolTip& tooltip, const QFont* font);

// The index of the first item whose text equals the text exactly (case-sensitive); -1 when none does.
int FindComboItem(const QComboBox* combo, const QString& text);

// Shows a help balloon at the centre of the control and gives it the keyboard focus. With an empty text
// the tip registered for the control is shown, if it has one. Nothing happens without a control.
void ShowControlTip(CPPToolTip& tooltip, QWidget* control, const QString& text);

// The menu or sub-menu (a QMenu, or the given QMenuBar) that holds the command, searched breadth first;
// `position` receives the item's position in it. Null when no menu holds it.
QWidget* FindMenuItem(QWidget* menu, int commandId, int* position = nullptr);
