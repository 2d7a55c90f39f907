/*
 * Answers the print dialogs' questions about printers from Qt's printer information, with the PDF
 * printer added as one more name. Callers reach the choices through PrinterChoices, which prefers
 * an installed object to the built-in one.
 */
#include "printing/widgets/PrinterChoices.h"

#include "printing/widgets/PrintJob.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

class CSystemPrinterChoices : public IPrinterChoices {
public:
    // Without a system printer the PDF printer is the default.
    QString DefaultPrinter() override {
        const QString system = QPrinterInfo::defaultPrinterName();
        return system.isEmpty() ? PdfPrinterName() : system;
    }
    // The PDF printer is matched by name first, as the system's list doesn't have it under that
    // name.
    bool PrinterExists(const QString& name) override {
        return name == PdfPrinterName() || (!name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull());
    }
    QString ChoosePrinter(QWidget* parent, const QString& current, SPrinterPaper* paper) override {
        QPrinter printer;
        if (current == PdfPrinterName())
            printer.setOutputFormat(QPrinter::PdfFormat);
        else if (PrinterExists(current))
            printer.setPrinterName(current);
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        // Cancelling returns before `paper` is written, so the caller's value stays as it was.
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // Print to file in the dialog is the PDF printer; the file is chosen anew at each job.
        const QString name = printer.outputFormat() == QPrinter::PdfFormat ? PdfPrinterName() : printer.printerName();
        if (paper)
            *paper = PaperOf(name, printer.pageLayout().pageSize());
        return name;
    }
    SPrinterPaper DefaultPaper(const QString& name) override {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        // A name the system doesn't know, the PDF printer's included, gets A4.
        return PaperOf(name, info.isNull() ? QPageSize(QPageSize::A4) : info.defaultPageSize());
    }

private:
    // The PDF printer lists just the given size as its form, so FindPaperForm finds it by its own
    // name. An invalid size has code 0.
    static SPrinterPaper PaperOf(const QString& name, const QPageSize& size) {
        SPrinterPaper paper;
        paper.Code = size.isValid() ? size.windowsId() : 0;
        paper.FormName = size.name();
        if (name == PdfPrinterName()) {
            paper.Forms.push_back({size.name(), size.size(QPageSize::Millimeter)});
            return paper;
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (!info.isNull()) {
            for (const QPageSize& form : info.supportedPageSizes())
                paper.Forms.push_back({form.name(), form.size(QPageSize::Millimeter)});
        }
        return paper;
    }
};

// Returns a reference to the static pointer, so the same function serves to read and to replace
// it.
IPrinterChoices*& Installed() {
    static IPrinterChoices* installed = nullptr;
    return installed;
}

}  // namespace

// The first matching form wins, and the outputs are untouched when none does. Tenths are cut, not
// rounded: 139.75 mm becomes 139750, then 1397.
bool FindPaperForm(const SPrinterPaper& paper, int& widthTenths, int& lengthTenths) {
    for (const SPrinterForm& form : paper.Forms) {
        if (form.Name.compare(paper.FormName, Qt::CaseInsensitive) == 0) {
            // Whole thousandths of a millimetre, then tenths by integer division, as form sizes come.
            widthTenths = int(std::lround(form.SizeMm.width() * 1000)) / 100;
            lengthTenths = int(std::lround(form.SizeMm.height() * 1000)) / 100;
            return true;
        }
    }
    return false;
}

IPrinterChoices& PrinterChoices() {
    static CSystemPrinterChoices system;
    IPrinterChoices* installed = Installed();
    return installed ? *installed : system;
}

void InstallPrinterChoices(IPrinterChoices* choices) { Installed() = choices; }
