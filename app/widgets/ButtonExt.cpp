/*
 * Reports the selector on a left press, without waiting for the release, and hides on losing
 * focus.
 */
#include "app/widgets/ButtonExt.h"

#include <QFocusEvent>
#include <QMouseEvent>

void CButtonExt::mousePressEvent(QMouseEvent* event) {
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit pressedWithSelector(m_selector);
}

void CButtonExt::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    hide();
}
