#pragma once
// The one print engine of trade printing: it keeps the waybill layout of the template in use, the trades
// of the page being drawn, the two delivery-note fonts and the counters of a print job, and draws waybill
// and delivery-note pages with a QPainter on any paint device: a printer or a PDF file during a print
// job, a window during previews.
//
// The engine works in screen pixels at the screen resolution of the print settings' view
// (GetScreenDpi, printing/LayoutUnits.h) and scales them to the device, with the origin at the paper's corner. The
// print dialogs, the preview and the print job share the instance. UI thread only.

#include "common/DateTime.h"
#include "platform/FileIo.h"
#include "printing/InvoiceLayout.h"
#include "printing/PrintEngineSettings.h"
#include "printing/WaybillTexts.h"

#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CTemplateFileWatch;
class CTradeDB;
class CTradeInfo;
class QPagedPaintDevice;
class QPainter;

using PrintGroups = std::vector<std::vector<int64_t>>;

// What prints: 1 waybills, 0 delivery notes.
enum EPrintKind : int { kPrintInvoices = 0, kPrintWaybills = 1 };

// The document a job prints into.
class IPrintDocument {
public:
    virtual QPagedPaintDevice& Device() = 0;
    // The job failed: the document is dropped, not completed. The painter is still active; the document
    // ends it.
    virtual void Abort(QPainter& painter) = 0;
    virtual ~IPrintDocument() = default;
};

// The progress of a job and the user's cancel.
class IPrintJobProgress {
public:
    virtual void Start(int total) = 0;
    // Page `index` (from 0) is being printed.
    virtual void SetProgress(int index) = 0;
    virtual bool IsCancelled() const = 0;
    virtual void Finish() = 0;
    virtual ~IPrintJobProgress() = default;
};

struct SPrintJobOptions {
    int Kind = kPrintWaybills;
    // The pause after each page, for printers that lose pages sent too fast; 0 for PDF files.
    int PauseMs = 400;
    IPrintJobProgress* Progress = nullptr;
};

// How the label of that index (kGoodsLabel and the others) is drawn: the flags of its print item.
int WaybillLabelFlags(size_t index, const SWaybillLabel& label);

// A waybill offset in millimetres as whole screen pixels at the resolution, cut toward zero: 2.5 mm at 96
// pixels per inch are 9 pixels (9.45).
int WaybillOffsetPixels(double millimetres, int dpi);

// How a job ended.
struct SPrintJobResult {
    int Result = 0;        // 1 when at least one page was started
    int PagesStarted = 0;  // pages started
    bool Failed = false;   // the document could not start, a page failed, no page was drawn before the store
                           // failed or the marks could not be stored: the document was dropped
    bool Cancelled = false;
    // The store's words when the trades of a page could not be read: the job stopped before that page, and
    // the pages drawn before it went out marked (unless Failed). The first failure of a job: a job whose
    // marks then could not be stored either reports this one.
    QString ReadFailure;
    QString MarkFailure;  // the store's words when the print marks could not be written
};

class CPrintEngine {
public:
    // The engine, made on first use; FreeInstance destroys it, so the next use takes a new print date.
    static CPrintEngine& GetInstance();
    static void FreeInstance();

    // Where the goods text takes the order page's sort from; an empty function keeps the stored order.
    static void SetOrderSortSource(std::function<SOrderSort()> source);

    CPrintEngine();
    CPrintEngine(const CPrintEngine&) = delete;
    CPrintEngine& operator=(const CPrintEngine&) = delete;
    ~CPrintEngine();

    // The delivery-note fonts from the sizes of the print settings.
    void BuildInvoiceFonts();
    // The labels of the template in use; a load replaces every label.
    void LoadExpressLayout();
    const std::vector<SWaybillLabel>& GetLabels() const { return m_labels; }
    QList<QRect> GetLabelRects() const;

    // The logged-in member's trade store; null without a member.
    static CTradeDB* MemberTradeStore();
    // The page trades: the stored trades of the rows, in the given order, from the logged-in member's
    // trade store; or given directly.
    void SetPageTrades(const std::vector<int64_t>& rowIds);
    void SetPageTradeRecords(std::vector<CTradeInfo> trades);
    const std::vector<CTradeInfo>& GetPageTrades() const { return m_trades; }

    CTime GetPrintDate() const { return m_printDate; }
    void SetPrintDate(CTime date) { m_printDate = date; }

    // The 26 label texts of the current page.
    QStringList ComposeExpressTexts() const;
    // Draws the current waybill page, every label moved by (dx, dy) screen pixels. The painter maps
    // screen pixels to the device. Nothing is drawn off the paper (an empty one: no limit).
    void DrawExpressPage(QPainter& painter, int dx, int dy, const QRect& paper = QRect());
    // Draws the current delivery note; while printing, newPage turns the paper and false is returned
    // when it fails. The page size (PrintPaperWidth and PrintPaperLength) is taken from the settings.
    bool DrawInvoicePage(QPainter& painter, bool printing, const std::function<bool()>& newPage = {});
    // The items of the current note, laid out as DrawInvoicePage lays them.
    std::vector<SPrintItem> LayOutInvoicePage(bool printing);

    // The previews: the waybill on a window (the layout read again whenever the template's file or the
    // screen's resolution changed, so template edits show at once), and the
    // delivery note with all its pages one below the other, every size divided by zoom; the page count.
    void DrawExpressPreview(QPainter& painter);
    int DrawInvoicePreview(QPainter& painter, double zoom);

    // The print job: one page per group into the document. The print marks of the pages drawn are written
    // in one synced transaction just before the document is handed over (see PrintPages). A failure of the
    // store comes back in the result; any other exception drops the document before it leaves the job.
    SPrintJobResult PrintPages(IPrintDocument& document, const PrintGroups& groups, const SPrintJobOptions& options);
    int GetPagesStarted() const { return m_pagesStarted; }

    // The delivery-note page size in screen pixels, from the settings.
    int GetPageWidth() const { return m_pageWidth; }
    int GetPageHeight() const { return m_pageHeight; }
    int GetTitleHeight() const { return m_titleHeight; }
    int GetBodyHeight() const { return m_bodyHeight; }

private:
    // What the labels were loaded from: the template's name and the bytes of its file, and the screen's
    // resolution; with the file's stamp taken just before its bytes were read. The bytes decide, not the
    // stamp: a rewrite of the same size within one tick of the file system's clock keeps its times. A stamp
    // that had settled when it was taken, found again, tells that the bytes are still the file's.
    struct SLayoutSource {
        QString Name;
        QByteArray Bytes;
        int DpiX = 0;
        int DpiY = 0;
        std::optional<platform::SFileStamp> Stamp;
        bool StampSettled = false;
    };
    static SLayoutSource CurrentLayoutSource(const QString& name);
    // Whether the template in use can differ from the one the labels were loaded from: another name or
    // resolution, or other bytes in its file. The preview asks at every paint: the file is looked at only
    // when the system noticed a change to it or its folder, or cannot be relied on to notice one (then its
    // stamp, and its bytes when the stamp moved or has not settled).
    bool LayoutSourceChanged();

    void SetPageSizeFromSettings(const SPrintSettingsView& settings);
    SInvoiceInput InvoiceInput(const SPrintSettingsView& settings) const;
    // A page drawn into the document and when: its trades are marked printed with that time.
    struct SPageMark {
        size_t Group = 0;
        CTime Time = 0;
    };
    // The pages of a job into its document, whose painter is open, then its marks and its end (or its drop).
    void PrintOpenDocument(IPrintDocument& document, QPainter& painter, const PrintGroups& groups,
                           const SPrintJobOptions& options, CTradeDB* store, int dx, int dy, SPrintJobResult& result);
    static void WritePrintMarks(CTradeDB& store, const PrintGroups& groups, const std::vector<SPageMark>& pages,
                                int kind);

    std::vector<CTradeInfo> m_trades;
    int m_pagesStarted = 0;
    std::vector<SWaybillLabel> m_labels;
    std::optional<SLayoutSource> m_layoutSource;
    // Set before the template's file is read, so that a change from then on is noticed.
    std::unique_ptr<CTemplateFileWatch> m_templateWatch;
    QFont m_titleFont;
    QFont m_bodyFont;
    CTime m_printDate = 0;
    int m_previewPageCount = 1;
    int m_titleHeight = 30;
    int m_bodyHeight = 10;
    int m_invoicePageNumber = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    // The paper of the job's device in screen pixels, while a job runs.
    QRect m_paper;
    bool m_fontsBuilt = false;
};
