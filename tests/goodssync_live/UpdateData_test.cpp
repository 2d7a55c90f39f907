// The reference-data update against the stand-in: its steps and progress checkpoints for a member
// without used categories, with them, and for one picked category; the pacing between calls; a failing
// step; a renewed session.

#include "SyncFixture.h"

#include "app/core/UserCategoriesMgr.h"
#include "common/NetworkCfg.h"
#include "goodssync/UpdateDataRun.h"

#include <set>

namespace live {

namespace {

class UpdateDataTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        DestroyUserCategoriesMgr();  // read again from this test's member
        SetPacing(0);
    }
    void TearDown() override {
        DestroyUserCategoriesMgr();
        SyncTest::TearDown();
    }
    // Puts a changed copy of the current configuration in place, so all settings except the
    // minimum delay keep their values.
    void SetPacing(uint32_t ms) {
        CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
        auto* cfg = new CNetworkCfg(*holder.Get());
        cfg->AuctionWSServer.UpdateDataMinDelay = ms;
        holder.Reset(cfg);
    }
    // A goods of the category, so that the member uses it.
    void UseCategory(int64_t categoryId) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("用这个类目的宝贝");
        goods.CategoryId = categoryId;
        user->GetStockGroup()->InsertGoods(goods);
    }
    int64_t SomeCategory() { return MarketItem(ShopItem().num_iid).cid; }
    ZopItemIdRecord ShopItem() {
        QString code;
        const auto items = ListShop(code);
        return items.empty() ? ZopItemIdRecord() : items.front();
    }
    // The refresh methods asked for since the requests were cleared, a method asked for again in a row
    // counted once.
    std::vector<std::string> AskedSteps() {
        static const std::set<std::string> steps = {"zanvel.itemcats.get", "zanvel.sellercats.list.get",
                                                    "zanvel.delivery.templates.get", "zanvel.itemprops.get",
                                                    "zanvel.itempropvalues.get"};
        const nlohmann::json requests = Sandbox().Requests();
        const nlohmann::json& list =
            requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
        std::vector<std::string> asked;
        for (const nlohmann::json& request : list) {
            const std::string method = request.value("params", nlohmann::json::object()).value("method", std::string());
            // Compares with the last method kept, not the last request, so an unrelated call in
            // between does not split a step. Asking for itemprops twice and then itempropvalues
            // gives two entries; going back to itemprops would add a third.
            if (steps.count(method) && (asked.empty() || asked.back() != method))
                asked.push_back(method);
        }
        return asked;
    }
    std::vector<int32_t> Update(CUpdateDataRun& run) {
        std::vector<int32_t> checkpoints;
        // The callback writes to a local of this function, so it is good only during this call; to
        // run the same object again, go through Update(), which sets a new one.
        run.Checkpoint = [&checkpoints](int32_t progress) { checkpoints.push_back(progress); };
        RunSyncWorker(QStringLiteral("UpdateDataDlg"), [&run] { run.Run(); });
        return checkpoints;
    }
};

TEST_F(UpdateDataTest, StepsAndCheckpointsFollowWhatTheMemberUsesAndWhatTheCallerAsked) {
    UseShop(2);
    const int64_t category = SomeCategory();
    // A picked category of 0 means none was picked, which would turn the last case into an
    // ordinary update.
    ASSERT_NE(category, 0);
    struct SCase {
        const char* name;
        bool usesCategory;
        bool full;
        int64_t picked;
        std::vector<int32_t> checkpoints;
        std::vector<std::string> methods;  // asked for, in order
        int reloads;
    };
    // The checkpoints follow the number of steps: 700, 900 and 1000 for three, every 200 for five,
    // every 500 for the two of a picked category.
    const std::vector<SCase> cases = {
        {"no used category",
         false,
         false,
         0,
         {700, 900, 1000},
         {"zanvel.itemcats.get", "zanvel.sellercats.list.get", "zanvel.delivery.templates.get"},
         1},
        {"used categories",
         true,
         false,
         0,
         {200, 400, 600, 800, 1000},
         {"zanvel.itemcats.get", "zanvel.sellercats.list.get", "zanvel.delivery.templates.get", "zanvel.itemprops.get",
          "zanvel.itempropvalues.get"},
         1},
        {"full update",
         true,
         true,
         0,
         {200, 400, 600, 800, 1000},
         {"zanvel.itemcats.get", "zanvel.sellercats.list.get", "zanvel.delivery.templates.get", "zanvel.itemprops.get",
          "zanvel.itempropvalues.get"},
         1},
        {"one picked category",
         false,
         false,
         category,
         {500, 1000},
         {"zanvel.itemprops.get", "zanvel.itempropvalues.get"},
         0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the goods left by the case before, whose category would otherwise still count as
        // used; the manager is dropped after it so that it reads the new state.
        user->GetStockGroup()->DeleteOwnGoods();
        DestroyUserCategoriesMgr();
        if (c.usesCategory)
            UseCategory(category);
        Sandbox().ClearRequests();
        // The counter runs on through all cases, so each one is judged by the difference.
        const int reloadsBefore = GroupViewReloads();
        CUpdateDataRun run(*webKiss, c.full, c.picked);
        EXPECT_EQ(run.IsSingleCategory(), c.picked != 0);
        EXPECT_EQ(Update(run), c.checkpoints);
        EXPECT_FALSE(run.NotCompleted.load());
        EXPECT_EQ(GroupViewReloads() - reloadsBefore, c.reloads);
        EXPECT_EQ(AskedSteps(), c.methods);
    }
}

TEST_F(UpdateDataTest, CallsAreSpacedByTheMinimumDelayAndARenewedCallIsRepeatedAfterThePause) {
    SetPacing(1000);
    // Two in a row: the transport renews and sends once itself; the second reaches the run.
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.sellercats.list.get"},
              {"code", 27},
              {"msg", "Invalid session"},
              {"count", 2}});
    CUpdateDataRun run(*webKiss, false, 0);
    EXPECT_EQ(Update(run), (std::vector<int32_t>{700, 900, 1000}));
    EXPECT_FALSE(run.NotCompleted.load());
    // A pause after each call and one before the repeat, each the rest of the second.
    const std::vector<uint32_t> waited = Pauses();
    // Three steps give three pauses, and the repeat of the seller categories call adds the fourth.
    EXPECT_EQ(waited.size(), 4u);
    for (const uint32_t ms : waited) {
        EXPECT_GT(ms, 0u);
        EXPECT_LE(ms, 1000u);
    }
    // Two refused requests inside the first call, then the one of the repeat.
    EXPECT_EQ(MethodRequests("zanvel.sellercats.list.get").size(), 3u);
}

TEST_F(UpdateDataTest, AFailingStepEndsTheRunWithTheServicesMessage) {
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.sellercats.list.get"},
              {"code", 7},
              {"sub_msg", "店铺类目暂时不可用"}});
    CUpdateDataRun run(*webKiss, false, 0);
    // Only the first step reached its checkpoint; the failing second one never reports 900.
    EXPECT_EQ(Update(run), (std::vector<int32_t>{700}));
    EXPECT_TRUE(run.NotCompleted.load());
    EXPECT_EQ(run.MessageText(), QStringLiteral("店铺类目暂时不可用"));
    EXPECT_TRUE(MethodRequests("zanvel.delivery.templates.get").empty());
}

}  // namespace

}  // namespace live
