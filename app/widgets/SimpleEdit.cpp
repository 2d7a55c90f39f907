/*
 * Paints the hint over the empty edit rather than storing it as text, so text() never returns it.
 */
#include "app/widgets/SimpleEdit.h"

#include <QPainter>

CSimpleEdit::CSimpleEdit(QWidget* parent) : QLineEdit(parent) {
    // The hint reappears the moment the last character goes, whoever removed it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            update();
    });
}

void CSimpleEdit::SetHintText(const QString& text) {
    m_hint = text;
    update();
}

void CSimpleEdit::paintEvent(QPaintEvent* event) {
    // The base class paints first; afterwards its background would cover the hint.
    QLineEdit::paintEvent(event);
    if (!IsHintShown())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(kHintTextColor);
    const QRect area = rect().adjusted(kHintTextLeft, 0, -2, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_hint);
}
