/*
 * Paints a print preview: either a template picture stretched over the widget with the engine's
 * drawing on top, or white pages that scroll and zoom. Initialize takes the paper size from the
 * engine, on which zoom and scroll range depend; the first showing runs it unless it has run
 * already. Scroll, Wheel and the scroll bar all end in ScrollTo, which moves m_scroll and the bar
 * together. Painting feeds back as well: the engine returns the page count, from which the scroll
 * range is worked out.
 */
#include "app/widgets/PreviewPicDlg.h"

#include "app/widgets/PreviewScroll.h"
#include "common/widgets/ControlIds.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {

// After the first paint the pages are drawn once more: the engine learns the page count while it draws.
constexpr int kRepaintDelayMs = 200;

}  // namespace

CPreviewPicDlg::CPreviewPicDlg(IPrintPreviewEngine* engine, QWidget* parent) : QWidget(parent), m_engine(engine) {
    SetControlId(this, kDialogId);
    setFocusPolicy(Qt::ClickFocus);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setRange(0, 0);
    m_scrollBar->setEnabled(false);
    // actionTriggered comes before the bar takes its new value, so OnScrollAction can still change
    // the target; valueChanged then carries the final position to ScrollTo.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &CPreviewPicDlg::OnScrollAction);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &CPreviewPicDlg::ScrollTo);
    SetDrawMode(m_drawMode);
}

void CPreviewPicDlg::SetDrawMode(int mode) {
    m_drawMode = mode == PageMode ? PageMode : TemplateMode;
    m_scrollBar->setHidden(m_drawMode == TemplateMode);
}

void CPreviewPicDlg::Initialize() {
    m_initialized = true;
    if (!m_engine)
        return;
    if (m_drawMode == TemplateMode) {
        // A missing template leaves the preview white behind its labels.
        if (!m_picture.LoadFromFile(m_engine->GetTemplatePicturePath()))
            m_picture.Free();
    }
    const QSize paper = m_engine->GetPaperSize();
    m_pageWidth = PreviewPageExtent(paper.width(), logicalDpiX());
    m_pageHeight = PreviewPageExtent(paper.height(), logicalDpiY());
    m_zoom = PreviewResizeZoom(m_drawMode == TemplateMode, m_fit, m_pageHeight, ViewHeight());
    UpdateScrollBar();
}

void CPreviewPicDlg::ResetScroll() {
    // m_scroll is cleared first, so the ScrollTo set off by the bar finds nothing changed and asks
    // for no repaint.
    m_scroll = 0;
    m_scrollBar->setValue(0);
}

void CPreviewPicDlg::Refresh() {
    if (m_drawMode == TemplateMode && m_engine) {
        for (const QRect& label : m_engine->GetLabelRects())
            update(label);
    } else {
        update();
    }
}

void CPreviewPicDlg::SetZoom(bool fit) {
    m_fit = fit;
    m_zoom = PreviewFitZoom(fit, m_pageHeight, ViewHeight());
    UpdateScrollBar();
    update();
}

int CPreviewPicDlg::ViewHeight() const {
    return PreviewViewHeight(parentWidget() ? parentWidget()->height() : height() + kPreviewParentMargin);
}

QRect CPreviewPicDlg::ClientRect() const {
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
    // window is not yet shown.
    const int bar = m_scrollBar->isHidden() ? 0 : m_scrollBar->width();
    return QRect(0, 0, std::max(0, width() - bar), height());
}

int CPreviewPicDlg::ScaledHeight() const {
    return PreviewScaledHeight(PreviewContentHeight(m_pageHeight, m_pageCount), m_zoom);
}

void CPreviewPicDlg::UpdateScrollBar() {
    const SPreviewScrollBar state = PreviewScrollBarState(ScaledHeight(), ViewHeight());
    // A smaller range makes the bar clamp its value, and without the blocker that would call
    // ScrollTo in the middle of the update. The range goes in before the value, because a position
    // of 500 set on a bar still ranging from 0 to 0 would become 0.
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setEnabled(state.enabled);
    m_scrollBar->setRange(0, state.maximum);
    m_scrollBar->setSingleStep(std::max(1, PreviewScrollStep(m_pageHeight)));
    m_scrollBar->setPageStep(std::max(1, m_pageHeight + kPreviewPageGap));
    m_scrollBar->setValue(m_scroll);
}

void CPreviewPicDlg::ScrollTo(int position) {
    // A position already applied causes no second repaint, and the blocker below keeps the bar
    // from reporting the same move back.
    if (position == m_scroll)
        return;
    m_scroll = position;
    {
        const QSignalBlocker blocker(m_scrollBar);
        m_scrollBar->setValue(position);
    }
    update();
}

void CPreviewPicDlg::Scroll(int action, int thumb) {
    ScrollTo(PreviewScrollTarget(EPreviewScroll(action), m_scroll, thumb, m_pageHeight, ScaledHeight(),
                                 ClientRect().height()));
}

void CPreviewPicDlg::Wheel(bool towardsUser) {
    ScrollTo(PreviewWheelTarget(m_scroll, towardsUser, m_pageHeight, ScaledHeight(), ViewHeight()));
}

void CPreviewPicDlg::OnScrollAction(int action) {
    EPreviewScroll scroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        scroll = EPreviewScroll::LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        scroll = EPreviewScroll::LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        scroll = EPreviewScroll::PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scroll = EPreviewScroll::PageDown;
        break;
    case QAbstractSlider::SliderToMinimum:
        scroll = EPreviewScroll::Top;
        break;
    case QAbstractSlider::SliderToMaximum:
        scroll = EPreviewScroll::Bottom;
        break;
    case QAbstractSlider::SliderMove:
        scroll = EPreviewScroll::Thumb;
        break;
    default:
        return;
    }
    const int target = PreviewScrollTarget(scroll, m_scroll, m_scrollBar->sliderPosition(), m_pageHeight,
                                           ScaledHeight(), ClientRect().height());
    // The scroll bar applies this position instead of its own idea of the step.
    m_scrollBar->setSliderPosition(target);
}

void CPreviewPicDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    if (m_drawMode == TemplateMode) {
        painter.fillRect(client, Qt::white);
        // The right and bottom of a QRect are the last pixels inside, while Render expects the
        // edges just outside: a client 100 wide has right() 99 and passes 100.
        if (m_hasOwner)
            m_picture.Render(painter, client.left(), client.top(), client.right() + 1, client.bottom() + 1);
        if (m_engine)
            m_engine->DrawExpressPreview(painter, client);
        return;
    }

    painter.fillRect(client, palette().color(QPalette::Button));
    if (!m_engine)
        return;
    // Only the visible part is drawn: a long delivery note drawn whole at once would take a picture of
    // all its pages in memory.
    const int pagesWidth = int(m_pageWidth / m_zoom);
    const int pagesHeight = ScaledHeight();
    // m_zoom divides, so a larger value makes smaller pages: 800 pixels at zoom 2 become 400. In a
    // client 600 wide they start at (600 - 400) / 2 = 100, and a scroll of 150 puts their top at
    // -150.
    const QRect pages((client.width() - pagesWidth) / 2, -m_scroll, pagesWidth, pagesHeight);
    // The clip is set before the translation, in widget coordinates, and keeps the engine from
    // drawing beside the pages or under the scroll bar. After the translation the engine's origin
    // is the top left of the first page.
    painter.setClipRect(pages.intersected(client));
    painter.fillRect(pages, Qt::white);
    painter.translate(pages.topLeft());
    const int pageCount = m_engine->DrawInvoicePreview(painter, m_zoom);
    painter.end();
    if (pageCount > 0 && pageCount != m_pageCount) {
        m_pageCount = pageCount;
        UpdateScrollBar();
    }
    if (!m_paintTimerStarted) {
        // The second drawing is scheduled once in the widget's life. With the widget as context,
        // the call is dropped if the widget is destroyed within the delay.
        m_paintTimerStarted = true;
        QTimer::singleShot(kRepaintDelayMs, this, [this] {
            m_paintedOnce = true;
            update();
        });
    }
}

void CPreviewPicDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_zoom = PreviewResizeZoom(m_drawMode == TemplateMode, m_fit, m_pageHeight, ViewHeight());
    UpdateScrollBar();
}

void CPreviewPicDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_initialized)
        Initialize();
}

void CPreviewPicDlg::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A negative delta is a turn towards the user. The event is accepted even without vertical
    // movement, so it does not go on to the parent.
    if (delta != 0)
        Wheel(delta < 0);
    event->accept();
}

void CPreviewPicDlg::mousePressEvent(QMouseEvent* event) {
    // The wheel reaches the preview once it has the focus.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}
