/*
 * Checks the helpers that give Qt widgets and menu actions numeric ids, find a control by its id
 * and read the text of a control whatever its kind.
 */
#include "common/widgets/ControlIds.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(ControlIds, ControlsCarryTheirIds) {
    QDialog dialog;
    auto* button = new QPushButton(&dialog);
    auto* edit = new QLineEdit(&dialog);
    // Its parent is a plain widget inside the dialog, so it is a grandchild: it carries an id, but
    // GetDlgItem on the dialog does not find it.
    auto* inner = new QLineEdit(new QWidget(&dialog));
    SetControlId(button, 1001);
    SetControlId(edit, 1002);
    SetControlId(inner, 1003);

    EXPECT_EQ(GetControlId(button), 1001);
    // The id is kept in the widget's dynamic property ctrlId; a widget without one, like the
    // dialog, reads as 0, and so does a null pointer.
    EXPECT_EQ(button->property("ctrlId").toInt(), 1001);
    EXPECT_EQ(GetControlId(&dialog), 0);
    EXPECT_EQ(GetControlId(nullptr), 0);
    EXPECT_EQ(GetDlgItem(&dialog, 1002), edit);
    EXPECT_EQ(GetDlgItem(&dialog, 1003), nullptr);  // only the dialog's own controls
    EXPECT_EQ(GetDlgItem(&dialog, 999), nullptr);
}

TEST(ControlIds, MenuItemsReadLikeMenuCommands) {
    QMenu menu;
    QAction* command = menu.addAction(QStringLiteral("Copy"));
    SetControlId(command, 32890);
    QAction* separator = menu.addSeparator();
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    // The entry of a submenu reads as -1 even with an id of its own set, so the 5 is not returned
    // by GetMenuItemId.
    SetControlId(sub->menuAction(), 5);

    EXPECT_EQ(GetMenuItemId(command), 32890);
    EXPECT_EQ(GetMenuItemId(separator), 0);
    EXPECT_EQ(GetMenuItemId(sub->menuAction()), -1);
}

TEST(ControlIds, WindowTextOfEachKindOfControl) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Page"));
    // The widgets are children of the dialog on the stack, which deletes them. A label, a button
    // and a line edit give their text, a group box its title, and the dialog its window title.
    EXPECT_EQ(GetControlText(new QLabel(QStringLiteral("标签"), &dialog)), QStringLiteral("标签"));
    EXPECT_EQ(GetControlText(new QPushButton(QStringLiteral("OK"), &dialog)), QStringLiteral("OK"));
    EXPECT_EQ(GetControlText(new QGroupBox(QStringLiteral("Group"), &dialog)), QStringLiteral("Group"));
    auto* edit = new QLineEdit(&dialog);
    edit->setText(QStringLiteral("typed"));
    EXPECT_EQ(GetControlText(edit), QStringLiteral("typed"));
    EXPECT_EQ(GetControlText(&dialog), QStringLiteral("Page"));
    EXPECT_EQ(GetControlText(nullptr), QString());
}

}  // namespace
