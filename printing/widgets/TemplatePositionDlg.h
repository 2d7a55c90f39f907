#pragma once
// The host of the template canvas: a borderless child filling the right-hand area of the template
// manager, keeping the canvas centred. UI thread only.

#include <QWidget>

class CTemplatePicDlg;

class CTemplatePositionDlg : public QWidget {
    Q_OBJECT

public:
    explicit CTemplatePositionDlg(QWidget* parent);
    CTemplatePicDlg* Canvas() const { return m_canvas; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CTemplatePicDlg* m_canvas;
};
