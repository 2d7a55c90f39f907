#pragma once
// The trade tests against the stand-in marketplace on a pinned clock: both clocks stand at one time,
// the stand-in's trades are dated for it, and the member's trade store starts empty.

#include "tests/app_live/DataServiceFixture.h"

#include "common/CommonConfiguration.h"
#include "common/ExactlyTime.h"
#include "database/TradeDB.h"

#include <QDateTime>

#include <map>

namespace live {

inline const QString kTradeTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

inline QString TradeTimeAfter(const QString& time, int64_t seconds) {
    return QDateTime::fromString(time, kTradeTimeFormat).addSecs(seconds).toString(kTradeTimeFormat);
}

class TradeClockTest : public DataServiceTest {
protected:
    static constexpr char kClock[] = "2026-06-15 12:00:00";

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
        // The clock takes the stand-in's time now, while nothing else is under way: a first ask made later
        // (the trade manager's first load, say) could meet a case's scripted fault, and a clock that could
        // not ask reads the machine's day instead.
        ASSERT_TRUE(CExactlyTime::instance()->Sync());
    }

    void UseSettings(int32_t windowDays, int32_t sliceDays) {
        auto* common = new CCommonConfiguration();
        common->TradesCheck.TradesCheckFrequence = windowDays;
        common->TradesCheck.DownloadPerTime = sliceDays;
        GetCommonConfigHolder().Reset(common);
    }

    // Every stored trade in full, by tid.
    std::map<QString, CTradeInfo> StoredTrades() {
        std::vector<int64_t> rowIds;
        user->GetTradeDB()->GetAllTradeRowIds(rowIds);
        std::vector<CTradeInfo> trades;
        user->GetTradeDB()->GetTradesDetails(rowIds, trades);
        std::map<QString, CTradeInfo> stored;
        for (CTradeInfo& trade : trades)
            stored[trade.tid] = std::move(trade);
        return stored;
    }

    // Changes a trade of the stand-in's seller as the marketplace would; its modified becomes now.
    void ChangeTrade(int64_t tid, const nlohmann::json& changes) {
        Sandbox().ControlPost("/__control/trade", {{"nick", "demoseller"}, {"tid", tid}, {"set", changes}});
    }

    QString now;
};

}  // namespace live
