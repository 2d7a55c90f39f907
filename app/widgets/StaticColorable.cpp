/*
 * Setters store the text, colours, font, icon and layout choices in members, which painting reads
 * afresh each time. Most setters only queue a repaint; those for text and font also announce a new
 * size hint to the layout.
 */
#include "app/widgets/StaticColorable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyle>

int StaticTextFlags(Qt::Alignment horizontal, bool centreImage) {
    // Vertical bits are dropped because the mode decides the vertical place: AlignHCenter |
    // AlignBottom leaves AlignHCenter, and AlignBottom alone leaves 0, which becomes left.
    int flags = int(horizontal & (Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight));
    if (flags == 0)
        flags = Qt::AlignLeft;
    if (centreImage)
        return flags | Qt::AlignVCenter | Qt::TextSingleLine;
    return flags | Qt::AlignTop | Qt::TextWordWrap;
}

CStaticColorable::CStaticColorable(const QString& text, QWidget* parent)
    : QWidget(parent),
      m_text(text),
      m_font(parent ? parent->font() : QApplication::font()),
      m_textColor(QApplication::palette().color(QPalette::ButtonText)),
      m_bkColor(QApplication::palette().color(QPalette::Button)) {}

void CStaticColorable::SetText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

void CStaticColorable::SetTextColor(const QColor& color, bool redraw) {
    m_textColor = color;
    // repaint() paints before returning, while update() waits for the event loop; without redraw
    // the colour appears at the next paint.
    if (redraw)
        repaint();
}

void CStaticColorable::SetBkColor(const QColor& color) {
    m_bkColor = color;
    update();
}

void CStaticColorable::SetIcon(const QIcon& icon) {
    m_icon = icon;
    update();
}

void CStaticColorable::SetTextOffset(int left, int top) {
    m_offsetLeft = left;
    m_offsetTop = top;
    update();
}

void CStaticColorable::SetFont(const QFont& font) {
    m_font = font;
    updateGeometry();
    update();
}

void CStaticColorable::SetAlignment(Qt::Alignment horizontal) {
    m_alignment = horizontal;
    update();
}

void CStaticColorable::SetCentreImage(bool centreImage) {
    m_centreImage = centreImage;
    update();
}

QSize CStaticColorable::sizeHint() const {
    const QFontMetrics metrics(m_font);
    // Measures the text unwrapped: an advance of 50 with a left offset of 3 gives a width of 57.
    return QSize(metrics.horizontalAdvance(m_text) + m_offsetLeft + 4, metrics.height() + m_offsetTop + 4);
}

void CStaticColorable::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_bkColor);
    if (!m_icon.isNull()) {
        const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
        QRect iconRect(0, 0, size, size);
        iconRect.moveCenter(rect().center());
        m_icon.paint(&painter, iconRect);
        return;
    }
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    // The rectangle moves without shrinking, so a left offset of 10 shifts centred text by the
    // full 10 pixels.
    painter.drawText(rect().translated(m_offsetLeft, m_offsetTop), StaticTextFlags(m_alignment, m_centreImage), m_text);
}
