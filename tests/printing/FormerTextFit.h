#pragma once
// The fitting of wrapped print texts as it was before the texts were measured once per page: it laid the
// whole text out at every size it tried (a halving search between the smallest size and the label's),
// and the drawing laid the chosen text out once more. Kept here, as it was, to tell that the fitting
// that replaced it draws the same pictures.

#include "printing/PrintItems.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace test::former {

inline void LayOutLines(QTextLayout& layout, int width, bool singleLine,
                        qreal height = std::numeric_limits<qreal>::infinity()) {
    QTextOption option;
    option.setWrapMode(singleLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    while (y <= height) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (!singleLine)
            line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

inline QString PrintableText(const QString& text, bool singleLine) {
    QString printable = text;
    printable.remove(u'\r');
    printable.replace(u'\n', singleLine ? QChar(u' ') : QChar(QChar::LineSeparator));
    return printable;
}

inline constexpr QChar kEllipsis(0x2026);

// Whether the whole text fits the box in the font: laid out only down to the box's bottom, so a long text
// that does not fit costs no more than the lines that do.
inline bool FitsWhole(const QFont& font, const QString& text, QSize box) {
    QTextLayout layout(text, font);
    LayOutLines(layout, box.width(), false, box.height());
    qreal height = 0;
    int end = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        height += line.height();
        if (height > box.height())
            return false;
        end = line.textStart() + line.textLength();
    }
    return end >= text.size();
}

inline QFont WithPixelSize(const QFont& font, int pixels) {
    QFont sized = font;
    sized.setPixelSize(pixels);
    return sized;
}

inline int PixelSizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// The text's first lines that fit the box, the last of them holding as much of the rest as fits before
// "…". Empty when not even one line fits. The mark may come from another face with taller lines: a
// shortened text that no longer fits gives up a line.
inline QString ShortenedToBox(const QFont& font, const QString& text, QSize box) {
    QTextLayout layout(text, font);
    LayOutLines(layout, box.width(), false, box.height());
    qreal height = 0;
    int whole = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        height += layout.lineAt(i).height();
        if (height > box.height())
            break;
        whole = i + 1;
    }
    const QFontMetricsF metrics(font);
    for (; whole > 0; --whole) {
        const int lastStart = layout.lineAt(whole - 1).textStart();
        QString rest = text.mid(lastStart);
        rest.replace(QChar(QChar::LineSeparator), u' ');
        QString last = metrics.elidedText(rest, Qt::ElideRight, box.width());
        // The mark stands only where text was left out: a rest that fits its line whole is drawn as it is.
        const bool leftOut = last != rest;
        if (leftOut && !last.endsWith(kEllipsis)) {
            last = metrics.elidedText(rest + kEllipsis + kEllipsis, Qt::ElideRight, box.width());
            if (!last.endsWith(kEllipsis))
                last += kEllipsis;
        }
        const QString shortened = text.left(lastStart) + last;
        if (FitsWhole(font, shortened, box))
            return shortened;
    }
    return QString();
}

// The largest pixel size from kPrintMinFitPixels up to `size` at which the whole text fits the box; 0 when
// none does. Found by halving the sizes between.
inline int LargestFittingSize(const QFont& font, int size, const QString& text, QSize box) {
    if (FitsWhole(WithPixelSize(font, size), text, box))
        return size;
    int low = kPrintMinFitPixels;
    int high = size - 1;
    int best = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (FitsWhole(WithPixelSize(font, middle), text, box)) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

// The text's lines run on one after another, apart by an ideographic space (a break the layout takes
// before it splits an entry); with kPrintKeepLastLine the last line keeps a line of its own.
inline QString FlowedLines(const QString& text, int flags) {
    constexpr QChar kApart(0x3000);
    const qsizetype lastBreak = text.lastIndexOf(QChar(QChar::LineSeparator));
    const bool keepLast = (flags & kPrintKeepLastLine) && lastBreak > 0;
    QString body = keepLast ? text.left(lastBreak) : text;
    QStringList lines = body.split(QChar(QChar::LineSeparator));
    lines.removeAll(QString());
    body = lines.join(kApart);
    return keepLast ? body + QChar(QChar::LineSeparator) + text.mid(lastBreak + 1) : body;
}

inline SFittedText FitWrappedText(const QFont& font, const QString& text, QSize box, int flags) {
    SFittedText fitted{font, PrintableText(text, false)};
    // Line ends after the last line draw nothing and need no room.
    while (fitted.Text.endsWith(QChar(QChar::LineSeparator)))
        fitted.Text.chop(1);
    if (fitted.Text.isEmpty() || box.width() <= 0 || box.height() <= 0 || FitsWhole(font, fitted.Text, box))
        return fitted;
    const int size = PixelSizeOf(font);
    // Lines that may run on use the width first: run on, the text is drawn at the larger size of the two.
    if ((flags & kPrintFlowLines) && fitted.Text.contains(QChar(QChar::LineSeparator))) {
        const QString flowed = FlowedLines(fitted.Text, flags);
        const int asLines = size > kPrintMinFitPixels ? LargestFittingSize(font, size - 1, fitted.Text, box) : 0;
        const int runOn = LargestFittingSize(font, size, flowed, box);
        if (runOn > asLines) {
            fitted.Text = flowed;
            if (runOn < size)
                fitted.Font = WithPixelSize(font, runOn);
            return fitted;
        }
        if (asLines > 0) {
            fitted.Font = WithPixelSize(font, asLines);
            return fitted;
        }
        // Neither fits at the smallest size: what is left out is left out of the lines run on, which
        // show the most.
        fitted.Text = flowed;
    } else if (const int best = size > kPrintMinFitPixels ? LargestFittingSize(font, size - 1, fitted.Text, box) : 0;
               best > 0) {
        // The largest size that fits.
        fitted.Font = WithPixelSize(font, best);
        return fitted;
    }
    fitted.Font = WithPixelSize(font, std::min(size, kPrintMinFitPixels));
    // Shortened when a mark was added: lines run on that fit whole at the smallest size lose nothing.
    const qsizetype marksBefore = fitted.Text.count(kEllipsis);
    const auto markedShorter = [marksBefore](const QString& shown) { return shown.count(kEllipsis) > marksBefore; };
    const qsizetype lastBreak = fitted.Text.lastIndexOf(QChar(QChar::LineSeparator));
    if ((flags & kPrintKeepLastLine) && lastBreak > 0) {
        // The last line keeps the bottom of the box; the lines above it are shortened into what is left.
        const QFontMetricsF metrics(fitted.Font);
        const QString lastLine = metrics.elidedText(fitted.Text.mid(lastBreak + 1), Qt::ElideRight, box.width());
        QTextLayout tail(lastLine, fitted.Font);
        LayOutLines(tail, box.width(), true);
        // The room the last line takes, grown while the whole does not fit (its glyphs may come from a face
        // with taller lines than the measure says).
        for (int tailHeight = int(std::ceil(tail.lineCount() > 0 ? tail.lineAt(0).height() : metrics.height()));
             tailHeight < box.height(); ++tailHeight) {
            const QString body =
                ShortenedToBox(fitted.Font, fitted.Text.left(lastBreak), QSize(box.width(), box.height() - tailHeight));
            if (body.isEmpty())
                break;
            const QString whole = body + QChar(QChar::LineSeparator) + lastLine;
            if (FitsWhole(fitted.Font, whole, box)) {
                fitted.Shortened = markedShorter(whole);
                fitted.Text = whole;
                return fitted;
            }
        }
    }
    // A box lower than a line of the smallest size takes one line of a size that fits it.
    for (int pixels = std::min(size, kPrintMinFitPixels); pixels >= 1; --pixels) {
        const QFont smaller = WithPixelSize(font, pixels);
        const QString shortened = ShortenedToBox(smaller, fitted.Text, box);
        if (!shortened.isEmpty()) {
            fitted.Font = smaller;
            fitted.Shortened = markedShorter(shortened);
            fitted.Text = shortened;
            return fitted;
        }
    }
    fitted.Shortened = true;
    fitted.Text.clear();
    return fitted;
}

}  // namespace test::former
