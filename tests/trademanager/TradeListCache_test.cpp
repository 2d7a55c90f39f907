// The trade list's row cache: keys and positions, one read per hint of missing rows, the window, the
// capacity and the least recently used entries going first, and the rows of a real trade store.

#include "TradeManager/TradeListCache.h"

#include "database/TradeDB.h"
#include "tests/database/TradeStoreFixture.h"

#include <gtest/gtest.h>

namespace {

// Rows whose receiver names the key, and a count of the keys read.
class TradeListCacheTest : public testing::Test {
protected:
    // Position p holds the key 1000 + p and the row's receiver name is that key as text, so one
    // expected string checks both the key lookup and the row that was read.
    std::unique_ptr<CTradeListCache> Cache(int32_t capacity, int count) {
        std::vector<int64_t> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(1000 + i);
        // The reader counts in the fixture through this, so a cache must not outlive the test
        // object that made it.
        auto cache = std::make_unique<CTradeListCache>(
            [this](const std::vector<int64_t>& rowIds, std::vector<STradeListRow>& rows) {
                for (int64_t rowId : rowIds) {
                    STradeListRow row;
                    row.receiver_name = QString::number(rowId);
                    rows.push_back(row);
                    // This counts rows asked for, while GetReadCount counts calls; together they
                    // tell one read of six rows from six reads of one.
                    ++rowsRead;
                }
            },
            capacity);
        cache->SetRowIds(keys);
        return cache;
    }
    int rowsRead = 0;
};

TEST_F(TradeListCacheTest, KeysAndPositionsAnswerBothWays) {
    const auto owned = Cache(4, 10);
    CTradeListCache& cache = *owned;
    EXPECT_EQ(cache.GetRowCount(), 10);
    EXPECT_EQ(cache.GetRowId(0), 1000);
    EXPECT_EQ(cache.GetRowId(9), 1009);
    EXPECT_EQ(cache.GetRowId(10), -1);
    EXPECT_EQ(cache.GetRowId(-1), -1);
    EXPECT_EQ(cache.FindPosition(1007), 7);
    // FindPosition takes a key, and 7 is a position here, not a key.
    EXPECT_EQ(cache.FindPosition(7), -1);
    // No Hint came before, so GetText has to fetch the row itself.
    EXPECT_EQ(cache.GetText(3, CellReceiverName), QStringLiteral("1003"));
    // 18 is the first number past the vocabulary, whose cells run from 0 to 17.
    for (int32_t cell : {-1, 18, 99})
        EXPECT_TRUE(cache.GetText(3, cell).isEmpty()) << cell;
    EXPECT_TRUE(cache.GetText(10, CellReceiverName).isEmpty()) << "past the end";
    // A row of empty fields would show 未知状态 in this cell, so an empty string proves that no
    // default row was formatted.
    EXPECT_EQ(cache.GetText(10, CellShippingType), QString()) << "no row, not a row of empty fields";
}

TEST_F(TradeListCacheTest, AHintReadsTheMissingRowsOnceAndNothingInsideItsWindow) {
    const auto owned = Cache(8, 100);
    CTradeListCache& cache = *owned;
    // Both ends belong to the range: 0 to 5 is six rows in one call.
    cache.Hint(0, 5);
    EXPECT_EQ(cache.GetReadCount(), 1);
    EXPECT_EQ(rowsRead, 6);
    for (int32_t position = 0; position <= 5; ++position)
        EXPECT_EQ(cache.GetText(position, CellReceiverName), QString::number(1000 + position));
    cache.Hint(2, 4);
    EXPECT_EQ(cache.GetReadCount(), 1);
    // A range overlapping the window reads only its new rows.
    cache.Hint(4, 7);
    // 4 and 5 are cached, so the second call asks for 6 and 7 alone and the row count goes from 6
    // to 8.
    EXPECT_EQ(cache.GetReadCount(), 2);
    EXPECT_EQ(rowsRead, 8);
    // A range longer than the capacity is cut to its first `capacity` positions.
    cache.Hint(50, 80);
    // The 31 positions are cut to 50..57, which fill all 8 entries and push out the earlier ones.
    EXPECT_EQ(cache.GetEntryCount(), 8);
    EXPECT_TRUE(cache.IsCached(57));
    EXPECT_FALSE(cache.IsCached(58));
    // Positions past the end are not asked for.
    cache.Hint(96, 103);
    EXPECT_TRUE(cache.IsCached(99));
    EXPECT_EQ(rowsRead, 8 + 8 + 4);
}

TEST_F(TradeListCacheTest, TheLeastRecentlyUsedRowsGoFirst) {
    const auto owned = Cache(4, 20);
    CTradeListCache& cache = *owned;
    cache.Hint(0, 3);
    cache.GetText(1, CellReceiverName);
    cache.GetText(0, CellReceiverName);
    // The order runs from the oldest use to the newest: 0, 1, 2, 3 after the hint, then reading 1
    // and 0 moves each to the end.
    EXPECT_EQ(cache.GetUseOrder(), (std::vector<int32_t>{2, 3, 1, 0}));
    cache.Hint(10, 11);
    EXPECT_EQ(cache.GetUseOrder(), (std::vector<int32_t>{1, 0, 10, 11}));
    // Cached positions of a new range become the most recent before anything is evicted.
    cache.Hint(0, 2);
    // 0 and 1 move behind 10 and 11 first, so making room for 2 costs 10. Evicting before that
    // move would have dropped 1, which the range needs.
    EXPECT_EQ(cache.GetUseOrder(), (std::vector<int32_t>{11, 0, 1, 2}));
    EXPECT_EQ(cache.GetEntryCount(), 4);

    cache.Clear();
    EXPECT_EQ(cache.GetEntryCount(), 0);
    EXPECT_EQ(cache.GetRowCount(), 20) << "the keys stay";
    const int before = rowsRead;
    EXPECT_EQ(cache.GetText(0, CellReceiverName), QStringLiteral("1000"));
    EXPECT_EQ(rowsRead, before + 1) << "texts are read anew";

    cache.SetRowIds({7, 8});
    EXPECT_EQ(cache.GetEntryCount(), 0);
    EXPECT_EQ(cache.FindPosition(1000), -1);
    EXPECT_EQ(cache.FindPosition(8), 1);
}

TEST(TradeListStoreCache, RowsComeFromTheStoreAndADeletedTradeShowsEmptyCells) {
    const QString nick = QStringLiteral("卖家Cache");
    test::MakeMemberFolder(nick);
    CTradeDB store(nick);
    CTradeInfo trade = test::MakeTrade(QStringLiteral("5200000001"), 2);
    trade.receiver_state = QStringLiteral("浙江省");
    ASSERT_EQ(store.InsertTrades(trade), 1);
    std::vector<int64_t> rowIds;
    store.GetAllTradeRowIds(rowIds);
    ASSERT_EQ(rowIds.size(), 1u);
    CTradeListCache cache(store, 16);
    // The store holds one trade, so the second key names no row, as after a deletion.
    cache.SetRowIds({rowIds[0], rowIds[0] + 1000});
    EXPECT_EQ(cache.GetText(0, CellBuyerNick), QStringLiteral("买家5200000001"));
    EXPECT_EQ(cache.GetText(0, CellTotalPrice), QStringLiteral("90.00元"));
    EXPECT_EQ(cache.GetText(0, CellReceiverAddress), QStringLiteral("浙江省"));
    EXPECT_EQ(cache.GetText(0, CellQuantity), QStringLiteral("4件"));
    // A key without a stored row is formatted as a default row, unlike a position without a key,
    // which gives an empty string.
    EXPECT_EQ(cache.GetText(1, CellShippingType), QStringLiteral("未知状态"));
    EXPECT_EQ(cache.GetText(1, CellExpressPrintStatus), QStringLiteral("未打印"));
    EXPECT_EQ(cache.GetText(1, CellTotalPrice), QStringLiteral("0.00元"));
    // Fetched rows carry the stored values: the type is the code fixed, not its cell text 一口价.
    const std::vector<STradeListRow> rows = cache.FetchRowsByIds({rowIds[0]});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, QStringLiteral("fixed"));
    EXPECT_TRUE(cache.FetchRowsByIds({}).empty());
}

}  // namespace
