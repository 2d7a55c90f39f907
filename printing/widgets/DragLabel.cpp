/*
 * Turns pointer and key events on a label into geometry changes and draws the label from a cached
 * pixmap. A left press stores the pointer position and the zone it hit, later move events shift or
 * resize the widget from that state, and a release ends the drag. Changes of caption, font, colour
 * or selection mark the pixmap stale, while a plain move keeps it and a new size is noticed when
 * painting. The font chooser is one process-wide function behind a mutex, shared by the labels.
 */
#include "printing/widgets/DragLabel.h"

#include "common/widgets/ControlIds.h"
#include "printing/LayoutUnits.h"
#include "printing/widgets/TemplatePicDlg.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex& ChooserLock() {
    static std::mutex lock;
    return lock;
}

LabelFontChooser& InstalledChooser() {
    static LabelFontChooser chooser;
    return chooser;
}

// Font and colour are written back together, after both dialogs were accepted: cancelling the
// colour dialog also drops the font just chosen, so the caller's values stay as they were.
bool ChooseWithDialogs(QWidget* parent, SLabelFont& font, QColor& color) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, MakeLabelFont(font), parent);
    if (!ok)
        return false;
    const QColor chosenColor = QColorDialog::getColor(color, parent);
    if (!chosenColor.isValid())
        return false;
    SLabelFont result = font;  // the character set stays
    result.FaceName = chosen.family();
    result.Weight = chosen.weight();
    result.Italic = chosen.italic();
    result.Underline = chosen.underline();
    result.StrikeOut = chosen.strikeOut();
    // A QFont carries either a pixel size or a point size and reports -1 for the other. A pixel
    // size of 20 is stored as -20, a character height; with neither size positive the old height
    // stays.
    if (chosen.pixelSize() > 0)
        result.Height = -chosen.pixelSize();
    else if (chosen.pointSize() > 0)
        result.Height = PointsToDeviceHeight(chosen.pointSize(), GetScreenDpiY());
    font = result;
    color = chosenColor;
    return true;
}

Qt::CursorShape CursorOf(EDragZone zone) {
    switch (zone) {
    case EDragZone::Move:
        return Qt::SizeAllCursor;
    case EDragZone::LeftEdge:
    case EDragZone::RightEdge:
        return Qt::SizeHorCursor;
    case EDragZone::TopEdge:
    case EDragZone::BottomEdge:
        return Qt::SizeVerCursor;
    case EDragZone::TopLeft:
    case EDragZone::BottomRight:
        return Qt::SizeFDiagCursor;
    case EDragZone::TopRight:
    case EDragZone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case EDragZone::None:
        break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

QFont MakeLabelFont(const SLabelFont& font) {
    QFont result;
    result.setFamilies({font.FaceName, QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                        QStringLiteral("WenQuanYi Zen Hei")});
    // The sign of the height is dropped, so -14 gives a 14 pixel font. A height of 0 becomes 1,
    // because Qt refuses a pixel size of 0.
    result.setPixelSize(std::max(1, std::abs(font.Height)));
    // A weight of 0 or less counts as 400; others are held to 1 to 1000, the range Qt takes, so
    // 1200 becomes 1000.
    result.setWeight(QFont::Weight(std::clamp(font.Weight <= 0 ? 400 : font.Weight, 1, 1000)));
    result.setItalic(font.Italic);
    result.setUnderline(font.Underline);
    result.setStrikeOut(font.StrikeOut);
    return result;
}

void InstallLabelFontChooser(LabelFontChooser chooser) {
    std::lock_guard<std::mutex> guard(ChooserLock());
    InstalledChooser() = std::move(chooser);
}

// m_qfont is built from m_font, which the class declares earlier and so initialises first; their
// order must stay.
CDragLabel::CDragLabel(const QString& caption, int controlId, CTemplatePicDlg* canvas)
    : QWidget(canvas), m_canvas(canvas), m_caption(caption), m_qfont(MakeLabelFont(m_font)) {
    SetControlId(this, controlId);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setGeometry(0, 0, 0, 0);
}

void CDragLabel::Deselect() {
    m_selected = false;
    m_moving = m_resizing = false;
    Changed();
}

void CDragLabel::Changed() {
    m_faceStale = true;
    update();
}

void CDragLabel::MoveByKey(int dx, int dy) { MoveTo(geometry().translated(dx, dy)); }

void CDragLabel::SetLogFont(const SLabelFont& font) {
    m_font = font;
    m_qfont = MakeLabelFont(font);
    Changed();
}

void CDragLabel::SetColor(const QColor& color) {
    m_color = color;
    Changed();
}

void CDragLabel::SetCaption(const QString& caption) {
    m_caption = caption;
    Changed();
}

void CDragLabel::MoveTo(const QRect& rect) {
    // The old geometry must be read before it is replaced: a 50 x 20 label going from x 10 to x 15
    // makes the canvas repaint 55 x 20 from x 10.
    const QRect old = geometry();
    setGeometry(rect);
    // The canvas repaints what the label uncovered; the label repaints itself where it now is.
    m_canvas->update(old.united(rect));
}

void CDragLabel::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The pixmap is measured in device pixels: at a ratio of 2 a 100 x 40 label needs 200 x 80, so
    // a resize or a change of screen scale shows up as a size mismatch.
    if (m_faceStale || m_face.size() != pixels) {
        m_face = QPixmap(pixels);
        m_face.setDevicePixelRatio(ratio);
        m_face.fill(Qt::transparent);
        QPainter face(&m_face);
        PaintFace(face);
        m_faceStale = false;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_face);
}

void CDragLabel::PaintFace(QPainter& painter) const {
    const QRect inset = rect().adjusted(4, 4, -4, -4);
    const int l = inset.left();
    const int t = inset.top();
    // r and b lie one past the inset's last pixel. For a 100 x 40 label l and t are 4, r is 96 and
    // b is 36, which leaves a 4 pixel margin for the handles.
    const int r = inset.left() + inset.width();
    const int b = inset.top() + inset.height();
    painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    if (m_selected && (r - l > 0 || b - t > 0)) {
        const int mx = l + (r - l) / 2;
        const int my = t + (b - t) / 2;
        const QRect handles[] = {QRect(l - 4, t - 4, 4, 4),  QRect(r, t - 4, 4, 4),      QRect(l - 4, b, 4, 4),
                                 QRect(r, b, 4, 4),          QRect(l - 4, my - 2, 4, 4), QRect(r, my - 2, 4, 4),
                                 QRect(mx - 2, t - 4, 4, 4), QRect(mx - 2, b, 4, 4)};
        for (const QRect& handle : handles)
            painter.fillRect(handle, QColor(255, 0, 0));
    }
    painter.setPen(m_color);
    painter.setFont(m_qfont);
    const QRect text = rect().adjusted(6, 6, -6, -6);
    painter.setClipRect(text);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_caption);
}

void CDragLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_selected = true;
    raise();
    setFocus(Qt::MouseFocusReason);
    // Kept in screen coordinates, because local ones shift with the label while it is dragged.
    m_lastPointer = event->globalPosition().toPoint();
    const EDragZone zone = HitDragZone(event->position().toPoint(), size());
    m_moving = zone == EDragZone::Move;
    m_resizing = zone != EDragZone::Move && zone != EDragZone::None;
    m_handle = m_resizing ? zone : EDragZone::None;
    Changed();
    emit pressed(this);
}

void CDragLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selected) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (!m_moving && !m_resizing) {
        UpdateCursor(event->position().toPoint());
        return;
    }
    // The pointer is kept on the canvas, so the label keeps following it.
    const QPoint pointer = m_canvas->ClampPointer(event->globalPosition().toPoint());
    if (m_moving) {
        MoveTo(geometry().translated(pointer - m_lastPointer));
        m_lastPointer = pointer;
    } else {
        const QPoint onCanvas = m_canvas->mapFromGlobal(pointer);
        MoveTo(ResizeLabelRect(geometry(), m_handle, onCanvas));
        setCursor(CursorOf(m_handle));
    }
}

void CDragLabel::mouseReleaseEvent(QMouseEvent*) { m_moving = m_resizing = false; }

void CDragLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_moving = m_resizing = false;
    LabelFontChooser chooser;
    {
        // The chooser is copied under the lock and called outside it, so an open dialog never
        // holds the mutex and a chooser may install another without deadlock.
        std::lock_guard<std::mutex> guard(ChooserLock());
        chooser = InstalledChooser();
    }
    SLabelFont font = m_font;
    QColor color = m_color;
    const bool chosen = chooser ? chooser(this, font, color) : ChooseWithDialogs(this, font, color);
    if (!chosen)
        return;
    SetColor(color);
    SetLogFont(font);
}

void CDragLabel::keyPressEvent(QKeyEvent* event) {
    if (m_canvas->MoveSelectedByKey(event->key()))
        return;
    QWidget::keyPressEvent(event);
}

void CDragLabel::UpdateCursor(QPoint local) {
    const EDragZone zone = HitDragZone(local, size());
    if (zone != EDragZone::None)
        setCursor(CursorOf(zone));
}
