#pragma once
// The member logged in for the length of a workspace test, installed as the workspace's user centre: the
// given goods store and nick, a user-info record the test may change, the QueryItem group and the
// shop categories of the goods groups as the test sets them.

#include "app/core/UserCenter.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QString>

#include <cstdint>
#include <map>

namespace test {

class LoggedInWorkspaceMember : public TLoggedInMember<ILoginedUser, IUserCenter, CUserDB, &InstallUserCenter> {
public:
    using TLoggedInMember::TLoggedInMember;

    const SUserInfo& GetUserInfo() override { return info; }
    IGoodsGroup* GetQueryItemGroup() override { return queryItemGroup; }
    int64_t GetShopCategoryIdOfGroup(const QString& groupId) override {
        const auto found = shopCategories.find(groupId);
        return found == shopCategories.end() ? 0 : found->second;
    }

    SUserInfo info;
    IGoodsGroup* queryItemGroup = nullptr;
    std::map<QString, int64_t> shopCategories;  // group id to shop category
};

}  // namespace test
