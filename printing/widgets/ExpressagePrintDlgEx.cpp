/*
 * Collects the choices for a waybill run and carries the run out. The constructor builds the
 * controls, fills them from the stored settings and sets the page mode last. Typing a start
 * number, changing the step or switching the mode regenerates the numbers held in m_numbers.
 * Preview and print share one order: check the template and the sender, save the settings, group
 * the trades, output the pages, then write back using the engine's count of started pages.
 * Settings are changed by editing a copy of the shared configuration and handing that copy to its
 * holder.
 */
#include "printing/widgets/ExpressagePrintDlgEx.h"

#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/HtmlPage.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HtmlView.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "database/TradeDB.h"
#include "printing/PrintConfiguration.h"
#include "printing/PrintEngine.h"
#include "printing/PrintWriteBack.h"
#include "printing/SenderBox.h"
#include "printing/TemplateFiles.h"
#include "printing/WaybillTexts.h"
#include "printing/widgets/PrintDialogParts.h"
#include "printing/widgets/PrintJob.h"
#include "printing/widgets/PrintPreviewDlg.h"
#include "printing/widgets/PrintProgressDlg.h"
#include "printing/widgets/PrinterChoices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace print_dialog;

// A text as a number of millimetres; what is not a number counts as 0.0.
double OffsetValue(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

}  // namespace

CExpressagePrintDlgEx::CExpressagePrintDlgEx(const std::vector<int64_t>& tradeIds, QWidget* parent)
    : QDialog(parent),
      m_mode(tradeIds, CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Expressage.isMergeMode_ != 0) {
    const CPrintConfiguration::SExpressage settings =
        CAutoLoadConfigIni<CPrintConfiguration>::instance().Get()->Expressage;
    setWindowTitle(QStringLiteral("打印快递单"));
    BuildControls();
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->ExpressagePrintDlgEx, m_font);
    // Shown with one decimal, and SaveSettings reads the fields back, so a stored 1.26 appears as
    // 1.3 and is then saved as 1.3.
    m_rightOffset->setText(QString::asprintf("%.1f", settings.PrintLeftOffset));
    m_downOffset->setText(QString::asprintf("%.1f", settings.PrintTopOffset));
    if (CUserConfig* config = SenderConfig()) {
        m_senderHtml = WaybillSenderHtml(*config);
        m_senderView->Navigate(WriteTempHtmlFile(m_senderHtml));
    }
    InitControls();
    m_mode.Select(m_mode.Merged());
}

CExpressagePrintDlgEx::~CExpressagePrintDlgEx() {
    // The engine goes with the dialog: the next run reads its settings and prints its own date afresh.
    CPrintEngine::FreeInstance();
}

void CExpressagePrintDlgEx::BuildControls() {
    m_printerRow = AddPrinterRow(this, {.Label = 1325, .Printer = 1326, .Setup = 1327, .NoPrinter = 1330});

    AddLabel(this, "右偏移：", 1345, {15, 50, 70, 24});
    m_rightOffset = new QLineEdit(this);
    SetControlId(m_rightOffset, 1350);
    m_rightOffset->setGeometry(85, 49, 70, 24);
    AddLabel(this, "毫米", 1362, {160, 50, 40, 24});
    AddLabel(this, "下偏移：", 1360, {220, 50, 70, 24});
    m_downOffset = new QLineEdit(this);
    SetControlId(m_downOffset, 1361);
    m_downOffset->setGeometry(290, 49, 70, 24);
    AddLabel(this, "毫米", 1363, {365, 50, 40, 24});

    AddGroup(this, "发件人信息", 1328, {10, 85, 620, 165});
    auto* senderArea = new QWidget(this);
    SetControlId(senderArea, 1519);
    senderArea->setGeometry(20, 108, 600, 104);
    m_senderView = CreateHtmlView(senderArea);
    auto* editSender = AddButton(this, "编辑发件人信息", 1329, {500, 216, 120, 28});

    m_mode.Build(this, 1524, 258);

    AddGroup(this, "物流信息", 1528, {10, 346, 620, 170});
    AddLabel(this, "选择模板：", 1487, {25, 370, 90, 24});
    m_template = new QComboBox(this);
    SetControlId(m_template, 1250);
    m_template->setGeometry(115, 368, 200, 26);
    AddLabel(this, "开始运单号：", 1335, {25, 405, 90, 24});
    m_startNumber = new QLineEdit(this);
    SetControlId(m_startNumber, 1336);
    m_startNumber->setGeometry(115, 404, 200, 24);
    AddLabel(this, "运单号规则：", 1526, {25, 440, 90, 24});
    AddLabel(this, "递增+", 1527, {115, 440, 45, 24});
    m_step = new QComboBox(this);
    SetControlId(m_step, 1497);
    m_step->setGeometry(160, 438, 60, 26);
    AddLabel(this, "运单号预览", 1525, {340, 370, 120, 24});
    m_numbersPreview = new QPlainTextEdit(this);
    SetControlId(m_numbersPreview, 1337);
    m_numbersPreview->setReadOnly(true);
    m_numbersPreview->setGeometry(340, 394, 275, 112);

    m_preview = AddButton(this, "打印预览", 1331, {330, 528, 90, 30});
    m_preview->setDefault(true);
    m_print = AddButton(this, "打印", 1332, {430, 528, 90, 30});
    auto* close = AddButton(this, "关闭", 1333, {530, 528, 90, 30});
    setFixedSize(640, 570);

    connect(m_printerRow.Setup, &QPushButton::clicked, this, &CExpressagePrintDlgEx::OnPrinterSetup);
    // Without a sender editor installed the sender details cannot be edited here.
    editSender->setEnabled(bool(InstalledSenderEditor()));
    connect(editSender, &QPushButton::clicked, this, &CExpressagePrintDlgEx::OnEditSender);
    connect(m_preview, &QPushButton::clicked, this, &CExpressagePrintDlgEx::OnPreview);
    connect(m_print, &QPushButton::clicked, this, &CExpressagePrintDlgEx::OnPrint);
    connect(close, &QPushButton::clicked, this, &CExpressagePrintDlgEx::reject);
    // clicked comes from the user's action and not from setChecked, so checking a radio button in
    // code does not run these slots.
    connect(m_mode.OneByOneRadio(), &QRadioButton::clicked, this, &CExpressagePrintDlgEx::OnOneByOneMode);
    connect(m_mode.MergedRadio(), &QRadioButton::clicked, this, &CExpressagePrintDlgEx::OnMergeMode);
    connect(m_startNumber, &QLineEdit::textChanged, this, &CExpressagePrintDlgEx::OnStartNumberChanged);
    connect(m_step, &QComboBox::currentIndexChanged, this, &CExpressagePrintDlgEx::OnStepChanged);
}

void CExpressagePrintDlgEx::InitControls() {
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    QString printer = holder.Get()->Expressage.CurrentPrintName;
    IPrinterChoices& choices = PrinterChoices();
    // A stored printer that is gone gives way to the default one; with no default either, the name
    // stays empty and counts as no printer.
    if (printer.isEmpty() || !choices.PrinterExists(printer)) {
        printer = choices.DefaultPrinter().left(260);
        // Kept in memory; it reaches the file with the next save.
        auto* settings = new CPrintConfiguration(*holder.Get());
        settings->Expressage.CurrentPrintName = printer;
        holder.Reset(settings);
    }
    m_printerName = printer;
    m_printerRow.Printer->setText(printer);
    m_startNumber->setMaxLength(16);
    m_rightOffset->setMaxLength(6);
    m_downOffset->setMaxLength(6);
    SetPrinterKnown(!printer.isEmpty());

    {
        // Adding the first item moves the index from -1 to 0 and would otherwise run OnStepChanged
        // during setup.
        const QSignalBlocker blocker(m_step);
        for (int step = 1; step <= 9; ++step)
            m_step->addItem(QString::asprintf("%d", step));
        m_step->setCurrentIndex(0);
    }

    // Asked of the holder again, since the branch above may have replaced the settings object.
    FillTemplates(holder.Get()->Expressage.CurrentExpressageName);
}

void CExpressagePrintDlgEx::FillTemplates(const QString& current) {
    const CAppPathes& pathes = CAppPathes::instance();
    QStringList names = ListTemplateNames(pathes.TemplateConfigFolder);
    // An empty folder is filled once and listed again; if it is still empty, the box ends up with
    // no items and index -1.
    if (names.isEmpty()) {
        CopySystemTemplates(pathes.TemplateConfigFolder, pathes.SystemTemplatesFolder);
        names = ListTemplateNames(pathes.TemplateConfigFolder);
    }
    names.sort(Qt::CaseSensitive);  // a sorted list, as the seller finds a name
    m_template->clear();
    m_template->addItems(names);
    // The index refers to the sorted list, so the search has to follow the sort. With Alpha and
    // beta listed, BETA selects 1; a name not found, such as the empty one CheckTemplate passes,
    // selects 0.
    int selected = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(current, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    m_template->setCurrentIndex(names.isEmpty() ? -1 : selected);
}

void CExpressagePrintDlgEx::SetPrinterKnown(bool known) { ShowPrinterKnown(m_printerRow, m_preview, m_print, known); }

void CExpressagePrintDlgEx::OnMergeMode() {
    // The mode has to change before the refresh, because the refresh asks m_mode for the page
    // count, which can differ between the two modes.
    m_mode.Select(true);
    RefreshWaybillNumbers();
}

void CExpressagePrintDlgEx::OnOneByOneMode() {
    m_mode.Select(false);
    RefreshWaybillNumbers();
}

void CExpressagePrintDlgEx::OnStartNumberChanged() { RefreshWaybillNumbers(); }
void CExpressagePrintDlgEx::OnStepChanged() { RefreshWaybillNumbers(); }

void CExpressagePrintDlgEx::RefreshWaybillNumbers() {
    // Without a start number nothing is generated: the numbers shown stay, and an empty start never
    // turns into a run of empty numbers that would erase the printed trades' waybill numbers. The
    // numbers are the ones stored, as any typed waybill number is.
    const QString start = TypedWaybillNumber(m_startNumber->text());
    const QString step = m_step->currentText();
    if (start.isEmpty() || step.isEmpty())
        return;
    GenerateWaybillNumbers(start, step, m_mode.PageCount(), m_numbers);
    // This text also tells WriteBack whether numbers were generated. It stays filled when the
    // start field is emptied later, so the numbers last shown are still the ones written.
    m_numbersText.clear();
    for (const QString& number : m_numbers)
        m_numbersText += number + QStringLiteral("\r\n");
    m_numbersPreview->setPlainText(m_numbersText);
}

// Edits a copy of the current settings and swaps it in before writing the file. The new values
// therefore hold in memory even when the save fails and false is returned. Both callers have
// passed CheckTemplate, so the template name is not empty.
bool CExpressagePrintDlgEx::SaveSettings() {
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    auto* settings = new CPrintConfiguration(*holder.Get());
    CPrintConfiguration::SExpressage& expressage = settings->Expressage;
    expressage.PrintLeftOffset = OffsetValue(m_rightOffset->text());
    expressage.PrintTopOffset = OffsetValue(m_downOffset->text());
    expressage.CurrentExpressageName = m_template->currentText();
    expressage.CurrentPrintName = m_printerName;
    expressage.isMergeMode_ = m_mode.Merged() ? 1 : 0;
    holder.Reset(settings);
    return holder.SaveToFile(GetPrintIniPath());
}

void CExpressagePrintDlgEx::OnPrinterSetup() {
    const QString chosen = PrinterChoices().ChoosePrinter(this, m_printerName.left(31));
    if (chosen.isEmpty())
        return;
    m_printerName = chosen;
    m_printerRow.Printer->setText(chosen);
    // The choice alone is stored, in the print settings only; the system's printers stay as they are.
    CAutoLoadConfigIni<CPrintConfiguration>& holder = CAutoLoadConfigIni<CPrintConfiguration>::instance();
    // Starts from the held settings and changes the printer alone, so offsets, template and mode
    // on screen stay unsaved until a preview or print runs SaveSettings.
    auto* settings = new CPrintConfiguration(*holder.Get());
    settings->Expressage.CurrentPrintName = chosen;
    holder.Reset(settings);
    holder.SaveToFile(GetPrintIniPath());
    SetPrinterKnown(true);
}

void CExpressagePrintDlgEx::OnEditSender() { EditSender(this, m_senderView, m_senderHtml, &WaybillSenderHtml); }

bool CExpressagePrintDlgEx::CheckTemplate() {
    const QString name = m_template->currentText();
    STemplateCompany company;
    if (!name.isEmpty() && ReadTemplateCompany(name, company))
        return true;
    // Nothing is printed or written: the seller picks another template, or makes one, first.
    const QString text = name.isEmpty()
                             ? QStringLiteral("没有可用的快递单模板，请先在“模板管理”中新建或恢复模板。")
                             : QStringLiteral("快递单模板“%1”已不存在或无法读取，请重新选择模板。").arg(name);
    ShowMessageBox(this, text, windowTitle(), EMsgButtons::Ok, EMsgIcon::Warning);
    // The list is read afresh with no preferred name, so the first template gets selected and a
    // vanished one disappears from the box.
    FillTemplates(QString());
    return false;
}

bool CExpressagePrintDlgEx::ConfirmEmptySender() {
    const CUserConfig* config = SenderConfig();
    // Without a configuration there is nothing to ask about and the run goes on. A name of blanks
    // alone counts as empty.
    if (config == nullptr || !WaybillSenderOf(*config).Name.trimmed().isEmpty())
        return true;
    const QString text = QStringLiteral(
        "还没有填写发件人信息，快递单上的发件人一栏会是空白的。\n"
        "要先填写，请点“取消”，再点“编辑发件人信息”。仍要继续吗？");
    return ShowMessageBox(this, text, windowTitle(), EMsgButtons::OkCancel, EMsgIcon::Warning) == EMsgAnswer::Ok;
}

void CExpressagePrintDlgEx::OnPreview() {
    // The template comes first: when it fails, the sender question is not asked and nothing is
    // saved.
    if (!CheckTemplate() || !ConfirmEmptySender())
        return;
    SaveSettings();
    const TradeGrouping groups = m_mode.Groups();
    // Closing the preview without accepting returns to this dialog, with the settings saved but no
    // trade written.
    if (ShowPrintPreview(groups, kPrintWaybills, this, 1) != QDialog::Accepted)
        return;
    WriteBack(groups);
    accept();
}

void CExpressagePrintDlgEx::OnPrint() {
    if (!CheckTemplate() || !ConfirmEmptySender())
        return;
    SaveSettings();
    // One grouping serves both the printing and the write-back, so pages and groups keep matching.
    const TradeGrouping groups = m_mode.Groups();
    CPrintProgressDlg progress(this);
    // Unlike a declined preview, a failed print closes the dialog, and without a write-back.
    if (!PrintExpressagePages(this, groups, &progress)) {
        reject();
        return;
    }
    WriteBack(groups);
    accept();
}

// Must run before the dialog is destroyed, since the destructor frees the engine whose page count
// is read here. Without a trade store nothing is written and no notice appears.
void CExpressagePrintDlgEx::WriteBack(const TradeGrouping& groups) {
    m_writeBackNotice.clear();
    CTradeDB* store = TradeStore();
    if (!store)
        return;
    STemplateCompany company;
    const bool companyRead = ReadTemplateCompany(m_template->currentText(), company);
    SWaybillWriteBack job;
    job.Merged = m_mode.Merged();
    job.Groups = groups;
    job.TradeIds = m_mode.TradeIds();
    // Counts the pages the engine began, not those planned, so a run cut short does not pass for a
    // full one.
    job.PagesStarted = CPrintEngine::GetInstance().GetPagesStarted();
    // Points at the local variable above, which outlives the call below; null stands for a
    // template that could not be read.
    job.Company = companyRead ? &company : nullptr;
    if (!m_numbersText.isEmpty())
        job.Numbers = m_numbers;
    WriteBackPrintedWaybills(*store, job);
    // By now the job has gone through without a company, and only that omission is reported.
    if (!companyRead) {
        m_writeBackNotice =
            QStringLiteral("无法读取快递单模板“%1”，已打印的订单保留原来的物流公司。").arg(m_template->currentText());
        ShowMessageBox(this, m_writeBackNotice, windowTitle(), EMsgButtons::Ok, EMsgIcon::Warning);
    }
}
