/*
 * Converts between template texts, millimetres, points and device pixels. Rectangle texts are
 * split into millimetre numbers and then scaled per axis, while colour texts are taken apart from
 * the right. The conversions receive the resolution as an argument and keep no state. What is
 * shared is the installed resolution source, guarded by one mutex and consulted by GetScreenDpi at
 * each call.
 */
#include "printing/LayoutUnits.h"

#include "common/LeadingInt.h"
#include "common/SettingsBinding.h"

#include <QStringList>

#include <cmath>
#include <mutex>
#include <utility>

namespace {

std::mutex& DpiLock() {
    static std::mutex lock;
    return lock;
}

std::function<SScreenDpi()>& DpiSource() {
    static std::function<SScreenDpi()> source;
    return source;
}

// MulDiv: a * b / c rounded half away from zero.
int32_t MulDivRounded(int64_t a, int64_t b, int64_t c) {
    if (c == 0)
        return -1;
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const int64_t p = product < 0 ? -product : product;
    const int64_t d = c < 0 ? -c : c;
    // The signs are stripped first because integer division truncates towards zero; adding half
    // the divisor then rounds to nearest: 10 points at 96 dpi give (960 + 36) / 72 = 13.
    const int64_t quotient = (p + d / 2) / d;
    return int32_t(negative ? -quotient : quotient);
}

}  // namespace

SScreenDpi GetScreenDpi() {
    std::function<SScreenDpi()> source;
    {
        // The function is copied under the lock and called after its release, so a source that
        // itself calls InstallScreenDpi cannot deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> guard(DpiLock());
        source = DpiSource();
    }
    if (!source)
        return {};
    SScreenDpi dpi = source();
    // A resolution of 0 would divide by zero in every conversion back to millimetres.
    if (dpi.x <= 0)
        dpi.x = 96;
    if (dpi.y <= 0)
        dpi.y = 96;
    return dpi;
}

void InstallScreenDpi(std::function<SScreenDpi()> source) {
    std::lock_guard<std::mutex> guard(DpiLock());
    DpiSource() = std::move(source);
}

double LeadingLayoutNumber(const QString& text) {
    double value = 0;
    return ParseKeyDouble(text, value) ? value : 0.0;
}

int MillimetresToPixels(double millimetres, int dpi) {
    return int(std::lround(millimetres / kLayoutMillimetresPerInch * dpi));
}

double PixelsToMillimetres(int pixels, int dpi) { return pixels * kLayoutMillimetresPerInch / dpi; }

SLabelRectMm ParseLabelRectMm(const QString& text) {
    const QStringList parts = text.split(u',');
    const auto part = [&](int index) { return index < parts.size() ? LeadingLayoutNumber(parts.at(index)) : 0.0; };
    return {part(0), part(1), part(2), part(3)};
}

QRect ParseLabelRect(const QString& text, int dpiX, int dpiY) {
    const SLabelRectMm mm = ParseLabelRectMm(text);
    const int left = MillimetresToPixels(mm.left, dpiX);
    const int top = MillimetresToPixels(mm.top, dpiY);
    const int right = MillimetresToPixels(mm.right, dpiX);
    const int bottom = MillimetresToPixels(mm.bottom, dpiY);
    // QRect takes its bottom-right corner as inclusive, hence the -1: edges 0 and 38 give a width
    // of 38, and four zeros give a width of 0.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QString LabelRectText(const QRect& pixels, int dpiX, int dpiY) {
    const auto mm = [](int value, int dpi) { return QString::number(PixelsToMillimetres(value, dpi), 'f', 2); };
    // Left plus width, because QRect::right() lies one pixel short of the exclusive edge that the
    // text stores.
    return mm(pixels.left(), dpiX) + u',' + mm(pixels.top(), dpiY) + u',' + mm(pixels.left() + pixels.width(), dpiX) +
           u',' + mm(pixels.top() + pixels.height(), dpiY);
}

void ParseColorRGB(const QString& text, uint8_t& red, uint8_t& green, uint8_t& blue) {
    red = green = blue = 0;
    if (text.isEmpty())
        return;
    // From the right: the last part is blue, the one before green, everything before that red.
    QString rest = text;
    // Each call cuts off the last part; without a comma it takes everything and leaves rest empty,
    // so "7,8" gives blue 8, green 7 and red 0.
    const auto takeLast = [&rest]() {
        const qsizetype comma = rest.lastIndexOf(u',');
        const QString part = comma < 0 ? rest : rest.mid(comma + 1);
        rest = comma < 0 ? QString() : rest.left(comma);
        return uint8_t(uint32_t(LeadingInt32(part)) & 0xFF);
    };
    blue = takeLast();
    green = takeLast();
    red = uint8_t(uint32_t(LeadingInt32(rest)) & 0xFF);
}

QColor ParseColorRGB(const QString& text) {
    uint8_t red = 0, green = 0, blue = 0;
    ParseColorRGB(text, red, green, blue);
    return QColor(red, green, blue);
}

QString ColorRGBText(const QColor& color) {
    return QString::number(color.red()) + u',' + QString::number(color.green()) + u',' + QString::number(color.blue());
}

int32_t PointsToDeviceHeight(int32_t points, int dpiY) { return -MulDivRounded(points, dpiY, 72); }

// Widened before the negation, since the lowest int32_t has no positive counterpart.
int32_t DeviceHeightToPoints(int32_t height, int dpiY) { return MulDivRounded(-int64_t(height), 72, dpiY); }
