#pragma once
// A seller's mouse and keys for the tests that drive a real window: a left click at a point of a widget and
// key strokes sent as Qt delivers them (press, then release), each followed by the events they cause. The
// UI thread only.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace test {

// A left click at `at`, in the widget's own coordinates.
inline void ClickAt(QWidget* widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

// One key stroke; `text` is what the key types, empty for a key that types nothing (Return, Esc).
inline void PressKey(QWidget* widget, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

// Types `text` a character at a time, as keys.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        PressKey(widget, c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(Qt::Key_unknown), QString(c));
}

}  // namespace test
