/*
 * Classifies data-service answers into the EServiceResult outcomes and works out which seller
 * status a category demands. CheckServiceResult and RunServiceOperation share one classifier,
 * which asks the installed hooks what a code means and may run the session validator. The category
 * check loads the category's features into a map, then weighs one feature and the root category
 * against the seller's flags. The hooks are looked up on every call, so no state is kept here
 * between calls.
 */
#include "common/ServiceResult.h"

#include "common/LeadingInt.h"
#include "common/ServiceHooks.h"
#include "common/UrlEncode.h"

#include <QStringList>

namespace {

// The top-level category that asks for both flags.
constexpr int32_t kPermissionRootCategory = 33;
// Is_Service_W_Shop flags.
constexpr int32_t kConsumerProtectionFlag = 8;
constexpr int32_t kCategoryPermissionFlag = 4;

// A session error re-validates the session when `mayRenew`, and otherwise counts as a lost session.
int Classify(QString& errorOut, const QString& code, const QString& message, bool mayRenew) {
    IDataServiceHooks* service = GetDataServiceHooks();
    if (service && service->IsSuccessCode(code))
        return ServiceResultSuccess;
    if (service && service->IsSessionErrorCode(code)) {
        // The test of mayRenew comes first, so with false the validator is not run at all and no
        // second login can start.
        if (mayRenew && ValidateUserSession())
            return ServiceResultSessionRenewed;
        return ServiceResultSessionLost;
    }
    errorOut = message;
    return ServiceResultFailure;
}

}  // namespace

int CheckServiceResult(QString& errorOut, const QString& code, const QString& message) {
    return Classify(errorOut, code, message, true);
}

int RunServiceOperation(QString& errorOut, const std::function<void(QString& code, QString& message)>& operation,
                        const std::function<void()>& beforeRepeat) {
    QString code;
    QString message;
    operation(code, message);
    const int first = Classify(errorOut, code, message, true);
    if (first != ServiceResultSessionRenewed)
        return first;

    if (beforeRepeat)
        beforeRepeat();
    // The strings are reused: without clearing, an operation that leaves them unset on its second
    // run would be judged by the old session error.
    code.clear();
    message.clear();
    operation(code, message);
    return Classify(errorOut, code, message, false);
}

void LoadCategoryFeatures(int64_t categoryId, TextMap& features) {
    IMemberHooks* user = GetLoggedInMemberHooks();
    IGoodsStoreLookups* store = user ? user->GetUserDB() : nullptr;
    if (!store)
        return;
    QString text;
    store->GetCategoryFeatures(categoryId, text);
    if (text.isEmpty())
        return;

    // Every item counts, the empty ones and the one after the last ';' included.
    const QStringList items = text.split(u';', Qt::KeepEmptyParts);
    for (const QString& item : items) {
        // Splitting at ';' comes before decoding, so an encoded "%3B" stays inside its item. The
        // ':' is searched after decoding, so "a%3A1" gives key "a" and value "1".
        const QString decoded = CURLEncode::Decode(item);
        const qsizetype colon = decoded.indexOf(u':');
        const QString key = colon >= 0 ? decoded.left(colon) : QString();
        const QString value = colon >= 0 ? decoded.mid(colon + 1) : decoded;
        features.emplace(key, value);  // keeps the first occurrence of a key
    }
}

int CheckPrepayCategory(const int64_t* categoryId) {
    IMemberHooks* user = GetLoggedInMemberHooks();
    if (!user)
        return 0;
    const SUserInfo info = user->GetUserInfo();
    if (info.UserType != 0)
        return 0;

    TextMap features;
    LoadCategoryFeatures(*categoryId, features);
    const auto prepay = features.find(QStringLiteral("prepay_cat"));
    const int32_t p = prepay != features.end() ? LeadingInt32(prepay->second) : 0;

    IDataServiceHooks* service = GetDataServiceHooks();
    // Without a data service the category stands in for its own root.
    const int64_t root = service ? service->GetRootCategoryId(user->GetUserDB(), *categoryId) : *categoryId;
    // Only the low 32 bits of the identifier take part in the comparison.
    const bool permissionRoot = int32_t(uint32_t(uint64_t(root))) == kPermissionRootCategory;

    const int32_t flags = info.Is_Service_W_Shop;
    const bool protection = (flags & kConsumerProtectionFlag) != 0;
    const bool permission = (flags & kCategoryPermissionFlag) != 0;

    // The combined case must be tested first. A seller with flags 8 in such a category gets 2
    // here, while the next test alone would return 0; flags 12 hold both bits and pass.
    if (p == 1 && permissionRoot)
        return protection && permission ? 0 : 2;
    if (p == 1)
        return protection ? 0 : 1;
    if (permissionRoot)
        return permission ? 0 : 3;
    return 0;
}
