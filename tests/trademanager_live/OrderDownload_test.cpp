// The order download against the stand-in marketplace on a pinned clock: the trades' details with their
// company codes and region codes, the counts and the texts the seller reads, a failing trade, an ended
// session, a session that cannot be validated, and a cancel in each phase.

#include "tests/trademanager_live/TradeClockFixture.h"

#include "TradeManager/OrderDownload.h"
#include "app/core/RegionTable.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "support/ScopedHooks.h"

#include <chrono>
#include <optional>
#include <thread>

namespace live {

namespace {

QString OrderCountsText(int32_t total, int32_t succeeded, int32_t failed) {
    return FormatStringText(&SStringTexts::DownloadResult, {total, succeeded, failed});
}

const SStringTexts& OrderTexts() { return CMainLanguage::BuiltIn().Strings; }

class OrderDownloadTest : public TradeClockTest {
protected:
    void SetUp() override {
        TradeClockTest::SetUp();
        UseSettings(30, 30);
        installedValidator.emplace([this] {
            ++validations;
            return sessionValid && webKiss->ValidateUser(kSeller, kSellerPassword, QString(), false, nullptr) == 0;
        });
        const TextMap states{{QStringLiteral("China"), QStringLiteral("浙江省@330000,江苏省@320000")}};
        const TextMap provinces{{QStringLiteral("浙江省@330000"), QStringLiteral("杭州市@330100")}};
        const TextMap cities{{QStringLiteral("杭州市@330100"), QStringLiteral("西湖区@330106")}};
        CRegionTable::Instance().Rebuild(states, provinces, cities);
    }
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        CRegionTable::Instance().Rebuild({}, {}, {});
        installedValidator.reset();
        TradeClockTest::TearDown();
    }

    // Gives the stand-in's seller `count` trades of its seed, each waiting for shipment.
    void UseSeededTrades(int count) {
        Sandbox().ControlPost("/__control/trades", {{"nick", "demoseller"}, {"trades", count}, {"orders", 1}});
        for (int i = 0; i < count; ++i)
            ChangeTrade(5300000001 + i, {{"status", "WAIT_SELLER_SEND_GOODS"}});
        Sandbox().ClearRequests();
    }

    size_t DetailRequests() { return MethodRequests("zanvel.trade.fullinfo.get").size(); }

    SOrderDownloadCallbacks Recording() {
        SOrderDownloadCallbacks callbacks;
        callbacks.Range = [this](int32_t total) { ranges.push_back(total); };
        callbacks.Step = [this](int32_t position, const QString& status) { steps.emplace_back(position, status); };
        return callbacks;
    }

    COrderDownload job;
    bool sessionValid = true;
    int validations = 0;
    std::vector<int32_t> ranges;
    std::vector<std::pair<int32_t, QString>> steps;
};

TEST_F(OrderDownloadTest, TheDemoTradesGetTheirDetailsCompanyAndRegionCodes) {
    job.Run(Recording());
    EXPECT_FALSE(job.Error());
    const auto stored = StoredTrades();
    ASSERT_EQ(stored.count(QStringLiteral("5200000001")), 1u);
    ASSERT_EQ(stored.count(QStringLiteral("5200000006")), 1u);
    EXPECT_EQ(job.Total(), int32_t(stored.size()));
    EXPECT_EQ(job.Succeeded(), job.Total());
    EXPECT_EQ(job.Failed(), 0);
    EXPECT_TRUE(job.Changed());
    EXPECT_EQ(job.ResultText(), OrderCountsText(job.Total(), job.Total(), 0));
    ASSERT_EQ(ranges, std::vector<int32_t>{job.Total()});
    // One step as each trade is fetched, naming it, and one when all are in.
    ASSERT_EQ(int32_t(steps.size()), job.Total() + 1);
    EXPECT_EQ(steps.front().first, 0);
    EXPECT_EQ(steps.front().second, FormatStringText(&SStringTexts::ProgressDownloadingOrders, {1, job.Total(), 0, 0}));
    EXPECT_EQ(steps.back().first, job.Total());
    EXPECT_EQ(steps.back().second,
              FormatStringText(&SStringTexts::ProgressDownloadingOrders, {job.Total(), job.Total(), job.Total(), 0}));
    for (const auto& [tid, trade] : stored)
        EXPECT_EQ(trade.download_fullinfo, 0) << tid.toStdString();

    const CTradeInfo& express = stored.at(QStringLiteral("5200000001"));
    EXPECT_EQ(express.buyer_nick, QStringLiteral("买家小李"));
    EXPECT_EQ(express.area_id, QStringLiteral("330106")) << "浙江省 杭州市 西湖区";
    EXPECT_FALSE(express.orders.empty());
    // The virtual goods keep the no-logistics marker, written into the logistics columns.
    const CTradeInfo& virtualGoods = stored.at(QStringLiteral("5200000006"));
    EXPECT_EQ(virtualGoods.company_code, QString::fromUtf16(kNoLogisticsCompanyCode));
    EXPECT_EQ(virtualGoods.company_name, QString::fromUtf16(kNoLogisticsCompanyName));
    EXPECT_EQ(virtualGoods.area_id, QStringLiteral("320000")) << "a province without cities in the table";

    std::vector<LogisticsCompanyRecord> companies;
    user->GetTradeDB()->GetLogisticCompanyInfo(companies);
    EXPECT_EQ(companies.size(), 6u);

    // Nothing changed since: the next download has nothing to fetch.
    COrderDownload again;
    again.Run();
    EXPECT_EQ(again.Total(), 0);
    EXPECT_EQ(again.ResultCount(), 0);
    EXPECT_FALSE(again.Changed());
    EXPECT_EQ(again.ResultText(), OrderTexts().NoTradesDownload);
}

// An answer whose order lines leave out their quantities tells nothing of them: the trade keeps the number
// of items the trade itself gives, never the 0 a sum of absent quantities would make.
TEST_F(OrderDownloadTest, ATradeWhoseOrdersComeWithoutTheirQuantityKeepsItsOwnNumberOfItems) {
    const nlohmann::json changed = Sandbox().ControlPost(
        "/__control/trade",
        {{"nick", "demoseller"}, {"tid", 5200000006}, {"set", nlohmann::json::object()}, {"orders_without_num", true}});
    const int32_t itemsOfTheTrade = changed.value("num", 0);
    ASSERT_GT(itemsOfTheTrade, 0);
    for (const nlohmann::json& order : changed["orders"]["order"])
        ASSERT_FALSE(order.contains("num"));
    job.Run(Recording());
    EXPECT_FALSE(job.Error());
    const auto stored = StoredTrades();
    ASSERT_EQ(stored.count(QStringLiteral("5200000006")), 1u);
    EXPECT_EQ(stored.at(QStringLiteral("5200000006")).num, itemsOfTheTrade);
}

TEST_F(OrderDownloadTest, ThreeTradesWithTheSecondFailingCountThreeTwoAndOne) {
    UseSeededTrades(3);
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"method", "zanvel.trade.fullinfo.get"},
                        {"after", 2}});
    job.Run(Recording());
    EXPECT_EQ(job.Total(), 3);
    EXPECT_EQ(job.Succeeded(), 2);
    EXPECT_EQ(job.Failed(), 1);
    EXPECT_EQ(job.ResultText(), OrderCountsText(3, 2, 1));
    EXPECT_EQ(job.ResultText(), QStringLiteral("一共更新了 3个订单，其中成功下载 2个、失败 1个。"));
    // While the third trade is fetched the window names it, with the second one's failure counted.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].second, QStringLiteral("正在下载第 2个订单，一共有 3个，已成功下载 1个，失败 0个。"));
    EXPECT_EQ(steps[2].first, 2);
    EXPECT_EQ(steps[2].second, QStringLiteral("正在下载第 3个订单，一共有 3个，已成功下载 1个，失败 1个。"));
    EXPECT_EQ(steps[3].second, QStringLiteral("正在下载第 3个订单，一共有 3个，已成功下载 2个，失败 1个。"));
    int waiting = 0;
    for (const auto& [tid, trade] : StoredTrades())
        waiting += trade.download_fullinfo;
    EXPECT_EQ(waiting, 1) << "the failed trade is fetched by the next download";
}

TEST_F(OrderDownloadTest, AnEndedSessionRepeatsATradeOnceThenCountsTheRestAsLost) {
    const struct {
        bool renews;
        int32_t succeeded;
        int32_t failed;
        size_t requests;
    } cases[] = {{true, 3, 0, 4}, {false, 1, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renews ? "renewed" : "lost");
        UseSeededTrades(3);
        user->GetTradeDB()->ClearAll();
        user->GetTradeDB()->SetLastUpdateTime(QStringLiteral("Trades"), QString());
        // Over plain HTTP the session error reaches the caller, which renews.
        UseNetworkType("2");
        sessionValid = true;
        validations = 0;
        COrderDownload download;
        // The sessions end once the first trade's details have been answered.
        Sandbox().AddFault({{"kind", "expire_sessions"}, {"method", "zanvel.trade.fullinfo.get"}, {"after", 1}});
        installedValidator.emplace([&] {
            ++validations;
            // The check at the start renews; the one after the ended session renews only when the case says.
            return (validations == 1 || c.renews) &&
                   webKiss->ValidateUser(kSeller, kSellerPassword, QString(), false, nullptr) == 0;
        });
        download.Run();
        EXPECT_EQ(download.Total(), 3);
        EXPECT_EQ(download.Succeeded(), c.succeeded);
        EXPECT_EQ(download.Failed(), c.failed);
        EXPECT_EQ(DetailRequests(), c.requests);
        Sandbox().ClearFaults();
    }
}

TEST_F(OrderDownloadTest, ASessionThatCannotBeValidatedIsAFailedDownload) {
    sessionValid = false;
    job.Run(Recording());
    EXPECT_TRUE(job.SessionFailed());
    EXPECT_FALSE(job.IsServiceOk());
    EXPECT_FALSE(job.Changed());
    EXPECT_NE(job.ResultText(), OrderTexts().NoTradesDownload);
    EXPECT_EQ(job.ResultText(), OrderTexts().OrderDownloadUnSuccess);
    EXPECT_TRUE(MethodRequests("zanvel.trades.sold.increment.get").empty());
    EXPECT_TRUE(StoredTrades().empty());
}

TEST_F(OrderDownloadTest, AFailedCompanyListKeepsTheStoredOneAndGivesNoCompanyCodes) {
    const std::vector<LogisticsCompanyRecord> kept{
        {QStringLiteral("9"), QStringLiteral("KEPT"), QStringLiteral("旧公司")}};
    user->GetTradeDB()->SetLogisticCompanyInfo(kept);
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"method", "zanvel.logistics.companies.get"},
                        {"count", -1}});
    job.Run();
    EXPECT_GT(job.Succeeded(), 0);
    std::vector<LogisticsCompanyRecord> companies;
    user->GetTradeDB()->GetLogisticCompanyInfo(companies);
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].company_code, QStringLiteral("KEPT"));
    const auto stored = StoredTrades();
    EXPECT_EQ(stored.at(QStringLiteral("5200000006")).company_code, QString::fromUtf16(kNoLogisticsCompanyCode));
}

TEST(OrderDownloadCompanyCode, TheCodeComesFromTheListByNameAndTheMarkerIsKept) {
    const std::map<QString, QString> codes{{QStringLiteral("顺丰速运"), QStringLiteral("SF")},
                                           {QStringLiteral("EMS"), QStringLiteral("EMS")}};
    const struct {
        const char16_t* code;
        const char16_t* name;
        const char16_t* kept;
    } cases[] = {
        {u"", u"顺丰速运", u"SF"},
        {u"OLD", u"顺丰速运", u"SF"},
        {u"OLD", u"不认识的公司", u""},
        {u"OLD", u"", u""},
        {u"", u"", u""},
        {u"@WUXUWULIU", u"无需物流", u"@WUXUWULIU"},
        {u"@wuxuwuliu", u"", u"@wuxuwuliu"},
        {u"@WUXUWULIU", u"顺丰速运", u"@WUXUWULIU"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadedCompanyCode(QString::fromUtf16(c.code), QString::fromUtf16(c.name), codes),
                  QString::fromUtf16(c.kept))
            << QString::fromUtf16(c.code).toStdString() << " / " << QString::fromUtf16(c.name).toStdString();
}

TEST_F(OrderDownloadTest, ACancelEndsEachPhaseWithItsText) {
    // During the store's download: the slice in flight ends, no detail is fetched.
    {
        UseSettings(30, 1);
        Sandbox().AddFault(
            {{"kind", "delay"}, {"ms", 200}, {"method", "zanvel.trades.sold.increment.get"}, {"count", -1}});
        std::thread canceller([&] {
            // Cancels once the first slice was asked for, or at the deadline, so that the run ends either way.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (MethodRequests("zanvel.trades.sold.increment.get").empty() &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            job.Cancel();
        });
        job.Run(Recording());
        canceller.join();
        Sandbox().ClearFaults();
        EXPECT_TRUE(job.SyncCancelled());
        EXPECT_FALSE(job.InDetailPhase());
        EXPECT_EQ(job.ResultText(), OrderTexts().TradesCheckCancel);
        EXPECT_EQ(job.ResultText(), QStringLiteral("检测没有完成，下载被取消！"));
        EXPECT_EQ(DetailRequests(), 0u);
        EXPECT_TRUE(ranges.empty());
    }
    // During the details: the trade in flight is stored, the next is not fetched.
    {
        UseSeededTrades(3);
        user->GetTradeDB()->ClearAll();
        user->GetTradeDB()->SetLastUpdateTime(QStringLiteral("Trades"), QString());
        COrderDownload download;
        SOrderDownloadCallbacks callbacks;
        callbacks.Step = [&](int32_t position, const QString&) {
            if (position == 1)
                download.Cancel();
        };
        download.Run(callbacks);
        EXPECT_TRUE(download.DetailsCancelled());
        EXPECT_FALSE(download.SyncCancelled());
        EXPECT_EQ(download.Succeeded(), 1);
        EXPECT_EQ(DetailRequests(), 1u);
        EXPECT_TRUE(download.Changed());
        EXPECT_EQ(download.ResultText(), OrderTexts().CancelDownload + OrderCountsText(3, 1, 0));
    }
    // Before the start: nothing is asked for.
    {
        Sandbox().ClearRequests();
        COrderDownload download;
        download.Cancel();
        download.Run();
        EXPECT_TRUE(download.SyncCancelled());
        EXPECT_TRUE(MethodRequests("zanvel.trades.sold.increment.get").empty());
    }
}

TEST_F(OrderDownloadTest, AFailedSliceIsReportedAfterTheCounts) {
    UseSettings(30, 1);
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"method", "zanvel.trades.sold.increment.get"},
                        {"after", 30},
                        {"count", -1}});
    job.Run();
    EXPECT_FALSE(job.IsServiceOk());
    EXPECT_TRUE(job.InDetailPhase()) << "the trades of the slices before are fetched";
    // The download's own words, then what the failed call's answer said.
    const QString words = OrderTexts().OrderDownloadUnSuccess + QStringLiteral("\r\n");
    ASSERT_TRUE(job.ResultText().contains(words)) << job.ResultText().toStdString();
    EXPECT_TRUE(job.ResultText().section(words, 1).contains(QStringLiteral("Remote service error")))
        << job.ResultText().toStdString();
    EXPECT_TRUE(job.ResultText().startsWith(job.Total() > 0 ? OrderCountsText(job.Total(), job.Succeeded(), 0)
                                                            : OrderTexts().NoTradesDownload));
}

// A trades answer that is not JSON names the method and why after the download's own words: "订单未完全
// 下载" alone leaves the seller nothing to tell a passing failure by.
TEST_F(OrderDownloadTest, AnAnswerThatIsNotJsonIsNamedWithItsMethod) {
    UseSettings(30, 1);
    Sandbox().AddFault({{"kind", "http_status"},
                        {"status", 200},
                        {"body", "<html>busy</html>"},
                        {"method", "zanvel.trades.sold.increment.get"},
                        {"count", -1}});
    job.Run();
    EXPECT_FALSE(job.IsServiceOk());
    const QString why =
        FormatMessageText(&SMessageTexts::AnswerNotJson, {QStringLiteral("zanvel.trades.sold.increment.get")});
    EXPECT_TRUE(job.ResultText().endsWith(OrderTexts().OrderDownloadUnSuccess + QStringLiteral("\r\n") + why))
        << job.ResultText().toStdString();
}

}  // namespace

}  // namespace live
