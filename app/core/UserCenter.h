#pragma once
// The user centre and the logged-in user as the goods workspace and everything above it reach them: the
// member's stores with their own types. They derive from the foundation's narrow hooks
// (common/ServiceHooks.h), with the same calls returning the full types, so the layers below the
// workspace and the workspace reach one object and nothing casts back. Installing the user centre also
// installs it as the foundation's member directory.
//
// IUserCenter checks members against the machine's member list (Common.db), keeps one ILoginedUser per
// logged-in member name and knows the current one; ILoginedUser is one member's open workspace
// (CLoginedUser, app/core/LoginedUser.h). Both are used on the UI thread and on workers without a lock of
// their own; only the UI thread logs in, opens, closes and logs out.

#include "common/ServiceHooks.h"

#include "database/CommonDB.h"
#include "database/UserDB.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CPicturesDB;
class CTradeDB;
class CUserConfig;
class ICategories;
class IGoodsGroup;
class IShopCategories;

class ILoginedUser : public IMemberHooks {
public:
    // ---- groups ------------------------------------------------------------------------------------

    // The group of that id; the root group for an empty or unknown id. The groups below are null while
    // the data are closed (or the store has no such built-in group).
    virtual IGoodsGroup* GetGroup(const QString& groupId) = 0;
    virtual IGoodsGroup* GetRootGroup() = 0;
    virtual IGoodsGroup* GetStockGroup() = 0;
    virtual IGoodsGroup* GetTemplateGroup() = 0;
    virtual IGoodsGroup* GetDustbinGroup() = 0;
    virtual IGoodsGroup* GetOnlineSellingGroup() = 0;
    virtual IGoodsGroup* GetOnlineStorageGroup() = 0;
    virtual IGoodsGroup* GetContrabandGroup() = 0;
    // The built-in group that holds the search results (type 9).
    virtual IGoodsGroup* GetQueryItemGroup() = 0;
    // The goods search of the store over the groups.
    virtual void SearchGoods(const SGoodsRecord& criteria, const QStringList& groupIds,
                             std::vector<SGoodsQueryHit>& hits) = 0;

    // ---- the member's data -------------------------------------------------------------------------

    // Opens the goods, trade and picture stores, the shop-category map, the group tree and both category
    // trees, makes this member the current one and stores the user info the login brought. Returns 0; a
    // store failure raises CXException, and what was opened before stays until CloseUserData.
    virtual int32_t OpenUserData() = 0;
    // Has the user centre remove and destroy this object; it must not be used afterwards.
    virtual void Logout() = 0;
    // Closes everything OpenUserData opened and saves the settings; on closed data it only saves them.
    virtual void CloseUserData() = 0;
    // Writes the settings to UserCfg.ini; false when the file could not be written (the old file stays).
    virtual bool SaveUserConfig() = 0;
    QString GetNick() override = 0;
    // Null while the data are closed.
    virtual ICategories* GetCategories() = 0;
    virtual IShopCategories* GetShopCategories() = 0;
    CUserDB* GetUserDB() override = 0;
    virtual CTradeDB* GetTradeDB() = 0;
    virtual CPicturesDB* GetPicturesDB() = 0;
    // The login password hash: a credential, for logging in again only.
    QString GetPasswordHash() override = 0;
    // Replaces the login password hash by that of the password.
    virtual void SetPassword(const QString& password) = 0;
    // The member's settings, changed in place on the UI thread; valid for the object's life.
    virtual CUserConfig& GetUserConfig() = 0;
    // Reads the item-category tree, then the shop-category tree, again.
    virtual void ReloadCategories() = 0;

    // ---- goods -------------------------------------------------------------------------------------

    // Stores the order and has every group read its list again in it.
    virtual void SetGoodsSortOrder(const QString& column, bool ascending) = 0;
    // Moves the goods from its group into the Upload group (flag set) or the Error group and stores the
    // upload result (UploadStatus 301 or 300, not for upload, the message).
    virtual void SetGoodsUploadResult(int64_t rowId, const QString& groupId, bool fileInUploadGroup,
                                      const QString& message) = 0;
    // Moves the goods into OnlineSelling (1), OnlineStorage (2) or Contraband (3) and marks it not for
    // upload.
    virtual void SetGoodsOnlineState(int64_t rowId, const QString& groupId, int32_t state) = 0;
    virtual void GetToUploadGoods(std::vector<int64_t>& rowIds) = 0;
    virtual void GetToPicMoveGoods(std::vector<int64_t>& rowIds) = 0;
    virtual void GetGoodsUploadStruct(const std::vector<int64_t>& rowIds, std::vector<SGoodsUploadStruct>& rows) = 0;
    // Marks every goods marked for upload not for upload, on the calling thread's connection.
    virtual void SetAllGoodsNoUpload() = 0;
    // Rebuilds the groups under OnlineSelling that mirror the shop categories, as one whole: a store
    // failure raises CXException and leaves the earlier groups and map rows. Returns the catalogue text
    // naming every category that got no group: those whose name is taken under their parent, then those
    // below one of them or under a parent that is not listed; an empty text when each got its group.
    virtual QString BuildShopCategoryGroups() = 0;
    // The shop category mirrored by a goods group under OnlineSelling; 0 when none.
    virtual int64_t GetShopCategoryIdOfGroup(const QString& groupId) = 0;
    virtual void UpdateGoodsAtTime(const QString& time) = 0;
    // Destroys the group tree and reads a new one from the store; groups handed out before are gone.
    virtual void ReloadGoodsGroups() = 0;

    // ---- user info ---------------------------------------------------------------------------------

    // Takes the record (keeping the known shop services when it brings -1 for them) and, while the
    // goods store is open, stores it.
    virtual void SetUserInfo(const SUserInfo& info) = 0;
    // The record; read from the member's UserInfo row first while the cached one has no user name.
    const SUserInfo& GetUserInfo() override = 0;

    ~ILoginedUser() override = default;
};

class IUserCenter : public IMemberDirectory {
public:
    // Checks the member locally (Common.db); `error` gets 0, 2 (never logged in on this machine) or 3
    // (wrong password). On success returns the member's registered object unchanged, or makes, registers
    // and makes current a new one; null on an error.
    virtual ILoginedUser* Login(const QString& nick, const QString& password, bool force, int32_t& error) = 0;
    // The member currently logged in; null when nobody is.
    ILoginedUser* GetLoginedUser() override = 0;
    virtual void SetLoginedUser(ILoginedUser* user) = 0;
    // Destroys the object (closing its data) when it is the one registered for its name; null or
    // another object changes nothing.
    virtual void RemoveLoginedUser(ILoginedUser* user) = 0;
    virtual void SaveUserPassword(const QString& nick, const QString& password, bool remember) = 0;
    virtual void ClearUserPassword(const QString& nick) = 0;
    // Replaces the list by the member names of Common.db, sorted and without duplicates.
    virtual void GetUserList(QStringList& nicks) = 0;
    virtual bool IsPasswordRemembered(const QString& nick) = 0;
    virtual void SetRememberPassword(const QString& nick, bool remember) = 0;
    ~IUserCenter() override = default;
};

class CUserCenter : public IUserCenter {
public:
    // Opens (creating when missing) Common.db of the application folders.
    CUserCenter();
    // Destroys every logged-in member, each closing its data.
    ~CUserCenter() override;
    CUserCenter(const CUserCenter&) = delete;
    CUserCenter& operator=(const CUserCenter&) = delete;

    ILoginedUser* Login(const QString& nick, const QString& password, bool force, int32_t& error) override;
    ILoginedUser* GetLoginedUser() override { return m_current; }
    void SetLoginedUser(ILoginedUser* user) override;
    void RemoveLoginedUser(ILoginedUser* user) override;
    void SaveUserPassword(const QString& nick, const QString& password, bool remember) override;
    void ClearUserPassword(const QString& nick) override;
    void GetUserList(QStringList& nicks) override;
    bool IsPasswordRemembered(const QString& nick) override;
    void SetRememberPassword(const QString& nick, bool remember) override;

private:
    std::set<QString> m_rememberedNicks;
    std::map<QString, std::unique_ptr<ILoginedUser>> m_users;
    CCommonDB m_commonDB;
    ILoginedUser* m_current = nullptr;
};

// The installed user centre; null until installed.
IUserCenter* GetUserCenter();

// Installs the user centre (not owned) and with it the foundation's member directory; null removes both.
void InstallUserCenter(IUserCenter* userCenter);
