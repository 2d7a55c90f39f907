#pragma once
// An off-screen picture of a window's client area: a view draws its rows into it and then copies the
// whole picture to the screen in one go.

#include <QImage>
#include <QPixmap>

class QPaintDevice;
class QPainter;
class QWidget;

class CBackBuffer {
public:
    // Makes the buffer match the window's client size and the colour depth of its screen. An unchanged
    // window keeps the same buffer.
    void Prepare(const QWidget* window);
    // Copies the whole buffer to the target at (0, 0).
    void Draw(QPainter& target) const;

    // What to draw into; null before Prepare or for an empty window.
    QPaintDevice* Device();
    // The buffer's picture; a pixmap stands in when the picture could not be made.
    const QImage& Image() const { return m_image; }
    const QPixmap& Pixmap() const { return m_pixmap; }

private:
    QImage m_image;
    QPixmap m_pixmap;
    QSize m_size;
    int m_depth = 0;
    bool m_prepared = false;
};
