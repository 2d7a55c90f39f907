#pragma once
// What the layers below the workspace ask of the higher services: of the data service, how to read a
// result code and the marketplace's time; of the user centre, the logged-in member's nick, user info and
// password hash; of the member's goods store, a few lookups. These are narrow hooks for exactly those
// calls. The full interfaces live with the types they return: the data service's faces by job, joined in
// IWebKiss (app/core/WebKiss.h), the user centre's and the logged-in user's in the workspace
// (app/core/UserCenter.h); each derives from its hook here, and installing it there installs the hook.
// Tests install stand-ins.

#include <QString>

#include <cstdint>
#include <functional>

// The member's user-info record: quotas and shop services from the marketplace, kept in the goods
// store's UserInfo row (all fields but UserId and promotedType_).
struct SUserInfo {
    QString UserId;         // the marketplace's user identifier; not stored
    QString UserName;       // the member name, key of the stored row (sent as session_uid)
    int32_t UserType = 0;   // 0: an ordinary seller
    int32_t PicCount = 1;   // picture quota
    int32_t PicSize = 120;  // picture size limit
    int32_t SkuPicCount = 0;
    int32_t SkuPicSize = 0;
    int32_t RepostLevel = 0;
    int32_t Is_Service_W_Shop = 0;  // service flags: 8 consumer protection, 4 category permission
    int32_t MediaSupport = 0;
    QString DbNum;
    int32_t promotedType_ = 2;  // not stored
    bool FastDeliver_ = false;
    int32_t VerticalMarket = 0;
};

// Lookups of the member's goods store.
class IGoodsStoreLookups {
public:
    // The member whose store it is.
    virtual QString GetMemberName() const = 0;
    // Copies the category's feature text into `features`; leaves it as it was when the store has no such
    // category.
    virtual void GetCategoryFeatures(int64_t categoryId, QString& features) = 0;
    // How many picture rows, and how many video rows as their preview picture, carry the name.
    virtual int32_t GetPicUseCount(const QString& pictureName) = 0;
    virtual int32_t GetVideoUseCount(const QString& pictureName) = 0;
    // Copies the category's parent id into `parentId`; leaves it as it was when the store has no such
    // category.
    virtual void GetParentCategoryId(int64_t categoryId, int64_t& parentId) = 0;
    // The version the goods store read from its file when it was opened, before upgrading itself; -1
    // when it read none (a store created new). The trade store chooses its upgrade steps by it.
    virtual double GetOpenedVersion() = 0;
    virtual ~IGoodsStoreLookups() = default;
};

// The data service: every operation answers with a result code ("1000" for success) and a message.
class IDataServiceHooks {
public:
    // Exactly "1000" (case and blanks count: "1000 " is no success).
    virtual bool IsSuccessCode(const QString& code) = 0;
    // True for an expired or invalid member session: "601", "26" or "27", or the form "code:N,subcode:..."
    // whose number is 26 or 27, whatever its sub-code.
    virtual bool IsSessionErrorCode(const QString& code) = 0;
    // The marketplace's current time; raises CXException (HTTPCTLERR_GET_SERVERTIME) on a transport failure.
    virtual void GetServerTime(QString& serverTime, QString& code, QString& message) = 0;
    // The top-level category above a category, following the store's parent links; sends nothing. A
    // cycle in the links ends the walk.
    virtual int64_t GetRootCategoryId(IGoodsStoreLookups* store, int64_t categoryId) = 0;
    virtual ~IDataServiceHooks() = default;
};

// The session of the member who is logged in.
class IMemberHooks {
public:
    virtual QString GetNick() = 0;
    virtual IGoodsStoreLookups* GetUserDB() = 0;
    virtual const SUserInfo& GetUserInfo() = 0;
    // The login password hash kept for the session; renewing an expired session logs in again with it.
    virtual QString GetPasswordHash() = 0;
    virtual ~IMemberHooks() = default;
};

// Who is logged in.
class IMemberDirectory {
public:
    // The member currently logged in; null when nobody is.
    virtual IMemberHooks* GetLoginedUser() = 0;
    virtual ~IMemberDirectory() = default;
};

// The installed hooks; null until installed.
IDataServiceHooks* GetDataServiceHooks();
IMemberDirectory* GetMemberDirectory();
// The logged-in member through the installed directory; null without a directory or a member.
IMemberHooks* GetLoggedInMemberHooks();

// Re-validates the logged-in member's marketplace session from a worker thread; false without a data
// service or a logged-in member.
bool ValidateUserSession();

// Installation by the data service and the user centre (and by tests). Passing null removes a hook.
void InstallDataServiceHooks(IDataServiceHooks* service);
void InstallMemberDirectory(IMemberDirectory* directory);
void InstallSessionValidator(std::function<bool()> validator);
