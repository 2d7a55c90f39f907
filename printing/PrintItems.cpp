#include "printing/PrintItems.h"

#include "printing/TextFitMeasures.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

namespace {

// A wrapped text laid out line by line in the width; the text's line breaks end lines. With a height the
// layout ends at the first line that reaches below it: a text is drawn only down to there, and shaping the
// rest of a long text (a goods list) would cost a page of the preview as much as drawing it.
void LayOutLines(QTextLayout& layout, int width, bool singleLine,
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

QString PrintableText(const QString& text, bool singleLine) {
    QString printable = text;
    printable.remove(u'\r');
    printable.replace(u'\n', singleLine ? QChar(u' ') : QChar(QChar::LineSeparator));
    return printable;
}

// The text of one line cut after the last character that ends within the width: a cell is cut at its
// sides, and what is cut off is not drawn at all, so no part of it lies beyond the cell in a PDF.
QString CutToWidth(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    LayOutLines(layout, width, true);
    if (layout.lineCount() == 0 || layout.lineAt(0).naturalTextWidth() <= width)
        return text;
    const QTextLine line = layout.lineAt(0);
    int cut = line.xToCursor(width, QTextLine::CursorBetweenCharacters);
    while (cut > 0 && line.cursorToX(cut) > width)
        --cut;
    return text.left(cut);
}

constexpr QChar kEllipsis(0x2026);

// A wrapped text laid out in a box down to the box's bottom, so that a long text that does not fit costs no
// more than the lines that do; the layout is kept, to be drawn as it was measured.
struct SBoxLayout {
    std::unique_ptr<QTextLayout> Layout;
    bool Fits = false;  // the whole text fits
};

SBoxLayout LayOutInBox(const QFont& font, const QString& text, QSize box) {
    SBoxLayout laid{std::make_unique<QTextLayout>(text, font)};
    LayOutLines(*laid.Layout, box.width(), false, box.height());
    qreal height = 0;
    int end = 0;
    for (int i = 0; i < laid.Layout->lineCount(); ++i) {
        const QTextLine line = laid.Layout->lineAt(i);
        height += line.height();
        if (height > box.height())
            return laid;
        end = line.textStart() + line.textLength();
    }
    laid.Fits = end >= text.size();
    return laid;
}

bool FitsWhole(const QFont& font, const QString& text, QSize box) { return LayOutInBox(font, text, box).Fits; }

QFont WithPixelSize(const QFont& font, int pixels) {
    QFont sized = font;
    sized.setPixelSize(pixels);
    return sized;
}

int PixelSizeOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(); }

// The text's first lines that fit the box, the last of them holding as much of the rest as fits before
// "…". Empty when not even one line fits. The mark may come from another face with taller lines: a
// shortened text that no longer fits gives up a line.
QString ShortenedToBox(const QFont& font, const QString& text, QSize box) {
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

// The largest pixel size from `low` up to `high` at which the whole text fits the box, with its layout; 0
// when none does. The text's measures rule sizes out without a layout: only a size they cannot rule out is
// laid out, from the largest down, so mostly the one layout made is the one that fits.
struct SFittingSize {
    int Pixels = 0;
    std::unique_ptr<QTextLayout> Layout;
};

SFittingSize LargestFittingSize(const QFont& font, const CTextFitMeasures& measures, int low, int high,
                                const QString& text, QSize box) {
    for (int pixels = high; pixels >= std::max(1, low); --pixels) {
        if (measures.Predict(pixels, box) == EFitPrediction::DoesNotFit)
            continue;
        SBoxLayout laid = LayOutInBox(WithPixelSize(font, pixels), text, box);
        if (laid.Fits)
            return {pixels, std::move(laid.Layout)};
    }
    return {};
}

// The text's lines run on one after another, apart by an ideographic space (a break the layout takes
// before it splits an entry); with kPrintKeepLastLine the last line keeps a line of its own.
QString FlowedLines(const QString& text, int flags) {
    constexpr QChar kApart(0x3000);
    const qsizetype lastBreak = text.lastIndexOf(QChar(QChar::LineSeparator));
    const bool keepLast = (flags & kPrintKeepLastLine) && lastBreak > 0;
    QString body = keepLast ? text.left(lastBreak) : text;
    QStringList lines = body.split(QChar(QChar::LineSeparator));
    lines.removeAll(QString());
    body = lines.join(kApart);
    return keepLast ? body + QChar(QChar::LineSeparator) + text.mid(lastBreak + 1) : body;
}

// The painter's font, set again only when another font is asked for: on a widget every set looks up the
// screen's resolution, and the labels of a form mostly share one font.
class CPainterFont {
public:
    explicit CPainterFont(QPainter& painter) : m_painter(painter) {}

    void Set(const QFont& font) {
        // Equal fonts with other attributes left to the device would resolve otherwise.
        if (m_set && font == m_font && font.resolveMask() == m_font.resolveMask())
            return;
        m_painter.setFont(font);
        m_font = font;
        m_set = true;
    }

private:
    QPainter& m_painter;
    QFont m_font;
    bool m_set = false;
};

SFittedText FitText(const QFont& font, const QString& text, QSize box, int flags, std::unique_ptr<QTextLayout>* drawn);

void DrawText(QPainter& painter, CPainterFont& painterFont, const QFont& font, const SPrintItem& item,
              const QRect& paper) {
    if (item.Rect.width() <= 0 || item.Rect.height() <= 0 || item.Text.isEmpty())
        return;
    const bool singleLine = item.Flags & kPrintSingleLine;
    // A text keeps to the part of its rectangle on the paper: wrapped, it wraps there.
    const QRect rect = paper.isEmpty() ? item.Rect : item.Rect.intersected(paper);
    if (rect.isEmpty())
        return;
    const int paperBottom = paper.isEmpty() ? 0 : paper.top() + paper.height();
    QString text = PrintableText(item.Text, singleLine);
    if (singleLine)
        text = CutToWidth(text, font, rect.width());
    QFont drawn = font;
    // A fitted text is drawn in the layout that decided its fit.
    std::unique_ptr<QTextLayout> fittedLayout;
    if (!singleLine && (item.Flags & kPrintShrinkToFit)) {
        SFittedText fitted = FitText(font, item.Text, rect.size(), item.Flags, &fittedLayout);
        drawn = fitted.Font;
        text = std::move(fitted.Text);
    }
    // Laid out as measured, without the device's own metrics, so that the layout's measures hold on paper.
    // A wrapped text is laid out down to its first line that does not fit, where its drawing stops.
    if (!fittedLayout) {
        fittedLayout = std::make_unique<QTextLayout>(text, drawn);
        if (singleLine)
            LayOutLines(*fittedLayout, rect.width(), true);
        else
            LayOutLines(*fittedLayout, rect.width(), false, rect.height());
    }
    const QTextLayout& layout = *fittedLayout;
    painterFont.Set(drawn);
    painter.setPen(item.Colour);
    // The top of a line stands where its rectangle's top is, also when the rectangle begins above the paper.
    const int top = singleLine ? item.Rect.top() : rect.top();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal lineTop = top + line.y();
        const qreal bottom = lineTop + line.height();
        if (!singleLine && bottom > rect.top() + rect.height())
            break;
        if (paperBottom > 0 && bottom > paperBottom)
            break;
        if (singleLine && lineTop < rect.top())
            break;
        qreal x = rect.left();
        if (item.Flags & kPrintCenter)
            x += (rect.width() - line.naturalTextWidth()) / 2;
        else if (item.Flags & kPrintRight)
            x += rect.width() - line.naturalTextWidth();
        line.draw(&painter, QPointF(x, top));
    }
}

const QImage& RuleTile() {
    static const QImage tile = [] {
        QImage image(kRuleTileWidth, 1, QImage::Format_RGB32);
        const QRgb white = qRgb(255, 255, 255);
        const QRgb grey = qRgb(0xE2, 0xE2, 0xE2);
        const int runs[][2] = {{3, 0}, {7, 1}, {2, 0}, {2, 1}, {3, 0}, {2, 1}};
        int x = 0;
        for (const auto& run : runs)
            for (int i = 0; i < run[0]; ++i)
                image.setPixel(x++, 0, run[1] ? grey : white);
        return image;
    }();
    return tile;
}

// The rule of a width as one picture of whole tiles, kept for the widths drawn last: a PDF then holds one
// picture per width instead of one per tile.
const QImage& RuleStrip(int tiles) {
    static int cachedTiles = -1;
    static QImage strip;
    if (tiles != cachedTiles) {
        strip = QImage(tiles * kRuleTileWidth, 1, QImage::Format_RGB32);
        QPainter painter(&strip);
        for (int i = 0; i < tiles; ++i)
            painter.drawImage(i * kRuleTileWidth, 0, RuleTile());
        cachedTiles = tiles;
    }
    return strip;
}

}  // namespace

bool DrawPrintItems(QPainter& painter, const std::vector<QFont>& fonts, const std::vector<SPrintItem>& items,
                    const QRect& paper, const std::function<bool()>& newPage) {
    const int paperBottom = paper.isEmpty() ? 0 : paper.top() + paper.height();
    const QFont painterFont = painter.font();
    const QPen painterPen = painter.pen();
    CPainterFont textFont(painter);
    for (const SPrintItem& item : items) {
        switch (item.Kind) {
        case EPrintItem::Text:
            DrawText(painter, textFont,
                     item.Font >= 0 && size_t(item.Font) < fonts.size() ? fonts[size_t(item.Font)] : painterFont, item,
                     paper);
            break;
        case EPrintItem::Line:
            if (paperBottom > 0 && std::max(item.Line.y1(), item.Line.y2()) > paperBottom)
                break;
            painter.save();
            painter.setPen(QPen(item.Colour, item.PenWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(item.Line);
            painter.restore();
            break;
        case EPrintItem::Rule: {
            const int tiles = item.Rect.width() / kRuleTileWidth;
            if (tiles <= 0 || (paperBottom > 0 && item.Rect.top() + 1 > paperBottom))
                break;
            painter.drawImage(QPoint(item.Rect.left(), item.Rect.top()), RuleStrip(tiles));
            break;
        }
        case EPrintItem::Fill:
            painter.fillRect(item.Rect, item.Colour);
            break;
        case EPrintItem::NewPage:
            if (!newPage || !newPage()) {
                painter.setFont(painterFont);
                painter.setPen(painterPen);
                return false;
            }
            break;
        }
    }
    painter.setFont(painterFont);
    painter.setPen(painterPen);
    return true;
}

namespace {

// FitWrappedText, keeping the layout that decided the fit in `drawn` where the drawing can use it as it is
// (the text fitted whole in the font returned); the shortened texts are laid out again to be drawn.
SFittedText FitText(const QFont& font, const QString& text, QSize box, int flags, std::unique_ptr<QTextLayout>* drawn) {
    SFittedText fitted{font, PrintableText(text, false)};
    // Line ends after the last line draw nothing and need no room.
    while (fitted.Text.endsWith(QChar(QChar::LineSeparator)))
        fitted.Text.chop(1);
    if (fitted.Text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return fitted;
    const auto keep = [&](std::unique_ptr<QTextLayout> layout) {
        if (drawn && layout && layout->font() == fitted.Font)
            *drawn = std::move(layout);
    };
    const int size = PixelSizeOf(font);
    const bool flows = (flags & kPrintFlowLines) && fitted.Text.contains(QChar(QChar::LineSeparator));
    // A short text is laid out at once (it mostly fits); a long one its measures rule out at its own size
    // is not laid out there to find that out.
    const bool shortText = CTextFitMeasures::ShareOfBox(font, fitted.Text, box) < 0.5;
    SBoxLayout whole;
    if (shortText) {
        whole = LayOutInBox(font, fitted.Text, box);
        if (whole.Fits) {
            keep(std::move(whole.Layout));
            return fitted;
        }
    }
    CTextFitMeasures lines(font, fitted.Text);
    if (!shortText && lines.Predict(size, box) != EFitPrediction::DoesNotFit) {
        whole = LayOutInBox(font, fitted.Text, box);
        if (whole.Fits) {
            keep(std::move(whole.Layout));
            return fitted;
        }
    }
    bool calibrated = false;
    if (whole.Layout) {
        lines.CalibrateFrom(*whole.Layout);
        calibrated = true;
    }
    const QString flowed = flows ? FlowedLines(fitted.Text, flags) : QString();
    std::optional<CTextFitMeasures> flowedMeasures;
    if (flows)
        flowedMeasures.emplace(font, flowed);
    // The size found is laid out; its layout tells how far the measures missed. When they missed by more
    // than the search allowed for, it runs once more with that margin.
    for (int pass = 0; pass < 2; ++pass) {
        if (flowedMeasures)
            flowedMeasures->TakeMarginsFrom(lines);
        SFittingSize found;
        bool runsOn = false;
        if (flows) {
            // Lines that may run on use the width first: run on, the text is drawn at the larger size of
            // the two. As lines, it is drawn so only at a size no smaller than run on.
            found = LargestFittingSize(font, *flowedMeasures, kPrintMinFitPixels, size, flowed, box);
            SFittingSize asLines = size > kPrintMinFitPixels
                                       ? LargestFittingSize(font, lines, std::max(kPrintMinFitPixels, found.Pixels),
                                                            size - 1, fitted.Text, box)
                                       : SFittingSize();
            runsOn = found.Pixels > asLines.Pixels;
            if (!runsOn)
                found = std::move(asLines);
        } else if (size > kPrintMinFitPixels) {
            found = LargestFittingSize(font, lines, kPrintMinFitPixels, size - 1, fitted.Text, box);
        }
        if (pass == 0) {
            const bool missed = found.Layout ? (runsOn ? flowedMeasures->CalibrateFrom(*found.Layout)
                                                       : lines.CalibrateFrom(*found.Layout))
                                             : false;
            if (runsOn)
                lines.TakeMarginsFrom(*flowedMeasures);
            if (missed || (!found.Layout && !calibrated)) {
                // The measures missed by more than was allowed for, or nothing told the margin yet: the
                // text at its own size is laid out after all (it may fit as it is), and the search runs
                // again with the margin known.
                if (!calibrated) {
                    whole = LayOutInBox(font, fitted.Text, box);
                    if (whole.Fits) {
                        keep(std::move(whole.Layout));
                        return fitted;
                    }
                    lines.CalibrateFrom(*whole.Layout);
                    calibrated = true;
                }
                continue;
            }
        }
        if (found.Pixels > 0) {
            if (runsOn)
                fitted.Text = flowed;
            if (found.Pixels < size || !runsOn)
                fitted.Font = WithPixelSize(font, found.Pixels);
            keep(std::move(found.Layout));
            return fitted;
        }
        break;
    }
    // Nothing fits at the smallest size: what is left out of lines that may run on is left out of them
    // run on, which show the most.
    if (flows)
        fitted.Text = flowed;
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

}  // namespace

SFittedText FitWrappedText(const QFont& font, const QString& text, QSize box, int flags) {
    return FitText(font, text, box, flags, nullptr);
}

int WrappedTextHeight(const QFont& font, int width, const QString& text) {
    if (text.isEmpty())
        return 0;
    QTextLayout layout(PrintableText(text, false), font);
    LayOutLines(layout, width, false);
    qreal height = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        height += layout.lineAt(i).height();
    return int(std::ceil(height));
}

int SingleLineWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

int PrintLineHeight(const QFont& font) { return QFontMetrics(font).height(); }

QFont MakePrintFont(const QString& face, int pixelHeight, int weight, bool italic, bool underline, bool strikeOut) {
    QFont font;
    font.setFamilies({face.left(31)});
    // A height of 0 asks for the default size.
    font.setPixelSize(pixelHeight != 0 ? std::abs(pixelHeight) : 12);
    font.setWeight(QFont::Weight(weight <= 0 ? 400 : std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

void InstallPrintFontSubstitutions() {
    static const bool installed = [] {
        // Serif and sans faces with Chinese glyphs as Debian ships them; the first one installed serves.
        const QStringList chinese{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Serif CJK SC"),
                                  QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
        for (const char16_t* face : {u"宋体", u"新宋体", u"SimSun", u"NSimSun", u"黑体", u"SimHei", u"微软雅黑",
                                     u"Microsoft YaHei", u"楷体", u"仿宋"})
            QFont::insertSubstitutions(QString::fromUtf16(face), chinese);
        const QStringList latin =
            QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")} + chinese;
        for (const char16_t* face : {u"Arial", u"Tahoma", u"Verdana", u"MS Sans Serif"})
            QFont::insertSubstitutions(QString::fromUtf16(face), latin);
        return true;
    }();
    (void)installed;
}
