/*
 * Decodes a picture into memory, composes it on one surface and paints that surface scaled into
 * the widget. LoadFromMemory fills either m_frames, for a GIF of several frames, or m_single, and
 * then makes a blank surface; the picture appears on it only after Draw. In an animation ShowFrame
 * draws the current frame and starts the timer, whose timeout runs AdvanceFrame, which disposes of
 * that frame and shows the next.
 */
#include "app/widgets/PictureEx.h"

#include "app/core/DescInsertText.h"
#include "app/core/GifFrames.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTimer>

namespace {

QImage DecodeImage(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size is known before decoding, so a picture over the limit is refused before memory is
    // spent on its pixels. 8192 x 4096 is exactly the limit and still passes.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > CPictureEx::kMaxPicturePixels)
        return {};
    return reader.read();
}

}  // namespace

CPictureEx::CPictureEx(QWidget* parent) : QWidget(parent) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CPictureEx::AdvanceFrame);
}

CPictureEx::~CPictureEx() = default;

bool CPictureEx::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureBytes)
        return false;
    // Reading one byte past the limit reveals a file that grew after the check above, and the
    // comparison with file.size() catches a short read. On each of these failures the picture
    // shown before stays, because LoadFromMemory has not run yet.
    const QByteArray data = file.read(kMaxPictureBytes + 1);
    if (data.size() > kMaxPictureBytes || data.size() != file.size())
        return false;
    return LoadFromMemory(data);
}

bool CPictureEx::LoadFromMemory(const QByteArray& data) {
    UnLoad();
    if (data.size() > kMaxPictureBytes)
        return false;
    if (IsGifSignature(data)) {
        // LoadGif may fail after it has set m_size and kept some frames, so the partial result is
        // cleared.
        if (!LoadGif(data)) {
            UnLoad();
            return false;
        }
    } else {
        m_single = DecodeImage(data);
        if (m_single.isNull())
            return false;
        m_size = m_single.size();
    }
    return PrepareSurface();
}

bool CPictureEx::LoadGif(const QByteArray& data) {
    SGifFile file;
    if (!SplitGifFrames(data, file) || file.width <= 0 || file.height <= 0)
        return false;
    const qint64 screen = qint64(file.width) * file.height;
    if (screen > kMaxPicturePixels)
        return false;
    m_size = QSize(file.width, file.height);
    if (file.frames.size() == 1) {
        m_single = DecodeImage(data);
        return !m_single.isNull();
    }
    // The sum starts with the surface and grows by each frame's visible area before that frame is
    // decoded. A 1000 x 1000 GIF of full-size frames passes with 32 frames (33,000,000 pixels); a
    // 33rd makes 34,000,000, over the 33,554,432 allowed, and the whole load fails.
    qint64 pixels = screen;
    for (const SGifFrame& frame : file.frames) {
        const QRect area = QRect(frame.left, frame.top, frame.width, frame.height).intersected(QRect(QPoint(), m_size));
        if (area.isEmpty())
            continue;
        pixels += qint64(area.width()) * area.height();
        if (pixels > kMaxPicturePixels)
            return false;
        const QImage decoded = DecodeImage(frame.gif);
        if (decoded.isNull())
            continue;  // a frame that does not decode is left out; the others animate
        SFrame kept;
        kept.area = area;
        kept.image = decoded.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        kept.delay = frame.delay;
        kept.disposal = frame.disposal;
        m_frames.push_back(std::move(kept));
    }
    return !m_frames.empty();
}

bool CPictureEx::PrepareSurface() {
    if (m_size.isEmpty())
        return false;
    m_surface = QImage(m_size, QImage::Format_ARGB32_Premultiplied);
    if (m_surface.isNull())
        return false;
    m_background = palette().color(QPalette::Button);
    m_surface.fill(palette().color(QPalette::Window));
    return true;
}

bool CPictureEx::Draw() {
    if (m_surface.isNull())
        return false;
    if (m_frames.size() > 1) {
        m_current = 0;
        ShowFrame();
        return true;
    }
    if (m_single.isNull())
        return false;
    QPainter painter(&m_surface);
    painter.drawImage(QRect(QPoint(), m_size), m_single);
    painter.end();
    update();
    return true;
}

void CPictureEx::ShowFrame() {
    const SFrame& frame = m_frames[size_t(m_current)];
    // The pixels under the frame must be copied before it is painted, or DisposeFrame could not
    // restore them.
    if (frame.disposal == 3)
        m_savedUnder = m_surface.copy(frame.area);
    QPainter painter(&m_surface);
    painter.drawImage(frame.area.topLeft(), frame.image);
    painter.end();
    update();
    m_timer->start(GifFrameWaitMs(frame.delay));
}

// Works on the frame still in m_current, so it must run before the index moves on. Disposal 2
// clears the frame's area to the background, 3 puts back the saved pixels, and other values leave
// the frame in place under the next one.
void CPictureEx::DisposeFrame() {
    const SFrame& frame = m_frames[size_t(m_current)];
    if (frame.disposal == 2) {
        QPainter painter(&m_surface);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(frame.area, m_background);
    } else if (frame.disposal == 3 && !m_savedUnder.isNull()) {
        QPainter painter(&m_surface);
        // Source mode replaces the pixels, alpha included; blending would let the old frame show
        // through where the saved copy is transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(frame.area.topLeft(), m_savedUnder);
    }
    m_savedUnder = QImage();
}

void CPictureEx::AdvanceFrame() {
    if (m_frames.size() < 2)
        return;
    m_timer->stop();
    DisposeFrame();
    // After the last frame the whole surface is wiped, so a new round does not start on leftovers.
    if (++m_current >= int(m_frames.size())) {
        m_current = 0;
        m_surface.fill(m_background);
    }
    ShowFrame();
}

bool CPictureEx::IsAnimating() const { return m_timer->isActive(); }

int CPictureEx::CurrentWaitMs() const { return m_timer->isActive() ? m_timer->interval() : 0; }

void CPictureEx::UnLoad() {
    m_timer->stop();
    m_frames.clear();
    m_single = QImage();
    m_surface = QImage();
    m_savedUnder = QImage();
    m_size = QSize();
    m_current = 0;
    m_background = QColor(Qt::white);
    update();
}

void CPictureEx::SetText(const QString& text) {
    m_text = text;
    update();
}

void CPictureEx::SetPaintRect(const QRect& rect) {
    m_paintRect = rect;
    update();
}

QRect CPictureEx::PaintRect() const { return m_paintRect.isEmpty() ? rect() : m_paintRect; }

void CPictureEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect target = PaintRect();
    if (!m_surface.isNull()) {
        const QRect fitted = FitPictureRect(target, m_size);
        if (fitted.width() < 1) {
            painter.drawImage(QPoint(0, 0), m_surface);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fitted, m_surface);
        return;
    }
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor(55, 150, 220));
    painter.drawText(target, Qt::AlignCenter, m_text);
}
