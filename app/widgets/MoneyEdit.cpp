#include "app/widgets/MoneyEdit.h"

#include <QKeyEvent>

CMoneyEdit::CMoneyEdit(QWidget* parent) : QLineEdit(parent) {
    // A drop would bypass the filter.
    setAcceptDrops(false);
}

bool CMoneyEdit::AcceptsTyped(QChar typed, const QString& text, int32_t selectionStart, int32_t selectionEnd) {
    if (typed == u'.')
        return !text.contains(u'.');
    if (typed < u'0' || typed > u'9')
        return false;
    const qsizetype point = text.indexOf(u'.');
    if (point < 0 || selectionStart != selectionEnd || selectionStart <= point)
        return true;
    return text.size() - point - 1 < kDecimalPlaces;
}

void CMoneyEdit::keyPressEvent(QKeyEvent* event) {
    // Editing keys and shortcuts (backspace, arrows, cut, copy, paste, undo) pass; typed characters go
    // through the filter.
    const QString typed = event->text();
    if (!(event->modifiers() & Qt::ControlModifier) && !typed.isEmpty() && typed.front().isPrint()) {
        const int32_t start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int32_t end = hasSelectedText() ? selectionEnd() : cursorPosition();
        for (const QChar c : typed) {
            if (!AcceptsTyped(c, text(), start, end))
                return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
