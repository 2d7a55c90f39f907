// Consignment of a trade with the member's sender settings, and the seller's rating of a buyer.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/dataservice/TradeConversion.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/XException.h"

namespace {

// The logged-in member's settings, which hold the sender of its waybills.
const CUserConfig& MemberSettings() {
    IUserCenter* users = GetUserCenter();
    ILoginedUser* member = users ? users->GetLoginedUser() : nullptr;
    // Covers both a missing user center and a center without a logged-in member; the dereference
    // below relies on the throw leaving the function.
    if (!member) {
        CXException exception(QStringLiteral("WebKissDelivery"), __LINE__);
        exception.Throw(QStringLiteral("APPERR_NO_LOGGED_IN_MEMBER"), QString(),
                        QStringLiteral("No member is logged in to consign for."));
    }
    return member->GetUserConfig();
}

}  // namespace

// The member's settings are read before anything is sent, so without a logged-in member the
// exception leaves with no request made and `code` and `message` unchanged.
void CWebKiss::SendDelivery(const QString& tid, const QString& companyCode, const QString& outSid,
                            const CTradeInfo& trade, QString& code, QString& message, const QString& memo) {
    const DeliverySenderRecord sender = DeliverySender(MemberSettings(), memo);
    // Filled by the controller but not handed on: the caller learns the outcome from `code` and
    // `message`.
    bool success = false;
    m_controller->SendDelivery(tid, outSid, DeliveryOrderType(companyCode, trade.type), companyCode, sender,
                               DeliveryFetcher(trade), success, code, message);
}

void CWebKiss::AddTradeRate(const QString& tid, const QString& content, QString& created, QString& code,
                            QString& message) {
    // The time is taken into a local first, so that after a failed rating `created` still holds
    // whatever the caller had in it.
    QString answered;
    m_controller->AddTradeRate(tid, content, answered, code, message);
    if (IsSuccessCode(code))
        created = answered;
}
