#include "printing/widgets/PrinterChoices.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

class CSystemPrinterChoices : public IPrinterChoices {
public:
    QString DefaultPrinter() override { return QPrinterInfo::defaultPrinterName(); }
    bool PrinterExists(const QString& name) override {
        return !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
    }
    QString ChoosePrinter(QWidget* parent, const QString& current, SPrinterPaper* paper) override {
        QPrinter printer;
        if (PrinterExists(current))
            printer.setPrinterName(current);
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        if (paper)
            *paper = PaperOf(printer.printerName(), printer.pageLayout().pageSize());
        return printer.printerName();
    }
    SPrinterPaper DefaultPaper(const QString& name) override {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        return PaperOf(name, info.isNull() ? QPageSize() : info.defaultPageSize());
    }

private:
    static SPrinterPaper PaperOf(const QString& name, const QPageSize& size) {
        SPrinterPaper paper;
        paper.Code = size.isValid() ? size.windowsId() : 0;
        paper.FormName = size.name();
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (!info.isNull()) {
            for (const QPageSize& form : info.supportedPageSizes())
                paper.Forms.push_back({form.name(), form.size(QPageSize::Millimeter)});
        }
        return paper;
    }
};

IPrinterChoices*& Installed() {
    static IPrinterChoices* installed = nullptr;
    return installed;
}

}  // namespace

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
