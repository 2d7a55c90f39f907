#pragma once
// The about box (CAboutDlg): the program's icon, name, version, rights notice and maker, with an OK
// button. Its caption, font and texts come from the catalogue section "AboutDlg" when the pack has them;
// the built-in texts are the defaults. UI thread only.

#include <QDialog>

#include <optional>

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 100;
    static constexpr int kNameId = 1001;
    static constexpr int kVersionId = 1002;
    static constexpr int kRightsId = 1003;
    static constexpr int kMakerId = 1004;
    static constexpr int kOkId = 1;

    explicit CAboutDlg(QWidget* parent = nullptr);

private:
    std::optional<QFont> m_font;
};

// Runs the about box modally over the window.
void ShowAboutBox(QWidget* parent);
