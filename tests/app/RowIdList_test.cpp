// The row-id list of a goods group: order kept and entries counted through removals, appends of ids removed
// before, and the gaps closed at any point.

#include "app/core/groups/RowIdList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The list as a plain vector scanned whole for each removal, as a model of what CRowIdList must give.
int32_t RemoveByScan(std::vector<int64_t>& list, const std::vector<int64_t>& ids) {
    const auto kept = std::remove_if(list.begin(), list.end(),
                                     [&](int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    const int32_t removed = int32_t(list.end() - kept);
    list.erase(kept, list.end());
    return removed;
}

TEST(RowIdList, RemovalsKeepTheOrderOfTheOthersAndCountWhatLeft) {
    CRowIdList list;
    list.Assign({5, 3, 9, 1, 7, 2});
    EXPECT_EQ(list.Remove({9}), 1);
    EXPECT_EQ(list.Size(), 5u);
    // An id not listed, and one given twice, take nothing more.
    EXPECT_EQ(list.Remove({42, 1, 1}), 1);
    EXPECT_EQ(list.Size(), 4u);
    EXPECT_EQ(list.Ids(), (std::vector<int64_t>{5, 3, 7, 2}));
    EXPECT_EQ(list.Remove({}), 0);
    EXPECT_EQ(list.Remove({2, 5}), 2);
    EXPECT_EQ(list.Ids(), (std::vector<int64_t>{3, 7}));
}

TEST(RowIdList, AnIdRemovedAndAppendedAgainIsListedOnceAtTheEnd) {
    CRowIdList list;
    list.Assign({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(list.Remove({2}), 1);
    list.Append({2});
    EXPECT_EQ(list.Size(), 8u);
    EXPECT_EQ(list.Ids(), (std::vector<int64_t>{1, 3, 4, 5, 6, 7, 8, 2}));
    // Removed again before the gap closes: neither entry stays.
    EXPECT_EQ(list.Remove({3}), 1);
    list.Append({3});
    EXPECT_EQ(list.Remove({3}), 1);
    EXPECT_EQ(list.Ids(), (std::vector<int64_t>{1, 4, 5, 6, 7, 8, 2}));
}

TEST(RowIdList, EveryEntryOfAnIdLeavesAndCounts) {
    CRowIdList list;
    list.Assign({4, 6, 4, 8});
    list.Append({4});
    EXPECT_EQ(list.Remove({4}), 3);
    EXPECT_EQ(list.Ids(), (std::vector<int64_t>{6, 8}));
}

TEST(RowIdList, AssignAndClearForgetEarlierRemovals) {
    CRowIdList list;
    list.Assign({1, 2, 3, 4});
    EXPECT_EQ(list.Remove({1}), 1);
    list.Assign({1, 2});
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.Ids(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(list.Remove({1}), 1);
    list.Clear();
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(list.Remove({2}), 0);
    list.Append({2, 1});
    EXPECT_EQ(list.Ids(), (std::vector<int64_t>{2, 1}));
}

// Removals and appends in any mix, the order read between them at random, give what a scan of the whole
// list gives.
TEST(RowIdList, AnyMixOfMovesGivesWhatAScanOfTheWholeListGives) {
    std::mt19937 random(20261218);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<int64_t> model;
        for (int64_t id = 1; id <= 60; ++id)
            model.push_back(id * 7 % 61);
        CRowIdList list;
        list.Assign(model);
        for (int step = 0; step < 200; ++step) {
            std::vector<int64_t> ids;
            const int count = int(random() % 3);
            for (int i = 0; i < count; ++i)
                ids.push_back(int64_t(random() % 70));
            switch (random() % 4) {
            case 0:
                model.insert(model.end(), ids.begin(), ids.end());
                list.Append(ids);
                break;
            case 3:
                ASSERT_EQ(list.Ids(), model);
                [[fallthrough]];
            default:
                ASSERT_EQ(list.Remove(ids), RemoveByScan(model, ids));
            }
            ASSERT_EQ(list.Size(), model.size());
        }
        EXPECT_EQ(list.Ids(), model);
    }
}

}  // namespace
