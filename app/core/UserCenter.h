#pragma once
// The user centre and the logged-in user as the goods workspace and everything above it reach them: the
// member's stores with their own types. They derive from the foundation's narrow hooks
// (common/ServiceHooks.h), with the same calls returning the full types, so the layers below the
// workspace and the workspace reach one object and nothing casts back. Installing the user centre also
// installs it as the foundation's member directory. The operations are added here as their callers come.

#include "common/ServiceHooks.h"

#include "database/UserDB.h"

#include <cstdint>

class IGoodsGroup;

class ILoginedUser : public IMemberHooks {
public:
    // The member's goods store; null while none is open.
    CUserDB* GetUserDB() override = 0;
    // The built-in group that holds the search results (type 9); null while no group tree is loaded.
    virtual IGoodsGroup* GetQueryItemGroup() = 0;
    // The shop category mirrored by a goods group under OnlineSelling; 0 when none.
    virtual int64_t GetShopCategoryIdOfGroup(const QString& groupId) = 0;
    ~ILoginedUser() override = default;
};

class IUserCenter : public IMemberDirectory {
public:
    // The member currently logged in; null when nobody is.
    ILoginedUser* GetLoginedUser() override = 0;
    ~IUserCenter() override = default;
};

// The installed user centre; null until installed.
IUserCenter* GetUserCenter();

// Installs the user centre (not owned) and with it the foundation's member directory; null removes both.
void InstallUserCenter(IUserCenter* userCenter);
