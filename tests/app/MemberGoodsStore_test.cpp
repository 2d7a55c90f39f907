// Reaching the logged-in member's goods store.

#include "app/core/MemberGoodsStore.h"

#include "support/RaisedCode.h"
#include "tests/app/SkuModelFixture.h"
#include "tests/common/FakeServices.h"

#include <gtest/gtest.h>

// No member exists at first, so both getters raise, and the nick getter raises the store's code
// too, not one of its own.
TEST(MemberGoodsStore, WithoutAMemberNothingIsReached) {
    EXPECT_EQ(test::RaisedCode([] { GetMemberGoodsStore(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));
    EXPECT_EQ(test::RaisedCode([] { GetMemberNick(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));

    // The foundation's hooks alone are no user centre of the workspace.
    test::FakeServices services;
    EXPECT_EQ(test::RaisedCode([] { GetMemberGoodsStore(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));
    EXPECT_EQ(test::RaisedCode([] { GetMemberNick(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));
}

TEST(MemberGoodsStore, AMemberWithoutAnOpenStoreHasANickButNoStore) {
    // A null store stands for a member whose store is not open; the nick does not depend on it.
    test::LoggedInWorkspaceMember member(nullptr, QStringLiteral("seller"));
    EXPECT_EQ(test::RaisedCode([] { GetMemberGoodsStore(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));
    EXPECT_EQ(GetMemberNick(), QStringLiteral("seller"));
}

TEST(MemberGoodsStore, TheMembersGoodsStoreAndNickAreReached) {
    auto store = test::OpenStore();
    // member gets only the raw pointer, so store is declared first and is destroyed after it.
    test::LoggedInWorkspaceMember member(store.get());
    // Comparing addresses proves that the caller gets the member's own store object, not a copy.
    EXPECT_EQ(&GetMemberGoodsStore(), store.get());
    EXPECT_EQ(GetMemberNick(), test::TestNick());
}
