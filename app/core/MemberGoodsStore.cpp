/*
 * Reaches the logged-in member's stores and nick through the user centre, and raises where a null
 * pointer would otherwise come back, so callers get references they need not test. The centre is
 * asked again on each call and nothing is kept here.
 */
#include "app/core/MemberGoodsStore.h"

#include "app/core/UserCenter.h"
#include "common/XException.h"
#include "database/TradeDB.h"
#include "database/UserDB.h"

namespace {

// The [[noreturn]] promise rests on Throw raising; the callers dereference their pointer right
// after the test and depend on it.
[[noreturn]] void RaiseNoGoodsStore(int32_t line, const QString& why) {
    CXException exception(QStringLiteral("MemberGoodsStore"), line);
    exception.Throw(QStringLiteral("APPERR_NO_GOODS_STORE"), QString(), why);
}

ILoginedUser& LoggedInMember() {
    IUserCenter* users = GetUserCenter();
    ILoginedUser* member = users ? users->GetLoginedUser() : nullptr;
    if (!member)
        RaiseNoGoodsStore(__LINE__, QStringLiteral("No member is logged in."));
    return *member;
}

}  // namespace

CUserDB& GetMemberGoodsStore() {
    CUserDB* store = LoggedInMember().GetUserDB();
    if (!store)
        RaiseNoGoodsStore(__LINE__, QStringLiteral("The logged-in member has no goods store open."));
    return *store;
}

// Does its own lookup instead of calling LoggedInMember, so that a missing member raises the trade
// store's code and not the goods store's.
CTradeDB& GetMemberTradeStore() {
    IUserCenter* users = GetUserCenter();
    ILoginedUser* member = users ? users->GetLoginedUser() : nullptr;
    CTradeDB* store = member ? member->GetTradeDB() : nullptr;
    if (!store) {
        CXException exception(QStringLiteral("MemberGoodsStore"), __LINE__);
        exception.Throw(QStringLiteral("APPERR_NO_TRADE_STORE"), QString(),
                        QStringLiteral("No logged-in member with an open trade store."));
    }
    return *store;
}

QString GetMemberNick() { return LoggedInMember().GetNick(); }
