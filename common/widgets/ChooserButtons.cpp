/*
 * Builds a dialog's OK and Cancel row in one place: the two shorter overloads only fill in accept
 * and reject as the default actions and pass on to the longest, which creates the buttons.
 */
#include "common/widgets/ChooserButtons.h"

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
    return MakeChooserButtons(dialog, okText, okId, cancelText, cancelId, std::move(onOk),
                              [&dialog] { dialog.reject(); });
}

SChooserButtons MakeChooserButtons(QDialog& dialog, const QString& okText, int okId, const QString& cancelText,
                                   int cancelId, std::function<void()> onOk, std::function<void()> onCancel) {
    SChooserButtons buttons;
    buttons.ok = new QPushButton(okText, &dialog);
    SetControlId(buttons.ok, okId);
    buttons.ok->setDefault(true);
    buttons.cancel = new QPushButton(cancelText, &dialog);
    SetControlId(buttons.cancel, cancelId);
    // A push button in a dialog is auto-default, so Cancel would become the default button on
    // taking focus; with this off, OK stays the default.
    buttons.cancel->setAutoDefault(false);
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch(1);
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    // The dialog is the context object of both connections, so they end with it and the lambdas'
    // captured reference is not used after its destruction.
    QObject::connect(buttons.ok, &QPushButton::clicked, &dialog, std::move(onOk));
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, std::move(onCancel));
    return buttons;
}
