#pragma once
// The printers the print dialogs offer: the system's default, whether a printer of a name is there, and
// the set-up dialog that picks one. Tests install their own. UI thread only.

#include <QList>
#include <QSizeF>
#include <QString>

class QWidget;

// A paper a printer offers, by the name its driver gives it.
struct SPrinterForm {
    QString Name;
    QSizeF SizeMm;
};

// A printer's paper: its paper code (the driver's number, 9 for A4), the name of its form, and the forms
// the printer offers (empty when they cannot be listed).
struct SPrinterPaper {
    int Code = 0;
    QString FormName;
    QList<SPrinterForm> Forms;
};

class IPrinterChoices {
public:
    // The system's default printer; empty when there is none.
    virtual QString DefaultPrinter() = 0;
    virtual bool PrinterExists(const QString& name) = 0;
    // The printer the seller picks, starting at `current`; empty when the dialog is cancelled. Only the
    // choice is returned: no setting of the system changes.
    // `paper`, when given, gets the paper chosen with the printer.
    virtual QString ChoosePrinter(QWidget* parent, const QString& current, SPrinterPaper* paper = nullptr) = 0;
    // The printer's default paper.
    virtual SPrinterPaper DefaultPaper(const QString& name) = 0;
    virtual ~IPrinterChoices() = default;
};

// The size in tenths of a millimetre of the printer's form named like the paper's, compared without
// regard to case; false when no form has that name.
bool FindPaperForm(const SPrinterPaper& paper, int& widthTenths, int& lengthTenths);

// The installed choices, the system's when none is installed.
IPrinterChoices& PrinterChoices();
// Installs the choices (null restores the system's); the caller keeps them alive while installed.
void InstallPrinterChoices(IPrinterChoices* choices);
