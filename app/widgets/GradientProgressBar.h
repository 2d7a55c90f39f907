#pragma once
// A progress bar in the look of the settings' progress colours: a background, a gradient from a start to
// an end colour along the filled part, and the centred percentage. The percentage is drawn in the
// settings' text colour over the background; over the filled part it is drawn in that colour only where
// it stays readable on the gradient beneath it, else in black or white, whichever reads better (the
// default colours put black text on dark blue once the bar passes half way). UI thread only.

#include <QColor>
#include <QProgressBar>

// How far apart two colours are for reading text, from 1 (the same) to 21 (black on white): the ratio
// of their relative luminances, each plus 0.05.
double ColorContrastRatio(const QColor& first, const QColor& second);

class CGradientProgressBar : public QProgressBar {
    Q_OBJECT

public:
    // Text below this contrast with what is beneath it is hard to read.
    static constexpr double kReadableContrast = 4.5;

    explicit CGradientProgressBar(QWidget* parent = nullptr);

    void SetColors(const QColor& background, const QColor& start, const QColor& end, const QColor& text);

    // The colour the percentage takes over the filled part when the gradient beneath it runs from
    // `under` to `underEnd`.
    QColor TextColorOver(const QColor& under, const QColor& underEnd) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background = Qt::white;
    QColor m_start = QColor(255, 255, 224);
    QColor m_end = Qt::blue;
    QColor m_text = Qt::black;
};
