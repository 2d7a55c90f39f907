/*
 * Stores numeric ids as a dynamic property on controls and actions, reads them back, and uses them
 * to find a dialog's child; it also reads a control's text by its widget class.
 */
#include "common/widgets/ControlIds.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVariant>
#include <QWidget>

void SetControlId(QObject* control, int id) {
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int GetControlId(const QObject* control) {
    if (!control)
        return 0;
    const QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

int GetMenuItemId(const QAction* item) {
    if (!item)
        return 0;
    // Tested before the id, so an item with a sub-menu gives -1 even when it carries an id.
    if (item->menu())
        return -1;
    return GetControlId(item);
}

QWidget* GetDlgItem(const QWidget* dialog, int id) {
    if (!dialog)
        return nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child without an id reads as 0, so asking for id 0 finds the first such child.
        if (GetControlId(child) == id)
            return child;
    }
    return nullptr;
}

QString GetControlText(const QWidget* control) {
    if (!control)
        return {};
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    // This base class also covers check boxes and radio buttons.
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return control->windowTitle();
}
