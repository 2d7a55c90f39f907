// Reaching the logged-in member's goods store.

#include "app/MemberGoodsStore.h"

#include "tests/app/SkuModelFixture.h"
#include "tests/common/FakeServices.h"

#include <gtest/gtest.h>

TEST(MemberGoodsStore, WithoutAMemberNothingIsReached) {
    EXPECT_EQ(test::CodeOf([] { GetMemberGoodsStore(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));
    EXPECT_EQ(test::CodeOf([] { GetMemberNick(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));

    test::FakeServices services;  // a member whose store is no goods store
    EXPECT_EQ(test::CodeOf([] { GetMemberGoodsStore(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));
    EXPECT_EQ(GetMemberNick(), QStringLiteral("seller"));
    services.LogOut();
    EXPECT_EQ(test::CodeOf([] { GetMemberGoodsStore(); }), QStringLiteral("APPERR_NO_GOODS_STORE"));
}

TEST(MemberGoodsStore, TheMembersGoodsStoreAndNickAreReached) {
    auto store = test::OpenStore();
    test::LoggedInStoreMember member(store.get());
    EXPECT_EQ(&GetMemberGoodsStore(), store.get());
    EXPECT_EQ(GetMemberNick(), test::TestNick());
}
