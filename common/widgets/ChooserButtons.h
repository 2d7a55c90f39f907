#pragma once
// The dialogs' OK and Cancel row: the two at the right, OK the default button and accepting the dialog
// (or running the dialog's own check, which accepts it when it may), Cancel rejecting it (or running the
// dialog's own cancel), each with its control id. Esc rejects the dialog as in every QDialog. The one way a
// dialog of the program, or of Mendora, builds that row. UI thread only.

#include <QString>

#include <functional>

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
// The same row with OK running `onOk` instead of accepting at once.
SChooserButtons MakeChooserButtons(QDialog& dialog, const QString& okText, int okId, const QString& cancelText,
                                   int cancelId, std::function<void()> onOk);
// The same row with OK running `onOk` and Cancel running `onCancel` instead of rejecting at once (a window
// whose Cancel stops running work before it closes).
SChooserButtons MakeChooserButtons(QDialog& dialog, const QString& okText, int okId, const QString& cancelText,
                                   int cancelId, std::function<void()> onOk, std::function<void()> onCancel);
