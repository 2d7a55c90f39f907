#pragma once
// The print preview of trade printing, a child window of its dialogs: a waybill template with its labels
// (template mode), or the pages of a delivery note one below the other (page mode), zoomed to fit the
// height and scrolled vertically with the scroll bar and the wheel.
//
// What is drawn comes from the print engine through IPrintPreviewEngine; the arithmetic is in
// PreviewScroll.h. UI thread only.

#include "app/widgets/PictureHolder.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;
class QScrollBar;

// What the preview asks of the print engine and its settings.
class IPrintPreviewEngine {
public:
    // The paper of the print settings, in tenths of millimetres.
    virtual QSize GetPaperSize() const = 0;
    // The background picture of the current waybill template.
    virtual QString GetTemplatePicturePath() const = 0;
    // Draws the waybill labels over the template filling the client rectangle.
    virtual void DrawExpressPreview(QPainter& painter, const QRect& client) = 0;
    // Draws the delivery-note pages from the origin, each page below the one before and a gap of
    // kPreviewPageGap pixels between them, with every size divided by zoom; returns the page count.
    virtual int DrawInvoicePreview(QPainter& painter, double zoom) = 0;
    // Where the labels are now, to repaint them when they changed.
    virtual QList<QRect> GetLabelRects() const = 0;
    virtual ~IPrintPreviewEngine() = default;
};

class CPreviewPicDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDialogId = 304;
    enum EDrawMode : int { PageMode = 0, TemplateMode = 1 };

    // The engine is not owned and must outlive the preview.
    CPreviewPicDlg(IPrintPreviewEngine* engine, QWidget* parent = nullptr);

    // A waybill form (TemplateMode) is one page drawn at its size: it has no scroll bar, which would take
    // its width from the form and squeeze the picture under the labels.
    void SetDrawMode(int mode);
    int GetDrawMode() const { return m_drawMode; }
    // Whether a template is shown: without one the waybill preview is white behind its labels.
    void SetOwner(bool hasTemplate) { m_hasOwner = hasTemplate; }

    // Loads the template picture (template mode), takes the page size from the paper and the screen's
    // resolution and sets the scroll bar up. Runs by itself when the preview is first shown.
    void Initialize();

    void ResetScroll();
    // Repaints the labels (template mode) or everything (page mode).
    void Refresh();
    // Fit to height: the zoom divisor fits a page into the view, else 1.
    void SetZoom(bool fit);

    double GetZoom() const { return m_zoom; }
    int GetScrollPos() const { return m_scroll; }
    QSize GetPageSize() const { return QSize(m_pageWidth, m_pageHeight); }
    int GetPageCount() const { return m_pageCount; }
    bool IsPaintedOnce() const { return m_paintedOnce; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    const CPictureHolder& GetPicture() const { return m_picture; }

    // What the scroll bar and the wheel do, callable without them.
    void Scroll(int action, int thumb = 0);  // an EPreviewScroll value
    void Wheel(bool towardsUser);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int ViewHeight() const;
    QRect ClientRect() const;
    int ScaledHeight() const;
    void UpdateScrollBar();
    void ScrollTo(int position);
    void OnScrollAction(int action);

    IPrintPreviewEngine* m_engine;
    int m_drawMode = TemplateMode;
    bool m_hasOwner = true;
    CPictureHolder m_picture;
    int m_pageCount = 1;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_scroll = 0;
    double m_zoom = 1.0;
    bool m_fit = true;
    bool m_paintedOnce = false;
    bool m_initialized = false;
    bool m_paintTimerStarted = false;
    QScrollBar* m_scrollBar = nullptr;
};
