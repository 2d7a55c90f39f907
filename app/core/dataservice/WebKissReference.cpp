// The reference-data refreshes: categories (with a mall seller's authorised part and brands), shop
// categories, postage templates, category properties with the category features, and property values.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/dataservice/ReferenceConversion.h"
#include "app/core/dataservice/RefreshTimeBounds.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/MainThreadCall.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <functional>
#include <set>
#include <utility>

namespace {

const QString kDeleted = QStringLiteral("deleted");

// The member settings belong to the UI thread (app/core/UserConfig.h): a refresh on a worker reads and
// changes them there. When the UI thread no longer answers (the program is quitting) nothing else
// touches them, and the work runs here.
void OnSettingsThread(const std::function<void()>& work) {
    CMainThreadCallWnd& window = CMainThreadCallWnd::instance();
    if (window.Exists() && !window.IsUIThread() && window.Call(work, kInfiniteWait))
        return;
    work();
}

ILoginedUser& LoggedInUser() {
    GetMemberGoodsStore();  // raises when nobody is logged in
    return *GetUserCenter()->GetLoginedUser();
}

int32_t ReadBrandPropertyId(ILoginedUser& user) {
    int32_t id = kDefaultBrandPropertyId;
    OnSettingsThread([&] { id = user.GetUserConfig().BrandValue.nBrandValue; });
    return id;
}

void SaveBrandPropertyId(ILoginedUser& user, int32_t id) {
    OnSettingsThread([&] {
        user.GetUserConfig().BrandValue.nBrandValue = id;
        user.SaveUserConfig();
    });
}

bool IsMallMember(CUserDB& store, const QString& nick) {
    SUserInfo info;
    store.GetUserInfo(nick, info);
    return IsMallSeller(info.UserType);
}

// The time a refresh sends: the stored one unless `readNone`, and the earliest when there is none.
QString TimeToSend(CUserDB& store, const QString& dataName, bool readNone) {
    QString time;
    if (!readNone)
        store.GetLastUpdateTime(dataName, time);
    if (time.isEmpty())
        time = QString::fromUtf16(kEarliestRefreshTime);
    return time;
}

// Runs the writes of one refresh in one transaction of the calling thread's connection; an exception
// rolls it back and passes on.
void InTransaction(CUserDB& store, const std::function<void()>& writes) {
    sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
    CStoreTransaction transaction(connection, CStoreTransaction::ENesting::Refuse);
    writes();
    transaction.Commit();
}

// The outcome of a refresh over several categories: the last request's code and message, unless a
// request failed, whose failure then stands for the whole run.
class CRunOutcome {
public:
    void Note(bool success, const QString& code, const QString& message) {
        if (success)
            return;
        m_failed = true;
        m_code = code;
        m_message = message;
    }
    bool Failed() const { return m_failed; }
    void Report(QString& code, QString& message) const {
        if (!m_failed)
            return;
        code = m_code;
        message = m_message;
    }

private:
    bool m_failed = false;
    QString m_code;
    QString m_message;
};

// Stores the refresh time of a property or value run, unless it was for one category or not every
// category was read: a category skipped now must be asked again next time from the earlier time.
void StoreRunTime(CUserDB& store, const QString& dataName, const CRefreshTimeBounds& bounds, const CRunOutcome& outcome,
                  bool single) {
    if (single || outcome.Failed())
        return;
    if (const std::optional<QString> time = bounds.StoredTime())
        store.SetLastUpdateTime(dataName, *time);
}

}  // namespace

void CWebKiss::UpdateCategories(QString& code, QString& message, bool force) {
    CUserDB& store = GetMemberGoodsStore();
    ILoginedUser& user = LoggedInUser();
    const QString dataName = store.GetCategoryTableName();
    const QString sent = TimeToSend(store, dataName, force);
    const bool mall = IsMallMember(store, user.GetNick());

    std::vector<ZopCategoryRecord> categories;
    QString lastModified;
    m_controller->GetCategories(sent, categories, lastModified, code, message);
    if (lastModified.isEmpty())
        lastModified = sent;
    if (!IsSuccessCode(code))
        return;

    std::vector<ZopBrandRecord> brands;
    if (mall) {
        std::vector<ZopCategoryRecord> authorized;
        m_controller->GetAuthorizedCategories(authorized, brands, code, message);
        if (!IsSuccessCode(code))
            return;
        categories = SelectAuthorizedCategories(categories, authorized);
        if (!brands.empty())
            SaveBrandPropertyId(user, BrandPropertyId(brands.front()));
    }
    const int32_t brandPropertyId = mall ? ReadBrandPropertyId(user) : kDefaultBrandPropertyId;

    InTransaction(store, [&] {
        if (mall) {
            store.ClearCategory();
            store.DeleteCategoryPropertyValueEqualBrand(brandPropertyId);
        } else if (force) {
            store.ClearCategory();
        }
        for (const ZopCategoryRecord& category : categories) {
            if (category.status == kDeleted) {
                if (!mall)
                    store.DeleteCategory(category.cid);
                continue;
            }
            // The row is replaced whole, so it loses its features until the category's next property refresh.
            store.UpdateOrInsertCategory(ToCategoryRecord(category));
            if (mall)
                for (const ZopBrandRecord& brand : brands)
                    store.UpdateOrInsertCategoryPropertyValue(ToBrandValueRecord(category.cid, brand));
        }
        // A mall seller's list is always read whole, so it keeps no time.
        if (!mall)
            store.SetLastUpdateTime(dataName, lastModified);
    });
}

void CWebKiss::UpdateShopCategories(QString& code, QString& message, bool /*force*/) {
    CUserDB& store = GetMemberGoodsStore();
    std::vector<ZopShopCategoryRecord> categories;
    m_controller->GetSellerCategories(categories, code, message);
    if (!IsSuccessCode(code))
        return;
    InTransaction(store, [&] {
        store.ClearShopCategory();
        for (const ZopShopCategoryRecord& category : categories)
            store.InsertShopCategory(ToShopCategoryRecord(category));
    });
}

void CWebKiss::UpdatePostPages(QString& code, QString& message, bool /*force*/) {
    CUserDB& store = GetMemberGoodsStore();
    std::vector<ZopPostPageRecord> templates;
    m_controller->GetDeliveryTemplates(templates, code, message);
    if (!IsSuccessCode(code))
        return;
    InTransaction(store, [&] {
        store.ClearPostPages();
        for (const ZopPostPageRecord& postPage : templates)
            store.InsertPostPage(ToPostPageRecord(postPage));
    });
}

void CWebKiss::UpdateCategoryProperties(const int64_t* categoryIds, int32_t count, QString& code, QString& message,
                                        bool force, bool single) {
    CUserDB& store = GetMemberGoodsStore();
    ILoginedUser& user = LoggedInUser();
    const bool mall = IsMallMember(store, user.GetNick());
    const QString dataName = store.GetCategoryPropertyTableName();
    const QString sent = TimeToSend(store, dataName, force || single);
    const QString featureKeys = FeatureKeysText();

    InTransaction(store, [&] {
        if (force)
            store.ClearCategoryProperty();  // the features stay
        CRefreshTimeBounds bounds;
        CRunOutcome outcome;
        for (int32_t i = 0; categoryIds && i < count; ++i) {
            const int64_t categoryId = categoryIds[i];
            std::vector<ZopCategoryPropertyRecord> properties;
            QString lastModified;
            m_controller->GetItemProps(categoryId, sent, properties, lastModified, code, message);
            outcome.Note(IsSuccessCode(code), code, message);
            if (!IsSuccessCode(code))
                continue;
            bounds.Take(lastModified, sent);

            TextMap features;
            bool enumCheck = false;
            m_controller->GetItemCatFeatures(categoryId, featureKeys, features, code, message);
            // A category whose features could not be read counts as not read: its enumeration check is
            // unknown, so a mall seller's key properties may be written wrongly until it is asked again.
            outcome.Note(IsSuccessCode(code), code, message);
            if (IsSuccessCode(code)) {
                CategoryRecord category;
                category.Id = categoryId;
                category.Features = CategoryFeaturesText(features);
                store.UpdateFeatures(category);
                enumCheck = HasEnumCheck(features);
            }

            for (const ZopCategoryPropertyRecord& property : properties) {
                if (property.status == kDeleted)
                    store.DeleteCategoryProperty(categoryId, property.pid);
                else
                    store.UpdateOrInsertCategoryProperty(
                        ToCategoryPropertyRecord(categoryId, property, mall, enumCheck));
            }
        }
        StoreRunTime(store, dataName, bounds, outcome, single);
        outcome.Report(code, message);
    });
}

void CWebKiss::UpdatePropertyValues(const int64_t* categoryIds, int32_t count, QString& code, QString& message,
                                    bool force, bool single) {
    CUserDB& store = GetMemberGoodsStore();
    ILoginedUser& user = LoggedInUser();
    const QString dataName = store.GetCategoryPropertyValueTableName();
    const QString sent = TimeToSend(store, dataName, force || single);

    InTransaction(store, [&] {
        const bool mall = IsMallMember(store, user.GetNick());
        const int32_t brandPropertyId = mall ? ReadBrandPropertyId(user) : kDefaultBrandPropertyId;
        if (force) {
            if (mall)
                store.DeleteCategoryPropertyValueExceptBrand(brandPropertyId);
            else
                store.ClearCategoryPropertyValue();
        }
        CRefreshTimeBounds bounds;
        CRunOutcome outcome;
        for (int32_t i = 0; categoryIds && i < count; ++i) {
            const int64_t categoryId = categoryIds[i];
            std::vector<ZopCategoryPropertyValueRecord> values;
            QString lastModified;
            m_controller->GetItemPropValues(categoryId, sent, values, lastModified, code, message);
            outcome.Note(IsSuccessCode(code), code, message);
            if (!IsSuccessCode(code))
                continue;
            bounds.Take(lastModified, sent);

            // A mall seller's brands of the category, each unconfirmed until the answer lists it.
            std::set<int32_t> unconfirmedBrands;
            if (mall) {
                CategoryPropertyValueRecord category;
                category.CategoryId = categoryId;
                std::vector<CategoryPropertyValueRecord> brands;
                store.GetPropertyValuesByCategory(category, brandPropertyId, brands);
                for (const CategoryPropertyValueRecord& brand : brands)
                    unconfirmedBrands.insert(brand.ValueId);
            }
            std::set<int32_t> confirmedBrands;

            for (const ZopCategoryPropertyValueRecord& value : values) {
                if (value.status == kDeleted) {
                    store.DeleteCategoryPropertyValue(categoryId, value.pid, value.vid);
                    continue;
                }
                CategoryPropertyValueRecord record = ToCategoryPropertyValueRecord(categoryId, value);
                if (mall && record.PropertyId == brandPropertyId) {
                    // Only the shop's own brands are values it may choose.
                    const bool stored =
                        unconfirmedBrands.count(record.ValueId) || confirmedBrands.count(record.ValueId);
                    if (!stored)
                        continue;
                    unconfirmedBrands.erase(record.ValueId);
                    confirmedBrands.insert(record.ValueId);
                    record.BusinessBrand = 1;
                }
                store.UpdateOrInsertCategoryPropertyValue(record);
            }

            if (mall && !unconfirmedBrands.empty()) {
                QString features;
                store.GetCategoryFeatures(categoryId, features);
                if (FeaturesTextHasEnumCheck(features))
                    for (const int32_t valueId : unconfirmedBrands)
                        store.DeleteCategoryPropertyValue(categoryId, brandPropertyId, valueId);
            }
        }
        StoreRunTime(store, dataName, bounds, outcome, single);
        outcome.Report(code, message);
    });
}
