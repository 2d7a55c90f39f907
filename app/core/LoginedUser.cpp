// Opening and closing the member's data, the groups and trees, the settings and the password hash.

#include "app/core/LoginedUser.h"

#include "Network/InternetSession.h"
#include "app/core/groups/QueryGoodsGroup.h"
#include "common/AppPathes.h"
#include "common/PasswordHash.h"
#include "common/XException.h"

#include <vector>

CLoginedUser::CLoginedUser(IUserCenter& center, const QString& nick, const QString& passwordHash)
    : m_center(center), m_nick(nick), m_passwordHash(passwordHash) {
    m_config.LoadFromFile(GetUserConfigPath(m_nick));
}

CLoginedUser::~CLoginedUser() {
    try {
        CloseUserData();
    } catch (...) {
        // A destructor lets nothing escape; the stores are gone either way.
    }
}

CUserDB& CLoginedUser::Store() {
    if (!m_userDB) {
        CXException exception(QStringLiteral("LoginedUser"), __LINE__);
        exception.Throw(QStringLiteral("APPERR_NO_GOODS_STORE"), QString(),
                        QStringLiteral("The member's data are not open."));
    }
    return *m_userDB;
}

int32_t CLoginedUser::OpenUserData() {
    // Search results of whoever was logged in before point into that member's groups. Opening data that
    // are open already replaces the stores: the trees built on the old ones go first, never left
    // looking at a store that is gone.
    ClearQueryGoodsGroups();
    m_shopCategories.reset();
    m_categories.reset();
    m_groups.reset();

    // All three stores or none: a store that cannot be opened (damaged, a disk that is full, a repair
    // that stopped half-way, which every opening refuses) leaves the data closed, not half open.
    auto userDB = std::make_unique<CUserDB>(m_nick);
    auto tradeDB = std::make_unique<CTradeDB>(m_nick);
    auto picturesDB = std::make_unique<CPicturesDB>(m_nick);
    m_userDB = std::move(userDB);
    m_tradeDB = std::move(tradeDB);
    m_picturesDB = std::move(picturesDB);

    LoadShopCategoryMap();

    m_groups = std::make_unique<CGoodsGroupMgr>(*m_userDB, this);
    m_groups->Load();

    m_categories = std::make_unique<CCategories>(*m_userDB);
    m_categories->Load();
    m_shopCategories = std::make_unique<CShopCategories>(*m_userDB);
    m_shopCategories->Load();

    m_center.SetLoginedUser(this);
    // The login dialog sets the user info it had from the marketplace before the stores were open.
    if (!m_userInfo.UserName.isEmpty())
        m_userDB->UpdateOrInsertUserInfo(m_userInfo);
    m_opened = true;
    return 0;
}

void CLoginedUser::CloseUserData() {
    // The search results and the group tree point into the goods store, so they go before it.
    if (m_groups)
        ClearQueryGoodsGroups();
    m_groups.reset();
    m_categories.reset();
    m_shopCategories.reset();
    m_groupOfShopCategory.clear();
    m_shopCategoryOfGroup.clear();
    m_userDB.reset();
    m_tradeDB.reset();
    m_picturesDB.reset();
    SaveUserConfig();
    m_opened = false;
}

void CLoginedUser::Logout() {
    const QString nick = m_nick;  // the removal destroys this object
    m_center.RemoveLoginedUser(this);
    // Nothing of the member's login goes with a request made after its log-out.
    CInternetProtocols::instance()->EndMemberLogin(nick);
}

bool CLoginedUser::SaveUserConfig() {
    // A failed save leaves the previous file in place; callers that edit settings in a dialog report it.
    return m_config.SaveToFile(GetUserConfigPath(m_nick));
}

void CLoginedUser::SetPassword(const QString& password) { m_passwordHash = MakeLoginPasswordHash(password); }

void CLoginedUser::ReloadCategories() {
    if (m_categories)
        m_categories->Load();
    if (m_shopCategories)
        m_shopCategories->Load();
}

void CLoginedUser::ReloadGoodsGroups() {
    ClearQueryGoodsGroups();
    m_groups.reset();
    auto groups = std::make_unique<CGoodsGroupMgr>(Store(), this);
    groups->Load();
    m_groups = std::move(groups);
}

void CLoginedUser::SetGoodsSortOrder(const QString& column, bool ascending) {
    if (m_groups)
        m_groups->SetGoodsSortOrder(column, ascending);
}

// ---- groups ----------------------------------------------------------------------------------------

IGoodsGroup* CLoginedUser::BuiltinGroup(uint32_t type) const {
    return m_groups ? m_groups->GetBuiltinGroup(type) : nullptr;
}

IGoodsGroup* CLoginedUser::GetGroup(const QString& groupId) {
    if (!m_groups)
        return nullptr;
    IGoodsGroup* group = groupId.isEmpty() ? nullptr : m_groups->FindGroup(groupId);
    return group ? group : m_groups->GetRootGroup();
}

IGoodsGroup* CLoginedUser::GetRootGroup() { return m_groups ? m_groups->GetRootGroup() : nullptr; }
IGoodsGroup* CLoginedUser::GetStockGroup() { return BuiltinGroup(goodsgroup::kStockGroup); }
IGoodsGroup* CLoginedUser::GetTemplateGroup() { return BuiltinGroup(goodsgroup::kTemplateGroup); }
IGoodsGroup* CLoginedUser::GetDustbinGroup() { return BuiltinGroup(goodsgroup::kDustbinGroup); }
IGoodsGroup* CLoginedUser::GetOnlineSellingGroup() { return BuiltinGroup(goodsgroup::kOnlineSellingGroup); }
IGoodsGroup* CLoginedUser::GetOnlineStorageGroup() { return BuiltinGroup(goodsgroup::kOnlineStorageGroup); }
IGoodsGroup* CLoginedUser::GetContrabandGroup() { return BuiltinGroup(goodsgroup::kContrabandGroup); }
IGoodsGroup* CLoginedUser::GetQueryItemGroup() { return BuiltinGroup(goodsgroup::kQueryItemGroup); }

// ---- shop-category map -----------------------------------------------------------------------------

void CLoginedUser::LoadShopCategoryMap() {
    m_groupOfShopCategory.clear();
    m_shopCategoryOfGroup.clear();
    std::vector<SShopCategoryMapRow> rows;
    Store().GetShopCategoryMapGroups(rows);
    for (const SShopCategoryMapRow& row : rows) {
        if (row.groupType != 0)
            continue;
        m_groupOfShopCategory[row.ShopCategoryId] = row.groupId;
        m_shopCategoryOfGroup[row.groupId] = row.ShopCategoryId;
    }
}

int64_t CLoginedUser::GetShopCategoryIdOfGroup(const QString& groupId) {
    const auto found = m_shopCategoryOfGroup.find(groupId);
    return found == m_shopCategoryOfGroup.end() ? 0 : found->second;
}
