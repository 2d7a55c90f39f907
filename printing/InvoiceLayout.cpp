/*
 * Turns the trades of a delivery note into a list of positioned items (texts, rules, strike lines,
 * page gaps and page changes) without painting them. LayOut runs the blocks from top to bottom and
 * hands on y, the next free position, while small helpers append to m_items. When printing, y
 * starts again at the top of each page; in the preview the pages lie below one another, 16 pixels
 * apart, and m_pageLimit moves down with them. The goods table fills m_totals and also keeps room
 * for the seller block, which breaks no page itself.
 */
#include "printing/InvoiceLayout.h"

#include "app/core/RegionTable.h"
#include "common/MainLanguage.h"
#include "common/PropertyStrings.h"
#include "database/TradeInfo.h"

#include <cmath>
#include <utility>

namespace {

// Sums of doubles leave tiny remainders where the exact result is zero; without this margin they
// would bring a discount of 0.00 into the summary.
constexpr double kMoneyEpsilon = 1e-6;

QString Money(double value) { return QString::number(value, 'f', 2); }

bool IsZero(double value) { return std::fabs(value) < kMoneyEpsilon; }

// The order lines a note lists: all but those closed by the marketplace.
bool IsListedOrder(const COrderInfo& order) { return order.status != trade_status::kTradeClosedByZanvel; }

}  // namespace

// Four cells get uneven shares that still add up to four quarters: a width of 800 gives 150, 250,
// 175 and 225. Other counts share evenly, and the remainder of the division stays free at the
// right: 800 over three cells gives 266 each and leaves 2.
std::vector<int> InvoiceCellWidths(int printedWidth, int chosen) {
    if (chosen <= 0)
        return {};
    if (chosen == 4) {
        const int quarter = printedWidth / 4;
        return {3 * quarter / 4, 5 * quarter / 4, 7 * quarter / 8, 9 * quarter / 8};
    }
    return std::vector<int>(size_t(chosen), printedWidth / chosen);
}

// A rough measure of width in half-width characters, independent of the font: units above 127
// count double, so a surrogate pair counts 4. The goods table uses it to decide whether a name and
// its properties share a line.
int InvoiceWidthUnits(const QString& text) {
    int units = 0;
    for (const QChar c : text)
        units += c.unicode() > 127 ? 2 : 1;
    return units;
}

QString InvoiceRowsLabel(const CMainLanguage& catalogue, int firstRow, int rowCount, int childOrders) {
    if (childOrders == 1 || rowCount == 1)
        return FormatStringText(catalogue, &SStringTexts::OrderNo, {firstRow});
    // Both ends are included: three rows from row 3 on are named 3 and 5.
    return FormatStringText(catalogue, &SStringTexts::OrderNos, {firstRow, firstRow + rowCount - 1});
}

// The sizes are computed from m_input because `input` has been moved from by then. Members are
// initialised in the order the class declares them, so m_input must be declared before m_u, m_t
// and m_pageLimit.
CInvoiceLayout::CInvoiceLayout(SInvoiceInput input, std::vector<CTradeInfo> trades, const CMainLanguage& catalogue,
                               bool printing, int& pageNumber)
    : m_input(std::move(input)),
      m_trades(std::move(trades)),
      m_catalogue(catalogue),
      m_printing(printing),
      m_pageNumber(pageNumber),
      m_u(m_input.PageWidth / 20),
      m_t(int(m_input.PageWidth * 17.7 / 20)),
      m_pageLimit(m_input.PageHeight) {}

QString CInvoiceLayout::Strings(QString SStringTexts::*text) const { return m_catalogue.Strings.*text; }

// Kind is not set here, unlike in the other helpers, so the default of SPrintItem has to remain
// the text kind.
void CInvoiceLayout::Text(const QRect& rect, int flags, const QString& text, int font) {
    SPrintItem item;
    item.Rect = rect;
    item.Flags = flags;
    item.Text = text;
    item.Font = font;
    m_items.push_back(std::move(item));
}

void CInvoiceLayout::Rule(int y) {
    SPrintItem item;
    item.Kind = EPrintItem::Rule;
    item.Rect = QRect(m_u, y, m_t, 1);
    m_items.push_back(item);
}

void CInvoiceLayout::PageNumber(int number, bool stacked) {
    const int H = m_input.PageHeight;
    // In the preview, page n ends at n * (H + 16) - 16. With H = 1000 page 2 ends at 2016, and its
    // number has its lower edge at 2003; on a printed page that edge is at 987.
    const int bottom = stacked ? int(number * (H + 16) - 16 - 12.5) : int(H - 12.5);
    const int top = bottom - m_input.BodyHeight - 10;
    Text(RectFromEdges(m_u, top, m_u + m_t, bottom), kPrintCenter | kPrintSingleLine,
         FormatStringText(m_catalogue, &SStringTexts::PrintPageNum, {number}));
}

// Ends the current page and sets y to the first free position of the next one, so a caller must
// test for room before it computes any position from y.
void CInvoiceLayout::BreakPage(int& y) {
    const int bodyHeight = m_input.BodyHeight;
    if (m_printing) {
        // The number belongs to the page being left, so it has to come before the NewPage item and
        // before the count goes up.
        if (m_input.Content.DisplayPageNumber)
            PageNumber(m_pageNumber, false);
        ++m_pageNumber;
        SPrintItem item;
        item.Kind = EPrintItem::NewPage;
        m_items.push_back(item);
        y = bodyHeight + 10;
        return;
    }
    // Here the count goes up first, as the number drawn is that of the page just begun;
    // LayOutGoodsTable has drawn the first one.
    ++m_previewPages;
    PageNumber(m_previewPages, true);
    SPrintItem gap;
    gap.Kind = EPrintItem::Fill;
    gap.Rect = RectFromEdges(-1, m_pageLimit, m_input.PageWidth + 1, m_pageLimit + 16);
    gap.Colour = kPreviewGapColour;
    m_items.push_back(gap);
    // The gap of 16 plus the same top margin, bodyHeight + 10, that a printed page starts with.
    y = m_pageLimit + bodyHeight + 26;
    // With a page height of 1000 the limit goes from 1000 to 2016. When printing it stays as it
    // is, because y starts again on each page.
    m_pageLimit += m_input.PageHeight + 16;
}

void CInvoiceLayout::CellRow(int top, int bottom, const std::vector<QString>& cells, const QString& prefix) {
    // The widths come from the number of cells, so both lists have the same length; an empty row
    // draws nothing. The prefix shares the first cell and takes its room from there.
    const std::vector<int> widths = InvoiceCellWidths(m_t, int(cells.size()));
    int x = m_u;
    for (size_t i = 0; i < cells.size(); ++i) {
        Text(RectFromEdges(x, top, x + widths[i], bottom), kPrintSingleLine, i == 0 ? prefix + cells[i] : cells[i]);
        x += widths[i];
    }
}

// The order is fixed, as each block starts where the one before it ended. LayOutGoodsTable takes y
// by reference because its page breaks move it. m_items and m_pageLimit are not reset, so a second
// call on the same object would add to the first result; use one object per run.
void CInvoiceLayout::LayOut() {
    int y = LayOutTitle();
    y = LayOutReceiverBlock(y);
    LayOutGoodsTable(y);
    LayOutSellerBlock(y);
}

int CInvoiceLayout::LayOutTitle() {
    const int bodyHeight = m_input.BodyHeight;
    // Without a title the next block starts at the plain top margin.
    if (!m_input.Content.DisplayDocTitle)
        return bodyHeight + 10;
    const int bottom = m_input.TitleHeight + bodyHeight + 20;
    Text(RectFromEdges(m_u, bodyHeight + 10, m_u + m_t, bottom), kPrintCenter | kPrintSingleLine,
         m_input.Content.DocTitle, kInvoiceTitleFont);
    return bottom;
}

int CInvoiceLayout::LayOutReceiverBlock(int y) {
    const SInvoiceContent& content = m_input.Content;
    // Stands in when there are no trades, so that the labels still appear with nothing behind
    // them. It is static because `first` refers to it.
    static const CTradeInfo kNoTrade;
    const CTradeInfo& first = m_trades.empty() ? kNoTrade : m_trades.front();
    std::vector<QString> cells;
    if (content.ToName)
        cells.push_back(Strings(&SStringTexts::ToName) + first.receiver_name);
    if (content.ToID)
        cells.push_back(Strings(&SStringTexts::ToID) + first.buyer_nick);
    if (content.ToMobile)
        cells.push_back(Strings(&SStringTexts::ToMobile) + first.receiver_mobile);
    if (content.ToTel)
        cells.push_back(Strings(&SStringTexts::ToTel) + first.receiver_phone);
    // When none of the four fields is chosen the block takes no height, and the address is left
    // out with it.
    if (cells.empty())
        return y;
    const int rowHeight = m_input.BodyHeight + 10;
    CellRow(y, y + rowHeight, cells, Strings(&SStringTexts::To));
    y += rowHeight;
    if (content.ToAddr) {
        Text(RectFromEdges(m_u, y, m_u + m_t, y + rowHeight), kPrintSingleLine,
             Strings(&SStringTexts::ToAddr) + JoinAddress(first.receiver_state, first.receiver_city,
                                                          first.receiver_distrinct, first.receiver_address));
        y += rowHeight;
    }
    return y;
}

// Each column starts where the one before it ends, and every share is cut to whole pixels by
// itself. For a page 1000 wide m_u is 50 and m_t 885, which gives Serial 50, Name 85, Code 620,
// Price 740, Quantity 825, QuantityEnd 860, Money 870 and MoneyEnd 935.
SInvoiceColumns CInvoiceLayout::Columns() const {
    SInvoiceColumns c;
    const double u = m_u;
    c.Serial = m_u;
    c.Name = c.Serial + int(0.7 * u);
    c.Code = c.Name + int(10.7 * u);
    c.Price = c.Code + int(2.4 * u);
    c.Quantity = c.Price + int(1.7 * u);
    c.QuantityEnd = c.Quantity + int(0.7 * u);
    c.Money = int(c.QuantityEnd + 0.2 * u);
    c.MoneyEnd = m_u + m_t;
    return c;
}

// On entry y is the top of the table. On return it is the rule below the summary, or the top of a
// new page when the seller block would not have fitted below that rule.
void CInvoiceLayout::LayOutGoodsTable(int& y) {
    const int bodyHeight = m_input.BodyHeight;
    const SInvoiceColumns c = Columns();
    m_previewPages = 1;
    // The preview numbers a page when it begins, hence the first one here; a printed page gets its
    // number when it ends.
    if (!m_printing)
        PageNumber(1, true);

    Rule(y);
    {
        const int top = y + 5;
        const int bottom = y + bodyHeight + 15;
        Text(RectFromEdges(c.Name, top, c.Code, bottom), kPrintSingleLine, Strings(&SStringTexts::GoodName));
        Text(RectFromEdges(c.Code, top, c.Price, bottom), kPrintSingleLine, Strings(&SStringTexts::GoodCode));
        Text(RectFromEdges(c.Price, top, c.Quantity, bottom), kPrintSingleLine, Strings(&SStringTexts::GoodPrice));
        Text(RectFromEdges(c.Quantity, top, c.QuantityEnd, bottom), kPrintSingleLine, Strings(&SStringTexts::GoodNum));
        Text(RectFromEdges(c.Money, top, c.MoneyEnd, bottom), kPrintSingleLine, Strings(&SStringTexts::GoodMoney));
    }
    y += bodyHeight + 10;

    STotals& t = m_totals;
    t = STotals();
    int serial = 0;
    QString farePieces;
    QString codPieces;
    QString discountDetails;
    for (const CTradeInfo& trade : m_trades) {
        // Each piece brings its own leading plus, so the pieces of several trades simply join;
        // mid(1) removes the first plus when the summary is built.
        if (trade.post_fee > 0)
            farePieces += u'+' + FormatStringText(m_catalogue, &SStringTexts::MoneyFmt, {trade.post_fee});
        if (trade.cod_fee > 0)
            codPieces += u'+' + FormatStringText(m_catalogue, &SStringTexts::MoneyFmt, {trade.cod_fee});
        for (const COrderInfo& order : trade.orders) {
            if (!IsListedOrder(order))
                continue;
            // The sign is turned so that a reduction counts as positive, like a discount: an
            // adjust_fee of -5 adds 5. The summary can then add it to the promotions.
            t.SellerAdjustment -= order.adjust_fee;
            t.Discount += order.discount_fee;
            t.Amount += order.num * order.price;
            t.Quantity += order.num;

            // Room for a two-line row is asked for even when the row will have one line, so no row
            // is split. With a bodyHeight of 20 and a limit of 1000, a row that would start at 930
            // or lower goes to the next page.
            if (y + 2 * bodyHeight + 30 >= m_pageLimit)
                BreakPage(y);

            ++serial;
            const int rowTop = y + 5;
            int rowBottom = order.sku_properties.isEmpty() ? y + bodyHeight + 15 : y + 2 * bodyHeight + 20;
            Rule(y);
            Text(RectFromEdges(c.Serial, rowTop, c.Name, rowBottom), kPrintCenter | kPrintSingleLine,
                 QString::number(serial));

            QString name = order.title;
            // A refunded line stays in the list with its title struck through, but its amount,
            // quantity, adjustment and discount, added above, are taken out of the totals again.
            if (order.refund_status == refund_status::kSuccess) {
                const int middle = rowTop + (bodyHeight + 10) / 2;
                const int end = c.Name + SingleLineWidth(m_input.BodyFont, order.title);
                SPrintItem strike;
                strike.Kind = EPrintItem::Line;
                strike.Line = QLine(c.Name, middle, end, middle);
                strike.PenWidth = 2;
                m_items.push_back(strike);
                name += QStringLiteral(" (") + Strings(&SStringTexts::OrdersRefundSuccess) + u')';
                const double amount = order.num * order.price;
                t.Amount -= amount;
                t.Quantity -= order.num;
                t.Paid -= amount - order.adjust_fee - order.discount_fee;
                t.SellerAdjustment += order.adjust_fee;
                t.Discount -= order.discount_fee;
            }
            int cellTop = rowTop;
            if (!order.sku_properties.isEmpty()) {
                QString values;
                ExtractPropertyValues(order.sku_properties, values);
                const QString bracketed = u'(' + values + u')';
                // Too wide for one line: the properties go on a second line, and cellTop takes the
                // code, price, quantity and amount down with them. With a bodyHeight of 20 and y =
                // 100, the second line runs from 130 to 155, and together with the common step at
                // the end of the loop the next row starts at 155.
                if (InvoiceWidthUnits(name + bracketed) >= 71) {
                    Text(RectFromEdges(c.Name, rowTop, c.Code, rowBottom), kPrintWordBreak, name);
                    const int oldY = y;
                    y += bodyHeight + 5;
                    cellTop = oldY + bodyHeight + 10;
                    rowBottom = oldY + 2 * bodyHeight + 15;
                    Text(RectFromEdges(c.Name, cellTop, c.Code, rowBottom), kPrintWordBreak, bracketed);
                } else {
                    Text(RectFromEdges(c.Name, rowTop, c.Code, rowBottom), kPrintWordBreak, name + bracketed);
                }
            } else {
                Text(RectFromEdges(c.Name, rowTop, c.Code, rowBottom), kPrintWordBreak, name);
            }
            // The code of the chosen variant goes before the item's own code, which is used when
            // the variant has none.
            Text(RectFromEdges(c.Code, cellTop, c.Price, rowBottom), kPrintSingleLine,
                 order.outer_sku_id.isEmpty() ? order.seller_code : order.outer_sku_id);
            Text(RectFromEdges(c.Price, cellTop, c.Quantity, rowBottom), kPrintSingleLine, Money(order.price));
            Text(RectFromEdges(c.Quantity, cellTop, c.QuantityEnd, rowBottom), kPrintSingleLine,
                 QString::number(order.num));
            Text(RectFromEdges(c.Money, cellTop, c.Money + 2 * m_u, rowBottom), kPrintSingleLine,
                 Money(order.num * order.price));
            y += bodyHeight + 10;
        }
        if (!trade.promotion_name.isEmpty()) {
            const QStringList names = trade.promotion_name.split(u';');
            const QStringList fees = trade.promotion_discount_fee.split(u';');
            // Names and fees are paired by position up to the shorter list. A closing semicolon
            // yields an empty last part, which ends the loop. "A;B" with "5;3" gives "A(5)+B(3)+"
            // and adds 8 to the promotions.
            for (qsizetype i = 0; i < names.size() && i < fees.size(); ++i) {
                if (names[i].isEmpty() || fees[i].isEmpty())
                    break;
                discountDetails += names[i] + u'(' + fees[i] + QStringLiteral(")+");
                t.Promotion += fees[i].toDouble();
            }
        } else if (!IsZero(t.Discount)) {
            discountDetails += FormatStringText(m_catalogue, &SStringTexts::SystemDiscountFmt, {t.Discount});
            t.Promotion = t.Discount;
        }
        // The fee for cash on delivery is listed by itself in the summary, so it is taken out of
        // the payment: 108 with a fee of 8 counts as 100.
        t.Paid += trade.type == QString::fromUtf16(trade_type::kCod) ? trade.payment - trade.cod_fee : trade.payment;
    }

    // The subtotal row.
    Rule(y);
    {
        const int top = y + 5;
        const int bottom = y + bodyHeight + 15;
        Text(RectFromEdges(m_u, top, 5 * m_u, bottom), kPrintCenter | kPrintSingleLine,
             Strings(&SStringTexts::GoodSubtotal));
        Text(RectFromEdges(c.Quantity, top, c.QuantityEnd, bottom), kPrintSingleLine, QString::number(t.Quantity));
        Text(RectFromEdges(c.Money, top, c.MoneyEnd, bottom), kPrintSingleLine, Money(t.Amount));
    }
    y += bodyHeight + 10;
    Rule(y);

    // The summary line.
    QString summary;
    if (!IsZero(t.Promotion) || !IsZero(t.SellerAdjustment)) {
        summary += FormatStringText(m_catalogue, &SStringTexts::GoodDiscount, {t.Promotion + t.SellerAdjustment});
        QString details = discountDetails;
        // Each promotion ends in a plus. It stays when the seller's adjustment follows as the next
        // term and is dropped when nothing follows.
        if (IsZero(t.SellerAdjustment) && details.endsWith(u'+'))
            details.chop(1);
        summary += details;
        if (!IsZero(t.SellerAdjustment))
            summary += FormatStringText(m_catalogue, &SStringTexts::BuyerDiscountFmt, {t.SellerAdjustment});
        summary += u' ';
    }
    summary += FormatStringText(m_catalogue, &SStringTexts::GoodFare,
                                {farePieces.isEmpty() ? FormatStringText(m_catalogue, &SStringTexts::MoneyFmt, {0.0})
                                                      : farePieces.mid(1)}) +
               u' ';
    if (!codPieces.isEmpty())
        summary += FormatStringText(m_catalogue, &SStringTexts::GoodsCodFee, {codPieces.mid(1)}) + u' ';
    summary += FormatStringText(m_catalogue, &SStringTexts::GoodPayment, {t.Paid}) + u' ';
    t.Summary = summary;

    const int summaryWidth = SingleLineWidth(m_input.BodyFont, summary);
    if (summaryWidth > m_t) {
        const int lineHeight = PrintLineHeight(m_input.BodyFont);
        int height = bodyHeight + 10 + summaryWidth * lineHeight / std::max(1, m_t);
        // The wrapped line needs at least the lines the drawing makes of it.
        height = std::max(height, WrappedTextHeight(m_input.BodyFont, m_t, summary));
        // A summary that would cross the foot starts the next page, as a table row does.
        if (y + 5 + height + 10 >= m_pageLimit)
            BreakPage(y);
        Text(RectFromEdges(m_u, y + 5, m_u + m_t, y + 5 + height), kPrintRight | kPrintWordBreak, summary);
        y += bodyHeight + height + 10;
    } else {
        if (y + bodyHeight + 15 >= m_pageLimit)
            BreakPage(y);
        Text(RectFromEdges(m_u, y + 5, m_u + m_t, y + bodyHeight + 15), kPrintRight | kPrintSingleLine, summary);
        y += bodyHeight + 10;
    }
    Rule(y);

    // Room for the foot: the seller rows and the remarks go to the next page together.
    const SInvoiceContent& content = m_input.Content;
    // These conditions repeat those under which LayOutSellerBlock draws its rows; a row added
    // there must be counted here, or the foot can run over the page's end.
    int sellerRows = 0;
    if (content.FromName || content.FromID || content.FromMobile || content.FromTel)
        ++sellerRows;
    if (content.OrderNum || content.SendDate)
        ++sellerRows;
    if (content.FromShopName)
        ++sellerRows;
    // The two extra rows cover the space above the block. With a bodyHeight of 20 and three rows,
    // 150 is kept free, while the rows end 100 below y.
    if (RemarksHeight() + (sellerRows + 2) * (bodyHeight + 10) + y >= m_pageLimit)
        BreakPage(y);
}

void CInvoiceLayout::LayOutSellerBlock(int y) {
    const SInvoiceContent& content = m_input.Content;
    const SInvoiceSeller& seller = m_input.Seller;
    const int bodyHeight = m_input.BodyHeight;
    int top = y + bodyHeight + 5;
    int bottom = y + 2 * bodyHeight + 10;
    // Called after a row has been drawn, so fields that are not chosen leave no blank line.
    auto nextRow = [&] {
        top = bottom;
        bottom = top + bodyHeight + 5;
    };

    std::vector<QString> cells;
    if (content.FromName)
        cells.push_back(Strings(&SStringTexts::FromName) + seller.Name);
    if (content.FromID)
        cells.push_back(Strings(&SStringTexts::FromID) + seller.Nick);
    if (content.FromMobile)
        cells.push_back(Strings(&SStringTexts::FromMobile) + seller.Mobile);
    if (content.FromTel)
        cells.push_back(Strings(&SStringTexts::FromTel) + seller.Phone);
    if (!cells.empty()) {
        CellRow(top, bottom, cells, Strings(&SStringTexts::From));
        nextRow();
    }

    if (content.OrderNum || content.SendDate) {
        cells.clear();
        // A bill number is shown for exactly one trade; otherwise the catalogue's general text
        // takes its place.
        if (content.OrderNum)
            cells.push_back(Strings(&SStringTexts::BillNo) +
                            (m_trades.size() == 1 ? m_trades.front().tid : Strings(&SStringTexts::MulBillNo)));
        if (content.SendDate) {
            // Going through text and back to a number drops leading zeros, so "03" reaches the
            // date format as 3.
            const QString year = FormatTime(QStringLiteral("%Y"), m_input.PrintDate);
            const QString month = FormatTime(QStringLiteral("%m"), m_input.PrintDate);
            const QString day = FormatTime(QStringLiteral("%d"), m_input.PrintDate);
            cells.push_back(
                Strings(&SStringTexts::GoodDate) +
                FormatStringText(m_catalogue, &SStringTexts::DateFormat, {year.toInt(), month.toInt(), day.toInt()}));
        }
        CellRow(top, bottom, cells, QString());
        nextRow();
    }

    if (content.FromShopName) {
        Text(RectFromEdges(m_u, top, m_u + m_t, bottom), kPrintSingleLine,
             Strings(&SStringTexts::FromShopName) + (m_trades.empty() ? QString() : m_trades.front().title));
        nextRow();
    }

    if (content.Remarks || content.LeaveWord) {
        const QString remarks = BuildRemarks();
        // Measured from the same text, font and width as in RemarksHeight, so the box matches the
        // room LayOutGoodsTable kept for it.
        const int height = WrappedTextHeight(m_input.BodyFont, m_t, remarks);
        Text(RectFromEdges(m_u, top, m_u + m_t, top + height), kPrintWordBreak, remarks);
    }

    // No page break follows the last page, so its number is added here.
    if (m_printing && content.DisplayPageNumber)
        PageNumber(m_pageNumber, false);
}

QString CInvoiceLayout::BuildRemarks() const {
    const SInvoiceContent& content = m_input.Content;
    QString text;
    // With a single trade there is nothing to tell apart, so the texts stand without row numbers.
    if (m_trades.size() == 1) {
        const CTradeInfo& trade = m_trades.front();
        if (content.Remarks)
            text += Strings(&SStringTexts::Remarks) + trade.seller_memo + QStringLiteral("\n\n");
        if (content.LeaveWord)
            text += Strings(&SStringTexts::LeaveWord) + trade.buyer_message;
        return text;
    }
    // The rows of each trade in the goods table: its order lines less those closed by the marketplace.
    auto rowsOf = [](const CTradeInfo& trade) {
        int closed = 0;
        for (const COrderInfo& order : trade.orders)
            closed += IsListedOrder(order) ? 0 : 1;
        // These counts agree with the serial numbers of the goods table as long as
        // child_orders_count equals the number of entries in `orders`.
        return trade.child_orders_count - closed;
    };
    auto appendLabelled = [&](QString CTradeInfo::*field) {
        int base = 0;
        for (const CTradeInfo& trade : m_trades) {
            const int rows = rowsOf(trade);
            if (!(trade.*field).isEmpty())
                text += InvoiceRowsLabel(m_catalogue, base + 1, rows, trade.child_orders_count) + trade.*field + u'\n';
            // Moves on for trades without a text too, or the later labels would name the wrong
            // rows. With trades of 2, 1 and 3 rows, the third is labelled 4 to 6.
            base += rows;
        }
    };
    if (content.Remarks) {
        text += Strings(&SStringTexts::Remarks) + u'\n';
        appendLabelled(&CTradeInfo::seller_memo);
        text += u'\n';
    }
    if (content.LeaveWord) {
        text += Strings(&SStringTexts::LeaveWord) + u'\n';
        appendLabelled(&CTradeInfo::buyer_message);
    }
    return text;
}

int CInvoiceLayout::RemarksHeight() const {
    const SInvoiceContent& content = m_input.Content;
    // With neither text chosen no room is kept, just as LayOutSellerBlock then draws none.
    if (!content.Remarks && !content.LeaveWord)
        return 0;
    return WrappedTextHeight(m_input.BodyFont, m_t, BuildRemarks());
}
