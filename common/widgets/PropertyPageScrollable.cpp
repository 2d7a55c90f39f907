/*
 * Joins a scroller and an anchoring layout on one page. A resize first fixes the design size if
 * there is none yet, then goes to the scroller and after it to the layout, which relies on the
 * scroller's positions.
 */
#include "common/widgets/PropertyPageScrollable.h"

#include "common/widgets/WindowScrollBars.h"

#include <QResizeEvent>
#include <QWheelEvent>

CPropertyPageScrollable::CPropertyPageScrollable(QWidget* parent) : QWidget(parent) {
    m_layout.Attach(this);
    m_layout.SetResizeThreshold(kResizeThreshold);
    m_scroller.Attach(this);
}

CPropertyPageScrollable::~CPropertyPageScrollable() {
    // Neither helper may reach the page while its children go.
    m_scroller.Detach();
    m_layout.Detach();
}

void CPropertyPageScrollable::RegisterChildControls() { m_layout.AddAllChildren(); }

// Once this is set, resizeEvent finds a design size and does not take the first shown size
// instead.
void CPropertyPageScrollable::SetDesignSize(const QSize& size) {
    m_layout.SetOriginalSize(size.width(), size.height());
    m_scroller.SetDisplaySize(size.width(), size.height());
    m_layout.SetLayoutSize(size.width(), size.height());
}

void CPropertyPageScrollable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const int height = event->size().height();
    const QSize design = m_layout.GetOriginalSize();
    // Zero in both directions means no design size yet; an empty first size is passed over.
    if (design.width() == 0 && design.height() == 0 && width > 0 && height > 0) {
        m_layout.SetOriginalSize(width, height);
        m_scroller.SetDisplaySize(width, height);
        m_layout.SetLayoutSize(width, height);
    }
    const ESizeType type = SizeTypeOf(this);
    m_scroller.OnSize(type, width, height);
    m_layout.OnSize(type, width, height);
}

void CPropertyPageScrollable::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event goes on to the parent widget, which may scroll instead.
    if (m_scroller.OnMouseWheel(0, event->angleDelta().y(), event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}
