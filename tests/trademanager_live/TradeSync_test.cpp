// The trade download engine against the stand-in marketplace on a pinned clock: the first window in
// slices, the incremental run that sees what changed, the clear after a whole window without a run, the
// purge of finished trades, a slice that fails and the settings that would never end a window.

#include "tests/app_live/DataServiceFixture.h"

#include "TradeManager/TradeSync.h"
#include "common/CommonConfiguration.h"
#include "common/ExactlyTime.h"
#include "database/TradeDB.h"

#include <QDateTime>

#include <chrono>
#include <set>
#include <thread>

namespace live {

namespace {

const char kClock[] = "2026-06-15 12:00:00";
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString TimeAfter(const QString& time, int64_t seconds) {
    return QDateTime::fromString(time, kTimeFormat).addSecs(seconds).toString(kTimeFormat);
}

}  // namespace

class TradeSyncTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        // The program's clock stands at the server's time: it never ticks on from there.
        CExactlyTime::SetClockSources({[] { return uint32_t(0); }, {}});
        MoveClock(QString::fromLatin1(kClock), true);
    }
    void TearDown() override {
        CExactlyTime::SetClockSources({});
        ReleaseExactlyTime();
        GetCommonConfigHolder().Reset(new CCommonConfiguration());
        DataServiceTest::TearDown();
    }

    // Pins both clocks at `now` and logs in again; with `reload`, the stand-in's trades are dated for it.
    void MoveClock(const QString& time, bool reload = false) {
        now = time;
        if (reload)
            Sandbox().ControlPost("/__control/reset", {{"now", now.toStdString()}});
        else
            Sandbox().ControlPost("/__control/clock", {{"now", now.toStdString()}});
        ReleaseExactlyTime();
        StartDataService();
    }

    void UseSettings(int32_t windowDays, int32_t sliceDays) {
        auto* common = new CCommonConfiguration();
        common->TradesCheck.TradesCheckFrequence = windowDays;
        common->TradesCheck.DownloadPerTime = sliceDays;
        GetCommonConfigHolder().Reset(common);
    }

    // The [start, end] of every slice requested since the last call.
    std::vector<std::pair<QString, QString>> Slices() {
        std::vector<std::pair<QString, QString>> slices;
        for (const nlohmann::json& request : MethodRequests("zanvel.trades.sold.increment.get")) {
            const nlohmann::json params = request.value("params", nlohmann::json::object());
            if (params.value("page_no", std::string("1")) == "1")
                slices.emplace_back(QString::fromStdString(params.value("start_modified", std::string())),
                                    QString::fromStdString(params.value("end_modified", std::string())));
        }
        Sandbox().ClearRequests();
        return slices;
    }

    struct SStored {
        QString tid;
        int32_t status;
        int32_t sellerRate;
        QString endTime;
        int32_t fullinfo;
    };
    std::map<QString, SStored> Stored() {
        std::vector<int64_t> rowIds;
        user->GetTradeDB()->GetAllTradeRowIds(rowIds);
        std::vector<CTradeInfo> trades;
        user->GetTradeDB()->GetTradesDetails(rowIds, trades);
        std::map<QString, SStored> stored;
        for (const CTradeInfo& t : trades)
            stored[t.tid] = {t.tid, t.status, t.seller_rate, t.end_time, t.download_fullinfo};
        return stored;
    }

    bool Run(bool keepDetails = false) {
        bool changed = false;
        EXPECT_FALSE(sync.Sync(changed, keepDetails));
        return changed;
    }

    CTradeSync sync;
    QString now;
};

TEST_F(TradeSyncTest, TheFirstRunDownloadsTheWindowInSlicesEndingAtNow) {
    const struct {
        int32_t windowDays;
        int32_t sliceDays;
        int slices;
    } cases[] = {{30, 1, 30}, {30, 7, 5}, {30, 0, 30}, {30, -3, 30}, {0, 1, 1}, {0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowDays << " days in slices of " << c.sliceDays);
        user->GetTradeDB()->ClearAll();
        user->GetTradeDB()->SetLastUpdateTime(QStringLiteral("Trades"), QString());
        UseSettings(c.windowDays, c.sliceDays);
        Slices();
        bool changed = false;
        EXPECT_FALSE(sync.Sync(changed, false));
        EXPECT_TRUE(sync.IsServiceOk());
        const auto slices = Slices();
        ASSERT_EQ(int(slices.size()), c.slices);
        EXPECT_EQ(slices.front().first, TimeAfter(now, -int64_t(c.windowDays) * 86400));
        EXPECT_EQ(slices.back().second, now);
        for (size_t i = 1; i < slices.size(); ++i)
            EXPECT_EQ(slices[i].first, slices[i - 1].second);
        EXPECT_EQ(changed, c.windowDays > 0);
        EXPECT_EQ(sync.GetWritten(), c.windowDays > 0);
    }
}

TEST_F(TradeSyncTest, TheWindowKeepsOnlyTradesToActOnAndPurgesLongFinishedOnes) {
    for (const bool mall : {false, true}) {
        SCOPED_TRACE(mall ? "user type 1" : "ordinary seller");
        user->GetTradeDB()->ClearAll();
        user->GetTradeDB()->SetLastUpdateTime(QStringLiteral("Trades"), QString());
        UseMallSeller(mall);
        EXPECT_TRUE(Run());
        const auto stored = Stored();
        ASSERT_FALSE(stored.empty());
        const QString limit = TimeAfter(now, -15 * 86400);
        for (const auto& [tid, t] : stored) {
            EXPECT_TRUE(t.status == 20 || t.status == 30 || (t.status == 40 && t.sellerRate == 0 && !mall))
                << tid.toStdString() << " " << t.status;
            if (t.status == 40) {
                EXPECT_GE(t.endTime, limit) << tid.toStdString();
            }
            EXPECT_EQ(t.fullinfo, 1);
        }
        EXPECT_EQ(stored.count(QStringLiteral("5200000002")), 0u) << "finished 3 weeks ago";
        EXPECT_EQ(stored.count(QStringLiteral("5200000001")), 1u);
        QString last;
        user->GetTradeDB()->GetLastUpdateTime(QStringLiteral("Trades"), last);
        EXPECT_LT(last, now);
        EXPECT_GT(last, TimeAfter(now, -3600));
    }
}

TEST_F(TradeSyncTest, AnIncrementalRunSeesWhatChangedSinceTheLastOne) {
    UseSettings(30, 1);
    EXPECT_TRUE(Run());
    QString last;
    user->GetTradeDB()->GetLastUpdateTime(QStringLiteral("Trades"), last);
    Slices();

    MoveClock(TimeAfter(now, 600));
    Sandbox().ControlPost("/__control/trade",
                          {{"nick", "demoseller"}, {"tid", 5200000001}, {"set", {{"status", "TRADE_CLOSED"}}}});
    Sandbox().ControlPost("/__control/trade",
                          {{"nick", "demoseller"}, {"tid", 5200000006}, {"set", {{"receiver_name", "新收货人"}}}});
    EXPECT_TRUE(Run());
    const auto slices = Slices();
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0], std::make_pair(TimeAfter(last, 1), now));
    const auto stored = Stored();
    EXPECT_EQ(stored.count(QStringLiteral("5200000001")), 0u) << "closed";
    ASSERT_EQ(stored.count(QStringLiteral("5200000006")), 1u);

    // Nothing changed since: nothing to tell the owner.
    MoveClock(TimeAfter(now, 60));
    EXPECT_FALSE(Run());
    EXPECT_FALSE(sync.GetWritten());
}

TEST_F(TradeSyncTest, AWholeWindowWithoutARunClearsTheStoreFirst) {
    UseSettings(1, 1);
    EXPECT_TRUE(Run());
    QString last;
    user->GetTradeDB()->GetLastUpdateTime(QStringLiteral("Trades"), last);
    CTradeInfo foreign;
    foreign.tid = QStringLiteral("999");
    foreign.modified = last;
    user->GetTradeDB()->InsertTrades(foreign);
    Slices();

    // One second short of a window after the last change: an incremental run keeps the store.
    MoveClock(TimeAfter(last, 86400));
    Run();
    EXPECT_EQ(Stored().count(QStringLiteral("999")), 1u);
    EXPECT_EQ(Slices().size(), 1u);
    user->GetTradeDB()->SetLastUpdateTime(QStringLiteral("Trades"), last);
    MoveClock(TimeAfter(last, 86401));
    EXPECT_TRUE(Run());
    EXPECT_EQ(Stored().count(QStringLiteral("999")), 0u);
    const auto slices = Slices();
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].first, TimeAfter(now, -86400));
}

TEST_F(TradeSyncTest, AFailingSliceEndsTheRunAndKeepsTheSlicesBefore) {
    UseSettings(30, 1);
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"method", "zanvel.trades.sold.increment.get"},
                        {"after", 29},
                        {"count", -1}});
    Run();
    EXPECT_FALSE(sync.IsServiceOk());
    // The client may ask for the failing slice more than once; none after it is asked for.
    const auto slices = Slices();
    const std::set<std::pair<QString, QString>> distinct(slices.begin(), slices.end());
    EXPECT_EQ(distinct.size(), 29u);
    EXPECT_EQ(slices.back().second, TimeAfter(now, -86400));
    QString last;
    user->GetTradeDB()->GetLastUpdateTime(QStringLiteral("Trades"), last);
    EXPECT_FALSE(last.isEmpty()) << "the slices before are kept";
    EXPECT_LT(last, TimeAfter(now, -86400));
    EXPECT_FALSE(Stored().empty());
}

TEST_F(TradeSyncTest, ACancelStopsTheRunBeforeTheNextSliceAndTheNextRunGoesOn) {
    UseSettings(30, 1);
    Sandbox().AddFault({{"kind", "delay"}, {"ms", 200}, {"method", "zanvel.trades.sold.increment.get"}, {"count", -1}});
    std::thread canceller([&] {
        while (MethodRequests("zanvel.trades.sold.increment.get").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sync.Cancel();
    });
    bool changed = false;
    const bool cancelled = sync.Sync(changed, false);
    canceller.join();
    EXPECT_TRUE(cancelled);
    const size_t sliced = Slices().size();
    EXPECT_GE(sliced, 1u);
    EXPECT_LT(sliced, 30u);
    QString last;
    user->GetTradeDB()->GetLastUpdateTime(QStringLiteral("Trades"), last);
    Sandbox().ClearFaults();

    // The next run clears the cancel and goes on from the last slice stored.
    bool again = false;
    EXPECT_FALSE(sync.Sync(again, false));
    const auto slices = Slices();
    ASSERT_FALSE(slices.empty());
    if (last.isEmpty())
        EXPECT_EQ(slices.size(), 30u);
    else
        EXPECT_EQ(slices.front().first, TimeAfter(last, 1));
    EXPECT_EQ(slices.back().second, now);
}

}  // namespace live
