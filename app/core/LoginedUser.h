#pragma once
// One member's open workspace (CLoginedUser): the member's goods, trade and picture stores, the goods-group
// tree, the item-category and shop-category trees, the member's own settings, the user-info record, and
// the groups under OnlineSelling that mirror the shop's own categories.
//
// The user centre (CUserCenter, app/core/UserCenter.h) makes one per logged-in member and destroys it at
// logout; destruction closes the data, so UserCfg.ini is saved on every way out. A logout also empties the
// process's cookie jar of the member's login (Network/InternetSession.h). Opening, closing and logging
// out run on the UI thread; the other operations also run on workers while the data stay open (each
// store picks the calling thread's connection). Nothing of one member outlives its object: the search
// results are dropped and the category list of the editor is read again for whoever logs in next.
//
// The login password hash stands for the password towards the marketplace: it is only handed to the
// code that logs in again and never reaches a log or an exception text.
//
// Implementation by job: opening, closing and the accessors (LoginedUser.cpp), the goods operations and
// user info (LoginedUserGoods.cpp), the shop-category groups (ShopCategoryGroups.cpp).

#include "app/core/Categories.h"
#include "app/core/ShopCategories.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/groups/GoodsGroupMgr.h"
#include "database/PicturesDB.h"
#include "database/TradeDB.h"
#include "database/UserDB.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class CLoginedUser : public ILoginedUser {
public:
    // Nothing open yet; the member's settings are read from UserCfg.ini (defaults without one) and the
    // user info has its defaults. `center` is the user centre that registers the object (not owned).
    CLoginedUser(IUserCenter& center, const QString& nick, const QString& passwordHash);
    ~CLoginedUser() override;
    CLoginedUser(const CLoginedUser&) = delete;
    CLoginedUser& operator=(const CLoginedUser&) = delete;

    IGoodsGroup* GetGroup(const QString& groupId) override;
    IGoodsGroup* GetRootGroup() override;
    IGoodsGroup* GetStockGroup() override;
    IGoodsGroup* GetTemplateGroup() override;
    IGoodsGroup* GetDustbinGroup() override;
    IGoodsGroup* GetOnlineSellingGroup() override;
    IGoodsGroup* GetOnlineStorageGroup() override;
    IGoodsGroup* GetContrabandGroup() override;
    IGoodsGroup* GetQueryItemGroup() override;
    void SearchGoods(const SGoodsRecord& criteria, const QStringList& groupIds,
                     std::vector<SGoodsQueryHit>& hits) override;

    int32_t OpenUserData() override;
    void Logout() override;
    void CloseUserData() override;
    bool SaveUserConfig() override;

    QString GetNick() override { return m_nick; }
    ICategories* GetCategories() override { return m_categories.get(); }
    IShopCategories* GetShopCategories() override { return m_shopCategories.get(); }
    CUserDB* GetUserDB() override { return m_userDB.get(); }
    CTradeDB* GetTradeDB() override { return m_tradeDB.get(); }
    CPicturesDB* GetPicturesDB() override { return m_picturesDB.get(); }
    QString GetPasswordHash() override { return m_passwordHash; }
    void SetPassword(const QString& password) override;
    CUserConfig& GetUserConfig() override { return *m_config.Get(); }
    void ReloadCategories() override;

    void SetGoodsSortOrder(const QString& column, bool ascending) override;
    void SetGoodsUploadResult(int64_t rowId, const QString& groupId, bool fileInUploadGroup,
                              const QString& message) override;
    void SetGoodsOnlineState(int64_t rowId, const QString& groupId, int32_t state) override;
    void GetToUploadGoods(std::vector<int64_t>& rowIds) override;
    void GetToPicMoveGoods(std::vector<int64_t>& rowIds) override;
    void GetGoodsUploadStruct(const std::vector<int64_t>& rowIds, std::vector<SGoodsUploadStruct>& rows) override;
    void SetAllGoodsNoUpload() override;
    QString BuildShopCategoryGroups() override;
    int64_t GetShopCategoryIdOfGroup(const QString& groupId) override;
    void SetUserInfo(const SUserInfo& info) override;
    const SUserInfo& GetUserInfo() override;
    void ReloadGoodsGroups() override;
    void UpdateGoodsAtTime(const QString& time) override;

private:
    // The goods store, or APPERR_NO_GOODS_STORE when the data are closed.
    CUserDB& Store();
    // The built-in group of a type; null while no tree is loaded.
    IGoodsGroup* BuiltinGroup(uint32_t type) const;
    // Fills both maps from the ShopCategoryMapGroup rows of group type 0.
    void LoadShopCategoryMap();
    // Moves one goods from its group into another.
    void MoveOneGoods(int64_t rowId, const QString& fromGroupId, IGoodsGroup* target);

    IUserCenter& m_center;
    std::unique_ptr<CUserDB> m_userDB;
    std::unique_ptr<CTradeDB> m_tradeDB;
    std::unique_ptr<CPicturesDB> m_picturesDB;
    std::unique_ptr<CGoodsGroupMgr> m_groups;
    std::unique_ptr<ICategories> m_categories;
    std::unique_ptr<IShopCategories> m_shopCategories;
    CDynamicConfig<CUserConfig> m_config;
    const QString m_nick;
    QString m_passwordHash;
    bool m_opened = false;
    std::map<int64_t, QString> m_groupOfShopCategory;  // shop category id -> group id
    std::map<QString, int64_t> m_shopCategoryOfGroup;  // group id -> shop category id
    SUserInfo m_userInfo;
};
