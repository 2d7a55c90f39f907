/*
 * Follows child-to-parent pairs upward from a start id and checks the id where the walk ends.
 */
#include "app/core/dataservice/RootCategory.h"

#include "tests/common/FakeServices.h"

#include <gtest/gtest.h>

TEST(RootCategory, ATopCategoryIsItsOwnRootAndAChainEndsAtItsTop) {
    test::FakeGoodsStore store;
    store.parents = {{30, 20}, {20, 10}, {10, 0}, {40, -1}};
    EXPECT_EQ(FindRootCategoryId(store, 10), 10);
    EXPECT_EQ(FindRootCategoryId(store, 30), 10);
    EXPECT_EQ(FindRootCategoryId(store, 20), 10);
    EXPECT_EQ(FindRootCategoryId(store, 40), 40);  // a negative parent is no parent
    EXPECT_EQ(FindRootCategoryId(store, 99), 99);  // unknown to the store
}

TEST(RootCategory, AParentCycleEndsTheWalkInsteadOfLoopingForEver) {
    test::FakeGoodsStore store;
    // The walk ends at the last id before one already visited: 1, 2, 3 would return to 1, so 3 is
    // the answer. From 7 the repeat is 8, not the start, so comparing with the start alone would
    // never end.
    store.parents = {{1, 2}, {2, 3}, {3, 1}, {5, 5}, {7, 8}, {8, 9}, {9, 8}};
    EXPECT_EQ(FindRootCategoryId(store, 1), 3);
    EXPECT_EQ(FindRootCategoryId(store, 2), 1);
    EXPECT_EQ(FindRootCategoryId(store, 5), 5);
    EXPECT_EQ(FindRootCategoryId(store, 7), 9);  // a cycle above the start
}
