#include "printing/PrintEngine.h"

#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "common/ExactlyTime.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "printing/LayoutUnits.h"
#include "printing/PageTradesReader.h"
#include "printing/TemplateFileWatch.h"
#include "printing/TemplateFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

std::unique_ptr<CPrintEngine>& EngineInstance() {
    static std::unique_ptr<CPrintEngine> engine;
    return engine;
}

std::function<SOrderSort()>& OrderSortSource() {
    static std::function<SOrderSort()> source;
    return source;
}

// a × b / c rounded half away from zero, as points become pixels.
int MulDivRound(int a, int b, int c) { return c == 0 ? 0 : int(std::lround(double(a) * b / c)); }

ILoginedUser* LoginedUser() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

CTime CurrentServerTime() {
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    return now;
}

// Scales the painter from screen pixels to the device's pixels, zoom dividing every size.
void MapScreenPixels(QPainter& painter, double zoom = 1.0) {
    const QPaintDevice* device = painter.device();
    painter.scale(device->logicalDpiX() / double(GetScreenDpiX()) / zoom,
                  device->logicalDpiY() / double(GetScreenDpiY()) / zoom);
}

// Waits between pages with the events flowing: the progress window stays responsive and can cancel.
void PauseWithEvents(int milliseconds) {
    const QDeadlineTimer deadline(std::max(0, milliseconds));
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::max<qint64>(1, deadline.remainingTime()));
    while (!deadline.hasExpired());
}

}  // namespace

int WaybillLabelFlags(size_t index, const SWaybillLabel& label) {
    // A label's text is never cut off unseen: a face wider than the template's, a long address or a merged
    // page's many goods lines are drawn smaller, and what still does not fit is marked. The goods total
    // keeps its line. The goods lines, mostly short, run on across the box's width before they are drawn
    // smaller.
    int flags = kPrintWordBreak | kPrintShrinkToFit;
    if (index == size_t(kGoodsLabel))
        flags |= kPrintFlowLines;
    if (index == size_t(kGoodsLabel) && (label.Show & kGoodsQuantityBit))
        flags |= kPrintKeepLastLine;
    return flags;
}

int WaybillOffsetPixels(double millimetres, int dpi) { return int(millimetres / kLayoutMillimetresPerInch * dpi); }

CPrintEngine& CPrintEngine::GetInstance() {
    std::unique_ptr<CPrintEngine>& engine = EngineInstance();
    if (!engine)
        engine = std::make_unique<CPrintEngine>();
    return *engine;
}

void CPrintEngine::FreeInstance() { EngineInstance().reset(); }

void CPrintEngine::SetOrderSortSource(std::function<SOrderSort()> source) { OrderSortSource() = std::move(source); }

CPrintEngine::CPrintEngine()
    : m_templateWatch(std::make_unique<CTemplateFileWatch>()), m_printDate(CurrentServerTime()) {
    InstallPrintFontSubstitutions();
}

CPrintEngine::~CPrintEngine() = default;

void CPrintEngine::BuildInvoiceFonts() {
    const SPrintSettingsView settings = ReadPrintSettings();
    const int dpiY = GetScreenDpiY();
    m_titleHeight = MulDivRound(settings.TitleFontSize, dpiY, 72);
    m_bodyHeight = MulDivRound(settings.ContentFontSize, dpiY, 72);
    const QString face = GetMainLanguage()->Strings.FontName;
    m_titleFont = MakePrintFont(face, m_titleHeight);
    m_bodyFont = MakePrintFont(face, m_bodyHeight);
    m_fontsBuilt = true;
}

CPrintEngine::SLayoutSource CPrintEngine::CurrentLayoutSource(const QString& name) {
    SLayoutSource source;
    source.Name = name;
    // A file that cannot be read holds no bytes: the layout is loaded again, and the loader tells what
    // it found. The stamp comes first: a change after it moves it.
    if (IsUsableTemplateName(source.Name)) {
        const QString path = TemplateSettingsPath(source.Name);
        platform::SFileStamp stamp;
        if (platform::ReadFileStamp(path, stamp, source.StampSettled))
            source.Stamp = stamp;
        platform::ReadWholeFile(path, source.Bytes);
    }
    source.DpiX = GetScreenDpiX();
    source.DpiY = GetScreenDpiY();
    return source;
}

bool CPrintEngine::LayoutSourceChanged() {
    SLayoutSource& kept = *m_layoutSource;
    const QString name = ReadPrintSettings().TemplateName;
    if (name != kept.Name || GetScreenDpiX() != kept.DpiX || GetScreenDpiY() != kept.DpiY)
        return true;
    if (!IsUsableTemplateName(name))
        return false;
    if (m_templateWatch->Holds())
        return false;
    const QString path = TemplateSettingsPath(name);
    if (m_templateWatch->Reliable())
        m_templateWatch->Watch(path);
    platform::SFileStamp stamp;
    bool settled = false;
    const bool stamped = platform::ReadFileStamp(path, stamp, settled);
    if (stamped && kept.StampSettled && kept.Stamp == stamp)
        return false;
    // The stamp moved or had not settled: the bytes tell, read after the stamp that is kept with them.
    QByteArray bytes;
    platform::ReadWholeFile(path, bytes, kept.Bytes.size());
    if (bytes != kept.Bytes)
        return true;
    kept.Stamp = stamped ? std::optional<platform::SFileStamp>(stamp) : std::nullopt;
    kept.StampSettled = stamped && settled;
    return false;
}

void CPrintEngine::LoadExpressLayout() {
    const QString name = ReadPrintSettings().TemplateName;
    m_templateWatch->Watch(TemplateSettingsPath(name));
    m_layoutSource = CurrentLayoutSource(name);
    m_labels = LoadWaybillLayout(name);
}

QList<QRect> CPrintEngine::GetLabelRects() const {
    QList<QRect> rects;
    for (const SWaybillLabel& label : m_labels)
        rects.append(label.Rect);
    return rects;
}

CTradeDB* CPrintEngine::MemberTradeStore() {
    ILoginedUser* user = LoginedUser();
    return user ? user->GetTradeDB() : nullptr;
}

void CPrintEngine::SetPageTrades(const std::vector<int64_t>& rowIds) {
    m_trades.clear();
    CTradeDB* store = MemberTradeStore();
    if (store)
        store->GetTradesDetails(rowIds, m_trades);
}

void CPrintEngine::SetPageTradeRecords(std::vector<CTradeInfo> trades) { m_trades = std::move(trades); }

QStringList CPrintEngine::ComposeExpressTexts() const {
    ILoginedUser* user = LoginedUser();
    const SWaybillSender sender = user ? WaybillSenderOf(user->GetUserConfig()) : SWaybillSender();
    const uint8_t goodsShow = size_t(kGoodsLabel) < m_labels.size() ? m_labels[size_t(kGoodsLabel)].Show : 0;
    const SOrderSort sort = OrderSortSource() ? OrderSortSource()() : SOrderSort();
    return ComposeWaybillTexts(sender, m_printDate, m_trades, goodsShow, sort, *GetMainLanguage());
}

void CPrintEngine::DrawExpressPage(QPainter& painter, int dx, int dy, const QRect& paper) {
    const QStringList texts = ComposeExpressTexts();
    std::vector<QFont> fonts;
    std::vector<SPrintItem> items;
    fonts.reserve(m_labels.size());
    for (size_t i = 0; i < m_labels.size(); ++i) {
        const SWaybillLabel& label = m_labels[i];
        fonts.push_back(label.Font);
        const QString& text = i < size_t(texts.size()) ? texts[qsizetype(i)] : QString();
        if (label.Show == 0 || text.isEmpty())
            continue;
        SPrintItem item;
        item.Rect = label.Rect.translated(dx, dy);
        item.Flags = WaybillLabelFlags(i, label);
        item.Text = text;
        item.Font = int(i);
        item.Colour = label.Colour;
        items.push_back(std::move(item));
    }
    DrawPrintItems(painter, fonts, items, paper, {});
}

void CPrintEngine::SetPageSizeFromSettings(const SPrintSettingsView& settings) {
    m_pageWidth = int(settings.PaperWidth / 253.995 * GetScreenDpiX());
    m_pageHeight = int(settings.PaperLength / 253.995 * GetScreenDpiY());
}

SInvoiceInput CPrintEngine::InvoiceInput(const SPrintSettingsView& settings) const {
    SInvoiceInput input;
    input.Content = settings.Content;
    if (ILoginedUser* user = LoginedUser()) {
        const CUserConfig& config = user->GetUserConfig();
        input.Seller.Name = config.GetSenderName();
        input.Seller.Mobile = config.GetSenderMobile();
        input.Seller.Phone = config.GetSenderPhone();
        input.Seller.Nick = user->GetNick();
    }
    input.PrintDate = m_printDate;
    input.PageWidth = m_pageWidth;
    input.PageHeight = m_pageHeight;
    input.TitleFont = m_titleFont;
    input.BodyFont = m_bodyFont;
    input.TitleHeight = m_titleHeight;
    input.BodyHeight = m_bodyHeight;
    return input;
}

std::vector<SPrintItem> CPrintEngine::LayOutInvoicePage(bool printing) {
    const SPrintSettingsView settings = ReadPrintSettings();
    if (!m_fontsBuilt)
        BuildInvoiceFonts();
    SetPageSizeFromSettings(settings);
    const SInvoiceInput input = InvoiceInput(settings);
    CInvoiceLayout layout(input, m_trades, *GetMainLanguage(), printing, m_invoicePageNumber);
    layout.LayOut();
    m_previewPageCount = layout.PreviewPageCount();
    return layout.Items();
}

bool CPrintEngine::DrawInvoicePage(QPainter& painter, bool printing, const std::function<bool()>& newPage) {
    const std::vector<SPrintItem> items = LayOutInvoicePage(printing);
    // The note keeps to its paper and to the device's, should that be smaller.
    QRect paper;
    if (printing)
        paper = m_paper.isEmpty() ? QRect(0, 0, m_pageWidth, m_pageHeight)
                                  : m_paper.intersected(QRect(0, 0, m_pageWidth, m_pageHeight));
    return DrawPrintItems(painter, {m_titleFont, m_bodyFont}, items, paper, newPage);
}

void CPrintEngine::DrawExpressPreview(QPainter& painter) {
    // Every paint of the preview draws the labels; the template is read again only when it can have changed.
    if (!m_layoutSource || LayoutSourceChanged())
        LoadExpressLayout();
    painter.save();
    MapScreenPixels(painter);
    DrawExpressPage(painter, 0, 0);
    painter.restore();
}

int CPrintEngine::DrawInvoicePreview(QPainter& painter, double zoom) {
    painter.save();
    MapScreenPixels(painter, zoom > 0 ? zoom : 1.0);
    DrawInvoicePage(painter, false);
    painter.restore();
    return m_previewPageCount;
}

void CPrintEngine::WritePrintMarks(CTradeDB& store, const PrintGroups& groups, const std::vector<SPageMark>& pages,
                                   int kind) {
    const QString text = GetMainLanguage()->Strings.OneTradeYesPrint;
    const QStringList columns =
        kind == kPrintWaybills
            ? QStringList{QStringLiteral("express_print_status"), QStringLiteral("express_last_print_time")}
            : QStringList{QStringLiteral("invoice_print_status"), QStringLiteral("invoice_last_print_time")};
    CStoreTransaction transaction(store.GetConnection());
    CTradeInfo status;
    for (const SPageMark& page : pages) {
        const QString time = FormatTime(QString::fromLatin1(kLocalDateTimeFormat), page.Time);
        if (kind == kPrintWaybills) {
            status.express_print_status = text;
            status.express_last_print_time = time;
        } else {
            status.invoice_print_status = text;
            status.invoice_last_print_time = time;
        }
        for (const int64_t rowId : groups[page.Group])
            store.UpdateTradeFields(rowId, status, columns);
    }
    transaction.Commit();
}

SPrintJobResult CPrintEngine::PrintPages(IPrintDocument& document, const PrintGroups& groups,
                                         const SPrintJobOptions& options) {
    SPrintJobResult result;
    m_pagesStarted = 0;
    m_invoicePageNumber = 0;
    IPrintJobProgress* progress = options.Progress;
    const SPrintSettingsView settings = ReadPrintSettings();
    const int dpiX = GetScreenDpiX();
    const int dpiY = GetScreenDpiY();
    const int dx = WaybillOffsetPixels(settings.LeftOffset, dpiX);
    const int dy = WaybillOffsetPixels(settings.TopOffset, dpiY);
    if (options.Kind == kPrintWaybills)
        LoadExpressLayout();
    else if (!m_fontsBuilt)
        BuildInvoiceFonts();
    CTradeDB* store = MemberTradeStore();
    if (progress)
        progress->Start(int(groups.size()));

    QPagedPaintDevice& device = document.Device();
    QPainter painter;
    if (!painter.begin(&device)) {
        result.Failed = true;
        if (progress)
            progress->Finish();
        return result;
    }
    MapScreenPixels(painter);
    if (device.logicalDpiX() > 0 && device.logicalDpiY() > 0)
        m_paper = QRect(0, 0, int(double(device.width()) * dpiX / device.logicalDpiX()),
                        int(double(device.height()) * dpiY / device.logicalDpiY()));
    SetPageSizeFromSettings(settings);

    try {
        PrintOpenDocument(document, painter, groups, options, store, dx, dy, result);
    } catch (...) {
        // Whatever else stopped the job, no page of it reaches the printer: the marks promise nothing of a
        // dropped document.
        if (painter.isActive())
            document.Abort(painter);
        m_paper = QRect();
        if (progress)
            progress->Finish();
        throw;
    }
    m_paper = QRect();
    result.PagesStarted = m_pagesStarted;
    if (progress)
        progress->Finish();
    return result;
}

void CPrintEngine::PrintOpenDocument(IPrintDocument& document, QPainter& painter, const PrintGroups& groups,
                                     const SPrintJobOptions& options, CTradeDB* store, int dx, int dy,
                                     SPrintJobResult& result) {
    QPagedPaintDevice& device = document.Device();
    IPrintJobProgress* progress = options.Progress;
    CPageTradesReader pages(store, groups);
    // The pages drawn, marked when the document is handed over.
    std::vector<SPageMark> marks;
    bool ok = true;
    for (size_t i = 0; i < groups.size(); ++i) {
        // A page whose trades cannot be read is not drawn, nor the paper turned for it: the job ends with the
        // pages before it, marked and handed over as after a cancel.
        try {
            m_trades = pages.Page(i);
        } catch (const CXException& error) {
            result.ReadFailure = StoreFailureReason(error);
            break;
        }
        if (i > 0 && !device.newPage()) {
            ok = false;
            break;
        }
        ++m_pagesStarted;
        if (progress)
            progress->SetProgress(int(i));
        result.Result = 1;
        if (options.Kind == kPrintWaybills) {
            DrawExpressPage(painter, dx, dy, m_paper);
        } else {
            ++m_invoicePageNumber;
            ok = DrawInvoicePage(painter, true, [&device] { return device.newPage(); });
            if (!ok)
                break;
        }
        PauseWithEvents(options.PauseMs);
        // The page is in the document: it is marked, also when the user cancels right after it.
        marks.push_back({i, CurrentServerTime()});
        if (progress && progress->IsCancelled()) {
            result.Cancelled = true;
            break;
        }
    }
    // A printer gets a job's pages when its document ends: the system's print service takes the whole
    // spooled file then (a PDF file is whole only then). So the marks of every page drawn are stored, in one
    // transaction that waits for the disk, before the document ends: a page that reaches the printer is
    // marked, also when the program dies right after, and a job that dies before leaves nothing printed
    // and nothing marked. A dropped document keeps the marks of its pages, as a failed page leaves them.
    // Marks that cannot be stored drop the document: no page goes out unmarked. A store that failed before
    // any page was drawn leaves a document without pages, which a printer would print as a blank sheet.
    if (marks.empty() && !result.ReadFailure.isEmpty())
        ok = false;
    if (store && !marks.empty()) {
        try {
            WritePrintMarks(*store, groups, marks, options.Kind);
        } catch (const CXException& error) {
            result.MarkFailure = StoreFailureReason(error);
            ok = false;
        }
    }
    if (ok)
        painter.end();
    else
        document.Abort(painter);
    result.Failed = !ok;
}
