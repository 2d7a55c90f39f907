#include "printing/widgets/PrinterChoices.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

class CSystemPrinterChoices : public IPrinterChoices {
public:
    QString DefaultPrinter() override { return QPrinterInfo::defaultPrinterName(); }
    bool PrinterExists(const QString& name) override {
        return !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
    }
    QString ChoosePrinter(QWidget* parent, const QString& current) override {
        QPrinter printer;
        if (PrinterExists(current))
            printer.setPrinterName(current);
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return printer.printerName();
    }
};

IPrinterChoices*& Installed() {
    static IPrinterChoices* installed = nullptr;
    return installed;
}

}  // namespace

IPrinterChoices& PrinterChoices() {
    static CSystemPrinterChoices system;
    IPrinterChoices* installed = Installed();
    return installed ? *installed : system;
}

void InstallPrinterChoices(IPrinterChoices* choices) { Installed() = choices; }
