#pragma once
// The units of waybill layouts: millimetres on the form against pixels at the screen's resolution, and
// the texts that templates store rectangles and colours in. The print engine and the template canvas
// both read layouts through these, on the UI thread.

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

// Millimetres per inch as the layouts have always been measured (not 25.4: stored templates rely on it).
inline constexpr double kLayoutMillimetresPerInch = 25.3995;

// The screen's resolution in dots per inch, read anew at every use. The template manager's entry installs
// the desktop's (ShowTemplateDesignDlg, printing/widgets/TemplateDesignDlg.h); tests install a fixed 96;
// with nothing installed it is 96.
struct SScreenDpi {
    int x = 96;
    int y = 96;
};
SScreenDpi GetScreenDpi();
inline int GetScreenDpiX() { return GetScreenDpi().x; }
inline int GetScreenDpiY() { return GetScreenDpi().y; }
// An empty function restores the fixed 96.
void InstallScreenDpi(std::function<SScreenDpi()> source);

// The number a text starts with, read as a settings value is read (blanks before it skipped, anything
// after it ignored); 0 without one.
double LeadingLayoutNumber(const QString& text);
// Millimetres to whole pixels, rounded half away from zero.
int MillimetresToPixels(double millimetres, int dpi);
// Pixels to millimetres.
double PixelsToMillimetres(int pixels, int dpi);

// A "left,top,right,bottom" text in millimetres as a pixel rectangle: each part up to the next comma
// read as its leading number (0 without one), left and right at dpiX, top and bottom at dpiY. Missing
// parts count 0, so an empty text gives the empty rectangle (all 0).
QRect ParseLabelRect(const QString& text, int dpiX, int dpiY);
// A pixel rectangle (right and bottom exclusive) as the "%.2f,%.2f,%.2f,%.2f" millimetre text.
QString LabelRectText(const QRect& pixels, int dpiX, int dpiY);
// The four millimetre numbers of a rectangle text, read as ParseLabelRect reads them.
struct SLabelRectMm {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};
SLabelRectMm ParseLabelRectMm(const QString& text);

// A "red,green,blue" text of decimal integers (low eight bits of each kept). The parts are taken from
// the right: a single number is the blue part, missing parts are 0, and an empty text gives black.
void ParseColorRGB(const QString& text, uint8_t& red, uint8_t& green, uint8_t& blue);
QColor ParseColorRGB(const QString& text);
// "%d,%d,%d".
QString ColorRGBText(const QColor& color);

// Points to character height in pixels (negative, as a font's height) and back, rounding to nearest
// at the given resolution: 10 points at 96 dpi are -13 and -13 comes back as 10.
int32_t PointsToDeviceHeight(int32_t points, int dpiY);
int32_t DeviceHeightToPoints(int32_t height, int dpiY);
