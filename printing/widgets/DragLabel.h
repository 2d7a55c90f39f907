#pragma once
// One label of the template canvas: a small child window drawn as a dotted red frame with its caption
// in the label's font and colour, with eight handles while selected. A press selects it (and grabs the
// move zone or an edge), dragging moves or resizes it (never below 20 x 20 pixels), the arrow keys nudge
// it by a pixel, a double click chooses its font and colour. UI thread only; the canvas owns it.

#include "printing/CanvasGeometry.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

// The font of a label as templates store it: the height in pixels (negative: a character height), the
// weight, the three styles, the character set (kept: the chooser never changes a label's script) and
// the face.
struct SLabelFont {
    int32_t Height = -14;
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t Charset = 134;
    QString FaceName = QString::fromUtf8("宋体");
};

// The Qt font drawing a label font: the face first, then faces with Chinese glyphs for what it lacks.
QFont MakeLabelFont(const SLabelFont& font);

// Asks the seller for a label's font and colour; false when cancelled. The font dialog and the colour
// dialog by default; tests install their own answer. An empty function restores the default.
using LabelFontChooser = std::function<bool(QWidget* parent, SLabelFont& font, QColor& color)>;
void InstallLabelFontChooser(LabelFontChooser chooser);

class CTemplatePicDlg;
class QPainter;

class CDragLabel : public QWidget {
    Q_OBJECT

public:
    CDragLabel(const QString& caption, int controlId, CTemplatePicDlg* canvas);

    bool IsSelected() const { return m_selected; }
    void Deselect();
    // Selected and being moved or resized.
    bool IsTracking() const { return m_selected && (m_moving || m_resizing); }
    // Moves the label by a pixel step (an arrow key).
    void MoveByKey(int dx, int dy);

    void SetLogFont(const SLabelFont& font);
    const SLabelFont& GetLogFont() const { return m_font; }
    void SetColor(const QColor& color);
    QColor GetColor() const { return m_color; }
    void SetCaption(const QString& caption);
    const QString& Caption() const { return m_caption; }

    // The label's Show value as loaded or chosen.
    uint8_t Show = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // The label was pressed and is now the selected one.
    void pressed(CDragLabel* label);

private:
    void UpdateCursor(QPoint local);
    void MoveTo(const QRect& rect);
    void Changed();
    void PaintFace(QPainter& painter) const;

    CTemplatePicDlg* m_canvas;
    QString m_caption;
    bool m_selected = false;
    QPoint m_lastPointer;  // screen position
    EDragZone m_handle = EDragZone::None;
    bool m_moving = false;
    bool m_resizing = false;
    SLabelFont m_font;
    QFont m_qfont;
    QColor m_color = QColor(0, 0, 255);
    // The label's face (frame, handles, caption) drawn once: a drag only moves the window, and laying out
    // a wrapped caption on every repaint of the canvas costs more than the picture under it.
    QPixmap m_face;
    bool m_faceStale = true;
};
