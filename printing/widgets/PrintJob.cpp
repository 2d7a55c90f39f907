#include "printing/widgets/PrintJob.h"

#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"
#include "printing/PrintEngineSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QWidget>

namespace {

PrinterFactory& InstalledPrinterFactory() {
    static PrinterFactory factory;
    return factory;
}

std::unique_ptr<QPrinter> MakePrinter(const QString& name) {
    if (const PrinterFactory& factory = InstalledPrinterFactory())
        return factory(name);
    if (name == PdfPrinterName()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        return printer;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (name.isEmpty() || info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// The printer as the job's document. A failed job is aborted; a file it was writing goes, so no
// document stands there as if complete.
class CPrinterDocument : public IPrintDocument {
public:
    explicit CPrinterDocument(QPrinter& printer) : m_printer(printer) {}
    QPagedPaintDevice& Device() override { return m_printer; }
    void Abort(QPainter& painter) override {
        m_printer.abort();
        painter.end();
        if (!m_printer.outputFileName().isEmpty())
            QFile::remove(m_printer.outputFileName());
    }

private:
    QPrinter& m_printer;
};

// Keeps the parent disabled while the job runs, whatever way it ends.
class CDisabledWhilePrinting {
public:
    explicit CDisabledWhilePrinting(QWidget* parent) : m_parent(parent) {
        if (m_parent)
            m_parent->setEnabled(false);
    }
    ~CDisabledWhilePrinting() {
        if (m_parent)
            m_parent->setEnabled(true);
    }
    CDisabledWhilePrinting(const CDisabledWhilePrinting&) = delete;
    CDisabledWhilePrinting& operator=(const CDisabledWhilePrinting&) = delete;

private:
    QWidget* m_parent;
};

void ReportNoPrinter(QWidget* parent) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ShowMessageBox(parent, catalogue->Strings.NoPrintHandle, catalogue->Strings.PrintErrorTitle, EMsgButtons::Ok,
                   EMsgIcon::Error);
}

int RunJob(QWidget* parent, QPrinter& printer, const PrintGroups& groups, int kind, IPrintJobProgress* progress) {
    printer.setFullPage(true);
    // The PDF printer gets its file only now, named after the document.
    QString pdfPath;
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        pdfPath = NextPdfPrintPath(printer.docName());
        QDir().mkpath(QFileInfo(pdfPath).absolutePath());
        printer.setOutputFileName(pdfPath);
    }
    CPrinterDocument document(printer);
    SPrintJobOptions options;
    options.Kind = kind;
    options.PauseMs = PrintPauseFor(printer);
    options.Progress = progress;
    SPrintJobResult result;
    {
        CDisabledWhilePrinting disabled(parent);
        result = CPrintEngine::GetInstance().PrintPages(document, groups, options);
    }
    if (!result.ReadFailure.isEmpty() || (result.Failed && !result.Cancelled)) {
        // The first failure of the job is the one told: the store's read, before marks it could not store.
        const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
        const QString reason = !result.ReadFailure.isEmpty()
                                   ? (result.Failed ? QStringLiteral("订单无法从交易数据读取（%1），文档已取消。")
                                                    : QStringLiteral("其余的订单无法从交易数据读取（%1），没有打印。"))
                                         .arg(result.ReadFailure)
                               : !result.MarkFailure.isEmpty()
                                   ? QStringLiteral("打印状态无法保存（%1），文档已取消。").arg(result.MarkFailure)
                               : result.PagesStarted == 0 && result.Result == 0
                                   ? QStringLiteral("打印机无法开始打印文档。")
                                   : QStringLiteral("打印机没有接受下一页，文档已取消。");
        // The pages drawn before a failed read went out: a file the PDF printer named itself is told with them.
        const QString kept = !pdfPath.isEmpty() && QFileInfo::exists(pdfPath)
                                 ? FormatMessageText(*catalogue, &SMessageTexts::PrintPdfPartSaved, {pdfPath})
                                 : QString();
        ShowMessageBox(nullptr,
                       FormatStringText(*catalogue, &SStringTexts::HavePrintNum, {result.PagesStarted}) + reason + kept,
                       catalogue->Strings.PrintErrorTitle, EMsgButtons::Ok, EMsgIcon::Error);
    } else if (result.Cancelled && !pdfPath.isEmpty() && QFileInfo::exists(pdfPath)) {
        // A cancelled job keeps the pages drawn before it: the file holds only those.
        const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
        ShowMessageBox(
            parent,
            FormatMessageText(*catalogue, &SMessageTexts::PrintPdfCancelledSaved, {result.PagesStarted, pdfPath}),
            catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok, EMsgIcon::Information);
    } else if (!pdfPath.isEmpty() && QFileInfo::exists(pdfPath)) {
        // The seller chose no file for the PDF printer: the job says where its pages went.
        const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
        ShowMessageBox(parent, FormatMessageText(*catalogue, &SMessageTexts::PrintPdfSaved, {pdfPath}),
                       catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok, EMsgIcon::Information);
    }
    return result.Result;
}

// The paper of a paper code; a code the page sizes do not know gives the size in tenths of millimetres.
QPageSize InvoicePaper(int code, int widthTenths, int lengthTenths) {
    const QPageSize::PageSizeId id = QPageSize::id(code);
    if (id != QPageSize::Custom)
        return QPageSize(id);
    return QPageSize(QSizeF(widthTenths / 10.0, lengthTenths / 10.0), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

}  // namespace

QString PdfPrinterName() { return QStringLiteral("PDF 文件"); }

QString NextPdfPrintPath(const QString& docName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString stem =
        folder + u'/' + docName + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".pdf");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.pdf").arg(n);
    return path;
}

void InstallPrinterFactory(PrinterFactory factory) { InstalledPrinterFactory() = std::move(factory); }

int PrintPauseFor(const QPrinter& printer) { return printer.outputFileName().isEmpty() ? 400 : 0; }

int PrintInvoicePages(QWidget* parent, const PrintGroups& groups, int copies, IPrintJobProgress* progress) {
    const SPrintSettingsView settings = ReadPrintSettings();
    const std::unique_ptr<QPrinter> printer = MakePrinter(settings.InvoicePrinter);
    if (!printer) {
        ReportNoPrinter(parent);
        return 0;
    }
    printer->setPageSize(InvoicePaper(settings.PaperCode, settings.PaperWidth, settings.PaperLength));
    printer->setCopyCount(std::max(1, copies));
    printer->setDocName(GetMainLanguage()->Strings.PrintInvoiceName);
    return RunJob(parent, *printer, groups, kPrintInvoices, progress);
}

int PrintExpressagePages(QWidget* parent, const PrintGroups& groups, IPrintJobProgress* progress) {
    const SPrintSettingsView settings = ReadPrintSettings();
    const std::unique_ptr<QPrinter> printer = MakePrinter(settings.WaybillPrinter);
    if (!printer) {
        ReportNoPrinter(parent);
        return 0;
    }
    double width = 0;
    double height = 0;
    // An unusable size keeps the printer's own paper; one too large prints on the largest a form may have.
    const QString clamped = TemplatePaperClampedText(settings.TemplateName);
    if (!clamped.isEmpty())
        ShowMessageBox(parent, clamped, GetMainLanguage()->Strings.TipTitle, EMsgButtons::Ok, EMsgIcon::Warning);
    if (ReadTemplatePaper(settings.TemplateName, width, height))
        printer->setPageSize(QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer->setCopyCount(1);
    printer->setDocName(GetMainLanguage()->Strings.PrintExpressageName);
    return RunJob(parent, *printer, groups, kPrintWaybills, progress);
}
