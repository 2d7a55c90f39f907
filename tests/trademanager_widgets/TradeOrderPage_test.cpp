// The trade order page offscreen over a real Trade.db: the boxes of ordinary, cash-on-delivery and
// virtual-goods trades, the heading sort, the short-name edit reaching every line of the item, and a
// trade deleted while shown.

#include "TradeManager/widgets/TradeOrderPage.h"

#include "TradeManager/widgets/TradeDetailPages.h"
#include "app/widgets/EditEx.h"
#include "app/widgets/ListCtrlExt.h"
#include "database/TradeDB.h"
#include "tests/database/TradeStoreFixture.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace test;

namespace {

// Runs the order page inside its CTradeDetailPages over a real store and reads back what its boxes
// and cells show. A test stores a trade, hands its row id to ShowTrade and then acts on the page:
// it sorts, types a short name or deletes the trade behind the page's back. The sort state
// outlives a single page, so it is reset before and after each test and neither this suite nor a
// later one inherits a direction.
class TradeOrderPageTest : public testing::Test {
protected:
    void SetUp() override {
        ResetOrderListSort();
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
        store->ClearAll();
        details = std::make_unique<CTradeDetailPages>(*store);
        details->resize(900, 500);
        details->show();
    }
    void TearDown() override { ResetOrderListSort(); }

    // Returns the row id, which ShowTrade needs; the insert itself reports only how many trades
    // went in.
    int64_t Store(const CTradeInfo& trade) {
        EXPECT_EQ(store->InsertTrades(trade), 1);
        return RowIdOf(OpenTradeFile(), trade.tid);
    }
    CTradeOrderPage& Page() { return details->OrderPage(); }
    QString BoxText(int id) { return Page().Box(id)->text(); }
    QString Cell(int row, int column) { return Page().List()->item(row, column)->text(); }
    // The texts as displayed, from the top row down, so the result shows the order after a sort.
    QStringList ColumnTexts(int column) {
        QStringList texts;
        for (int row = 0; row < Page().List()->rowCount(); ++row)
            texts << Cell(row, column);
        return texts;
    }
    // Types a short name into a row's cell as the seller does.
    void TypeShortName(int row, const QString& text) {
        CListCtrlExt* list = Page().List();
        // Fails when the cell takes no editor. Being fatal, it leaves this helper before GetEdit()
        // is used, but the calling test goes on.
        ASSERT_TRUE(list->OpenCellEditor(row, order_column::kShortName));
        list->GetEdit()->setText(text);
        // Leaving the editor commits it.
        QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
        // The event is delivered by hand, so the commit does not depend on the window really
        // having the focus.
        QCoreApplication::sendEvent(list->GetEdit(), &leave);
    }

    // Declared before `details`, which works on this store: members go in reverse order, so the
    // pages are destroyed first.
    std::unique_ptr<CTradeDB> store;
    std::unique_ptr<CTradeDetailPages> details;
};

TEST_F(TradeOrderPageTest, CashOnDeliveryAndVirtualTradesShowTheirBoxes) {
    CTradeInfo cod = MakeTrade(QStringLiteral("C1"), 1);
    cod.type = QStringLiteral("cod");
    // The fee is part of the payment: 105 less 5 gives the 100.00 received. That splits into 90.00
    // for the goods and 10.00 for shipping, with the fee named beside the shipping.
    cod.payment = 105;
    cod.cod_fee = 5;
    cod.buyer_email = QStringLiteral("b@example.com");
    cod.fundra_no = QStringLiteral("F-1");
    const int64_t codRow = Store(cod);
    details->ShowTrade(codRow);
    EXPECT_EQ(BoxText(CTradeOrderPage::kReceivedId), QStringLiteral("100.00元"));
    EXPECT_EQ(BoxText(CTradeOrderPage::kGoodsTotalId), QStringLiteral("90.00元"));
    EXPECT_EQ(BoxText(CTradeOrderPage::kShippingFeeId), QStringLiteral("10.00元(服务费:5.00元)"));
    EXPECT_EQ(BoxText(CTradeOrderPage::kTidId), QStringLiteral("C1"));
    EXPECT_EQ(BoxText(CTradeOrderPage::kFundraNoId), QStringLiteral("F-1"));
    // Compared with the virtual trade below, where the same box is switched off, so the page has
    // to set the state for each trade it shows.
    EXPECT_TRUE(Page().Box(CTradeOrderPage::kBuyerNickId)->isEnabled());

    CTradeInfo virtualGoods = MakeTrade(QStringLiteral("V1"), 1);
    virtualGoods.shipping = shipping_type::kVirtual;
    details->ShowTrade(Store(virtualGoods));
    // A virtual trade leaves these four boxes empty and disabled; the amounts are shown all the
    // same.
    for (int id : {CTradeOrderPage::kBuyerNickId, CTradeOrderPage::kBuyerFundraId, CTradeOrderPage::kBuyerEmailId,
                   CTradeOrderPage::kTidId}) {
        EXPECT_EQ(BoxText(id), QString()) << id;
        EXPECT_FALSE(Page().Box(id)->isEnabled()) << id;
    }
    EXPECT_EQ(BoxText(CTradeOrderPage::kReceivedId), QStringLiteral("100.00元"));

    // A row id of -1 means no trade: boxes and lines are emptied and nothing of the previous trade
    // stays.
    details->ShowTrade(-1);
    EXPECT_EQ(BoxText(CTradeOrderPage::kReceivedId), QString());
    EXPECT_EQ(Page().List()->rowCount(), 0);
}

TEST_F(TradeOrderPageTest, HeadingClicksSortTextsWithOneSharedDirection) {
    CTradeInfo trade = MakeTrade(QStringLiteral("Q1"), 3);
    // Chosen so that text order and number order differ: as texts 10 comes before 100 and 100
    // before 9, as numbers 9 would be first.
    trade.orders[0].num = 9;
    trade.orders[1].num = 10;
    trade.orders[2].num = 100;
    trade.orders[0].title = QStringLiteral("b");
    trade.orders[1].title = QStringLiteral("A");
    trade.orders[2].title = QStringLiteral("c");
    details->ShowTrade(Store(trade));
    // The first sort after the reset is ascending.
    Page().SortByColumn(order_column::kNumber);
    EXPECT_EQ(ColumnTexts(order_column::kNumber), (QStringList{"10", "100", "9"}));
    Page().SortByColumn(order_column::kTitle);  // the flag flips: descending
    EXPECT_EQ(ColumnTexts(order_column::kTitle), (QStringList{"c", "b", "A"}));
    // Each click turns the one direction round, whether the column is the same or another, so this
    // third sort is ascending again.
    Page().SortByColumn(order_column::kTitle);
    EXPECT_EQ(ColumnTexts(order_column::kTitle), (QStringList{"A", "b", "c"}));
}

TEST_F(TradeOrderPageTest, AShortNameReachesEveryLineOfTheItemAndItemZeroIsNotEditable) {
    CTradeInfo trade = MakeTrade(QStringLiteral("N1"));
    // Two lines of the same item 7001 and one with item id 0, which has no item to carry a short
    // name.
    trade.orders.push_back(MakeOrder(trade.tid, QStringLiteral("N1-1"), 7001));
    trade.orders.push_back(MakeOrder(trade.tid, QStringLiteral("N1-2"), 7001));
    trade.orders.push_back(MakeOrder(trade.tid, QStringLiteral("N1-3"), 0));
    const int64_t rowId = Store(trade);
    details->ShowTrade(rowId);
    int32_t kind = -1;
    // The row is found by its item id, so the test does not depend on the order in which the page
    // lists the lines.
    int zeroRow = -1;
    for (int row = 0; row < 3; ++row)
        if (Page().RowNumid(row) == 0)
            zeroRow = row;
    ASSERT_GE(zeroRow, 0);
    EXPECT_FALSE(Page().List()->FindEditableCell(zeroRow, order_column::kShortName, kind));
    // One of the two 7001 rows: row 0, unless the line without an item is there, then row 1.
    const int itemRow = zeroRow == 0 ? 1 : 0;
    ASSERT_TRUE(Page().List()->FindEditableCell(itemRow, order_column::kShortName, kind));

    // Typed into one row only, with spaces around it: both 7001 rows must show the trimmed 杯子 and
    // the third row stays empty.
    TypeShortName(itemRow, QStringLiteral("  杯子 "));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Cell(row, order_column::kShortName), Page().RowNumid(row) == 7001 ? QStringLiteral("杯子") : "")
            << row;
}

TEST_F(TradeOrderPageTest, ATradeDeletedWhileShownClearsThePage) {
    CTradeInfo trade = MakeTrade(QStringLiteral("D1"), 1);
    const int64_t rowId = Store(trade);
    details->ShowTrade(rowId);
    ASSERT_EQ(Page().List()->rowCount(), 1);
    // Deleted through the store, so the page is not told and still shows the line.
    store->DeleteATrade(trade.tid);
    // Committing the name is the moment the page meets the missing trade; it then clears its list
    // and boxes instead of keeping stale rows.
    TypeShortName(0, QStringLiteral("丢失"));
    EXPECT_EQ(Page().List()->rowCount(), 0);
    EXPECT_EQ(BoxText(CTradeOrderPage::kTidId), QString());
}

}  // namespace
