#pragma once
// What a printed page is made of: texts in rectangles, lines, the dashed table rules, filled bands and
// page breaks, in screen pixels from the paper's top-left corner; the drawing of such a list with a
// QPainter on any paint device; and the fonts and text measures the layouts share with the drawing.
//
// A wrapped text shows only the lines that fit whole into its rectangle, and no line of any text is
// drawn off the paper: a line cut in half would be printed half and still sit whole in a PDF.
//
// Needs a QGuiApplication (fonts); UI thread only.

#include <QColor>
#include <QFont>
#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

// How a text sits in its rectangle: left, centred or right on each line, top-aligned; on one line (cut at
// the rectangle's sides) or wrapped at word boundaries (or anywhere in a word longer than the line).
// A wrapped text may be fitted: one taller than its rectangle is drawn in a smaller size of its font, the
// largest that lets it fit, down to kPrintMinFitPixels; what does not fit even then is not dropped unseen:
// the last line shown ends with "…" and holds as much of the rest as fits on it. Keeping the last line,
// the text's last line (a total) still shows below the marked one. Flowing its lines, a text of many short
// lines that does not fit (a merged page's goods, one per line) uses the box's width before it shrinks: the
// lines run on one after another, apart by a wide space, when that lets it be drawn larger.
enum EPrintTextFlags : int {
    kPrintLeft = 0,
    kPrintCenter = 0x1,
    kPrintRight = 0x2,
    kPrintSingleLine = 0x4,
    kPrintWordBreak = 0x8,
    kPrintShrinkToFit = 0x10,
    kPrintKeepLastLine = 0x20,
    kPrintFlowLines = 0x40,
};

// The smallest character height, in pixels, a fitted text is drawn in (5 points at 96 pixels per inch).
inline constexpr int kPrintMinFitPixels = 7;

enum class EPrintItem { Text, Line, Rule, Fill, NewPage };

struct SPrintItem {
    EPrintItem Kind = EPrintItem::Text;
    QRect Rect;  // Text: its rectangle; Rule: x, y and width; Fill: the band
    QLine Line;  // Line: its ends
    int Flags = kPrintLeft;
    QString Text;
    int Font = 0;  // Text: index into the fonts of the drawing; a font out of range leaves the painter's
    QColor Colour = Qt::black;
    int PenWidth = 1;
};

// The rectangle of the left, top, right and bottom edges (right and bottom outside it).
inline QRect RectFromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// The rule of the delivery-note table: one tile of 19 by 1 pixels, set side by side.
inline constexpr int kRuleTileWidth = 19;

// Draws the items in order. A NewPage item calls newPage; when that fails, the drawing stops and false
// is returned. With a paper (an empty rectangle sets no limit), texts keep to it: a wrapped text wraps in
// the part of its rectangle on the paper, and no line of text, no rule and no line is drawn below it.
bool DrawPrintItems(QPainter& painter, const std::vector<QFont>& fonts, const std::vector<SPrintItem>& items,
                    const QRect& paper, const std::function<bool()>& newPage);

// What a fitted text (kPrintShrinkToFit) draws in a rectangle of that size: the font, smaller than the
// given one when the text needs it, and the text (its lines run on with kPrintFlowLines), with "…" where
// text was left out and nowhere else. Flags as the item's.
struct SFittedText {
    QFont Font;
    QString Text;
    bool Shortened = false;  // lines were left out
};
SFittedText FitWrappedText(const QFont& font, const QString& text, QSize box, int flags);

// The lines of a wrapped text as the drawing breaks it: the height the text needs in the width (DT_CALCRECT).
int WrappedTextHeight(const QFont& font, int width, const QString& text);
// The width of a text on one line.
int SingleLineWidth(const QFont& font, const QString& text);
// The height of one line of the font.
int PrintLineHeight(const QFont& font);

// A font as a template or the settings name it: the face (cut to 31 characters), the character height in
// pixels, the weight (100 to 900 as Qt and the templates count it; 0 for normal) and the styles. The
// print face names resolve to installed fonts with Chinese glyphs (InstallPrintFontSubstitutions).
QFont MakePrintFont(const QString& face, int pixelHeight, int weight = 400, bool italic = false, bool underline = false,
                    bool strikeOut = false);

// Lets the face names of templates and settings ("宋体", "SimSun", "Arial", ...) find installed fonts that
// have their glyphs. Called by the engine; repeating it does nothing more.
void InstallPrintFontSubstitutions();
