/*
 * Sends key events to CMoneyEdit and compares the text that is left. setText prepares the starting
 * amount, then the caret or selection is placed and the keys follow, so the outcome depends on all
 * three. The widget is never shown: sendEvent delivers straight to it.
 */
#include "app/widgets/MoneyEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Digits have the same code in Qt::Key as in Unicode; other characters, the point too, go as
// Key_unknown, so the event's text alone tells them apart.
void MoneyEditType(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const int key = c.isDigit() ? int(c.unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

TEST(MoneyEdit, DigitsWithOnePointAndTwoPlacesWhereverTheCaretOrSelectionIs) {
    struct Case {
        const char* start;
        int cursor;  // -1: at the end
        bool selectAll;
        const char* typed;
        const char* result;
    };
    // A third decimal is dropped (3. and 14159 give 3.14), while a digit before the point still
    // fits: 1 at caret 0 makes 19.99.
    const Case cases[] = {
        {"9.99", -1, false, "5", "9.99"},   {"9.99", 0, false, "1", "19.99"}, {"9.99", -1, true, "5", "5"},
        {"9.9", -1, false, "95", "9.99"},   {"12", -1, false, ".5.", "12.5"}, {"", -1, false, "a-1,2 b", "12"},
        {"3.", -1, false, "14159", "3.14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + std::string(" + ") + c.typed);
        CMoneyEdit edit;
        edit.setText(QString::fromUtf8(c.start));
        edit.setCursorPosition(c.cursor < 0 ? int(edit.text().size()) : c.cursor);
        if (c.selectAll)
            edit.selectAll();
        MoneyEditType(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.result));
    }
}

TEST(MoneyEdit, BackspaceStillWorksOnAFullAmount) {
    CMoneyEdit edit;
    edit.setText(QStringLiteral("9.99"));
    edit.end(false);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(edit.text(), QStringLiteral("9.9"));
}

}  // namespace
