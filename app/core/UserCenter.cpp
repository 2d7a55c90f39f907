/*
 * Keeps the logged-in members in a map by name, which owns them, beside a plain pointer to the
 * current one, and passes password and member-list work to the common database. A login is checked
 * there before the map is searched or a member made. The installed centre is published separately
 * through an atomic pointer that owns nothing.
 */
#include "app/core/UserCenter.h"

#include "app/core/LoginedUser.h"
#include "common/XException.h"

#include <atomic>

namespace {

std::atomic<IUserCenter*> g_userCenter{nullptr};

}  // namespace

IUserCenter* GetUserCenter() { return g_userCenter.load(); }

void InstallUserCenter(IUserCenter* userCenter) {
    g_userCenter.store(userCenter);
    InstallMemberDirectory(userCenter);
}

CUserCenter::CUserCenter() = default;

CUserCenter::~CUserCenter() {
    // Cleared first, so that GetLoginedUser gives null while the members close. The map is emptied
    // here rather than by its own destructor because m_commonDB is declared after m_users and
    // would be gone before it.
    m_current = nullptr;
    // Each member closes its data (and saves its settings) as it goes.
    m_users.clear();
}

ILoginedUser* CUserCenter::Login(const QString& nick, const QString& password, bool force, int32_t& error) {
    QString loginHash;
    error = m_commonDB.CheckUser(nick, password, force, loginHash);
    if (error != CCommonDB::kUserChecked)
        return nullptr;
    const auto registered = m_users.find(nick);
    if (registered != m_users.end())
        return registered->second.get();
    auto user = std::make_unique<CLoginedUser>(*this, nick, loginHash);
    // Taken before the move below leaves `user` empty; the map owns the object from then on.
    ILoginedUser* made = user.get();
    m_users.emplace(nick, std::move(user));
    m_current = made;
    return made;
}

void CUserCenter::SetLoginedUser(ILoginedUser* user) { m_current = user; }

void CUserCenter::RemoveLoginedUser(ILoginedUser* user) {
    if (!user)
        return;
    const auto registered = m_users.find(user->GetNick());
    if (registered == m_users.end() || registered->second.get() != user)
        return;
    if (m_current == user)
        m_current = nullptr;
    // Taken out of the registry first, so that nothing finds the member while its data close.
    std::unique_ptr<ILoginedUser> removed = std::move(registered->second);
    // The entry's pointer is already null after the move, so erasing destroys nothing; the
    // member's destructor runs at the reset below.
    m_users.erase(registered);
    removed.reset();
}

void CUserCenter::SaveUserPassword(const QString& nick, const QString& password, bool remember) {
    m_commonDB.SaveUser(nick, password, remember);
}

void CUserCenter::ClearUserPassword(const QString& nick) { m_commonDB.ClearUserPassword(nick); }

void CUserCenter::GetUserList(QStringList& nicks) {
    nicks.clear();
    m_rememberedNicks.clear();
    m_commonDB.GetUserNicks(m_rememberedNicks);
    for (const QString& nick : m_rememberedNicks)
        nicks.append(nick);
}

bool CUserCenter::IsPasswordRemembered(const QString& nick) {
    CommonUserRecord record;
    try {
        m_commonDB.GetUserInfo(nick, record);
    } catch (const CXException& e) {
        // This one code counts as "not remembered"; other store errors go on to the caller.
        if (e.Code != QStringLiteral("DBERR_GET_USERINFO"))
            throw;
        return false;  // no such member
    }
    return record.RememberPassword == 1;
}

void CUserCenter::SetRememberPassword(const QString& nick, bool remember) {
    m_commonDB.SetRememberPassword(nick, remember);
}
