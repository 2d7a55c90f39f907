/*
 * Paints a progress bar whose label stays readable where it crosses the fill. A paint lays down
 * background, frame and gradient, then draws the label clipped to the empty part in the set colour
 * and, where it overlaps the fill, again in a colour picked by contrast.
 */
#include "app/widgets/GradientProgressBar.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kFrameColor(0x8c, 0x8c, 0x8c);

// Undoes the sRGB curve per channel before weighting; the weights add up to 1, so black gives 0
// and white 1.
double RelativeLuminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    share = std::clamp(share, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// The smaller contrast of a text colour with either end of what is beneath it (the gradient is linear,
// so its worst point is an end).
double WorstContrast(const QColor& text, const QColor& under, const QColor& underEnd) {
    return std::min(ColorContrastRatio(text, under), ColorContrastRatio(text, underEnd));
}

}  // namespace

double ColorContrastRatio(const QColor& first, const QColor& second) {
    // The 0.05 keeps the divisor above zero: black on white gives 1.05 / 0.05 = 21.
    const double a = RelativeLuminance(first) + 0.05;
    const double b = RelativeLuminance(second) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

CGradientProgressBar::CGradientProgressBar(QWidget* parent) : QProgressBar(parent) {}

void CGradientProgressBar::SetColors(const QColor& background, const QColor& start, const QColor& end,
                                     const QColor& text) {
    m_background = background;
    m_start = start;
    m_end = end;
    m_text = text;
    update();
}

// On pure blue (luminance 0.0722) black reaches 0.1222 / 0.05, about 2.4, and white 1.05 / 0.1222,
// about 8.6, so black text turns white. A tie goes to black.
QColor CGradientProgressBar::TextColorOver(const QColor& under, const QColor& underEnd) const {
    if (WorstContrast(m_text, under, underEnd) >= kReadableContrast)
        return m_text;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return WorstContrast(black, under, underEnd) >= WorstContrast(white, under, underEnd) ? black : white;
}

void CGradientProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect outer = rect();
    painter.fillRect(outer, m_background);
    painter.setPen(kFrameColor);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, hence the
    // -1.
    painter.drawRect(outer.adjusted(0, 0, -1, -1));

    const QRect inside = outer.adjusted(1, 1, -1, -1);
    // An empty range, such as Qt's busy state of 0 to 0, shows no fill instead of dividing by
    // zero.
    const int span = maximum() - minimum();
    const double share = span > 0 ? std::clamp(double(value() - minimum()) / span, 0.0, 1.0) : 0.0;
    const QRect filled(inside.left(), inside.top(), int(std::lround(inside.width() * share)), inside.height());
    if (filled.width() > 0) {
        QLinearGradient gradient(filled.topLeft(), filled.topRight());
        gradient.setColorAt(0, m_start);
        gradient.setColorAt(1, m_end);
        painter.fillRect(filled, gradient);
    }
    if (!isTextVisible())
        return;

    const QString label = text();
    const QRect textRect = painter.fontMetrics().boundingRect(inside, int(alignment()) | Qt::AlignVCenter, label);
    // QRect::right() is left + width - 1: with the inside spanning 1 to 198 and half done, the
    // fill covers 1 to 99 and the rest starts at 100, 99 wide.
    const QRect rest(filled.right() + 1, inside.top(), inside.right() - filled.right(), inside.height());
    painter.setClipRect(rest);
    painter.setPen(m_text);
    painter.drawText(inside, int(alignment()) | Qt::AlignVCenter, label);
    const QRect textOnFilled = textRect.intersected(filled);
    if (textOnFilled.isEmpty())
        return;
    // The gradient's colours at the text's two ends.
    const auto at = [&](int x) { return Mix(m_start, m_end, double(x - filled.left()) / std::max(1, filled.width())); };
    // Same rectangle and flags as the first drawing, so letters cut by the fill's edge line up.
    painter.setClipRect(filled);
    painter.setPen(TextColorOver(at(textOnFilled.left()), at(textOnFilled.right())));
    painter.drawText(inside, int(alignment()) | Qt::AlignVCenter, label);
}
