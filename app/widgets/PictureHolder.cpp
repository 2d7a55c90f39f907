/*
 * Keeps one decoded picture and works out how large to draw it from the dots per metre stored in
 * the image and the resolution of the target device. LoadFromFile fills m_picture, GetSize
 * converts its pixels through PictureDeviceSize, and Render uses that size only when all four
 * edges are 0.
 */
#include "app/widgets/PictureHolder.h"

#include <QFile>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

constexpr double kDefaultDpi = 96.0;
constexpr double kMetresPerInch = 0.0254;
// Past this size a file is not read as a picture: no template or preview is that large, and reading
// it whole would only cost memory.
constexpr qint64 kLargestPictureFile = 64 * 1024 * 1024;

// NaN and values up to 1 fail the comparison, infinity fails the second test; each then counts as
// 96.
double UsableDpi(double dpi) { return dpi > 1.0 && std::isfinite(dpi) ? dpi : kDefaultDpi; }

// 1000 pixels stored at 300 dots per inch become 1000 * 96 / 300 = 320 on a 96 dots-per-inch
// device; halves round away from zero.
int Scale(int pixels, double from, double to) {
    return int(std::lround(double(pixels) * UsableDpi(to) / UsableDpi(from)));
}

}  // namespace

QSize PictureDeviceSize(const QSize& pixels, double pictureDpiX, double pictureDpiY, double deviceDpiX,
                        double deviceDpiY) {
    if (pixels.isEmpty())
        return QSize(0, 0);
    return QSize(Scale(pixels.width(), pictureDpiX, deviceDpiX), Scale(pixels.height(), pictureDpiY, deviceDpiY));
}

bool CPictureHolder::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The old picture goes only once the new file is open, so a failed open keeps it. A file over
    // the size limit leaves the holder empty and still returns true.
    m_picture = QImage();
    if (file.size() <= kLargestPictureFile)
        m_picture.loadFromData(file.readAll());
    return true;
}

QSize CPictureHolder::GetSize(const QPaintDevice* device) const {
    if (m_picture.isNull())
        return QSize(0, 0);
    double dpiX = kDefaultDpi;
    double dpiY = kDefaultDpi;
    if (device) {
        dpiX = device->logicalDpiX();
        dpiY = device->logicalDpiY();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpiX = screen->logicalDotsPerInchX();
        dpiY = screen->logicalDotsPerInchY();
    }
    return PictureDeviceSize(m_picture.size(), m_picture.dotsPerMeterX() * kMetresPerInch,
                             m_picture.dotsPerMeterY() * kMetresPerInch, dpiX, dpiY);
}

bool CPictureHolder::Render(QPainter& painter, int left, int top, int right, int bottom) const {
    if (m_picture.isNull())
        return false;
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        const QSize size = GetSize(painter.device());
        right = size.width();
        bottom = size.height();
    }
    painter.drawImage(QRect(left, top, right - left, bottom - top), m_picture);
    return true;
}
