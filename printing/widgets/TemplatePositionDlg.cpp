#include "printing/widgets/TemplatePositionDlg.h"

#include "printing/widgets/TemplatePicDlg.h"

CTemplatePositionDlg::CTemplatePositionDlg(QWidget* parent) : QScrollArea(parent), m_canvas(new CTemplatePicDlg(this)) {
    setFrameShape(QFrame::NoFrame);
    // The canvas keeps the size of its form: the area moves it, centred while it fits, and scrolls it.
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setWidget(m_canvas);
    m_canvas->show();
}
