/*
 * Keeps one picture in step with a window's size and depth: Prepare rebuilds it when either
 * changes, and Draw and Device then take the image first and the pixmap only when there is no
 * image.
 */
#include "common/widgets/BackBuffer.h"

#include <QPainter>
#include <QWidget>

namespace {

QImage::Format FormatForDepth(int depth) { return depth == 16 ? QImage::Format_RGB16 : QImage::Format_RGB32; }

}  // namespace

void CBackBuffer::Prepare(const QWidget* window) {
    if (!window)
        return;
    const QSize size = window->size();
    const int depth = window->depth();
    if (m_prepared && size == m_size && depth == m_depth)
        return;
    m_size = size;
    m_depth = depth;
    m_prepared = true;
    m_image = QImage(size, FormatForDepth(depth));
    m_pixmap = QPixmap();
    // An empty size also gives a null image, so it is ruled out here: for a 0 by 20 window both
    // pictures stay null and Device returns null.
    if (m_image.isNull() && !size.isEmpty())
        m_pixmap = QPixmap(size);
}

void CBackBuffer::Draw(QPainter& target) const {
    if (!m_image.isNull())
        target.drawImage(QPoint(0, 0), m_image);
    else if (!m_pixmap.isNull())
        target.drawPixmap(QPoint(0, 0), m_pixmap);
}

QPaintDevice* CBackBuffer::Device() {
    if (!m_image.isNull())
        return &m_image;
    if (!m_pixmap.isNull())
        return &m_pixmap;
    return nullptr;
}
