/*
 * Checks the OK and Cancel row that MakeChooserButtons builds for a dialog, and what each way of
 * leaving the dialog does. A helper dialog puts the row below a focused text field and counts the
 * calls of the optional handlers. Without a handler a button accepts or rejects the dialog; with
 * one, the handler runs instead and the dialog stays open until somebody closes it. Clicks go to
 * the buttons, while keys go to the field and reach the dialog from there.
 */
#include "common/widgets/ChooserButtons.h"

#include "common/widgets/ControlIds.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Tells which of the two optional callbacks are passed to MakeChooserButtons; there is no case
// with a cancel handler alone.
enum class EHandlers { None, OkOnly, OkAndCancel };

// A dialog as the program's are: a field with the focus above the row.
struct SChooserDialog {
    // Has to stay ahead of field, whose initialiser takes this dialog as its parent. The dialog
    // also deletes the field and the buttons as its children.
    QDialog dialog;
    QLineEdit* field = new QLineEdit(&dialog);
    SChooserButtons buttons;
    int oks = 0;
    int cancels = 0;

    explicit SChooserDialog(EHandlers handlers) {
        const QString ok = QStringLiteral("确定(&O)");
        const QString cancel = QStringLiteral("取消(&C)");
        switch (handlers) {
        case EHandlers::None:
            buttons = MakeChooserButtons(dialog, ok, 1, cancel, 2);
            break;
        case EHandlers::OkOnly:
            // The handler only counts and does not call accept, so a dialog that closes here was
            // closed by the row itself. It captures this, so the struct must stay where it was
            // built.
            buttons = MakeChooserButtons(dialog, ok, 1, cancel, 2, [this] { ++oks; });
            break;
        case EHandlers::OkAndCancel:
            buttons = MakeChooserButtons(
                dialog, ok, 1, cancel, 2, [this] { ++oks; }, [this] { ++cancels; });
            break;
        }
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addLayout(buttons.row);
        // Showing the dialog and running the pending events gives the buttons their final places
        // and makes isVisible meaningful for the tests.
        dialog.show();
        field->setFocus();
        QApplication::processEvents();
    }

    // sendEvent delivers the key before it returns. The line edit leaves Enter and Esc unhandled,
    // so they pass up to the dialog.
    void Press(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
};

TEST(ChooserButtons, TheRowIsOkThenCancelAtTheRightWithOkTheDefault) {
    SChooserDialog chooser(EHandlers::None);
    const SChooserButtons& buttons = chooser.buttons;
    EXPECT_EQ(buttons.ok->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(buttons.cancel->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(GetControlId(buttons.ok), 1);
    EXPECT_EQ(GetControlId(buttons.cancel), 2);
    EXPECT_EQ(GetDlgItem(&chooser.dialog, 1), buttons.ok) << "a direct child, found by its id";
    EXPECT_EQ(GetDlgItem(&chooser.dialog, 2), buttons.cancel);
    EXPECT_TRUE(buttons.ok->isDefault());
    // A push button in a QDialog has autoDefault on unless it is switched off, and would become
    // the default button once it had the focus.
    EXPECT_FALSE(buttons.cancel->autoDefault()) << "Enter never presses Cancel";
    ASSERT_EQ(buttons.row->count(), 3);
    EXPECT_NE(buttons.row->itemAt(0)->spacerItem(), nullptr) << "the stretch puts the two at the right";
    EXPECT_EQ(buttons.row->itemAt(1)->widget(), buttons.ok);
    EXPECT_EQ(buttons.row->itemAt(2)->widget(), buttons.cancel);
    EXPECT_LT(buttons.ok->geometry().right(), buttons.cancel->geometry().left());
}

// Each way out of the dialog, with the row's own handlers and with the dialog's.
TEST(ChooserButtons, OkEnterCancelAndEscDoWhatTheDialogAsks) {
    // A key takes precedence over clickOk. The last row shows that Esc goes past the cancel
    // handler: the dialog is rejected and cancels stays 0, whereas a click on Cancel counts 1 and
    // leaves the dialog open.
    const struct {
        const char* name;
        EHandlers handlers;
        int key;       // a key pressed in the field, or 0
        bool clickOk;  // else Cancel is clicked (when no key)
        int result;    // the dialog's result, -1 while it stays open
        int oks;
        int cancels;
    } cases[] = {
        {"OK accepts", EHandlers::None, 0, true, QDialog::Accepted, 0, 0},
        {"Enter in a field presses OK", EHandlers::None, Qt::Key_Return, false, QDialog::Accepted, 0, 0},
        {"Cancel rejects", EHandlers::None, 0, false, QDialog::Rejected, 0, 0},
        {"Esc rejects", EHandlers::None, Qt::Key_Escape, false, QDialog::Rejected, 0, 0},
        {"OK runs the dialog's check", EHandlers::OkOnly, 0, true, -1, 1, 0},
        {"Enter runs the dialog's check", EHandlers::OkOnly, Qt::Key_Enter, false, -1, 1, 0},
        {"Cancel still rejects", EHandlers::OkOnly, 0, false, QDialog::Rejected, 0, 0},
        {"Cancel runs the dialog's cancel", EHandlers::OkAndCancel, 0, false, -1, 0, 1},
        {"Esc rejects even then", EHandlers::OkAndCancel, Qt::Key_Escape, false, QDialog::Rejected, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each row, so counts and result start afresh.
        SChooserDialog chooser(c.handlers);
        if (c.key != 0)
            chooser.Press(c.key);
        else if (c.clickOk)
            chooser.buttons.ok->click();
        else
            chooser.buttons.cancel->click();
        if (c.result < 0) {
            EXPECT_TRUE(chooser.dialog.isVisible()) << "the dialog's handler decides";
        } else {
            // A new dialog's result is already 0, the same as Rejected, so only the visibility
            // shows that Cancel or Esc really closed it.
            EXPECT_FALSE(chooser.dialog.isVisible());
            EXPECT_EQ(chooser.dialog.result(), c.result);
        }
        EXPECT_EQ(chooser.oks, c.oks);
        EXPECT_EQ(chooser.cancels, c.cancels);
    }
}

}  // namespace
