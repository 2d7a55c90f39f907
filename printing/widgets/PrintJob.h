#pragma once
// The printer side of the print job: delivery notes and waybills sent to the printers of the print
// settings, by name, with the paper and copies set on the job only (no setting of the system's printer
// changes), under the engine's job (printing/PrintEngine.h).
//
// Printers come from a factory that tests replace with one writing PDF files. UI thread only.

#include "printing/PrintEngine.h"

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// Makes the printer of a name; null when there is no such printer.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>(const QString& printerName)>;

// The printer that writes a PDF file instead of paper, offered beside the system's printers so that a
// machine without printers can print. Its files go to the documents folder.
QString PdfPrinterName();
// The file the PDF printer writes next: a new name in the documents folder (made by the job that
// writes it).
QString NextPdfPrintPath(const QString& docName);

// Installs the factory; an empty one restores the system's printers.
void InstallPrinterFactory(PrinterFactory factory);

// The pause after each page: printers get 400 ms, a PDF file none.
int PrintPauseFor(const QPrinter& printer);

// Delivery notes, one per group, `copies` times, on the "Invoice" printer and paper of the print settings.
// Non-zero when at least one page was started; a printer that cannot be made is reported ("NoPrintHandle"),
// a failed job too, with the number of pages printed (a cancelled one is not), and a job stopped by a store
// that could not be read, with the store's words. The parent is disabled
// while the job runs.
int PrintInvoicePages(QWidget* parent, const PrintGroups& groups, int copies, IPrintJobProgress* progress = nullptr);
// Waybills, one per group, once, on the "Expressage" printer and on the paper of the template in use (the
// printer's own paper when the template's size is unusable).
int PrintExpressagePages(QWidget* parent, const PrintGroups& groups, IPrintJobProgress* progress = nullptr);
