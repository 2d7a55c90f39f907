/*
 * Collects the printer, paper and page mode for delivery notes and drives a run from them. The
 * settings changes made here go through a fresh copy handed to the shared holder, so each step
 * builds on what the last one stored. Preview and print both save first, have the engine build its
 * fonts, output the pages and then mark merged groups using the number of pages started. That
 * count lives in the engine, which the destructor frees, so marking comes before the dialog
 * closes.
 */
#include "printing/widgets/InvoicePrintDlgEx.h"

#include "common/HtmlPage.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HtmlView.h"
#include "common/widgets/WindowTexts.h"
#include "printing/PrintConfiguration.h"
#include "printing/PrintEngine.h"
#include "printing/PrintWriteBack.h"
#include "printing/SenderBox.h"
#include "printing/widgets/InvoicePrintDlgExSettings.h"
#include "printing/widgets/PrintDialogParts.h"
#include "printing/widgets/PrintJob.h"
#include "printing/widgets/PrintPreviewDlg.h"
#include "printing/widgets/PrintProgressDlg.h"
#include "printing/widgets/PrinterChoices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace print_dialog;

CInvoicePrintDlgEx::CInvoicePrintDlgEx(const std::vector<int64_t>& tradeIds, QWidget* parent)
    : QDialog(parent),
      m_mode(tradeIds, CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Invoice.isMergeMode != 0) {
    setWindowTitle(QStringLiteral("发货单打印"));
    BuildControls();
    ApplyDialogTexts(this, GetMainLanguage()->InvoicePrintDlgEx, m_font);
    if (CUserConfig* config = SenderConfig()) {
        m_senderHtml = DeliveryNoteSenderHtml(*config);
        m_senderView->Navigate(WriteTempHtmlFile(m_senderHtml));
    }
    InitControls();
    m_mode.Select(m_mode.Merged());
}

CInvoicePrintDlgEx::~CInvoicePrintDlgEx() {
    // The engine goes with the dialog: the next run reads its settings and prints its own date afresh.
    CPrintEngine::FreeInstance();
}

void CInvoicePrintDlgEx::BuildControls() {
    m_printerRow = AddPrinterRow(this, {.Label = 1297, .Printer = 1305, .Setup = 1298, .NoPrinter = 1303});

    AddGroup(this, "发件人信息", 1299, {10, 50, 620, 120});
    auto* senderArea = new QWidget(this);
    SetControlId(senderArea, 1519);
    senderArea->setGeometry(20, 72, 600, 60);
    m_senderView = CreateHtmlView(senderArea);
    auto* editSender = AddButton(this, "编辑发件人信息", 1321, {500, 136, 120, 28});

    m_mode.Build(this, 0, 178);

    m_content = AddButton(this, "打印内容设置", 1518, {15, 270, 120, 30});
    m_preview = AddButton(this, "打印预览", 1308, {330, 270, 90, 30});
    m_preview->setDefault(true);
    m_print = AddButton(this, "打印", 1306, {430, 270, 90, 30});
    auto* close = AddButton(this, "关闭", 1307, {530, 270, 90, 30});
    setFixedSize(640, 312);

    connect(m_printerRow.Setup, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnPrinterSetup);
    // Without a sender editor installed the sender details cannot be edited here.
    editSender->setEnabled(bool(InstalledSenderEditor()));
    connect(editSender, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnEditSender);
    connect(m_content, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnContentSettings);
    connect(m_preview, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnPreview);
    connect(m_print, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnPrint);
    connect(close, &QPushButton::clicked, this, &CInvoicePrintDlgEx::reject);
    connect(m_mode.OneByOneRadio(), &QRadioButton::clicked, this, &CInvoicePrintDlgEx::OnOneByOneMode);
    connect(m_mode.MergedRadio(), &QRadioButton::clicked, this, &CInvoicePrintDlgEx::OnMergeMode);
}

// Stores a printer's paper in the held settings, in memory only; SaveSettings puts it in the file.
// The code and the size are separate: a form that is not found can change the code while width and
// length keep their old values.
void CInvoicePrintDlgEx::TakePaper(const SPrinterPaper& paper, bool takeCode) {
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    auto* settings = new CPrintConfiguration(*holder.Get());
    if (takeCode)
        settings->Invoice.PrintPaperSize = paper.Code;
    int width = 0;
    int length = 0;
    // A printer whose forms cannot be listed keeps the stored paper.
    if (FindPaperForm(paper, width, length)) {
        settings->Invoice.PrintPaperWidth = width;
        settings->Invoice.PrintPaperLength = length;
    }
    holder.Reset(settings);
}

void CInvoicePrintDlgEx::InitControls() {
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    QString printer = holder.Get()->Invoice.CurrentPrintName;
    IPrinterChoices& choices = PrinterChoices();
    if (printer.isEmpty() || !choices.PrinterExists(printer)) {
        printer = choices.DefaultPrinter().left(260);
        // Kept in memory; it reaches the file with the next save.
        auto* settings = new CPrintConfiguration(*holder.Get());
        settings->Invoice.CurrentPrintName = printer;
        holder.Reset(settings);
        // Has to follow the Reset above: TakePaper copies the held settings, so it keeps the new
        // printer name. A stored printer that still exists skips this branch and keeps its stored
        // paper.
        if (!printer.isEmpty())
            TakePaper(choices.DefaultPaper(printer), true);
    }
    m_printerName = printer;
    m_printerRow.Printer->setText(printer);
    SetPrinterKnown(!printer.isEmpty());
}

void CInvoicePrintDlgEx::SetPrinterKnown(bool known) { ShowPrinterKnown(m_printerRow, m_preview, m_print, known); }

void CInvoicePrintDlgEx::OnMergeMode() { m_mode.Select(true); }

void CInvoicePrintDlgEx::OnOneByOneMode() { m_mode.Select(false); }

// Writes the printer and the page mode; paper taken earlier is carried along in the copy. Memory
// changes before the file does, so the values hold there even if false is returned.
bool CInvoicePrintDlgEx::SaveSettings() {
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    auto* settings = new CPrintConfiguration(*holder.Get());
    settings->Invoice.CurrentPrintName = m_printerName;
    settings->Invoice.isMergeMode = m_mode.Merged() ? 1 : 0;
    holder.Reset(settings);
    return holder.SaveToFile(GetPrintIniPath());
}

void CInvoicePrintDlgEx::OnPrinterSetup() {
    SPrinterPaper paper;
    // An empty name means no choice was made, and the paper is then ignored.
    const QString chosen = PrinterChoices().ChoosePrinter(this, m_printerName.left(31), &paper);
    if (chosen.isEmpty())
        return;
    // Both must precede SaveSettings, which stores m_printerName and copies the settings that
    // TakePaper has just updated.
    m_printerName = chosen;
    TakePaper(paper, true);
    // The choice is stored in the print settings only; the system's printers stay as they are.
    SaveSettings();
    m_printerRow.Printer->setText(chosen);
    SetPrinterKnown(true);
}

void CInvoicePrintDlgEx::OnEditSender() { EditSender(this, m_senderView, m_senderHtml, &DeliveryNoteSenderHtml); }

// The content dialog stores its own choices when asked to, and it is asked only after being
// accepted; any other way of closing it skips the save.
void CInvoicePrintDlgEx::OnContentSettings() {
    CInvoicePrintDlgExSettings settings(this);
    if (settings.exec() == QDialog::Accepted)
        settings.SaveToPrintConfiguration();
}

// Marks nothing when notes are printed one by one, nor without a trade store. The pages started
// are handed over with the groups, so that groups whose page never began can be told apart.
void CInvoicePrintDlgEx::MarkMerged() {
    if (!m_mode.Merged())
        return;
    if (CTradeDB* store = TradeStore())
        MarkPrintedNoteGroups(*store, m_mode.MergedGroups(), CPrintEngine::GetInstance().GetPagesStarted());
}

void CInvoicePrintDlgEx::OnPreview() {
    SaveSettings();
    CPrintEngine::GetInstance().BuildInvoiceFonts();
    // A preview closed without accepting returns to this dialog: the settings are saved, but no
    // group is marked.
    if (ShowPrintPreview(m_mode.Groups(), kPrintInvoices, this, 1) != QDialog::Accepted)
        return;
    MarkMerged();
    accept();
}

void CInvoicePrintDlgEx::OnPrint() {
    SaveSettings();
    CPrintEngine::GetInstance().BuildInvoiceFonts();
    CPrintProgressDlg progress(this);
    // A failed run closes the dialog as rejected and marks nothing, even if some pages had
    // started.
    if (!PrintInvoicePages(this, m_mode.Groups(), 1, &progress)) {
        reject();
        return;
    }
    MarkMerged();
    accept();
}
