#include "app/widgets/ComboBoxExt.h"

#include <QFocusEvent>

CComboBoxExt::CComboBoxExt(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, this, &CComboBoxExt::Close);
}

void CComboBoxExt::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Its own drop-down takes the focus while it is open.
    if (event->reason() != Qt::PopupFocusReason && isVisible())
        Close();
}

void CComboBoxExt::Close() {
    hide();
    emit choiceMade();
}
