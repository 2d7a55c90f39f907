// The shipping page's save on a real Trade.db: exactly its sixteen columns with the region code and the
// merged-order labels in one transaction, a trade deleted meanwhile, and the company codes a re-downloaded
// trade takes from the store's list.

#include "TradeManager/TradeShippingSave.h"

#include "app/core/RegionTable.h"
#include "app/core/TradeGrouping.h"
#include "common/XException.h"
#include "database/TradeDB.h"
#include "database/TradeDBRecords.h"
#include "database/TradeInfo.h"
#include "tests/database/TradeStoreFixture.h"

#include "dbcommon/Sqlite3Database.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace test;

namespace {

const TextMap kShipStates{{QStringLiteral("China"), QStringLiteral("浙江省@33")}};
const TextMap kShipProvinces{{QStringLiteral("浙江省@33"), QStringLiteral("杭州市@3301")}};
const TextMap kShipCities{{QStringLiteral("杭州市@3301"), QStringLiteral("西湖区@330106")}};

class TradeShippingSaveTest : public testing::Test {
protected:
    void SetUp() override {
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
        store->ClearAll();
    }
    int64_t Store(const CTradeInfo& trade) {
        EXPECT_EQ(store->InsertTrades(trade), 1);
        return RowIdOf(OpenTradeFile(), trade.tid);
    }
    CTradeInfo Load(int64_t rowId) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({rowId}, trades);
        return trades.at(0);
    }
    QString NickOrder(int64_t rowId) {
        std::vector<STradeListRow> rows;
        store->GetTMListHeaders({rowId}, rows);
        return rows.at(0).nick_order;
    }

    CRegionTable regions{kShipStates, kShipProvinces, kShipCities};
    std::unique_ptr<CTradeDB> store;
};

TEST_F(TradeShippingSaveTest, WritesItsSixteenColumnsAndTheLabelsAndNothingElse) {
    CTradeInfo first = MakeTrade(QStringLiteral("H1"), 1);
    first.buyer_nick = QStringLiteral("同一买家");
    first.seller_memo = QStringLiteral("备注");
    CTradeInfo second = MakeTrade(QStringLiteral("H2"), 1);
    second.buyer_nick = first.buyer_nick;
    const int64_t one = Store(first);
    const int64_t two = Store(second);

    CTradeInfo edits;
    edits.company_name = QStringLiteral("顺达快递");
    edits.company_code = QStringLiteral("SD");
    edits.out_sid = TypedWaybillNumber(QStringLiteral(" SD'001 "));
    edits.receiver_name = second.receiver_name;  // now the same receiver as the second trade
    edits.receiver_zip = QStringLiteral("310000");
    edits.receiver_mobile = QStringLiteral("13800001111");
    edits.receiver_phone = QStringLiteral("0571-88776655");
    edits.receiver_state = QStringLiteral("浙江省");
    edits.receiver_city = QStringLiteral("杭州市");
    edits.receiver_distrinct = QStringLiteral("西湖区");
    edits.receiver_company = QStringLiteral("<公司> \"A\"");
    edits.receiver_address = second.receiver_address;
    edits.user_define_1 = QStringLiteral("一\n二");
    edits.user_define_2 = QString(500, u'x');
    edits.user_define_3 = QStringLiteral("便签");
    edits.seller_memo = QStringLiteral("must not be written");
    edits.modified = QStringLiteral("2099-01-01 00:00:00");
    // The second trade's receiver region, so the two share a merge key after the save.
    CTradeInfo relabel = second;
    relabel.receiver_state = edits.receiver_state;
    relabel.receiver_city = edits.receiver_city;
    relabel.receiver_distrinct = edits.receiver_distrinct;
    store->UpdateTradeFields(
        two, relabel,
        {QStringLiteral("receiver_state"), QStringLiteral("receiver_city"), QStringLiteral("receiver_distrinct")});

    ASSERT_TRUE(SaveTradeShipping(*store, regions, one, edits));
    const CTradeInfo saved = Load(one);
    EXPECT_EQ(saved.out_sid, QStringLiteral("SD＇001"));
    EXPECT_EQ(saved.company_code, QStringLiteral("SD"));
    EXPECT_EQ(saved.receiver_company, edits.receiver_company);
    EXPECT_EQ(saved.user_define_1, edits.user_define_1);
    EXPECT_EQ(saved.user_define_2.size(), 500);
    EXPECT_EQ(saved.area_id, QStringLiteral("330106"));
    EXPECT_EQ(saved.modified, first.modified);
    EXPECT_EQ(saved.seller_memo, QStringLiteral("备注"));
    EXPECT_EQ(saved.buyer_nick, first.buyer_nick);
    EXPECT_EQ(ShippingSaveColumns().size(), 16);
    // Same buyer, name and address: both carry the merged label now.
    EXPECT_FALSE(NickOrder(one).isEmpty());
    EXPECT_EQ(NickOrder(one), NickOrder(two));
    EXPECT_NE(NickOrder(one), first.buyer_nick);
}

TEST_F(TradeShippingSaveTest, ADeletedTradeIsNotWrittenAndAFailureLeavesTheTradeAsItWas) {
    const CTradeInfo trade = MakeTrade(QStringLiteral("H3"), 1);
    const int64_t rowId = Store(trade);
    store->DeleteATrade(trade.tid);
    CTradeInfo edits;
    edits.out_sid = QStringLiteral("X1");
    EXPECT_FALSE(SaveTradeShipping(*store, regions, rowId, edits));

    const int64_t again = Store(MakeTrade(QStringLiteral("H4"), 1));
    // The label written after the columns fails: the columns must not stay written either.
    OpenTradeFile().Exec(
        QStringLiteral("CREATE TRIGGER no_labels BEFORE UPDATE OF nick_order ON Trades "
                       "BEGIN SELECT RAISE(ABORT, 'no labels'); END;"));
    EXPECT_THROW(SaveTradeShipping(*store, regions, again, edits), CXException);
    EXPECT_EQ(Load(again).out_sid, QString());
    OpenTradeFile().Exec(QStringLiteral("DROP TRIGGER no_labels;"));
    EXPECT_TRUE(SaveTradeShipping(*store, regions, again, edits));
    EXPECT_EQ(Load(again).out_sid, QStringLiteral("X1"));
}

TEST_F(TradeShippingSaveTest, ARedownloadedTradeTakesTheStoresCodeOfItsCompany) {
    const std::vector<LogisticsCompanyRecord> companies = {{"1", "SD", "顺达快递"}, {"2", "YT", "圆通快递"}};
    struct SCase {
        const char* name;
        const char* code;
        const char* expected;
    };
    const SCase cases[] = {
        {"圆通快递", "whatever", "YT"},
        {"未知快递", "ZZ", ""},
        {"", "SD", ""},
        {"无需物流", "@wuxuwuliu", "@wuxuwuliu"},
    };
    for (const SCase& c : cases) {
        CTradeInfo trade;
        trade.company_name = QString::fromUtf8(c.name);
        trade.company_code = QString::fromUtf8(c.code);
        trade.receiver_state = QStringLiteral("浙江省");
        trade.receiver_city = QStringLiteral("杭州市");
        PrepareDownloadedTrade(trade, companies, regions);
        EXPECT_EQ(trade.company_code, QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(trade.area_id, QStringLiteral("3301"));
    }
    store->SetLogisticCompanyInfo(companies);
    const auto listed = ShippingCompanies(*store);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed.back().company_code, QStringLiteral("@WUXUWULIU"));
    EXPECT_EQ(listed.back().company_name, QStringLiteral("无需物流"));
    EXPECT_EQ(listed.back().company_id, QStringLiteral("-100"));
}

// A save relabels the trades of the buyer it touched and leaves every other buyer's label as it stands, so
// its cost follows the buyer's trades, not the store's.
TEST_F(TradeShippingSaveTest, ASaveRelabelsOnlyTheTradesOfItsBuyer) {
    CTradeInfo first = MakeTrade(QStringLiteral("R1"), 1);
    first.buyer_nick = QStringLiteral("买家甲");
    CTradeInfo second = MakeTrade(QStringLiteral("R2"), 1);
    second.buyer_nick = first.buyer_nick;
    CTradeInfo other = MakeTrade(QStringLiteral("R3"), 1);
    other.buyer_nick = QStringLiteral("买家乙");
    const int64_t one = Store(first);
    const int64_t two = Store(second);
    const int64_t three = Store(other);
    // A label another buyer's trade carries that a relabelling of every trade would change.
    CTradeInfo stale;
    stale.nick_order = QStringLiteral("旧标签");
    store->UpdateTradeFields(three, stale, {QStringLiteral("nick_order")});

    std::vector<int64_t> buyer;
    store->GetBuyerRowIds(two, buyer);
    std::sort(buyer.begin(), buyer.end());
    EXPECT_EQ(buyer, (std::vector<int64_t>{one, two}));
    store->GetBuyerRowIds(three + 100, buyer);
    EXPECT_TRUE(buyer.empty());

    CTradeInfo edits = Load(one);
    edits.receiver_name = Load(two).receiver_name;
    edits.receiver_address = Load(two).receiver_address;
    edits.receiver_state = Load(two).receiver_state;
    edits.receiver_city = Load(two).receiver_city;
    edits.receiver_distrinct = Load(two).receiver_distrinct;
    ASSERT_TRUE(SaveTradeShipping(*store, regions, one, edits));
    EXPECT_FALSE(NickOrder(one).isEmpty());
    EXPECT_EQ(NickOrder(one), NickOrder(two));
    EXPECT_NE(NickOrder(one), first.buyer_nick);
    EXPECT_EQ(NickOrder(three), QStringLiteral("旧标签"));
}

// Another connection holds the store: a save on the UI thread gives up after a short wait with a busy
// failure and leaves the trade as it was; once the store is free the same save goes through.
TEST_F(TradeShippingSaveTest, ABusyStoreFailsTheSaveOnTheUiThreadAfterAShortWait) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    const int64_t rowId = Store(MakeTrade(QStringLiteral("B1"), 1));
    CTradeInfo edits = Load(rowId);
    edits.out_sid = QStringLiteral("BUSY1");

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
    const auto started = std::chrono::steady_clock::now();
    bool busy = false;
    try {
        SaveTradeShipping(*store, regions, rowId, edits);
    } catch (const CXException& failure) {
        busy = sqlite3xx::IsBusyFailure(failure);
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    release.set_value();
    holder.join();
    EXPECT_TRUE(busy) << "a busy store ends in a busy failure";
    EXPECT_LT(waited, std::chrono::seconds(20)) << "the UI thread waited for the other connection";
    EXPECT_EQ(Load(rowId).out_sid, QString());
    EXPECT_TRUE(SaveTradeShipping(*store, regions, rowId, edits));
    EXPECT_EQ(Load(rowId).out_sid, QStringLiteral("BUSY1"));

    // A failure of another kind is not taken for a busy store.
    CXException other(QStringLiteral("here"), 1);
    other.Code = QStringLiteral("DBERR_DATABASE_EXECUTING");
    other.ExtraDesc = QStringLiteral("no such table: Trades");
    EXPECT_FALSE(sqlite3xx::IsBusyFailure(other));
}

}  // namespace
