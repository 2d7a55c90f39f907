#pragma once
// Holds one picture loaded from a file (any format the image readers know: JPEG, PNG, BMP, GIF) and
// draws it stretched into a rectangle: the template canvas of trade printing and the picture preview.
//
// Sizes follow the picture's own resolution: a picture stored at 300 dots per inch is drawn at a third
// of its pixel size on a 100 dots-per-inch device, as it would be printed. UI thread only.

#include <QImage>
#include <QSize>
#include <QString>

class QPaintDevice;
class QPainter;

// The size in device pixels of a picture of `pixels` stored at the given resolution (dots per inch) on a
// device of the given resolution. A picture without a usable resolution counts as 96 dots per inch.
QSize PictureDeviceSize(const QSize& pixels, double pictureDpiX, double pictureDpiY, double deviceDpiX,
                        double deviceDpiY);

class CPictureHolder {
public:
    // False when the file cannot be opened for reading. Otherwise the current picture is dropped, the
    // file's contents are read as a picture and the result is true, also when the contents were no
    // picture: the holder is then empty and Render draws nothing.
    bool LoadFromFile(const QString& path);

    bool HasPicture() const { return !m_picture.isNull(); }

    // The picture's size in pixels of the device (of the screen when none is given); (0, 0) without one.
    QSize GetSize(const QPaintDevice* device = nullptr) const;

    // Draws the whole picture stretched into left, top, right, bottom (right and bottom just outside);
    // when all four are 0 the picture is drawn at its size from the origin. False without a picture.
    bool Render(QPainter& painter, int left, int top, int right, int bottom) const;

    void Free() { m_picture = QImage(); }

    const QImage& GetImage() const { return m_picture; }

private:
    QImage m_picture;
};
