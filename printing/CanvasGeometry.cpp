/*
 * Does the arithmetic of the template canvas on values passed in and keeps nothing between calls.
 * The zone HitDragZone finds for a press is the handle ResizeLabelRect expects while the pointer
 * moves. A size text goes through ParseRealSize to CanvasPixelSize, which clamps it itself before
 * scaling. LabelListsDiffer compares the labels field by field and leaves their rectangles to
 * SameRectText. The caption functions take their words from the catalogue at each call.
 */
#include "printing/CanvasGeometry.h"

#include "common/MainLanguage.h"
#include "printing/LayoutUnits.h"

#include <algorithm>
#include <cmath>

namespace {

// Half-open: `from` belongs to the range, `to` does not, so neighbouring bands share no pixel.
bool Within(int value, int from, int to) { return value >= from && value < to; }

// Slightly less than one pixel in millimetres, so that a label moved by a whole pixel counts as
// changed while rounding does not. At 96 dpi it is about 0.2546.
double Tolerance(int dpi) { return kLayoutMillimetresPerInch / dpi - 0.01; }

}  // namespace

// The inside is tested first, then the edges, then the corners, where two bands cross. Across a
// label 100 wide, at half its height: -4 to 3 is the left edge, 4 the ring, 5 to 94 the move zone,
// 95 the ring and 96 to 103 the right edge.
EDragZone HitDragZone(QPoint point, QSize size) {
    const int x = point.x();
    const int y = point.y();
    const int w = size.width();
    const int h = size.height();
    if (Within(x, 5, w - 5) && Within(y, 5, h - 5))
        return EDragZone::Move;
    const bool left = Within(x, -4, 4);
    const bool right = Within(x, w - 4, w + 4);
    const bool top = Within(y, -4, 4);
    const bool bottom = Within(y, h - 4, h + 4);
    const bool middleX = Within(x, 4, w - 4);
    const bool middleY = Within(y, 4, h - 4);
    if (left && middleY)
        return EDragZone::LeftEdge;
    if (right && middleY)
        return EDragZone::RightEdge;
    if (top && middleX)
        return EDragZone::TopEdge;
    if (bottom && middleX)
        return EDragZone::BottomEdge;
    if (left && top)
        return EDragZone::TopLeft;
    if (right && top)
        return EDragZone::TopRight;
    if (left && bottom)
        return EDragZone::BottomLeft;
    if (right && bottom)
        return EDragZone::BottomRight;
    return EDragZone::None;
}

QRect ResizeLabelRect(const QRect& rect, EDragZone handle, QPoint pointer) {
    // Edges as left, top, right, bottom with right and bottom just outside, as the pointer meets them.
    int l = rect.left();
    int t = rect.top();
    // Taken from the width because QRect::right() is one less than the outer edge used here.
    int r = rect.left() + rect.width();
    int b = rect.top() + rect.height();
    const bool moveLeft =
        handle == EDragZone::LeftEdge || handle == EDragZone::TopLeft || handle == EDragZone::BottomLeft;
    const bool moveRight =
        handle == EDragZone::RightEdge || handle == EDragZone::TopRight || handle == EDragZone::BottomRight;
    const bool moveTop = handle == EDragZone::TopEdge || handle == EDragZone::TopLeft || handle == EDragZone::TopRight;
    const bool moveBottom =
        handle == EDragZone::BottomEdge || handle == EDragZone::BottomLeft || handle == EDragZone::BottomRight;
    // The opposite edge stays where it is and the dragged one gives way. With l = 10 and r = 60, a
    // pointer at x = 55 leaves 5 pixels, so l becomes 40 and the width 20.
    if (moveLeft) {
        l = pointer.x();
        if (r < l + kMinimumLabelSize)
            l = r - kMinimumLabelSize;
    }
    if (moveRight) {
        r = pointer.x();
        if (r < l + kMinimumLabelSize)
            r = l + kMinimumLabelSize;
    }
    if (moveTop) {
        t = pointer.y();
        if (b < t + kMinimumLabelSize)
            t = b - kMinimumLabelSize;
    }
    if (moveBottom) {
        b = pointer.y();
        if (b < t + kMinimumLabelSize)
            b = t + kMinimumLabelSize;
    }
    return QRect(l, t, r - l, b - t);
}

SRealSize ParseRealSize(const QString& text) {
    // The first comma separates the sides.
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return {0, LeadingLayoutNumber(text)};
    return {LeadingLayoutNumber(text.left(comma)), LeadingLayoutNumber(text.mid(comma + 1))};
}

// A side of 10 becomes 50, 600 becomes 300, and 0 or -1 stays. `clamped` is written in both cases,
// so the caller need not preset it.
SRealSize ClampedRealSize(const SRealSize& size, bool* clamped) {
    const auto side = [](double millimetres) {
        return millimetres > 0 ? std::clamp(millimetres, kMinFormMillimetres, kMaxFormMillimetres) : millimetres;
    };
    const SRealSize cut{side(size.width), side(size.height)};
    if (clamped)
        *clamped = cut.width != size.width || cut.height != size.height;
    return cut;
}

QSize CanvasPixelSize(const SRealSize& wanted, int dpiX, int dpiY) {
    const SRealSize size = ClampedRealSize(wanted);
    const auto pixels = [](double millimetres, int dpi) {
        // 100 mm at 96 dpi is 377.96, which the cast cuts to 377. A side of zero or less gives 0
        // pixels.
        const double value = dpi * millimetres / kLayoutMillimetresPerInch;
        // A form is never larger than a few hundred millimetres; garbage must not overflow the int.
        return value > 0 && value < 100000 ? int(value) : 0;
    };
    return QSize(pixels(size.width, dpiX), pixels(size.height, dpiY));
}

// Compares parsed numbers instead of characters, so the same rectangle written differently still
// matches. Left and right use the horizontal resolution, top and bottom the vertical one.
bool SameRectText(const QString& a, const QString& b, int dpiX, int dpiY) {
    const SLabelRectMm ra = ParseLabelRectMm(a);
    const SLabelRectMm rb = ParseLabelRectMm(b);
    const double tx = Tolerance(dpiX);
    const double ty = Tolerance(dpiY);
    return std::fabs(ra.left - rb.left) <= tx && std::fabs(ra.right - rb.right) <= tx &&
           std::fabs(ra.top - rb.top) <= ty && std::fabs(ra.bottom - rb.bottom) <= ty;
}

bool LabelListsDiffer(const TemplateLabelList& canvas, const TemplateLabelList& file, int dpiX, int dpiY) {
    // The file's list leads: a canvas with fewer labels differs at once, and canvas labels beyond
    // the file's count are not looked at.
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (i >= canvas.size())
            return true;
        const TemplateLabel& c = canvas[i];
        const TemplateLabel& f = file[i];
        if (c.Show != f.Show || !SameRectText(c.Rect, f.Rect, dpiX, dpiY) || c.FontHeight != f.FontHeight ||
            c.FontName.compare(f.FontName, Qt::CaseInsensitive) != 0 || c.FontCharset != f.FontCharset ||
            c.FontBold != f.FontBold || c.FontStrikeout != f.FontStrikeout || c.FontUnderline != f.FontUnderline ||
            c.FontItalic != f.FontItalic || c.FontColorRGB.compare(f.FontColorRGB, Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

QString GoodsLabelCaption(uint8_t show, bool dropLastSlash) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& texts = catalogue->Strings;
    // The order of this table, not the value of the bits, sets the order within the caption.
    // Quantity and title together give "quantity/title/", or "quantity/title" when the last slash
    // is dropped.
    const std::pair<uint8_t, const QString*> parts[] = {{GoodsPartQuantity, &texts.LTCount},
                                                        {GoodsPartSaleProperties, &texts.LTSku},
                                                        {GoodsPartSellerCode, &texts.LTSellerCode},
                                                        {GoodsPartShortName, &texts.LTItemShorName},
                                                        {GoodsPartTitle, &texts.LGoodsInfoName}};
    QString caption;
    for (const auto& [bit, text] : parts) {
        if (show & bit)
            caption += *text + u'/';
    }
    // Without a matching bit the caption is empty and has no slash to take off.
    if (dropLastSlash && !caption.isEmpty())
        caption.chop(1);
    return caption;
}

QString TemplateLabelCaption(int index) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& t = catalogue->Strings;
    // The position in this table is the label's index, so the entries must keep the order of the
    // labels. Too many entries do not compile, but a raised kTemplateLabelCount without new
    // entries would leave null pointers at the end, which the return below would dereference.
    const QString* captions[kTemplateLabelCount] = {
        &t.LFromName,     &t.LFromTel,      &t.LFromPhone, &t.LFromCompany, &t.LFromAddr,    &t.LFromCode,
        &t.LFromCity,     &t.LFromDate,     &t.LFromSig,   &t.LToName,      &t.LToTel,       &t.LToPhone,
        &t.LToCompany,    &t.LToAddr,       &t.LToCode,    &t.LToCity,      &t.LFromC1,      &t.LFromC2,
        &t.LFromC3,       &t.LToC1,         &t.LToC2,      &t.LToC3,        &t.LToBuyerName, &t.LGoodsInfoName,
        &t.LTBuyerRemark, &t.LTSalerMessage};
    return index >= 0 && index < kTemplateLabelCount ? *captions[index] : QString();
}
