// The region codes of downloaded trades over the region table the program ships: every receiver the
// stand-in writes, municipalities as "北京" and "上海" included, gets its district's division code, and a
// cash-on-delivery consignment sends it as the fetcher's area.

#include "tests/trademanager_live/TradeClockFixture.h"

#include "TradeManager/OrderDownload.h"
#include "app/core/RegionTable.h"
#include "app/core/UserConfig.h"
#include "common/ServiceHooks.h"
#include "support/ScopedHooks.h"
#include "tests/app/ShippedRegions.h"

#include <iterator>
#include <optional>

namespace live {

namespace {

// One expected receiver address as UTF-8 text, with the six-digit division code that a stored
// trade's area_id must equal. The names are compared exactly, so a municipality's state stands
// without a suffix, "北京", while its city reads "北京市".
struct SReceiverPlace {
    const char* state;
    const char* city;
    const char* district;
    const char* areaId;
};

// The places of the stand-in's demo shop and trade seed, as it writes them, with their division codes.
const SReceiverPlace kStandInPlaces[] = {
    {"浙江省", "杭州市", "西湖区", "330106"}, {"浙江省", "宁波市", "鄞州区", "330212"},
    {"上海", "上海市", "浦东新区", "310115"}, {"上海", "上海市", "徐汇区", "310104"},
    {"北京", "北京市", "海淀区", "110108"},   {"广东省", "广州市", "天河区", "440106"},
    {"广东省", "深圳市", "南山区", "440305"}, {"江苏省", "南京市", "鼓楼区", "320106"},
    {"四川省", "成都市", "武侯区", "510107"}, {"四川省", "成都市", "锦江区", "510104"},
    {"湖北省", "武汉市", "洪山区", "420111"}, {"福建省", "厦门市", "思明区", "350203"},
};

// Scans the table for a row where all three names match; the district has to take part because 成都市
// and 上海市 each have two rows that differ only there. A place not in the table gives an empty
// string, which the test treats as a failure, so a new seed address needs a row here too.
QString PlaceAreaId(const CTradeInfo& trade) {
    for (const SReceiverPlace& place : kStandInPlaces)
        if (trade.receiver_state == QString::fromUtf8(place.state) &&
            trade.receiver_city == QString::fromUtf8(place.city) &&
            trade.receiver_distrinct == QString::fromUtf8(place.district))
            return QString::fromUtf8(place.areaId);
    return QString();
}

class OrderDownloadRegionsTest : public TradeClockTest {
protected:
    void SetUp() override {
        TradeClockTest::SetUp();
        UseSettings(30, 30);
        // The lambda reaches webKiss through this, so the validator must not outlive the fixture's
        // session; TearDown drops it before the base class cleans up.
        installedValidator.emplace(
            [this] { return webKiss->ValidateUser(kSeller, kSellerPassword, QString(), false, nullptr) == 0; });
        const CMainLanguage shipped = test::ShippedCatalogue();
        // The region table is a shared instance, so it is filled from the shipped catalogue before
        // the test body downloads anything.
        CRegionTable::Instance().Rebuild(shipped.ADDRSTATE, shipped.ADDRPROVINCE, shipped.ADDRCITY);
    }
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        // Empties the shared table so that the shipped regions don't carry over into later tests.
        CRegionTable::Instance().Rebuild({}, {}, {});
        installedValidator.reset();
        TradeClockTest::TearDown();
    }
};

TEST_F(OrderDownloadRegionsTest, EveryReceiverGetsItsDistrictCodeAndACashOnDeliveryConsignSendsIt) {
    constexpr int kSeeded = 30;
    Sandbox().ControlPost("/__control/trades", {{"nick", "demoseller"}, {"trades", kSeeded}, {"orders", 1}});
    // Covers ids 5300000001 to 5300000030, giving each seeded trade the same waiting-to-send
    // status whatever the seed chose.
    for (int i = 0; i < kSeeded; ++i)
        ChangeTrade(5300000001 + i, {{"status", "WAIT_SELLER_SEND_GOODS"}});
    COrderDownload first;
    first.Run();
    ASSERT_FALSE(first.Error());

    // Two cash-on-delivery trades move to a municipality, as the stand-in writes them.
    std::vector<QString> cod;
    // The "53" prefix keeps the choice to the ids changed above, since the store may hold other
    // trades.
    for (const auto& [tid, trade] : StoredTrades())
        if (trade.type == QStringLiteral("cod") && tid.startsWith(QStringLiteral("53")))
            cod.push_back(tid);
    ASSERT_GE(cod.size(), 2u);
    const struct {
        const char* state;
        const char* city;
        const char* district;
        const char* areaId;
    } moves[] = {{"北京", "北京市", "海淀区", "110108"}, {"上海", "上海市", "浦东新区", "310115"}};
    // The clock steps forward before the edits and again after them, so they fall between the two
    // downloads; the second run is then expected to take just the two moved trades.
    MoveClock(TradeTimeAfter(now, 60));
    for (size_t i = 0; i < std::size(moves); ++i)
        ChangeTrade(cod[i].toLongLong(), {{"receiver_state", moves[i].state},
                                          {"receiver_city", moves[i].city},
                                          {"receiver_district", moves[i].district}});
    MoveClock(TradeTimeAfter(now, 60));
    COrderDownload again;
    again.Run();
    ASSERT_FALSE(again.Error());
    EXPECT_EQ(again.Succeeded(), 2);

    // This local copy has to live to the end of the test, because each STradeChange below points
    // at a trade inside it.
    const auto stored = StoredTrades();
    ASSERT_GE(stored.size(), size_t(kSeeded));
    int municipal = 0;
    for (const auto& [tid, trade] : stored) {
        const QString expected = PlaceAreaId(trade);
        // Stops on an unknown place, since an empty expectation would otherwise match an empty
        // area_id and pass.
        ASSERT_FALSE(expected.isEmpty()) << tid.toStdString() << " " << trade.receiver_state.toStdString()
                                         << trade.receiver_city.toStdString() << trade.receiver_distrinct.toStdString();
        EXPECT_EQ(trade.area_id, expected) << tid.toStdString();
        municipal += trade.receiver_state == QStringLiteral("北京") || trade.receiver_state == QStringLiteral("上海");
    }
    // The two moved trades account for at most two, so a count of three needs at least one more
    // municipal receiver straight from the seed.
    EXPECT_GE(municipal, 3);

    CUserConfig& config = user->GetUserConfig();
    config.SenderInfo.SenderName = QStringLiteral("张店长");
    // The sender's area differs from both receivers' codes, 110108 and 310115, so sending it in
    // their place would fail the final check.
    config.SenderInfo.Area_Id = QStringLiteral("330106");
    config.SenderInfo.Cell = QStringLiteral("13900001111");
    std::vector<LogisticsCompanyRecord> companies;
    user->GetTradeDB()->GetLogisticCompanyInfo(companies);
    ASSERT_FALSE(companies.empty());
    for (size_t i = 0; i < std::size(moves); ++i) {
        SCOPED_TRACE(moves[i].state);
        const CTradeInfo& trade = stored.at(cod[i]);
        STradeChange change;
        change.Tid = trade.tid;
        change.CompanyCode = companies.front().company_code;
        change.Trade = &trade;
        // Clears the earlier traffic so that the single request expected below belongs to this
        // trade alone.
        Sandbox().ClearRequests();
        const STradeSent sent = webKiss->SendTradeOnce(change, false, {});
        ASSERT_EQ(sent.Outcome, STradeSent::EOutcome::Done) << sent.Message.toStdString();
        const std::vector<nlohmann::json> requests = MethodRequests("zanvel.delivery.cod.send");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(QString::fromStdString(requests.front()["params"].value("fetcher_area_id", std::string())),
                  QString::fromUtf8(moves[i].areaId));
    }
}

}  // namespace

}  // namespace live
