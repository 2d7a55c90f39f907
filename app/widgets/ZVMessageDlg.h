#pragma once
// The product message dialog: a long text (an exception report, a list of failed goods) in a read-only
// multi-line box that the user can select and copy from but not change, with an OK button.
//
// The dialog grows with its text up to a height that fits on the screen; only a text longer than that
// gets a scroll bar, so nothing is ever cut off. Its caption, font and button text come from the UI
// catalogue section "ZVMessageDlg". UI thread only.

#include <QDialog>
#include <QFont>
#include <QString>

#include <optional>

class QPushButton;
class QTextEdit;

class CZVMessageDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 201;
    static constexpr int kTextId = 1221;

    // Builds the dialog with a copy of the text; Show runs it.
    explicit CZVMessageDlg(const QString& text, QWidget* parent = nullptr);

    // Shows the text modally and returns once the user closed the dialog.
    static void Show(const QString& text, QWidget* parent = nullptr);

    QString GetText() const { return m_text; }
    QTextEdit* GetTextEdit() const { return m_edit; }
    QPushButton* GetOkButton() const { return m_ok; }

private:
    void FitToText();

    QString m_text;
    std::optional<QFont> m_font;
    QTextEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
};
