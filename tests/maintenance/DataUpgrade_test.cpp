/*
 * Checks how a data move is chosen, measured and finished, first through plain functions over
 * tables of values and then through CDataUpgrade runs on a logged-in member's store. The fixture
 * opens the member, then installs a fake marketplace and a session check that the tests steer
 * through its fields. Goods added to a group give the row ids a run works on; its return value,
 * failed rows and gone count are what DataMovingEndCode turns into the final code.
 */
#include "maintenance/DataUpgrade.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/ServiceHooks.h"
#include "support/ScopedHooks.h"
#include "tests/app/UserCenterFixture.h"
#include "tests/shell/FakeWebKiss.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

// The marketplace knows only some of the item ids.
class CDataUpgradeWebKiss : public test::CFakeWebKiss {
public:
    // An id missing from this set makes GetNumberIds return false, which a rows run records as a
    // failed row.
    std::set<QString> known;
    QStringList asked;
    bool GetNumberIds(const QString& iid) override {
        asked << iid;
        return known.count(iid) > 0;
    }
};

// The threshold is inclusive: with no earlier run, 99 rows of 100 are moved row by row and 100
// take the whole store. An earlier result of 1 turns that into a rows run, while 2 or -1 leaves
// nothing to do, even with 5000 rows. Zero rows mean nothing to do under a threshold of 100, yet
// the whole store under a threshold of 0.
TEST(DataUpgrade, ModeFollowsTheRowCountTheThresholdAndTheEarlierRun) {
    const struct {
        int32_t total, top, last, mode;
    } cases[] = {
        {0, 100, 0, kDataMovingNothing},   {1, 100, 0, kDataMovingRows},         {99, 100, 0, kDataMovingRows},
        {99, 100, 1, kDataMovingRows},     {100, 100, 0, kDataMovingWholeStore}, {100, 100, 1, kDataMovingRows},
        {100, 100, 2, kDataMovingNothing}, {5000, 100, -1, kDataMovingNothing},  {0, 0, 0, kDataMovingWholeStore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseDataMovingMode(c.total, c.top, c.last), c.mode) << c.total << " " << c.top << " " << c.last;
}

TEST(DataUpgrade, StepPercentAndEndCodes) {
    // 100 / 3 loses its fraction, giving 33.
    EXPECT_EQ(DataMovingStepPercent(3, 1), 33);
    EXPECT_EQ(DataMovingStepPercent(3, 3), 100);
    // A zero total or a negative step gives -1 instead of a percentage.
    EXPECT_EQ(DataMovingStepPercent(0, 1), -1);
    EXPECT_EQ(DataMovingStepPercent(5, -1), -1);

    // The counts matter only when the worker returned 1: two failed rows give SomeFailed, or
    // SomeGone once one is gone. Worker results -1, 103 and 104 keep their own code whatever the
    // counts are.
    const struct {
        int32_t worker;
        std::size_t failed;
        int32_t gone;
        int32_t code;
    } cases[] = {
        {1, 0, 0, kDataMovingDone},        {1, 2, 0, kDataMovingSomeFailed}, {1, 2, 1, kDataMovingSomeGone},
        {0, 0, 0, kDataMovingDone},        {-1, 0, 0, kDataMovingError},     {-1, 3, 1, kDataMovingError},
        {103, 2, 0, kDataMovingException}, {104, 0, 0, kDataMovingError},    {104, 2, 1, kDataMovingError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataMovingEndCode(c.worker, c.failed, c.gone), c.code) << c.worker << " " << c.failed;
    EXPECT_TRUE(IsCompletedDataMoving(kDataMovingDone));
    EXPECT_TRUE(IsCompletedDataMoving(kDataMovingSomeFailed));
    EXPECT_FALSE(IsCompletedDataMoving(kDataMovingError));
    EXPECT_FALSE(IsCompletedDataMoving(kDataMovingException));
}

class DataUpgradeRowsTest : public test::UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        user = Open();
        ASSERT_NE(user, nullptr);
        InstallWebKiss(&webKiss);
        // The lambda reads sessionValid at each call, so a test can change the answer after SetUp.
        installedValidator.emplace([this] { return sessionValid; });
    }
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        // The validator and the marketplace pointer both refer to this fixture, so they are
        // withdrawn before it is destroyed. If SetUp stopped early, the optional is empty and
        // reset does nothing.
        installedValidator.reset();
        InstallWebKiss(nullptr);
        UserCenterTest::TearDown();
    }
    int64_t AddGoods(IGoodsGroup* group, const QString& serverId) {
        SGoodsRecord goods;
        goods.Title = serverId;
        goods.ServerId = serverId;
        return group->AddGoods(goods);
    }
    QString GroupOf(int64_t rowId) {
        QString groupId;
        user->GetUserDB()->GetGoodsGroupIDByIndex(rowId, groupId);
        return groupId;
    }

    ILoginedUser* user = nullptr;
    CDataUpgradeWebKiss webKiss;
    bool sessionValid = true;
};

TEST_F(DataUpgradeRowsTest, RowsWithoutAnIdLeaveTheOnlineGroupsForTheDustbinOthersStay) {
    const int64_t known = AddGoods(user->GetOnlineSellingGroup(), QStringLiteral("iid-known"));
    const int64_t goneOnline = AddGoods(user->GetOnlineSellingGroup(), QStringLiteral("iid-gone"));
    const int64_t goneStorage = AddGoods(user->GetOnlineStorageGroup(), QStringLiteral("iid-gone2"));
    const int64_t goneStock = AddGoods(user->GetStockGroup(), QStringLiteral("iid-gone3"));
    webKiss.known = {QStringLiteral("iid-known")};

    CDataUpgrade upgrade({known, goneOnline, goneStorage, goneStock});
    std::vector<int> percents;
    EXPECT_EQ(upgrade.Run(kDataMovingRows, [&](int percent) { percents.push_back(percent); }), 1);
    EXPECT_EQ(webKiss.asked, (QStringList{QStringLiteral("iid-known"), QStringLiteral("iid-gone"),
                                          QStringLiteral("iid-gone2"), QStringLiteral("iid-gone3")}));
    // Failed rows advance the progress too: four rows give steps of 25.
    EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(upgrade.GetFailedRows().size(), 3u);
    const QString dustbin = user->GetDustbinGroup()->GetId();
    EXPECT_EQ(GroupOf(known), user->GetOnlineSellingGroup()->GetId());
    EXPECT_EQ(GroupOf(goneOnline), dustbin);
    EXPECT_EQ(GroupOf(goneStorage), dustbin);
    EXPECT_EQ(GroupOf(goneStock), user->GetStockGroup()->GetId());  // not an online group: stays, still counted
    std::vector<SGoodsRecord> records;
    user->GetUserDB()->GetGoodsDetailsInfo({goneOnline, goneStock}, records);
    // Moving to the dustbin clears the ServerId; the stock row keeps its own.
    EXPECT_EQ(records[0].ServerId, QString());
    EXPECT_EQ(records[1].ServerId, QStringLiteral("iid-gone3"));
    // Three rows failed, yet the code is SomeFailed, so a move to the dustbin does not raise the
    // gone count.
    EXPECT_EQ(DataMovingEndCode(1, upgrade.GetFailedRows().size(), upgrade.GetGoneCount()), kDataMovingSomeFailed);
}

TEST_F(DataUpgradeRowsTest, ARefusedSessionOrAFailedListEndsWithAnError) {
    sessionValid = false;
    CDataUpgrade refused({1});
    EXPECT_EQ(refused.Run(kDataMovingRows, {}), -1);
    EXPECT_EQ(refused.Run(kDataMovingWholeStore, {}), -1);
    // The refusal comes before the first marketplace question.
    EXPECT_TRUE(webKiss.asked.isEmpty());

    sessionValid = true;
    CDataUpgrade whole({});
    std::vector<int> percents;
    // The fake marketplace fails every list: the run must not pass as done.
    EXPECT_EQ(whole.Run(kDataMovingWholeStore, [&](int percent) { percents.push_back(percent); }), kDataMovingError);
    EXPECT_TRUE(percents.empty());
    EXPECT_EQ(DataMovingEndCode(kDataMovingError, 0, 0), kDataMovingError);
}
