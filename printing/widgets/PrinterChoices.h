#pragma once
// The printers the print dialogs offer: the system's default, whether a printer of a name is there, and
// the set-up dialog that picks one. Tests install their own. UI thread only.

#include <QString>

class QWidget;

class IPrinterChoices {
public:
    // The system's default printer; empty when there is none.
    virtual QString DefaultPrinter() = 0;
    virtual bool PrinterExists(const QString& name) = 0;
    // The printer the seller picks, starting at `current`; empty when the dialog is cancelled. Only the
    // choice is returned: no setting of the system changes.
    virtual QString ChoosePrinter(QWidget* parent, const QString& current) = 0;
    virtual ~IPrinterChoices() = default;
};

// The installed choices, the system's when none is installed.
IPrinterChoices& PrinterChoices();
// Installs the choices (null restores the system's); the caller keeps them alive while installed.
void InstallPrinterChoices(IPrinterChoices* choices);
