#include "printing/PrintEngineSettings.h"

#include "common/MainLanguage.h"
#include "printing/CanvasGeometry.h"
#include "printing/LayoutUnits.h"
#include "printing/PrintConfiguration.h"
#include "printing/PrintItems.h"
#include "printing/TemplateConfiguration.h"
#include "printing/TemplateFiles.h"

SPrintSettingsView ReadPrintSettings() {
    const ref_ptr<CPrintConfiguration> settings = CAutoLoadConfigIni<CPrintConfiguration>::instance().Get();
    const CPrintConfiguration::SInvoice& invoice = settings->Invoice;
    const CPrintConfiguration::SExpressage& expressage = settings->Expressage;
    SPrintSettingsView view;
    view.InvoicePrinter = invoice.CurrentPrintName;
    view.WaybillPrinter = expressage.CurrentPrintName;
    view.PaperCode = invoice.PrintPaperSize;
    SInvoiceContent& content = view.Content;
    content.DisplayDocTitle = invoice.isDisplayDocTitle_ != 0;
    content.DocTitle = invoice.strDocTitle_;
    content.DisplayPageNumber = invoice.isDisplayPageNumber_ != 0;
    content.OrderNum = invoice.OrderNumSelect != 0;
    content.SendDate = invoice.SendDateSelect != 0;
    content.ToName = invoice.ToNameSelect != 0;
    // The content settings' buyer member-name check chooses the cell; ToIDSelect, which no dialog
    // writes, can still turn it off.
    content.ToID = invoice.ToIDSelect != 0 && invoice.isDisplayBuyerNickName_ != 0;
    content.ToMobile = invoice.ToMobileSelect != 0;
    content.ToTel = invoice.ToTelSelect != 0;
    content.ToAddr = invoice.ToAddrSelect != 0;
    content.LeaveWord = invoice.LeaveWordSelect != 0;
    content.FromName = invoice.FromNameSelect != 0;
    content.FromID = invoice.FromIDSelect != 0;
    content.FromMobile = invoice.FromMobileSelect != 0;
    content.FromTel = invoice.FromTelSelect != 0;
    content.FromShopName = invoice.FromShopNameSelect != 0;
    content.Remarks = invoice.RemarksSelect != 0;
    view.TitleFontSize = invoice.titleFontSize_;
    view.ContentFontSize = invoice.contentFontSize_;
    view.PaperWidth = invoice.PrintPaperWidth;
    view.PaperLength = invoice.PrintPaperLength;
    view.LeftOffset = expressage.PrintLeftOffset;
    view.TopOffset = expressage.PrintTopOffset;
    view.TemplateName = expressage.CurrentExpressageName;
    return view;
}

std::vector<SWaybillLabel> LoadWaybillLayout(const QString& templateName) {
    // A template that cannot be read, or a name that cannot be a template's, gives the loader's labels. The
    // loader leaves its list alone for an empty name, so that one asks under a name no file can have.
    TemplateLabelList records;
    CTemplateConfiguration::BuildDefaultLayout(templateName.isEmpty() ? QStringLiteral("\x01") : templateName, records);
    const int dpiX = GetScreenDpiX();
    const int dpiY = GetScreenDpiY();
    std::vector<SWaybillLabel> labels;
    labels.reserve(records.size());
    for (const TemplateLabel& record : records) {
        SWaybillLabel label;
        label.Font = MakePrintFont(record.FontName, record.FontHeight, record.FontBold, record.FontItalic,
                                   record.FontUnderline, record.FontStrikeout);
        // The text keeps 6 pixels off the box's edges on every side.
        label.Rect = ParseLabelRect(record.Rect, dpiX, dpiY).adjusted(6, 6, -6, -6);
        label.Show = record.Show;
        label.Colour = ParseColorRGB(record.FontColorRGB);
        labels.push_back(label);
    }
    return labels;
}

bool ReadTemplatePaper(const QString& templateName, double& widthMm, double& heightMm, bool* clamped) {
    widthMm = 0;
    heightMm = 0;
    if (clamped)
        *clamped = false;
    const QString path = TemplateSettingsPath(templateName);
    if (path.isEmpty())
        return false;
    CDynamicConfig<CTemplateConfiguration> holder;
    if (holder.LoadFromFile(path) != ESettingsFileState::Loaded)
        return false;
    const QString size = holder.Get()->Info.RealSize;
    if (!size.contains(u','))
        return false;
    const SRealSize parts = ClampedRealSize(ParseRealSize(size), clamped);
    widthMm = parts.width;
    heightMm = parts.height;
    return widthMm > 0 && heightMm > 0;
}

QString TemplatePaperClampedText(const QString& templateName) {
    double width = 0;
    double height = 0;
    bool clamped = false;
    if (!ReadTemplatePaper(templateName, width, height, &clamped) || !clamped)
        return QString();
    // The rule the template's properties keep to, which the size was cut to.
    return GetMainLanguage()->Strings.CheckWAndH;
}
