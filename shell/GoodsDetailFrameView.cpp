#include "shell/GoodsDetailFrameView.h"

#include "common/widgets/ControlIds.h"

#include <QResizeEvent>

CGoodsDetailFrameView::CGoodsDetailFrameView(QWidget* parent) : QWidget(parent) {
    // A child without frame or caption of its own, owned and destroyed by the pane.
    auto* host = new QWidget(this);
    host->setWindowFlags(Qt::Widget);
    SetControlId(host, kEditorId);
    host->setGeometry(rect());
    host->show();
    m_editor = host;
}

void CGoodsDetailFrameView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_editor)
        m_editor->setGeometry(rect());
}
