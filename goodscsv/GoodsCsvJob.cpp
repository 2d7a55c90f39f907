/*
 * Points a transfer job at one member's store and shop categories.
 */
#include "goodscsv/GoodsCsvJob.h"

#include "app/core/UserCenter.h"

// All four fields are overwritten, so nothing of an earlier member stays.
void SetJobMember(SGoodsCsvJob& job, ILoginedUser* member) {
    job.Store = member ? member->GetUserDB() : nullptr;
    job.Nick = member ? member->GetNick() : QString();
    job.UserInfo = member ? member->GetUserInfo() : SUserInfo();
    job.ShopCategories = member ? member->GetShopCategories() : nullptr;
}
