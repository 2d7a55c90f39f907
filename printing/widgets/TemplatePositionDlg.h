#pragma once
// The host of the template canvas: a borderless scroll area filling the right-hand area of the template
// manager. It keeps a canvas smaller than itself centred, and gives a larger one (a form up to 300 mm
// wide shows at over 1100 pixels) scroll bars instead of cutting it off. UI thread only.

#include <QScrollArea>

class CTemplatePicDlg;

class CTemplatePositionDlg : public QScrollArea {
    Q_OBJECT

public:
    explicit CTemplatePositionDlg(QWidget* parent);
    CTemplatePicDlg* Canvas() const { return m_canvas; }

private:
    CTemplatePicDlg* m_canvas;
};
