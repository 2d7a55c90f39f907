#pragma once
// The numeric identity of controls and menu items.
//
// Every control of a dialog carries its numeric control id as the dynamic property "ctrlId"; every menu
// action carries its command id the same way. Catalogue keys ("IDC_%d" for controls, "IDM_%d" for menu
// items), command routing and the layout all read ids only through these helpers, so the property name
// lives in one place.

#include <QString>

class QAction;
class QObject;
class QWidget;

// The name of the dynamic property that holds a control's or an action's id.
inline constexpr const char* kControlIdProperty = "ctrlId";

// Gives a control (or an action) its id.
void SetControlId(QObject* control, int id);

// The id a control or action carries; 0 when it carries none (as for a null pointer).
int GetControlId(const QObject* control);

// The id of a menu item: -1 for an item that opens a sub-menu, 0 for a separator or an item without
// a command, else its command id.
int GetMenuItemId(const QAction* item);

// The first direct child of the dialog that carries the id; null when none does.
QWidget* GetDlgItem(const QWidget* dialog, int id);

// The text a control shows as its window text: the text of a label, button or line edit, the title of
// a group box, else the widget's window title.
QString GetControlText(const QWidget* control);
