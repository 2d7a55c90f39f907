#pragma once
// The layout of a delivery note: title, receiver block, goods table with subtotal and summary line, seller
// block and remarks, as print items (printing/PrintItems.h) in screen pixels.
//
// Printed, a goods table longer than the paper goes on over further pages (NewPage items), numbered by
// a page number that runs over the whole print job. Previewed, the pages stand one below the other on one
// surface, a grey band between them, each numbered.
//
// Pure layout over values and font measures; UI thread (fonts).

#include "common/DateTime.h"
#include "common/StringTexts.h"
#include "database/TradeInfo.h"
#include "printing/PrintItems.h"

#include <QFont>
#include <QString>

#include <vector>

class CMainLanguage;

// What a note shows, as the seller chose it.
struct SInvoiceContent {
    bool DisplayDocTitle = true;
    QString DocTitle = QStringLiteral("发货单");
    bool DisplayPageNumber = true;
    bool OrderNum = false;
    bool SendDate = false;
    bool ToName = false;
    bool ToID = true;
    bool ToMobile = true;
    bool ToTel = true;
    bool ToAddr = true;
    bool LeaveWord = true;
    bool FromName = true;
    bool FromID = true;
    bool FromMobile = true;
    bool FromTel = true;
    bool FromShopName = false;
    bool Remarks = true;
};

// The seller block's values: the sender of the settings and the logged-in member.
struct SInvoiceSeller {
    QString Name;
    QString Nick;
    QString Mobile;
    QString Phone;
};

// Everything a note is laid out from. Sizes are screen pixels: the paper (W, H) and the heights of the two
// fonts.
struct SInvoiceInput {
    SInvoiceContent Content;
    SInvoiceSeller Seller;
    CTime PrintDate = 0;
    int PageWidth = 0;
    int PageHeight = 0;
    QFont TitleFont;
    QFont BodyFont;
    int TitleHeight = 30;
    int BodyHeight = 10;
};

// The fonts of the items: the index of each in the font list handed to the drawing.
inline constexpr int kInvoiceTitleFont = 0;
inline constexpr int kInvoiceBodyFont = 1;

// The background of the band between two previewed pages.
inline const QColor kPreviewGapColour = QColor(0xF0, 0xF0, 0xF0);

// The columns of the goods table: their left edges from the serial number on, and the right edge.
struct SInvoiceColumns {
    int Serial = 0;
    int Name = 0;
    int Code = 0;
    int Price = 0;
    int Quantity = 0;
    int QuantityEnd = 0;
    int Money = 0;
    int MoneyEnd = 0;
};

// The widths of the n chosen cells of a block row in the printed width (n from 1 to 4).
std::vector<int> InvoiceCellWidths(int printedWidth, int chosen);

// Width units of a product name: two for a code unit above 127, one for any other.
int InvoiceWidthUnits(const QString& text);

// The names of a merged note's memos and messages: "序号1：" for a trade of one shown line, "序号2-3："
// for one of several, counting the lines of the goods table.
QString InvoiceRowsLabel(const CMainLanguage& catalogue, int firstRow, int rowCount, int childOrders);

class CInvoiceLayout {
public:
    // `pageNumber` runs over the job: the caller adds 1 before each note, the layout adds 1 per page break.
    // The layout keeps its own copy of the input and the trades: whoever builds it may hand over values
    // that are gone before it lays out (a list made for the call, a preview's trades replaced meanwhile).
    // The catalogue is the process's own, and the page number belongs to the running job.
    CInvoiceLayout(SInvoiceInput input, std::vector<CTradeInfo> trades, const CMainLanguage& catalogue, bool printing,
                   int& pageNumber);

    // Lays the whole note out: title, receiver block, goods table, seller block and remarks.
    void LayOut();

    int U() const { return m_u; }
    int T() const { return m_t; }
    SInvoiceColumns Columns() const;
    // The items laid out so far.
    const std::vector<SPrintItem>& Items() const { return m_items; }
    // The pages a preview stacks.
    int PreviewPageCount() const { return m_previewPages; }
    // The remarks text and the height it needs in the printed width.
    QString BuildRemarks() const;
    int RemarksHeight() const;

    // The totals of the goods table, as the subtotal and the summary line show them.
    struct STotals {
        int Quantity = 0;
        double Amount = 0;
        double SellerAdjustment = 0;
        double Discount = 0;
        double Promotion = 0;
        double Paid = 0;
        QString Summary;
    };
    const STotals& Totals() const { return m_totals; }

    // The steps, each returning the y below what it drew.
    int LayOutTitle();
    int LayOutReceiverBlock(int y);
    void LayOutGoodsTable(int& y);
    void LayOutSellerBlock(int y);

private:
    void Text(const QRect& rect, int flags, const QString& text, int font = kInvoiceBodyFont);
    void Rule(int y);
    void PageNumber(int number, bool stacked);
    // A page break: the next paper page while printing, the next stacked page in a preview.
    void BreakPage(int& y);
    void CellRow(int top, int bottom, const std::vector<QString>& cells, const QString& prefix);
    QString Strings(QString SStringTexts::*text) const;

    const SInvoiceInput m_input;
    const std::vector<CTradeInfo> m_trades;
    const CMainLanguage& m_catalogue;
    bool m_printing;
    int& m_pageNumber;
    int m_u;
    int m_t;
    int m_pageLimit;
    int m_previewPages = 1;
    STotals m_totals;
    std::vector<SPrintItem> m_items;
};
