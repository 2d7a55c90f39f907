/*
 * Lists the visible top-level windows as text and ends modal waits by closing the window Qt
 * reports as the active modal one. The deadline path closes whatever is modal, while the refusal
 * path closes one given window and records a test failure.
 */
#include "support/widgets/ShownWindows.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

namespace test {

namespace {

std::string Describe(const QWidget& window) {
    return std::string(window.metaObject()->className()) + " \"" + window.windowTitle().toStdString() + "\"" +
           (window.windowModality() != Qt::NonModal ? " (modal)" : "");
}

void Close(QWidget& window) {
    // Rejecting ends a dialog's exec() with the Rejected result; other widgets have only close().
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        dialog->reject();
    else
        window.close();
}

}  // namespace

std::string DescribeShownWindows() {
    std::string shown;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown += Describe(*window) + "\n";
    return shown;
}

std::string CloseModalWindows() {
    // Taken before the loop, because closed windows are no longer visible and would be missing
    // from the text.
    const std::string shown = DescribeShownWindows();
    // A window that refuses to close stays the active modal one: stop there rather than loop.
    QWidget* last = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == last)
            break;
        last = modal;
        Close(*modal);
    }
    return shown;
}

bool RefuseUnexpectedWindow(QWidget* window) {
    if (!window || !window->isVisible() || window->windowModality() == Qt::NonModal)
        return false;
    ADD_FAILURE() << "An unexpected window came up: " << Describe(*window);
    Close(*window);
    return true;
}

}  // namespace test
