// The goods list's item cache over a real group: what a hint reads, keeps and drops.

#include "shell/GoodsListCache.h"

#include "tests/shell/GoodsViewsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fixture for a cache used directly, without list or tree. The goods' titles follow from their
// positions, so a text read from the cache tells which row it came from and whether it was read
// before or after a change in the store.
class GoodsListCacheTest : public test::GoodsViewsTest {
protected:
    // `count` goods in the Stock group titled "G000", "G001", ... in list order.
    IGoodsGroup* StockWith(int count) {
        IGoodsGroup* stock = user->GetStockGroup();
        QStringList titles;
        // Three digits with leading zeros, so position 7 is "G007" and titles sort in the order of
        // their positions.
        for (int i = 0; i < count; ++i)
            titles.append(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')));
        // One transaction around all inserts spares the store a commit for each of up to 300
        // goods.
        user->GetUserDB()->BeginTransaction();
        AddGoods(stock, titles);
        user->GetUserDB()->CommitTransaction();
        return stock;
    }
    static constexpr int kTitleSlot = 20;

    // Changes the title of the goods at the position in the store, behind the cache's back.
    static void Retitle(IGoodsGroup* group, int32_t position, const QString& title) {
        SGoodsRecord record;
        record.Title = title;
        group->UpdateGoodsColumns({position}, {record}, {QStringLiteral("Title")});
    }
};

// Positions 10 to 299 are 290 rows, more than the capacity of 256. The load keeps the start and
// cuts the end: the last row is 10+256-1=265, and 266 is left out.
TEST_F(GoodsListCacheTest, AHintLongerThanTheCapacityLoadsItsFirstPositionsInOneRead) {
    IGoodsGroup* stock = StockWith(300);
    CGoodsListCache cache(stock, 256);
    cache.Hint(10, 299);
    EXPECT_EQ(cache.GetReadCount(), 1);
    EXPECT_EQ(cache.GetEntryCount(), 256);
    EXPECT_EQ(cache.GetWindowFirst(), 10);
    EXPECT_EQ(cache.GetWindowSize(), 256);
    EXPECT_TRUE(cache.IsCached(10));
    EXPECT_TRUE(cache.IsCached(265));
    EXPECT_FALSE(cache.IsCached(266));
    EXPECT_EQ(cache.GetText(265, kTitleSlot), QStringLiteral("G265"));
}

// After 0 to 49 is loaded, the hint 40 to 89 shares ten rows with it and reads the other 40, which
// makes 90 entries. The window becomes the 50 rows of the last hint, while older rows stay cached
// outside it.
TEST_F(GoodsListCacheTest, AHintInsideTheWindowReadsNothingAndAnOverlapReadsOnlyTheRest) {
    IGoodsGroup* stock = StockWith(100);
    CGoodsListCache cache(stock, 256);
    cache.Hint(0, 49);
    ASSERT_EQ(cache.GetReadCount(), 1);
    cache.Hint(10, 49);
    cache.Hint(0, 0);
    EXPECT_EQ(cache.GetReadCount(), 1);

    // Rows changed in the store after they were cached stay as cached: only the missing ones are read.
    Retitle(stock, 45, QStringLiteral("changed 45"));
    // Row 45 is cached by now and row 60 is not, so the two show which rows the next hint reads.
    Retitle(stock, 60, QStringLiteral("changed 60"));
    cache.Hint(40, 89);
    EXPECT_EQ(cache.GetReadCount(), 2);
    EXPECT_EQ(cache.GetWindowFirst(), 40);
    EXPECT_EQ(cache.GetWindowSize(), 50);
    EXPECT_EQ(cache.GetEntryCount(), 90);
    EXPECT_EQ(cache.GetText(45, kTitleSlot), QStringLiteral("G045"));
    EXPECT_EQ(cache.GetText(60, kTitleSlot), QStringLiteral("changed 60"));
    // Taking texts from cached rows costs no read.
    EXPECT_EQ(cache.GetReadCount(), 2);

    // Refresh reads the cached ones again.
    cache.Refresh({45, 95});
    EXPECT_EQ(cache.GetText(45, kTitleSlot), QStringLiteral("changed 45"));
    // Refresh renews what is cached and does not load a row that was not.
    EXPECT_FALSE(cache.IsCached(95));
}

TEST_F(GoodsListCacheTest, The257thRowDropsTheRowUsedLongestAgo) {
    IGoodsGroup* stock = StockWith(257);
    struct SCase {
        bool touchFirst;  // position 0 is read again after the others were loaded
        int32_t dropped;
    };
    for (const SCase c : {SCase{false, 0}, SCase{true, 1}}) {
        CGoodsListCache cache(stock, 256);
        // One hint per row fixes the order of use, with position 0 the oldest.
        for (int32_t position = 0; position < 256; ++position)
            cache.Hint(position, position);
        ASSERT_EQ(cache.GetEntryCount(), 256);
        // Reading a text counts as use and moves row 0 to the newest end, which leaves row 1 as
        // the oldest.
        if (c.touchFirst) {
            EXPECT_EQ(cache.GetText(0, kTitleSlot), QStringLiteral("G000"));
        }
        cache.Hint(256, 256);
        EXPECT_EQ(cache.GetEntryCount(), 256) << c.touchFirst;
        EXPECT_FALSE(cache.IsCached(c.dropped)) << c.touchFirst;
        for (int32_t position = 0; position < 257; ++position) {
            if (position != c.dropped) {
                EXPECT_TRUE(cache.IsCached(position)) << position << " " << c.touchFirst;
            }
        }
        const std::vector<int32_t> order = cache.GetUseOrder();
        ASSERT_EQ(order.size(), 256u);
        EXPECT_EQ(order.back(), 256);
        // The order runs from oldest to newest. Once row 0 is dropped, 1 is in front; if 0 was
        // touched, 1 is dropped and 2 is in front.
        EXPECT_EQ(order.front(), c.touchFirst ? 2 : 1);
        EXPECT_EQ(cache.GetReadCount(), 257);
    }
}

TEST_F(GoodsListCacheTest, AnOverlappingHintKeepsItsOwnRowsAndDropsTheOldestOthers) {
    IGoodsGroup* stock = StockWith(40);
    CGoodsListCache cache(stock, 20);
    cache.Hint(0, 9);
    cache.Hint(10, 19);
    // 15..24: 15..19 are kept (and become the newest), 20..24 need five places: 0..4 go.
    cache.Hint(15, 24);
    EXPECT_EQ(cache.GetEntryCount(), 20);
    for (int32_t position = 0; position < 25; ++position)
        EXPECT_EQ(cache.IsCached(position), position >= 5) << position;
    // Of the 20 rows, 5 to 9 are the oldest, 10 to 14 follow, and the ten rows of the last hint
    // are at the end.
    const std::vector<int32_t> order = cache.GetUseOrder();
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 5), (std::vector<int32_t>{5, 6, 7, 8, 9}));
    EXPECT_EQ(std::vector<int32_t>(order.end() - 10, order.end()),
              (std::vector<int32_t>{15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
}

// The hint reaches to 10 but the group ends at 4, so entries and window are both cut to five.
TEST_F(GoodsListCacheTest, PositionsPastTheEndAndSlotsOutOfRangeGiveEmptyTexts) {
    IGoodsGroup* stock = StockWith(5);
    CGoodsListCache cache(stock, 256);
    cache.Hint(0, 10);
    EXPECT_EQ(cache.GetEntryCount(), 5);
    EXPECT_EQ(cache.GetWindowSize(), 5);
    EXPECT_EQ(cache.GetText(4, kTitleSlot), QStringLiteral("G004"));
    EXPECT_EQ(cache.GetTextA(4, kTitleSlot), QByteArray("G004"));
    EXPECT_EQ(cache.GetText(7, kTitleSlot), QString());
    EXPECT_EQ(cache.GetText(4, -1), QString());
    EXPECT_EQ(cache.GetText(4, 25), QString());
    // A row that is not cached reads as unticked, so this value alone does not tell the two apart.
    EXPECT_EQ(cache.GetSyncStatus(7), 0);
}

TEST_F(GoodsListCacheTest, SyncMarksChangeOnlyInCachedEntriesAndClearEmptiesEverything) {
    IGoodsGroup* stock = StockWith(6);
    CGoodsListCache cache(stock, 256);
    cache.Hint(0, 3);
    // Row 5 lies outside the loaded 0 to 3. Marking it must not create an entry for it.
    cache.SetSyncStatus({1, 2, 5}, 1);
    EXPECT_FALSE(cache.IsCached(5));
    EXPECT_EQ(cache.GetSyncStatus(1), 1);
    EXPECT_EQ(cache.GetSyncStatus(0), 0);
    cache.ClearSyncStatus();
    EXPECT_EQ(cache.GetSyncStatus(2), 0);
    cache.Clear();
    EXPECT_EQ(cache.GetEntryCount(), 0);
    EXPECT_EQ(cache.GetWindowSize(), 0);
    EXPECT_TRUE(cache.GetUseOrder().empty());
}

}  // namespace
