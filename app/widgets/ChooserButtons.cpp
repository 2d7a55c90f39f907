/*
 * Builds the OK and Cancel row for a chooser dialog. The shorter overload passes the dialog's
 * accept as the OK action to the longer one, which makes and wires both buttons.
 */
#include "app/widgets/ChooserButtons.h"

#include "common/widgets/ControlIds.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

SChooserButtons MakeChooserButtons(QDialog& dialog, const QString& okText, int okId, const QString& cancelText,
                                   int cancelId) {
    return MakeChooserButtons(dialog, okText, okId, cancelText, cancelId, [&dialog] { dialog.accept(); });
}

SChooserButtons MakeChooserButtons(QDialog& dialog, const QString& okText, int okId, const QString& cancelText,
                                   int cancelId, std::function<void()> onOk) {
    SChooserButtons buttons;
    buttons.ok = new QPushButton(okText, &dialog);
    SetControlId(buttons.ok, okId);
    buttons.ok->setDefault(true);
    buttons.cancel = new QPushButton(cancelText, &dialog);
    SetControlId(buttons.cancel, cancelId);
    // With auto-default off, Cancel does not become the default on focus, so Enter still means OK.
    buttons.cancel->setAutoDefault(false);
    // The row has no parent until the caller adds it to a layout.
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch(1);
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    QObject::connect(buttons.ok, &QPushButton::clicked, &dialog, std::move(onOk));
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return buttons;
}
