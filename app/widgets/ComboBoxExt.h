#pragma once
// The drop-down list that the editable list (app/widgets/ListCtrlExt.h) opens over a cell that offers
// fixed choices. When its selection changes or it loses the focus it hides and reports `choiceMade`, and
// the list writes its text into the cell. UI thread only.

#include <QComboBox>

class CComboBoxExt : public QComboBox {
    Q_OBJECT

public:
    explicit CComboBoxExt(QWidget* parent = nullptr);

signals:
    void choiceMade();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Close();
};
