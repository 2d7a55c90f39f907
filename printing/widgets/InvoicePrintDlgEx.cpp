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
    : QDialog(parent), m_tradeIds(tradeIds) {
    m_mergedMode = CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Invoice.isMergeMode != 0;
    setWindowTitle(QStringLiteral("发货单打印"));
    BuildControls();
    ApplyDialogTexts(this, GetMainLanguage()->InvoicePrintDlgEx, m_font);
    if (CUserConfig* config = SenderConfig()) {
        m_senderHtml = DeliveryNoteSenderHtml(*config);
        m_senderView->Navigate(WriteTempHtmlFile(m_senderHtml));
    }
    InitControls();
    UpdateModeRadios(m_mergedMode);
}

CInvoicePrintDlgEx::~CInvoicePrintDlgEx() {
    // The engine goes with the dialog: the next run reads its settings and prints its own date afresh.
    CPrintEngine::FreeInstance();
}

void CInvoicePrintDlgEx::BuildControls() {
    AddLabel(this, "当前打印机：", 1297, {15, 15, 85, 24});
    m_printer = new QLineEdit(this);
    SetControlId(m_printer, 1305);
    m_printer->setReadOnly(true);
    m_printer->setGeometry(100, 14, 250, 24);
    auto* setup = AddButton(this, "设置打印机", 1298, {360, 12, 100, 28});
    m_noPrinter = AddLabel(this, "", 1303, {470, 15, 160, 24});
    m_noPrinter->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: transparent"));
    m_noPrinter->hide();

    AddGroup(this, "发件人信息", 1299, {10, 50, 620, 120});
    auto* senderArea = new QWidget(this);
    SetControlId(senderArea, 1519);
    senderArea->setGeometry(20, 72, 600, 60);
    m_senderView = CreateHtmlView(senderArea);
    auto* editSender = AddButton(this, "编辑发件人信息", 1321, {500, 136, 120, 28});

    AddGroup(this, "打印", 0, {10, 178, 620, 80});
    m_oneByOne = new QRadioButton(QStringLiteral("逐条打印%d单"), this);
    SetControlId(m_oneByOne, 1520);
    m_oneByOne->setGeometry(25, 200, 200, 24);
    m_merged = new QRadioButton(QStringLiteral("合并打印%d单"), this);
    SetControlId(m_merged, 1521);
    m_merged->setGeometry(240, 200, 200, 24);
    m_mergeHint =
        AddLabel(this, "只有当买家会员名，收货人姓名，收货人地址完全相同时，进行合并订单", 1522, {25, 226, 600, 24});
    m_mergeHint->setStyleSheet(QStringLiteral("color: rgb(0,0,255); background: transparent"));
    m_mergeHint->hide();

    m_content = AddButton(this, "打印内容设置", 1518, {15, 270, 120, 30});
    m_preview = AddButton(this, "打印预览", 1308, {330, 270, 90, 30});
    m_preview->setDefault(true);
    m_print = AddButton(this, "打印", 1306, {430, 270, 90, 30});
    auto* close = AddButton(this, "关闭", 1307, {530, 270, 90, 30});
    setFixedSize(640, 312);

    connect(setup, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnPrinterSetup);
    // Without a sender editor installed the sender details cannot be edited here.
    editSender->setEnabled(bool(InstalledSenderEditor()));
    connect(editSender, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnEditSender);
    connect(m_content, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnContentSettings);
    connect(m_preview, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnPreview);
    connect(m_print, &QPushButton::clicked, this, &CInvoicePrintDlgEx::OnPrint);
    connect(close, &QPushButton::clicked, this, &CInvoicePrintDlgEx::reject);
    connect(m_oneByOne, &QRadioButton::clicked, this, &CInvoicePrintDlgEx::OnOneByOneMode);
    connect(m_merged, &QRadioButton::clicked, this, &CInvoicePrintDlgEx::OnMergeMode);
}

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
    if (m_mergedMode)
        EnsureMergedGroups();
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    QString printer = holder.Get()->Invoice.CurrentPrintName;
    IPrinterChoices& choices = PrinterChoices();
    if (printer.isEmpty() || !choices.PrinterExists(printer)) {
        printer = choices.DefaultPrinter().left(260);
        // Kept in memory; it reaches the file with the next save.
        auto* settings = new CPrintConfiguration(*holder.Get());
        settings->Invoice.CurrentPrintName = printer;
        holder.Reset(settings);
        if (!printer.isEmpty())
            TakePaper(choices.DefaultPaper(printer), true);
    }
    m_printerName = printer;
    m_printer->setText(printer);
    SetPrinterKnown(!printer.isEmpty());
}

void CInvoicePrintDlgEx::SetPrinterKnown(bool known) {
    m_preview->setEnabled(known);
    m_print->setEnabled(known);
    m_noPrinter->setText(known ? QString() : GetMainLanguage()->Strings.NoInstallPrint);
    m_noPrinter->setVisible(!known);
}

void CInvoicePrintDlgEx::EnsureMergedGroups() {
    if (m_groupsReady)
        return;
    GroupMerged(m_tradeIds, m_mergedGroups);
    m_groupsReady = true;
}

void CInvoicePrintDlgEx::UpdateModeRadios(bool merged) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    m_merged->setChecked(merged);
    m_oneByOne->setChecked(!merged);
    m_mergeHint->setVisible(merged);
    if (merged) {
        m_merged->setText(FormatStringText(*catalogue, &SStringTexts::mergePrintFormat_, {int(m_mergedGroups.size())}));
        m_oneByOne->setText(catalogue->Strings.oneByOnePrintText_);
    } else {
        m_merged->setText(catalogue->Strings.mergePrintText_);
        m_oneByOne->setText(
            FormatStringText(*catalogue, &SStringTexts::oneByOnePrintFormat_, {int(m_tradeIds.size())}));
    }
}

void CInvoicePrintDlgEx::OnMergeMode() {
    EnsureMergedGroups();
    m_mergedMode = true;
    UpdateModeRadios(true);
}

void CInvoicePrintDlgEx::OnOneByOneMode() {
    m_mergedMode = false;
    UpdateModeRadios(false);
}

bool CInvoicePrintDlgEx::SaveSettings() {
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    auto* settings = new CPrintConfiguration(*holder.Get());
    settings->Invoice.CurrentPrintName = m_printerName;
    settings->Invoice.isMergeMode = m_mergedMode ? 1 : 0;
    holder.Reset(settings);
    return holder.SaveToFile(GetPrintIniPath());
}

TradeGrouping CInvoicePrintDlgEx::PrintGroups() const {
    if (m_mergedMode)
        return m_mergedGroups;
    TradeGrouping groups;
    GroupTradesSingly(m_tradeIds, groups);
    return groups;
}

void CInvoicePrintDlgEx::OnPrinterSetup() {
    SPrinterPaper paper;
    const QString chosen = PrinterChoices().ChoosePrinter(this, m_printerName.left(31), &paper);
    if (chosen.isEmpty())
        return;
    m_printerName = chosen;
    TakePaper(paper, true);
    // The choice is stored in the print settings only; the system's printers stay as they are.
    SaveSettings();
    m_printer->setText(chosen);
    SetPrinterKnown(true);
}

void CInvoicePrintDlgEx::OnEditSender() {
    const SenderEditor& editor = InstalledSenderEditor();
    if (!editor || !editor(this))
        return;
    if (CUserConfig* config = SenderConfig()) {
        m_senderHtml = DeliveryNoteSenderHtml(*config);
        WriteHtmlToDocument(m_senderView, m_senderHtml);
    }
}

void CInvoicePrintDlgEx::OnContentSettings() {
    CInvoicePrintDlgExSettings settings(this);
    if (settings.exec() == QDialog::Accepted)
        settings.SaveToPrintConfiguration();
}

void CInvoicePrintDlgEx::MarkMerged() {
    if (!m_mergedMode)
        return;
    if (CTradeDB* store = TradeStore())
        MarkPrintedNoteGroups(*store, m_mergedGroups, CPrintEngine::GetInstance().GetPagesStarted());
}

void CInvoicePrintDlgEx::OnPreview() {
    SaveSettings();
    CPrintEngine::GetInstance().BuildInvoiceFonts();
    if (ShowPrintPreview(PrintGroups(), kPrintInvoices, this, 1) != QDialog::Accepted)
        return;
    MarkMerged();
    accept();
}

void CInvoicePrintDlgEx::OnPrint() {
    SaveSettings();
    CPrintEngine::GetInstance().BuildInvoiceFonts();
    CPrintProgressDlg progress(this);
    if (!PrintInvoicePages(this, PrintGroups(), 1, &progress)) {
        reject();
        return;
    }
    MarkMerged();
    accept();
}
