// The detail pages under the trade lists as the seller sees them: the order page of a three-line trade and
// the shipping page of an ordinary and a cash-on-delivery trade; and the command strip with the tooltip of
// the button under the pointer.

#include "TradeManager/widgets/BatchTradeDlgs.h"
#include "TradeManager/widgets/TradeDetailPages.h"
#include "TradeManager/widgets/TradeManagerToolBar.h"
#include "TradeManager/widgets/TradeOrderPage.h"
#include "TradeManager/widgets/TradeShippingPage.h"
#include "app/widgets/ListCtrlExt.h"
#include "database/TradeDB.h"
#include "support/ScreensFolder.h"
#include "tests/database/TradeStoreFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

using namespace test;

namespace {

// Builds the detail pages, the command strip and the finished consign window as the seller sees
// them, saves each as a PNG in the screens folder and checks a few things a picture cannot prove.
// The tests set the font first, then fill and show their widgets, and only then take the picture,
// because it catches whatever state the widgets are in. The tooltip test composes its picture
// itself, since a tooltip is a window of its own.
void SaveDetailScreen(QWidget& window, const QString& name) {
    // Pending layout and paint events run first; otherwise the picture could show the widgets
    // before they took their places.
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    const QString folder = test::ScreensFolder();
    // The name is appended to the folder as it is, so the folder text has to end with its
    // separator.
    EXPECT_TRUE(picture.save(folder + name + QStringLiteral(".png"))) << name.toStdString();
}

// The font is set for the whole application and stays for later tests. If this family is missing,
// the default font remains. A failed ASSERT leaves only this helper: the calling test is marked
// failed but runs on.
void UseChineseFont() {
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    ASSERT_FALSE(families.isEmpty()) << "no font with Chinese glyphs is installed";
    if (families.contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
}

TEST(TradeDetailScreens, TheOrderAndShippingPagesOfOrdinaryAndCashOnDeliveryTrades) {
    UseChineseFont();
    MakeMemberFolder();
    CTradeDB store(kTradeNick);
    store.ClearAll();
    store.SetLogisticCompanyInfo({{"1", "SD", "顺达快递"}, {"2", "YT", "圆通快递"}});

    // Fills the optional fields too, so that the boxes of both pages have something to show.
    CTradeInfo trade = MakeTrade(QStringLiteral("2012050112345"), 3);
    trade.orders[0].title = QStringLiteral("纯棉短袖T恤 夏季新款 男女同款");
    trade.orders[1].title = QStringLiteral("陶瓷马克杯 大容量 带盖勺");
    trade.orders[2].title = QStringLiteral("帆布双肩包 学生书包");
    trade.orders[1].sku_properties = QStringLiteral("颜色:天蓝色");
    trade.orders[2].refund_status = 10;
    // Name and discount are parallel lists split at the semicolon: 满100减10 goes with 10.00 and 包邮
    // with 8.00.
    trade.promotion_name = QStringLiteral("满100减10;包邮");
    trade.promotion_discount_fee = QStringLiteral("10.00;8.00");
    trade.point_fee = 1.5;
    trade.buyer_email = QStringLiteral("buyer@example.com");
    trade.fundra_no = QStringLiteral("FD2012050100018");
    trade.company_code = QStringLiteral("YT");
    trade.out_sid = QStringLiteral("YT1000234567");
    trade.receiver_state = QStringLiteral("浙江省");
    trade.receiver_city = QStringLiteral("杭州市");
    trade.receiver_distrinct = QStringLiteral("西湖区");
    trade.receiver_address = QStringLiteral("文三路 478 号");
    trade.receiver_mobile = QStringLiteral("13800001111");
    trade.buyer_message = QStringLiteral("请尽快发货，谢谢！");
    trade.seller_memo = QStringLiteral("送小礼品");
    ASSERT_EQ(store.InsertTrades(trade), 1);
    // The item is entered before it is named, because setting the short name is an update.
    store.InsertNumid(1001);
    store.UpdateItemShortName(QStringLiteral("T恤"), 1001);
    CTradeInfo cod = MakeTrade(QStringLiteral("2012050154321"), 1);
    cod.type = QStringLiteral("cod");
    // The payment of 105 includes this fee of 5.
    cod.cod_fee = 5;
    cod.payment = 105;
    cod.company_code = QStringLiteral("SD");
    ASSERT_EQ(store.InsertTrades(cod), 1);
    // Kept open for the two row id lookups below, since ShowTrade takes a row id and not a tid.
    const sqlite3xx::SQLite3Database db = OpenTradeFile();

    CTradeDetailPages details(store);
    details.resize(900, 420);
    details.show();
    details.ShowTrade(RowIdOf(db, trade.tid));
    SaveDetailScreen(details, QStringLiteral("trades_order_page"));
    // Every order-line column is as wide as its heading with the sort arrow beside it: none wraps or cuts.
    CListCtrlExt* lines = details.OrderPage().List();
    QHeaderView* header = lines->horizontalHeader();
    // The size hint of a heading makes room for the arrow only while the indicator is shown, so it
    // is switched on for measuring.
    header->setSortIndicatorShown(true);
    for (int column = 0; column < lines->columnCount(); ++column) {
        // A hidden column has a width of 0 and would fail the comparison for no reason.
        if (!lines->isColumnHidden(column)) {
            EXPECT_GE(lines->columnWidth(column), header->sectionSizeHint(column))
                << lines->horizontalHeaderItem(column)->text().toStdString();
        }
    }
    header->setSortIndicatorShown(false);
    // Index 1 is the shipping page; both shipping pictures are taken after this one switch.
    details.setCurrentIndex(1);
    SaveDetailScreen(details, QStringLiteral("trades_shipping_page"));
    details.ShowTrade(RowIdOf(db, cod.tid));
    SaveDetailScreen(details, QStringLiteral("trades_shipping_page_cod"));
}

TEST(TradeDetailScreens, TheCommandStripWithTheTooltipOfItsPrintButton) {
    UseChineseFont();
    using namespace trade_manager_command;
    QWidget window;
    window.resize(900, 150);
    // The function given here answers for each command whether it is enabled: all but kBatchRate,
    // whose button is checked below.
    CTradeManagerToolBar toolBar([](int command) { return command != kBatchRate; }, false, &window);
    toolBar.resize(900, CTradeManagerToolBar::kHeight);
    window.show();
    // The window has to be laid out before the button's position can be turned into a screen
    // position.
    QApplication::processEvents();
    QToolButton* print = toolBar.Button(kPrintExpress);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->toolTip(), QStringLiteral("提供快递单的批量打印功能。"));
    EXPECT_FALSE(toolBar.Button(kBatchRate)->isEnabled());
    // The tooltip as hovering shows it: just under the pointer, over the strip's lower edge.
    const QPoint pointer = print->mapToGlobal(QPoint(print->width() / 2, print->height() - 8));
    QToolTip::showText(pointer, print->toolTip(), print);
    QApplication::processEvents();
    // Qt gives no access to the tooltip's widget, so it is searched among the top-level windows by
    // its class name.
    QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            tip = top;
    ASSERT_NE(tip, nullptr);
    // Grabbing the window leaves the tooltip out, so it is painted on top afterwards.
    QPixmap picture = window.grab();
    {
        // The block ends the painter before the picture is saved; a pixmap should not be used
        // elsewhere while it is being painted on.
        QPainter painter(&picture);
        // The tooltip's position is in screen coordinates and the picture starts at the window's
        // corner.
        painter.drawPixmap(window.mapFromGlobal(tip->pos()), tip->grab());
    }
    const QString folder = test::ScreensFolder();
    EXPECT_TRUE(picture.save(folder + QStringLiteral("trades_toolbar_tooltip.png")));
    // The tooltip would otherwise stay up and could be found by a later test.
    QToolTip::hideText();
}

// The consign window at its end: Enter closes it as its button and Escape do.
TEST(TradeDetailScreens, TheFinishedConsignWindowClosesOnEnter) {
    UseChineseFont();
    CUploadTradesProgressDlg dialog({}, 2);
    bool pressed = false;
    QElapsedTimer clock;
    clock.start();
    // exec() does not return until the dialog closes, so the waiting and the key press happen in a
    // timer that runs inside its event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Gives up after 20 seconds. The result 99 is neither Accepted nor Rejected, so the check
        // at the end fails instead of the test hanging.
        if (clock.elapsed() > 20000) {
            dialog.done(99);
            return;
        }
        if (!dialog.IsFinished() || pressed)
            return;
        // Set before the picture is taken: SaveDetailScreen processes events, so this timer can
        // fire again inside it and would send a second Enter.
        pressed = true;
        SaveDetailScreen(dialog, QStringLiteral("trades_consign_finished"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent straight to the dialog, so it does not matter which widget has the focus.
        QApplication::sendEvent(&dialog, &enter);
    });
    poll.start(10);
    dialog.exec();
    poll.stop();
    EXPECT_TRUE(pressed);
    // Rejected is also what Escape gives, so Enter here only closes the window and confirms
    // nothing.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
