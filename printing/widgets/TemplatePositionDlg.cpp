#include "printing/widgets/TemplatePositionDlg.h"

#include "printing/widgets/TemplatePicDlg.h"

#include <QResizeEvent>

CTemplatePositionDlg::CTemplatePositionDlg(QWidget* parent) : QWidget(parent), m_canvas(new CTemplatePicDlg(this)) {
    m_canvas->show();
}

void CTemplatePositionDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_canvas->move(width() / 2 - m_canvas->width() / 2, height() / 2 - m_canvas->height() / 2);
}
