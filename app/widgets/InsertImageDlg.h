#pragma once
// The dialog the description editor opens to insert pictures: a web picture by its address (web mode),
// or local picture files (local mode), with their layout: alternative text, alignment, border and
// spacing. It gives the chosen addresses and the layout as attribute pairs; the editor makes one <img>
// per address with them.
//
// Local files over network.ini HttpOption UploadPicSize bytes are not taken (named in one message); the
// files taken are allowed to the description's picture upload for this session (the seller chose them).
// UI thread only.

#include "app/core/DescInsertText.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

enum class EInsertImageMode { Web = 0, Local = 1 };

class CInsertImageDlg : public QDialog {
    Q_OBJECT
public:
    // `initial` (web mode only) fills the fields from a selected picture.
    CInsertImageDlg(EInsertImageMode mode, const SImageInitialValues* initial, QWidget* parent = nullptr);

    const QStringList& Addresses() const { return m_addresses; }
    const SHtmlAttributes& Attributes() const { return m_attributes; }

    // The controls, for the description editor's tests and the screens.
    QLineEdit* AddressEdit() const { return m_address; }
    QLineEdit* FilesEdit() const { return m_files; }
    QLineEdit* AltEdit() const { return m_alt; }
    QComboBox* AlignList() const { return m_align; }
    QLineEdit* BorderEdit() const { return m_border; }
    QLineEdit* HspaceEdit() const { return m_hspace; }
    QLineEdit* VspaceEdit() const { return m_vspace; }
    QPushButton* BrowseButton() const { return m_browse; }

    // The local files (as the file dialog gives them): takes those within the size, reports the others.
    void TakeFiles(const QStringList& files);

public slots:
    void accept() override;

private:
    void OnBrowse();

    EInsertImageMode m_mode;
    QStringList m_addresses;
    SHtmlAttributes m_attributes;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_files = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_alt = nullptr;
    QComboBox* m_align = nullptr;
    QLineEdit* m_border = nullptr;
    QLineEdit* m_hspace = nullptr;
    QLineEdit* m_vspace = nullptr;
    QLabel* m_hint = nullptr;
};

// Runs the dialog; on OK gives the addresses (web mode: the one address; local mode: the file paths) and
// the attributes, and true. False when it ended any other way, or when no file was taken.
bool RunInsertImageDialog(QWidget* parent, EInsertImageMode mode, const SImageInitialValues* initial,
                          QStringList& addresses, SHtmlAttributes& attributes);
