// The trade download engine against the stand-in marketplace on a pinned clock: the first window in
// slices, the incremental run that sees what changed, the clear after a whole window without a run, the
// purge of finished trades, a slice that fails, a store write that fails, a session that ends mid-run and
// the settings that would never end a window.

#include "tests/trademanager_live/TradeClockFixture.h"

#include "TradeManager/TradeSync.h"
#include "common/ServiceHooks.h"
#include "common/XException.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/ScopedHooks.h"

#include <chrono>
#include <optional>
#include <set>
#include <thread>

namespace live {

class TradeSyncTest : public TradeClockTest {
protected:
    // The [start, end] of every slice requested since the last call.
    std::vector<std::pair<QString, QString>> Slices() {
        std::vector<std::pair<QString, QString>> slices;
        for (const nlohmann::json& request : MethodRequests("zanvel.trades.sold.increment.get")) {
            const nlohmann::json params = request.value("params", nlohmann::json::object());
            // Further pages of a slice repeat its bounds, so just the first page counts; a request
            // without page_no is taken as page 1. A first page sent again still adds a second
            // entry.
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
        // 1 while the trade's details are still to be fetched, 0 once the order download has them.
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

    // Fails the test if the run reports a cancel, and returns whether it changed the store. A
    // service failure does not show here: tests that expect one ask IsServiceOk() afterwards.
    bool Run(bool keepDetails = false) {
        bool changed = false;
        EXPECT_FALSE(sync.Sync(changed, keepDetails));
        return changed;
    }

    // Kept across the runs of a test, so a flag left by one run would show in the next.
    CTradeSync sync;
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
        // The time is reset along with the trades, so that each case takes its whole window
        // instead of going on from the case before.
        user->GetTradeDB()->SetLastUpdateTime(QStringLiteral("Trades"), QString());
        UseSettings(c.windowDays, c.sliceDays);
        Slices();
        bool changed = false;
        EXPECT_FALSE(sync.Sync(changed, false));
        EXPECT_TRUE(sync.IsServiceOk());
        const auto slices = Slices();
        ASSERT_EQ(int(slices.size()), c.slices);
        EXPECT_EQ(slices.front().first, TradeTimeAfter(now, -int64_t(c.windowDays) * 86400));
        EXPECT_EQ(slices.back().second, now);
        // Each slice starts exactly where the one before ended, so no second of the window falls
        // between two requests.
        for (size_t i = 1; i < slices.size(); ++i)
            EXPECT_EQ(slices[i].first, slices[i - 1].second);
        // A window of 0 days asks for one slice from now to now, which brings no trade, so nothing
        // is changed or written.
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
        // Times in this format sort as text in order of time, so plain string comparison works.
        // With the clock at 2026-06-15 12:00:00 the limit is 2026-05-31 12:00:00.
        const QString limit = TradeTimeAfter(now, -15 * 86400);
        for (const auto& [tid, t] : stored) {
            // A trade of status 40 stays just while the seller's rating is outstanding, and for
            // user type 1 not even then.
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
        // The stored time lies before now, so it is not simply the end of the window; the next run
        // starts from it.
        EXPECT_LT(last, now);
        EXPECT_GT(last, TradeTimeAfter(now, -3600));
    }
}

TEST_F(TradeSyncTest, AnIncrementalRunSeesWhatChangedSinceTheLastOne) {
    UseSettings(30, 1);
    EXPECT_TRUE(Run());
    QString last;
    user->GetTradeDB()->GetLastUpdateTime(QStringLiteral("Trades"), last);
    Slices();

    MoveClock(TradeTimeAfter(now, 600));
    Sandbox().ControlPost("/__control/trade",
                          {{"nick", "demoseller"}, {"tid", 5200000001}, {"set", {{"status", "TRADE_CLOSED"}}}});
    Sandbox().ControlPost("/__control/trade",
                          {{"nick", "demoseller"}, {"tid", 5200000006}, {"set", {{"receiver_name", "新收货人"}}}});
    EXPECT_TRUE(Run());
    const auto slices = Slices();
    ASSERT_EQ(slices.size(), 1u);
    // The start is one second past the stored time, and the ten minutes since fit into one slice.
    EXPECT_EQ(slices[0], std::make_pair(TradeTimeAfter(last, 1), now));
    const auto stored = Stored();
    EXPECT_EQ(stored.count(QStringLiteral("5200000001")), 0u) << "closed";
    ASSERT_EQ(stored.count(QStringLiteral("5200000006")), 1u);

    // Nothing changed since: nothing to tell the owner.
    MoveClock(TradeTimeAfter(now, 60));
    // The changes above were dated 12:10:00. A start at 12:10:01 leaves them out, where a start at
    // the stored time itself would list them again.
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
    MoveClock(TradeTimeAfter(last, 86400));
    Run();
    EXPECT_EQ(Stored().count(QStringLiteral("999")), 1u);
    EXPECT_EQ(Slices().size(), 1u);
    // The run just made may have moved the stored time; putting it back lets the next step measure
    // from the same moment.
    user->GetTradeDB()->SetLastUpdateTime(QStringLiteral("Trades"), last);
    MoveClock(TradeTimeAfter(last, 86401));
    EXPECT_TRUE(Run());
    EXPECT_EQ(Stored().count(QStringLiteral("999")), 0u);
    const auto slices = Slices();
    ASSERT_EQ(slices.size(), 1u);
    // This start equals last plus one second, just what an incremental run would ask for, so the
    // marker's absence is what proves the clear.
    EXPECT_EQ(slices[0].first, TradeTimeAfter(now, -86400));
}

TEST_F(TradeSyncTest, AFailingSliceEndsTheRunAndKeepsTheSlicesBefore) {
    UseSettings(30, 1);
    // The fault begins with the 29th request and, with count -1, goes on from there, so asking
    // again does not help.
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
    // Slice 29 of 30 runs from two days before now to one day before now; the last slice, ending
    // at now, is not asked for.
    EXPECT_EQ(slices.back().second, TradeTimeAfter(now, -86400));
    QString last;
    user->GetTradeDB()->GetLastUpdateTime(QStringLiteral("Trades"), last);
    EXPECT_FALSE(last.isEmpty()) << "the slices before are kept";
    // The stored time must not reach past the failed slice, or the next run would skip the trades
    // in it.
    EXPECT_LT(last, TradeTimeAfter(now, -86400));
    EXPECT_FALSE(Stored().empty());
}

TEST_F(TradeSyncTest, ACancelStopsTheRunBeforeTheNextSliceAndTheNextRunGoesOn) {
    UseSettings(30, 1);
    // With 200 ms for each answer the 30 slices take some six seconds, which leaves the canceller,
    // polling every 20 ms, ample time to stop the run midway.
    Sandbox().AddFault({{"kind", "delay"}, {"ms", 200}, {"method", "zanvel.trades.sold.increment.get"}, {"count", -1}});
    std::thread canceller([&] {
        // Cancels once the first slice was asked for, or at the deadline, so that the run ends either way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (MethodRequests("zanvel.trades.sold.increment.get").empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sync.Cancel();
    });
    bool changed = false;
    const bool cancelled = sync.Sync(changed, false);
    // The thread must be joined before anything can leave the test: destroying a joinable
    // std::thread ends the program.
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
    // The slices answered before the cancel may have held no trade. No time is stored then, and
    // the next run takes the whole window again.
    if (last.isEmpty())
        EXPECT_EQ(slices.size(), 30u);
    else
        EXPECT_EQ(slices.front().first, TradeTimeAfter(last, 1));
    EXPECT_EQ(slices.back().second, now);
}

TEST_F(TradeSyncTest, ATradeChangedAtASliceBoundIsStoredOnce) {
    UseSettings(30, 1);
    // Slices share their bounds, so the stand-in lists this trade in two slices.
    const QString bound = TradeTimeAfter(now, -5 * 86400);
    ChangeTrade(5200000001, {{"modified", bound.toStdString()}});
    bool changed = false;
    // The second listing meets a tid already stored and must neither raise nor add a second row.
    EXPECT_NO_THROW(EXPECT_FALSE(sync.Sync(changed, false)));
    EXPECT_TRUE(sync.IsServiceOk());
    const auto stored = Stored();
    ASSERT_EQ(stored.count(QStringLiteral("5200000001")), 1u);
    EXPECT_EQ(stored.at(QStringLiteral("5200000001")).fullinfo, 1);
    size_t listed = 0;
    for (const nlohmann::json& request : MethodRequests("zanvel.trades.sold.increment.get")) {
        const nlohmann::json params = request.value("params", nlohmann::json::object());
        const std::string start = params.value("start_modified", std::string());
        const std::string end = params.value("end_modified", std::string());
        // Both bounds are inclusive: the trade dated 2026-06-10 12:00:00 ends one slice and starts
        // the next.
        if (start <= bound.toStdString() && bound.toStdString() <= end)
            ++listed;
    }
    EXPECT_EQ(listed, 2u) << "the bound lies in two slices";
}

TEST_F(TradeSyncTest, AFailingStoreWriteUndoesTheSliceOnTheWorkersConnectionAndLeavesNoLock) {
    // The trigger is part of the database file, so it also acts on the connection the worker uses.
    UseSettings(30, 30);
    // One slice holds every trade; the store refuses the second of them to be inserted.
    user->GetTradeDB()->GetConnection().Exec(
        QStringLiteral("CREATE TRIGGER RefuseTrade BEFORE INSERT ON Trades WHEN NEW.tid = '5200000006' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    QString raised;
    std::thread worker([&] {
        try {
            bool changed = false;
            sync.Sync(changed, false);
        } catch (const CXException& e) {
            // An exception leaving the thread's function would end the program, so it is caught
            // here and handed over as text. The fallback word keeps an exception without a code
            // from looking like none; the text is read after the join.
            raised = e.Code.isEmpty() ? QStringLiteral("raised") : e.Code;
        }
    });
    worker.join();
    EXPECT_FALSE(raised.isEmpty()) << "a store failure is raised";
    EXPECT_TRUE(Stored().empty()) << "the trades of the slice written before the failure are undone";
    QString last;
    user->GetTradeDB()->GetLastUpdateTime(QStringLiteral("Trades"), last);
    // The time is undone with the trades. Had it been kept, the next run would start after them
    // and never fetch them.
    EXPECT_TRUE(last.isEmpty());

    // Another connection can write at once: the worker's connection holds no transaction.
    sqlite3xx::SQLite3Database other;
    other.Open(user->GetTradeDB()->GetPath());
    // BEGIN IMMEDIATE takes the write lock at once, so it fails if the worker's transaction is
    // still open; a plain BEGIN would not notice.
    EXPECT_NO_THROW(other.Exec(QStringLiteral("BEGIN IMMEDIATE")));
    EXPECT_NO_THROW(other.Exec(QStringLiteral("DROP TRIGGER RefuseTrade")));
    EXPECT_NO_THROW(other.Exec(QStringLiteral("COMMIT")));
    other.Close();

    // With the trigger gone the same slice is fetched again, this time with the trade that was
    // refused.
    EXPECT_TRUE(Run());
    EXPECT_EQ(Stored().count(QStringLiteral("5200000006")), 1u);
}

TEST_F(TradeSyncTest, AnEndedSessionRepeatsTheSliceAtMostOnce) {
    enum ERenewal { kLogsInAgain, kClaimsButSessionStaysDead, kRefuses };
    // The second case claims success without logging in, so the repeated third slice fails again
    // and the run must end there instead of renewing forever.
    const struct {
        ERenewal renewal;
        bool serviceOk;
        size_t slices;
    } cases[] = {{kLogsInAgain, true, 30}, {kClaimsButSessionStaysDead, false, 3}, {kRefuses, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "renewal " << c.renewal);
        user->GetTradeDB()->ClearAll();
        user->GetTradeDB()->SetLastUpdateTime(QStringLiteral("Trades"), QString());
        // Over plain HTTP the session error reaches the caller, which renews (the default transport renews by
        // itself).
        UseNetworkType("2");
        UseSettings(30, 1);
        int validations = 0;
        std::optional<test::ScopedSessionValidator> validator;
        validator.emplace([&] {
            ++validations;
            if (c.renewal == kLogsInAgain)
                return webKiss->ValidateUser(kSeller, kSellerPassword, QString(), false, nullptr) == 0;
            return c.renewal == kClaimsButSessionStaysDead;
        });
        // The sessions end once the second slice has been answered.
        Sandbox().AddFault({{"kind", "expire_sessions"}, {"method", "zanvel.trades.sold.increment.get"}, {"after", 2}});
        bool changed = false;
        sync.Sync(changed, false);
        validator.reset();
        EXPECT_EQ(sync.IsServiceOk(), c.serviceOk);
        // One renewal in each case, whatever it answers: after a success the remaining slices run
        // on the new session, after a failure the run stops.
        EXPECT_EQ(validations, 1);
        // The transport may send one call more than once; no slice after the third is asked for.
        std::set<std::pair<std::string, std::string>> slices;
        for (const nlohmann::json& request : MethodRequests("zanvel.trades.sold.increment.get")) {
            const nlohmann::json params = request.value("params", nlohmann::json::object());
            slices.emplace(params.value("start_modified", std::string()), params.value("end_modified", std::string()));
        }
        EXPECT_EQ(slices.size(), c.slices);
        Sandbox().ClearFaults();
    }
}

}  // namespace live
