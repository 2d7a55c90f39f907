#pragma once
// The small push button that the editable list (app/widgets/ListCtrlExt.h) opens over a cell that holds
// a command: a press reports the cell's command selector, and the button hides when it loses the focus.
// UI thread only.

#include <QPushButton>

#include <cstdint>

class CButtonExt : public QPushButton {
    Q_OBJECT

public:
    explicit CButtonExt(QWidget* parent = nullptr) : QPushButton(parent) {}

    void SetSelector(int32_t selector) { m_selector = selector; }
    int32_t GetSelector() const { return m_selector; }

signals:
    void pressedWithSelector(int32_t selector);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int32_t m_selector = 0;
};
