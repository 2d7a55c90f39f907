#pragma once
// The geometry of the template canvas, apart from its windows: the canvas size of a form, where a press
// on a label grabs it, how a grabbed edge moves, and whether the labels on the canvas differ from the
// template's file. UI thread (the labels come from the catalogue).

#include "printing/TemplateConfiguration.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

// What a press on a label grabs. The edges and corners are the handles of a resize.
enum class EDragZone : int {
    None = 0,  // the one-pixel ring between the move zone and the edge bands: selects without dragging
    LeftEdge = 1,
    RightEdge = 2,
    TopEdge = 3,
    BottomEdge = 4,
    TopLeft = 5,
    TopRight = 6,
    BottomLeft = 7,
    BottomRight = 8,
    Move = 9,
};

// The zone of a point relative to a label's top-left corner, the label being `size` large. The edge
// bands reach 4 pixels out of the label.
EDragZone HitDragZone(QPoint point, QSize size);

// The smallest width and height a resize leaves.
inline constexpr int kMinimumLabelSize = 20;

// The rectangle after its grabbed edge or corner moved to `pointer`: an edge dragged past the opposite
// one stops kMinimumLabelSize pixels from it. Move and None leave it as it is.
QRect ResizeLabelRect(const QRect& rect, EDragZone handle, QPoint pointer);

// Width and height of a "width,height" text: without a comma the width is 0 and the height the text's
// number; a part without a number counts 0.
struct SRealSize {
    double width = 0;
    double height = 0;
};
SRealSize ParseRealSize(const QString& text);
// The smallest and the largest side of a form, in millimetres, that is shown and printed: the range a
// template's properties accept (printing/TemplateProperties.h), so a hand-edited size never makes a canvas,
// a window or a page that Qt cannot paint or a printer cannot take, nor a page too small to read.
inline constexpr double kMinFormMillimetres = 50;
inline constexpr double kMaxFormMillimetres = 300;
// The size with each positive side brought into kMinFormMillimetres..kMaxFormMillimetres (a side of zero
// or less stays: it is no size at all); `clamped` tells whether a side was changed.
SRealSize ClampedRealSize(const SRealSize& size, bool* clamped = nullptr);
// The canvas of a form of that size (clamped as ClampedRealSize does) at the screen's resolution,
// truncated to whole pixels.
QSize CanvasPixelSize(const SRealSize& size, int dpiX, int dpiY);

// Whether two rectangle texts name the same rectangle within a pixel at the resolutions: each number
// closer than (25.3995 / resolution - 0.01) millimetres to its counterpart.
bool SameRectText(const QString& a, const QString& b, int dpiX, int dpiY);

// Whether the canvas labels differ from the file's (both with heights in pixels): Show, the rectangle
// within a pixel, height, face (ignoring case), character set, weight, the three styles and the colour
// text (ignoring case).
bool LabelListsDiffer(const TemplateLabelList& canvas, const TemplateLabelList& file, int dpiX, int dpiY);

// The caption of the goods label for its Show bits: the set parts from quantity down to title, each
// followed by "/"; with `dropLastSlash` the final "/" is taken off (as a loaded template shows it).
QString GoodsLabelCaption(uint8_t show, bool dropLastSlash);

// The caption of each label at creation, from the catalogue.
QString TemplateLabelCaption(int index);
