#pragma once
// The choosers' button row: OK and Cancel at the right, OK the default button and accepting the dialog,
// Cancel rejecting it, each with its control id. UI thread only.

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

struct SChooserButtons {
    QHBoxLayout* row = nullptr;  // to be added to the dialog's layout
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

SChooserButtons MakeChooserButtons(QDialog& dialog, const QString& okText, int okId, const QString& cancelText,
                                   int cancelId);
