#pragma once
// The member logged in for the length of a workspace test, installed as the workspace's user centre: the
// given goods store and nick, a user-info record the test may change, the QueryItem group and the
// shop categories of the goods groups as the test sets them. It stands in for the real user centre
// (app/core/UserCenter.h) where a test works on a store of its own: every other operation answers
// null, nothing or 0 (a login fails with error 2).

#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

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

    // Everything else the stand-in does not model.
    IGoodsGroup* GetGroup(const QString&) override { return nullptr; }
    IGoodsGroup* GetRootGroup() override { return nullptr; }
    IGoodsGroup* GetStockGroup() override { return nullptr; }
    IGoodsGroup* GetTemplateGroup() override { return nullptr; }
    IGoodsGroup* GetDustbinGroup() override { return nullptr; }
    IGoodsGroup* GetOnlineSellingGroup() override { return nullptr; }
    IGoodsGroup* GetOnlineStorageGroup() override { return nullptr; }
    IGoodsGroup* GetContrabandGroup() override { return nullptr; }
    void SearchGoods(const SGoodsRecord&, const QStringList&, std::vector<SGoodsQueryHit>&) override {}
    int32_t OpenUserData() override { return 0; }
    void Logout() override {}
    void CloseUserData() override {}
    bool SaveUserConfig() override { return true; }
    ICategories* GetCategories() override { return nullptr; }
    IShopCategories* GetShopCategories() override { return nullptr; }
    CTradeDB* GetTradeDB() override { return nullptr; }
    CPicturesDB* GetPicturesDB() override { return nullptr; }
    void SetPassword(const QString&) override {}
    CUserConfig& GetUserConfig() override { return config; }
    void ReloadCategories() override {}
    void SetGoodsSortOrder(const QString&, bool) override {}
    void SetGoodsUploadResult(int64_t, const QString&, bool, const QString&) override {}
    void SetGoodsOnlineState(int64_t, const QString&, int32_t) override {}
    void GetToUploadGoods(std::vector<int64_t>&) override {}
    void GetToPicMoveGoods(std::vector<int64_t>&) override {}
    void GetGoodsUploadStruct(const std::vector<int64_t>&, std::vector<SGoodsUploadStruct>&) override {}
    void SetAllGoodsNoUpload() override {}
    QString BuildShopCategoryGroups() override { return QString(); }
    void UpdateGoodsAtTime(const QString&) override {}
    void ReloadGoodsGroups() override {}
    void SetUserInfo(const SUserInfo& record) override { info = record; }
    ILoginedUser* Login(const QString&, const QString&, bool, int32_t& error) override {
        error = 2;
        return nullptr;
    }
    void SetLoginedUser(ILoginedUser*) override {}
    void RemoveLoginedUser(ILoginedUser*) override {}
    void SaveUserPassword(const QString&, const QString&, bool) override {}
    void ClearUserPassword(const QString&) override {}
    void GetUserList(QStringList& nicks) override { nicks.clear(); }
    bool IsPasswordRemembered(const QString&) override { return false; }
    void SetRememberPassword(const QString&, bool) override {}

    SUserInfo info;
    CUserConfig config;
    IGoodsGroup* queryItemGroup = nullptr;
    std::map<QString, int64_t> shopCategories;  // group id to shop category
};

}  // namespace test
