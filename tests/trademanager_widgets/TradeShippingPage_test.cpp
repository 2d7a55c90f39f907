// The trade shipping page offscreen over a real Trade.db: what ordinary, cash-on-delivery and
// virtual-goods trades show and allow, the no-logistics company, a company code not in the list, the save
// with its trimmed texts, and a trade deleted while shown.

#include "TradeManager/widgets/TradeShippingPage.h"

#include "TradeManager/widgets/TradeDetailPages.h"
#include "app/core/RegionTable.h"
#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowScrollBars.h"
#include "database/TradeDB.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/database/TradeStoreFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace test;

namespace {

// An entry joins a name and its code with @, and the city map is keyed by the whole state entry,
// so 杭州市@3301 hangs under 浙江省@33. The saving test depends on the pair: it types 浙江省 and 杭州市 and
// expects area_id 3301 in the store.
const TextMap kPageStates{{QStringLiteral("China"), QStringLiteral("浙江省@33")}};
const TextMap kPageProvinces{{QStringLiteral("浙江省@33"), QStringLiteral("杭州市@3301")}};

// Builds a fresh store and a page over it for a test. The page is made from the store and the
// region table, so it is declared after both: members are destroyed in reverse order, and the page
// goes while the other two still exist.
class TradeShippingPageTest : public testing::Test {
protected:
    void SetUp() override {
        // A trade file an earlier test of the process changed (a trigger that refuses writes, say) would
        // be this test's.
        RemoveEarlierMembers();
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
        store->ClearAll();
        // The companies must be stored before the page is built, because the tests look them up by
        // position: 顺达快递 at 0, 圆通快递 at 1, and the no-logistics entry the page adds itself at 2.
        store->SetLogisticCompanyInfo({{"1", "SD", "顺达快递"}, {"2", "YT", "圆通快递"}});
        page = std::make_unique<CTradeShippingPage>(*store, regions);
    }
    // Inserts through the store under test but reads the row id back by tid over a connection of
    // its own. The page and the store address a trade by that row id, while a test knows just the
    // tid it made up.
    int64_t Store(const CTradeInfo& trade) {
        EXPECT_EQ(store->InsertTrades(trade), 1);
        return RowIdOf(OpenTradeFile(), trade.tid);
    }
    // Reads the trade back from the store, so a test compares what was written and not what the
    // page holds. If the row is gone, at(0) throws and the test fails there.
    CTradeInfo Load(int64_t rowId) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({rowId}, trades);
        return trades.at(0);
    }
    QLineEdit* Waybill() { return page->Edit(CTradeShippingPage::kWaybillId); }

    CRegionTable regions{kPageStates, kPageProvinces, {}};
    std::unique_ptr<CTradeDB> store;
    std::unique_ptr<CTradeShippingPage> page;
};

TEST_F(TradeShippingPageTest, TheCompanyListEndsWithTheNoLogisticsEntry) {
    ASSERT_EQ(page->Company()->count(), 3);
    EXPECT_EQ(page->Company()->itemText(2), QStringLiteral("无需物流"));
    EXPECT_FALSE(page->SaveButton()->isEnabled());  // nothing shown yet
}

// One page serves the five cases in turn, so a case also checks that nothing is left from the one
// before: the unknown code must enable the waybill field that the no-logistics case has just
// disabled.
TEST_F(TradeShippingPageTest, WhatEachKindOfTradeShowsAndAllows) {
    struct SCase {
        const char* what;
        const char* type;
        int shipping;
        const char* code;
        int company;
        bool waybillEnabled;
        bool saveEnabled;
        const char* waybill;
    };
    // The trades all store YT100 as their number. Cash on delivery still shows an empty waybill;
    // "yt" matches nothing because the listed code is "YT", giving index -1; and virtual goods
    // show entry 2 although their code SD belongs to entry 0.
    const SCase cases[] = {
        {"ordinary", "fixed", shipping_type::kExpress, "YT", 1, true, true, "YT100"},
        {"cash on delivery", "COD", shipping_type::kExpress, "SD", 0, false, true, ""},
        {"no logistics", "fixed", shipping_type::kExpress, "@WUXUWULIU", 2, false, true, "YT100"},
        {"unknown code", "fixed", shipping_type::kExpress, "yt", -1, true, true, "YT100"},
        {"virtual goods", "fixed", shipping_type::kVirtual, "SD", 2, false, false, "YT100"},
    };
    int n = 0;
    for (const SCase& c : cases) {
        CTradeInfo trade = MakeTrade(QStringLiteral("K%1").arg(++n), 1);
        trade.type = QString::fromUtf8(c.type);
        trade.shipping = c.shipping;
        trade.company_code = QString::fromUtf8(c.code);
        trade.out_sid = QStringLiteral("YT100");
        trade.receiver_mobile = QStringLiteral("13800001111");
        trade.invoice_name = QStringLiteral("发票");
        page->ShowTrade(Store(trade), trade);
        EXPECT_EQ(page->Company()->currentIndex(), c.company) << c.what;
        EXPECT_EQ(Waybill()->isEnabled(), c.waybillEnabled) << c.what;
        EXPECT_EQ(Waybill()->text(), QString::fromUtf8(c.waybill)) << c.what;
        EXPECT_EQ(page->SaveButton()->isEnabled(), c.saveEnabled) << c.what;
        EXPECT_EQ(page->RedownloadButton()->isEnabled(), c.saveEnabled) << c.what;
        // The saveEnabled column also stands for the redownload button and the mobile number. For
        // virtual goods it is false, so the field must be empty even though 13800001111 is stored.
        EXPECT_EQ(page->Edit(CTradeShippingPage::kMobileId)->text().isEmpty(), !c.saveEnabled) << c.what;
        EXPECT_EQ(page->ReadOnlyText(CTradeShippingPage::kInvoiceId), QStringLiteral("发票")) << c.what;
    }
}

TEST_F(TradeShippingPageTest, SavingWritesTheTrimmedEditsAndTheCompanyChosen) {
    CTradeInfo trade = MakeTrade(QStringLiteral("S1"), 1);
    const int64_t rowId = Store(trade);
    int saved = 0;
    QObject::connect(page.get(), &CTradeShippingPage::tradeSaved, [&saved] { ++saved; });
    page->ShowTrade(rowId, trade);
    page->Company()->setCurrentIndex(2);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test sends
    // it by hand. The page has to react by disabling the waybill field.
    emit page->Company()->activated(2);
    EXPECT_FALSE(Waybill()->isEnabled());
    page->Edit(CTradeShippingPage::kNameId)->setText(QStringLiteral("  李四 "));
    page->Edit(CTradeShippingPage::kStateId)->setText(QStringLiteral("浙江省"));
    page->Edit(CTradeShippingPage::kCityId)->setText(QStringLiteral("杭州市"));
    page->Save();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(page->Edit(CTradeShippingPage::kNameId)->text(), QStringLiteral("李四"));
    const CTradeInfo stored = Load(rowId);
    EXPECT_EQ(stored.company_code, QStringLiteral("@WUXUWULIU"));
    // With no logistics chosen the number is stored empty. The 3301 below is looked up from the
    // two typed names, and modified has to keep the value the trade came with.
    EXPECT_EQ(stored.out_sid, QString());
    EXPECT_EQ(stored.receiver_name, QStringLiteral("李四"));
    EXPECT_EQ(stored.area_id, QStringLiteral("3301"));
    EXPECT_EQ(stored.modified, trade.modified);

    // Ordinary company, an apostrophe in the number.
    page->ShowTrade(rowId, stored);
    page->Company()->setCurrentIndex(0);
    emit page->Company()->activated(0);
    // Two changes are expected, in the field as well as in the store: the outer blanks go, and the
    // ASCII apostrophe becomes the full-width ＇.
    Waybill()->setText(QStringLiteral(" SD'9 "));
    page->Save();
    EXPECT_EQ(Waybill()->text(), QStringLiteral("SD＇9"));
    EXPECT_EQ(Load(rowId).out_sid, QStringLiteral("SD＇9"));
    EXPECT_EQ(Load(rowId).company_name, QStringLiteral("顺达快递"));
}

// Another connection holds the store: 保存 gives up after a short wait instead of freezing the window,
// says so, and the edits stay on the page; once the store is free the same save goes through.
TEST_F(TradeShippingPageTest, ABusyStoreEndsTheSaveInAMessageWithTheEditsKept) {
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    CTradeInfo trade = MakeTrade(QStringLiteral("S9"), 1);
    const int64_t rowId = Store(trade);
    int saved = 0;
    QObject::connect(page.get(), &CTradeShippingPage::tradeSaved, [&saved] { ++saved; });
    page->ShowTrade(rowId, trade);
    Waybill()->setText(QStringLiteral("BUSY-9"));
    page->Edit(CTradeShippingPage::kNameId)->setText(QStringLiteral("王五"));

    // Two promises order the threads: locked tells the test that the transaction is open, and
    // release tells the holder to end it. Without the first, Save could run before the lock exists
    // and simply succeed.
    std::promise<void> locked;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&] {
        sqlite3xx::SQLite3Database other = OpenTradeFile();
        other.Exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        locked.set_value();
        // Never longer than the deadline, so a save that waits for it cannot hang the test.
        released.wait_for(std::chrono::seconds(30));
        other.Exec(QStringLiteral("ROLLBACK;"));
    });
    locked.get_future().wait();
    QElapsedTimer clock;
    clock.start();
    page->Save();
    const qint64 waited = clock.elapsed();
    // The holder is released and joined before the first ASSERT. An ASSERT returns from the test
    // when it fails, and destroying a thread that is still joinable ends the whole process. The
    // 20000 ms limit lies below the holder's 30 s, so a save that sat out the lock is noticed.
    release.set_value();
    holder.join();
    EXPECT_LT(waited, 20000) << "the window waited for the other connection";
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.TradeStoreBusy);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(Waybill()->text(), QStringLiteral("BUSY-9"));
    EXPECT_EQ(page->Edit(CTradeShippingPage::kNameId)->text(), QStringLiteral("王五"));
    EXPECT_EQ(Load(rowId).out_sid, trade.out_sid);

    page->Save();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(Load(rowId).out_sid, QStringLiteral("BUSY-9"));
}

TEST_F(TradeShippingPageTest, ATradeDeletedWhileShownClearsThePageAndWritesNothing) {
    CTradeInfo trade = MakeTrade(QStringLiteral("G1"), 1);
    const int64_t rowId = Store(trade);
    page->ShowTrade(rowId, trade);
    // The trade is removed behind the page's back, so Save is where the page finds out. The empty
    // id list at the end shows that saving did not insert the trade again.
    store->DeleteATrade(trade.tid);
    page->Edit(CTradeShippingPage::kNameId)->setText(QStringLiteral("新名字"));
    page->Save();
    EXPECT_FALSE(page->SaveButton()->isEnabled());
    EXPECT_EQ(page->Edit(CTradeShippingPage::kNameId)->text(), QString());
    std::vector<int64_t> rowIds;
    store->GetAllTradeRowIds(rowIds);
    EXPECT_TRUE(rowIds.empty());
}

TEST_F(TradeShippingPageTest, NoControlLiesUnderThePagesScrollBarsAtAnyWidth) {
    for (const QSize size : {QSize(820, 320), QSize(900, 391), QSize(1280, 420), QSize(700, 300)}) {
        QWidget window;
        window.resize(size);
        // The page is declared after its parent window and so is destroyed first. It then leaves
        // the window's child list before the window deletes what is in it.
        CTradeShippingPage shown(*store, regions, &window);
        window.show();
        shown.resize(size);
        QApplication::processEvents();
        const int bar = ScrollBarExtent(&shown);
        // Scrolled to its end, the page shows its last controls clear of its bars too.
        const int right = std::max(shown.width(), shown.GetDesignSize().width());
        const int bottom = std::max(shown.height(), shown.GetDesignSize().height());
        for (QWidget* child : shown.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (IsWindowScrollBar(child) || !child->isVisible())
                continue;
            // A child's geometry moves as the page scrolls, so the scroll position is added to get
            // its place on the whole page. QRect::right is the last pixel inside: on a page 820
            // wide with a bar of 17, the bar starts at 803 and a control may reach 802.
            const QRect place = child->geometry().translated(GetWindowScrollPos(&shown, Qt::Horizontal),
                                                             GetWindowScrollPos(&shown, Qt::Vertical));
            EXPECT_LE(place.right(), right - bar - 1) << size.width() << " " << child->metaObject()->className();
            EXPECT_LE(place.bottom(), bottom - bar - 1) << size.width() << " " << child->metaObject()->className();
        }
    }
}

TEST_F(TradeShippingPageTest, TheDetailTabsTakeTheirCaptionsFromTheCatalogue) {
    struct SCase {
        const char* what;
        const char* orderTitle;
        const char* shippingTitle;
        const char* orderTab;
        const char* shippingTab;
    };
    const SCase cases[] = {
        {"built in", nullptr, nullptr, "订单详细信息", "物流信息"},
        {"from the catalogue", "Order", "Shipping", "Order", "Shipping"},
    };
    for (const SCase& c : cases) {
        // A new catalogue for each case keeps the titles of one out of the next. The first case
        // sets no title and so expects the built-in captions. Reset comes before the tabs are
        // built, since they are compared right after construction.
        CMainLanguage* catalogue = CreateMainLanguage();
        if (c.orderTitle)
            catalogue->TradeOrderPage[QStringLiteral("Title")] = QString::fromUtf8(c.orderTitle);
        if (c.shippingTitle)
            catalogue->TradeShippingPage[QStringLiteral("Title")] = QString::fromUtf8(c.shippingTitle);
        CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
        CTradeDetailPages details(*store);
        EXPECT_EQ(details.tabText(0), QString::fromUtf8(c.orderTab)) << c.what;
        EXPECT_EQ(details.tabText(1), QString::fromUtf8(c.shippingTab)) << c.what;
    }
    // The catalogue is shared by the whole process, so a plain one is put back; otherwise the
    // titles Order and Shipping would stay for the tests that follow.
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
}

}  // namespace
