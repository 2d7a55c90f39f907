// The layout of a delivery note on A4 at 96 pixels per inch: margins, cell and column widths, the wrapped
// product names, refunded lines, totals, remarks labels and page breaks while printing and previewing.

#include "printing/InvoiceLayout.h"

#include "common/MainLanguage.h"
#include "database/TradeInfo.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds small trades, lays them out on a fixed A4 page and checks the resulting print items,
// totals and page counts against exact numbers. The builders make the input and one order, then a
// trade from such orders; the layout runs once, and its results are copied out so the checks don't
// depend on the layout object. Checks then look items up by exact text or count them by kind.
// Expected coordinates follow from the page size and the two text heights set here, so changing
// either shifts nearly every number below.
constexpr int kA4Width = 793;    // 2100 tenths of a millimetre at 96 pixels per inch
constexpr int kA4Height = 1122;  // 2970

// The heights are the point sizes at 96 pixels per inch: 12 * 96 / 72 = 16, and 8 * 96 / 72 =
// 10.67, rounded to 11. The fonts get the same pixel sizes, so the measured text and the row
// heights belong together.
SInvoiceInput A4Input() {
    SInvoiceInput input;
    input.PageWidth = kA4Width;
    input.PageHeight = kA4Height;
    input.TitleHeight = 16;  // 12 points
    input.BodyHeight = 11;   // 8 points
    input.TitleFont = MakePrintFont(QStringLiteral("宋体"), 16);
    input.BodyFont = MakePrintFont(QStringLiteral("宋体"), 11);
    return input;
}

// The defaults make a line that counts: waiting to be sent and not refunded. Tests that need a
// struck or dropped line change one status afterwards, before the order is copied into a trade.
COrderInfo NoteOrder(const QString& title, int num, double price) {
    COrderInfo order;
    order.title = title;
    order.num = num;
    order.price = price;
    order.status = trade_status::kWaitSellerSendGoods;
    order.refund_status = refund_status::kNoRefund;
    order.seller_code = QStringLiteral("SC-1");
    return order;
}

// The count is read before the orders are moved, since the moved-from vector no longer holds them.
// The payment sums num * price over all the orders, refunded or closed ones included, so a test
// with such lines sets the payment itself.
CTradeInfo NoteTrade(const QString& tid, std::vector<COrderInfo> orders) {
    CTradeInfo trade;
    trade.tid = tid;
    trade.receiver_name = QStringLiteral("李女士");
    trade.buyer_nick = QStringLiteral("买家小李");
    trade.receiver_mobile = QStringLiteral("13800000000");
    trade.receiver_phone = QStringLiteral("021-5550100");
    trade.child_orders_count = int(orders.size());
    trade.orders = std::move(orders);
    for (const COrderInfo& order : trade.orders)
        trade.payment += order.num * order.price;
    return trade;
}

// Holds copies of the results, so that two layouts can be compared side by side after both layout
// objects are gone.
struct SLaidOut {
    std::vector<SPrintItem> items;
    CInvoiceLayout::STotals totals;
    int previewPages = 0;
    int pageNumber = 0;
};

// The layout counts its pages on in the local pageNumber, which is why it is read back after
// LayOut(): 4 goes in and 4 plus the number of page breaks comes out when printing. The caller's
// own number stays as it was.
SLaidOut LayOutNote(const SInvoiceInput& input, const std::vector<CTradeInfo>& trades, bool printing,
                    int pageNumber = 1) {
    CInvoiceLayout layout(input, trades, CMainLanguage::BuiltIn(), printing, pageNumber);
    layout.LayOut();
    return {layout.Items(), layout.Totals(), layout.PreviewPageCount(), pageNumber};
}

// Gives the first text item that matches the whole string, or null. The pointer points into the
// given vector, so it may be dereferenced only while that vector lives; on the items of a
// temporary result it is good for a null check within the same expression.
const SPrintItem* FindText(const std::vector<SPrintItem>& items, const QString& text) {
    for (const SPrintItem& item : items)
        if (item.Kind == EPrintItem::Text && item.Text == text)
            return &item;
    return nullptr;
}

int CountKind(const std::vector<SPrintItem>& items, EPrintItem kind) {
    return int(std::count_if(items.begin(), items.end(), [kind](const SPrintItem& i) { return i.Kind == kind; }));
}

TEST(InvoiceLayout, MarginAndPrintedWidthAndCellsOnA4) {
    int pageNumber = 1;
    const std::vector<CTradeInfo> none;
    const SInvoiceInput input = A4Input();
    CInvoiceLayout layout(input, none, CMainLanguage::BuiltIn(), true, pageNumber);
    EXPECT_EQ(layout.U(), 39);
    // The widths are cut to whole pixels, and the cells may fall short of the full width. A
    // quarter of 701 is 175, so the first cell gets 175 * 3 / 4 = 131 and the second 175 * 5 / 4 =
    // 218; the four add up to 698. Two or three cells share evenly, 350 or 233 each, and no cells
    // give an empty list instead of a division by zero.
    EXPECT_EQ(layout.T(), 701);
    // Four cells: 3/16, 5/16, 7/32 and 9/32 of the printed width, in whole quarters.
    EXPECT_EQ(InvoiceCellWidths(701, 4), (std::vector<int>{131, 218, 153, 196}));
    EXPECT_EQ(InvoiceCellWidths(701, 2), (std::vector<int>{350, 350}));
    EXPECT_EQ(InvoiceCellWidths(701, 3), (std::vector<int>{233, 233, 233}));
    EXPECT_EQ(InvoiceCellWidths(701, 0), std::vector<int>{});
    // The columns begin at the left margin, 39, and the money column ends at 39 + 701 = 740, so
    // the table fills the printed width exactly.
    const SInvoiceColumns c = layout.Columns();
    EXPECT_EQ((std::vector<int>{c.Serial, c.Name, c.Code, c.Price, c.Quantity, c.QuantityEnd, c.Money, c.MoneyEnd}),
              (std::vector<int>{39, 66, 483, 576, 642, 669, 676, 740}));
}

TEST(InvoiceLayout, ReceiverCellsTakeTheirShareAndTheFirstCarriesThePrefix) {
    SInvoiceInput input = A4Input();
    input.Content.ToName = true;
    const std::vector<CTradeInfo> trades{NoteTrade(QStringLiteral("T1"), {NoteOrder(QStringLiteral("袜子"), 1, 5)})};
    const SLaidOut all = LayOutNote(input, trades, true);
    const SPrintItem* name = FindText(all.items, QStringLiteral("买家姓名：李女士"));
    const SPrintItem* nick = FindText(all.items, QStringLiteral("会员名：买家小李"));
    const SPrintItem* mobile = FindText(all.items, QStringLiteral("手机：13800000000"));
    const SPrintItem* phone = FindText(all.items, QStringLiteral("电话：021-5550100"));
    ASSERT_TRUE(name && nick && mobile && phone);
    // Below the title (11 + 10 to 16 + 11 + 20), one body line and 10 high.
    EXPECT_EQ(name->Rect, QRect(39, 47, 131, 21));
    // Each cell starts where the one before it ends: 39 + 131 = 170, 170 + 218 = 388, 388 + 153 =
    // 541.
    EXPECT_EQ(nick->Rect, QRect(170, 47, 218, 21));
    EXPECT_EQ(mobile->Rect, QRect(388, 47, 153, 21));
    EXPECT_EQ(phone->Rect, QRect(541, 47, 196, 21));

    // With name and phone switched off, two cells remain. The member name now comes first, so it
    // takes over the prefix that the receiver's name carried above, and its width goes from 218 to
    // half of the printed width.
    input.Content.ToName = false;
    input.Content.ToTel = false;
    const SLaidOut two = LayOutNote(input, trades, true);
    ASSERT_TRUE(FindText(two.items, QStringLiteral("买家会员名：买家小李")));
    EXPECT_EQ(FindText(two.items, QStringLiteral("买家会员名：买家小李"))->Rect.width(), 350);

    // No receiver cell: no address line either.
    input.Content.ToID = input.Content.ToMobile = false;
    const SLaidOut without = LayOutNote(input, trades, true);
    for (const SPrintItem& item : without.items)
        EXPECT_FALSE(item.Text.startsWith(QStringLiteral("买家地址："))) << item.Text.toStdString();
}

// A refunded line stays on the note, struck through and with a serial number, but adds nothing to
// the totals; a closed line isn't drawn at all. So only the 3 * 12.5 = 37.5 of the first line
// counts.
TEST(InvoiceLayout, RefundedLinesAreStruckAndLeftOutOfTheTotals) {
    COrderInfo refunded = NoteOrder(QStringLiteral("退掉的帽子"), 2, 30);
    refunded.refund_status = refund_status::kSuccess;
    COrderInfo closed = NoteOrder(QStringLiteral("关闭的围巾"), 4, 99);
    closed.status = trade_status::kTradeClosedByZanvel;
    CTradeInfo trade = NoteTrade(QStringLiteral("T1"), {NoteOrder(QStringLiteral("手套"), 3, 12.5), refunded, closed});
    // 37.5 for the gloves plus 2 * 30 for the refunded hats. The builder's sum would also have
    // held the 4 * 99 of the closed line.
    trade.payment = 97.5;  // paid before the refund
    const SLaidOut note = LayOutNote(A4Input(), {trade}, true);
    EXPECT_EQ(note.totals.Quantity, 3);
    EXPECT_DOUBLE_EQ(note.totals.Amount, 37.5);
    ASSERT_TRUE(FindText(note.items, QStringLiteral("退掉的帽子 (退款成功)")));
    EXPECT_FALSE(FindText(note.items, QStringLiteral("关闭的围巾")));
    // Two serial numbers only: the closed line has none.
    EXPECT_TRUE(FindText(note.items, QStringLiteral("2")));
    // The gloves' quantity is 3 as well, so finding that text alone proves nothing; only a centred
    // one would be a third serial number.
    EXPECT_FALSE(FindText(note.items, QStringLiteral("3")) &&
                 FindText(note.items, QStringLiteral("3"))->Flags & kPrintCenter);
    ASSERT_EQ(CountKind(note.items, EPrintItem::Line), 1);
    const SPrintItem& strike = *std::find_if(note.items.begin(), note.items.end(),
                                             [](const SPrintItem& i) { return i.Kind == EPrintItem::Line; });
    EXPECT_EQ(strike.PenWidth, 2);
    EXPECT_EQ(strike.Line.x1(), 66);
    // The stroke runs from the start of the name column to the end of the bare title; the refund
    // note after the title isn't struck.
    EXPECT_EQ(strike.Line.x2(), 66 + SingleLineWidth(A4Input().BodyFont, QStringLiteral("退掉的帽子")));
    EXPECT_EQ(strike.Line.y1(), strike.Line.y2());
    // The subtotal row and the summary: no fare gives 0.00元.
    EXPECT_TRUE(FindText(note.items, QStringLiteral("37.50")));
    EXPECT_EQ(note.totals.Summary, QStringLiteral("运费:0.00元 实付款:37.50元 "));
}

TEST(InvoiceLayout, LongNamesWithPropertiesWrapAtSeventyOneUnitsAndPushTheRowsDown) {
    // A Latin letter counts one unit and a Chinese character two: 1 + 1 + 2 = 4.
    EXPECT_EQ(InvoiceWidthUnits(QStringLiteral("ab红")), 4);
    SInvoiceInput input = A4Input();
    // 30 Chinese characters, a letter and "(红色;XL)": 60 + 1 + 9 = 70 units stay on one line; a Chinese
    // character instead of the letter makes 71 and wraps.
    const QString thirty = QString(30, QChar(u'棉'));
    COrderInfo fits = NoteOrder(thirty + u'A', 1, 1);
    fits.sku_properties = QStringLiteral("颜色:红色;尺码:XL");
    COrderInfo wraps = NoteOrder(thirty + u'棉', 1, 1);
    wraps.sku_properties = fits.sku_properties;
    // The short second order is there to show where the next row begins, once after a name on one
    // line and once after a wrapped one.
    const SLaidOut one =
        LayOutNote(input, {NoteTrade(QStringLiteral("T1"), {fits, NoteOrder(QStringLiteral("袜"), 1, 1)})}, true);
    const SLaidOut two =
        LayOutNote(input, {NoteTrade(QStringLiteral("T1"), {wraps, NoteOrder(QStringLiteral("袜"), 1, 1)})}, true);
    ASSERT_TRUE(FindText(one.items, thirty + QStringLiteral("A(红色;XL)")));
    const SPrintItem* name = FindText(two.items, thirty + u'棉');
    const SPrintItem* values = FindText(two.items, QStringLiteral("(红色;XL)"));
    ASSERT_TRUE(name && values);
    // Measured from 5 above the name's top, the second line runs from 11 + 10 = 21 to 2 * 11 + 15
    // = 37, so it is 16 high. QRect::bottom() is the last row inside the rectangle, hence the + 1.
    EXPECT_EQ(values->Rect.top(), name->Rect.top() - 5 + 11 + 10);
    EXPECT_EQ(values->Rect.bottom() + 1, name->Rect.top() - 5 + 2 * 11 + 15);
    // The row after it starts body height + 5 lower.
    EXPECT_EQ(FindText(two.items, QStringLiteral("袜"))->Rect.top(),
              FindText(one.items, QStringLiteral("袜"))->Rect.top() + 16);
}

// Remarks refer to serial numbers, which run on across the trades. The first trade has row 1 and
// the second rows 2-3; the closed order of the third takes no number, so its other order is row 4.
// A trade without a message gets no entry under that label.
TEST(InvoiceLayout, MergedRemarksNameTheRowsOfEachTrade) {
    SInvoiceInput input = A4Input();
    CTradeInfo first = NoteTrade(QStringLiteral("T1"), {NoteOrder(QStringLiteral("甲"), 1, 1)});
    first.seller_memo = QStringLiteral("先发");
    CTradeInfo second =
        NoteTrade(QStringLiteral("T2"), {NoteOrder(QStringLiteral("乙"), 1, 1), NoteOrder(QStringLiteral("丙"), 1, 1)});
    second.seller_memo = QStringLiteral("包好");
    second.buyer_message = QStringLiteral("周末送");
    COrderInfo closed = NoteOrder(QStringLiteral("丁"), 1, 1);
    closed.status = trade_status::kTradeClosedByZanvel;
    CTradeInfo third = NoteTrade(QStringLiteral("T3"), {closed, NoteOrder(QStringLiteral("戊"), 1, 1)});
    third.buyer_message = QStringLiteral("谢谢");
    int pageNumber = 1;
    const std::vector<CTradeInfo> trades{first, second, third};
    CInvoiceLayout layout(input, trades, CMainLanguage::BuiltIn(), true, pageNumber);
    EXPECT_EQ(layout.BuildRemarks(), QStringLiteral("卖家备注：\n序号1：先发\n序号2-3：包好\n\n"
                                                    "买家留言：\n序号2-3：周末送\n序号4：谢谢\n"));
    input.Content.Remarks = false;
    CInvoiceLayout messages(input, {first}, CMainLanguage::BuiltIn(), true, pageNumber);
    // With the seller's remarks off their label goes too, while the buyer's label stays even when
    // there is no message.
    EXPECT_EQ(messages.BuildRemarks(), QStringLiteral("买家留言："));
    input.Content.Remarks = true;
    input.Content.OrderNum = true;
    const SLaidOut merged = LayOutNote(input, trades, true);
    // Several trades share one fixed text in place of their numbers. What decides is the count of
    // trades, not of orders: the second trade has two orders and still shows its own number.
    EXPECT_TRUE(FindText(merged.items, QStringLiteral("交易订单号：多条订单编号")));
    EXPECT_TRUE(FindText(LayOutNote(input, {second}, true).items, QStringLiteral("交易订单号：T2")));
}

// A layout may be built from values that are gone or changed before it lays out: a list made for the
// call, a preview's trades replaced meanwhile. It lays out what it was given.
TEST(InvoiceLayout, TheLayoutKeepsWhatItWasGiven) {
    // Declared before the layouts, so that it outlives them: the page number is the one argument a
    // layout keeps working on in the caller's variable.
    int pageNumber = 1;
    SInvoiceInput input = A4Input();
    std::vector<CTradeInfo> trades{NoteTrade(QStringLiteral("T1"), {NoteOrder(QStringLiteral("甲"), 1, 1)})};
    trades.front().seller_memo = QStringLiteral("先发");
    trades.front().buyer_message = QStringLiteral("周末送");
    CInvoiceLayout layout(input, trades, CMainLanguage::BuiltIn(), true, pageNumber);
    trades.front().seller_memo = QStringLiteral("改了");
    trades.clear();
    input.Content.LeaveWord = false;
    input.PageWidth = 400;
    // A single trade has its remark right after the label, without row numbers or line breaks as
    // in the merged form.
    EXPECT_EQ(layout.BuildRemarks(), QStringLiteral("卖家备注：先发\n\n买家留言：周末送"));
    EXPECT_EQ(layout.T(), 701);

    // Built from a list made for the call, laid out after the list is gone.
    std::unique_ptr<CInvoiceLayout> kept;
    {
        const std::vector<CTradeInfo> made{NoteTrade(QStringLiteral("T9"), {NoteOrder(QStringLiteral("乙"), 2, 3)})};
        kept = std::make_unique<CInvoiceLayout>(A4Input(), made, CMainLanguage::BuiltIn(), false, pageNumber);
    }
    kept->LayOut();
    EXPECT_EQ(kept->Totals().Quantity, 2);
    EXPECT_TRUE(FindText(kept->Items(), QStringLiteral("乙")));
}

// Printing and previewing the same 120 rows must break at the same places. Printing marks a break
// with a page item and starts its coordinates again on each sheet; the preview stacks the sheets
// in one picture, with a filled gap between each two, so it has one page more than it has gaps.
TEST(InvoiceLayout, ALongTablePrintsOnNumberedPagesWithoutARepeatedHeader) {
    std::vector<COrderInfo> orders;
    for (int i = 0; i < 120; ++i)
        orders.push_back(NoteOrder(QStringLiteral("商品%1").arg(i + 1), 1, 2));
    const std::vector<CTradeInfo> trades{NoteTrade(QStringLiteral("T1"), orders)};
    const SLaidOut printed = LayOutNote(A4Input(), trades, true, 4);
    const int breaks = CountKind(printed.items, EPrintItem::NewPage);
    EXPECT_GE(breaks, 2);
    EXPECT_EQ(printed.pageNumber, 4 + breaks);
    int headers = 0;
    for (const SPrintItem& item : printed.items)
        headers += item.Text == QStringLiteral("商品名称") ? 1 : 0;
    EXPECT_EQ(headers, 1);
    // Both ends are included: numbering starts at the 4 passed in, and n breaks make n + 1
    // numbered pages.
    for (int page = 4; page <= 4 + breaks; ++page)
        EXPECT_TRUE(FindText(printed.items, QStringLiteral("第%1页").arg(page))) << page;
    // Every text of every paper page lies within the paper.
    for (const SPrintItem& item : printed.items) {
        if (item.Kind == EPrintItem::Text) {
            EXPECT_LE(item.Rect.bottom(), kA4Height) << item.Text.toStdString();
        }
    }

    const SLaidOut preview = LayOutNote(A4Input(), trades, false);
    EXPECT_EQ(CountKind(preview.items, EPrintItem::NewPage), 0);
    EXPECT_EQ(preview.previewPages, breaks + 1);
    EXPECT_EQ(CountKind(preview.items, EPrintItem::Fill), breaks);
    const SPrintItem* second = FindText(preview.items, QStringLiteral("第2页"));
    ASSERT_TRUE(second);
    // Preview pages lie 16 apart, so the second ends at 2 * 1138 - 16 = 2260. The page number ends
    // 12.5 above that, at 2247 once cut to a whole pixel.
    EXPECT_EQ(second->Rect.bottom() + 1, int(2 * (kA4Height + 16) - 16 - 12.5));
}

TEST(InvoiceLayout, AWrappedSummaryThatDoesNotFitStartsTheNextPage) {
    // Enough rows to leave the summary just above the foot, and promotions long enough to wrap it.
    SInvoiceInput input = A4Input();
    std::vector<COrderInfo> orders;
    for (int i = 0; i < 36; ++i)
        orders.push_back(NoteOrder(QStringLiteral("商品%1").arg(i + 1), 1, 2));
    CTradeInfo trade = NoteTrade(QStringLiteral("T1"), orders);
    QStringList names;
    QStringList fees;
    for (int i = 0; i < 12; ++i) {
        names << QStringLiteral("满一百减十元的店铺优惠活动%1").arg(i);
        fees << QStringLiteral("1.00");
    }
    // Names and fees are two lists joined by semicolons and must have the same number of entries,
    // as they belong together by position.
    trade.promotion_name = names.join(u';');
    trade.promotion_discount_fee = fees.join(u';');
    // Adding one row at a time moves the summary down step by step across the foot of the page, so
    // the test needs no exact row count at which it stops fitting. The resize only ever adds rows,
    // as the trade starts with 36.
    for (int rows = 36; rows <= 44; ++rows) {
        trade.orders.resize(size_t(rows), NoteOrder(QStringLiteral("商品"), 1, 2));
        const SLaidOut printed = LayOutNote(input, {trade}, true);
        int page = 0;
        for (const SPrintItem& item : printed.items) {
            // Items come in drawing order, so the page breaks passed so far tell which page the
            // summary is on; the count serves the failure message only.
            if (item.Kind == EPrintItem::NewPage)
                ++page;
            if (item.Kind == EPrintItem::Text && item.Text == printed.totals.Summary) {
                EXPECT_LE(item.Rect.bottom(), kA4Height) << rows << " rows, page " << page;
            }
        }
    }
}

}  // namespace
