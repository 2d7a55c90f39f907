/*
 * Builds the request for a standard product from the model and the member, then asks the data
 * service and decides whether the product's values are taken. The request carries plain values, so
 * the second half needs no model. An applied product leaves two things: typed texts in the result
 * for bound values the category lacks, and a relation row in the store under the request's key
 * text. A product that is not applied returns with status -1 and writes nothing.
 */
#include "app/core/ProductDownload.h"

#include "app/core/Categories.h"
#include "app/core/CategoryFeatures.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/PropertyModel.h"
#include "app/core/StandardProductRules.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissReference.h"
#include "common/LeadingInt.h"
#include "common/PropertyStrings.h"
#include "database/UserDB.h"

#include <QStringList>

#include <map>

namespace {

// Market 4: the category's products bring their sale properties.
constexpr int32_t kSalePropertiesMarket = 4;

}  // namespace

// Key pairs and markets are copied into the request here, so later edits to the model do not
// change a download that is under way.
SProductDownloadRequest MakeProductDownloadRequest(const CPropertyModel& model, bool mallSeller, uint8_t mode) {
    SProductDownloadRequest request;
    request.CategoryId = model.CategoryId();
    request.KeyText = JoinPropertyString(model.CollectKeyPairs());
    request.Mode = mode;
    request.MallSeller = mallSeller;
    std::map<QString, QString> features;
    GetCategoryFeatures(request.CategoryId, features);
    const auto vm = features.find(QStringLiteral("vm"));
    // A category without the "vm" feature counts as market 0.
    request.CategoryMarket = vm == features.end() ? 0 : LeadingInt32(vm->second);
    // Without a directory or a logged-in member SellerMarket stays 0; the store is not asked then,
    // as GetMemberGoodsStore would raise.
    if (IMemberDirectory* directory = GetMemberDirectory())
        if (IMemberHooks* member = directory->GetLoginedUser())
            request.SellerMarket = GetMemberGoodsStore().GetVerticalMarket(member->GetNick());
    return request;
}

SProductDownloadResult DownloadStandardProduct(const SProductDownloadRequest& request, IWebKissReference& service,
                                               ICategories& categories, CUserDB& store) {
    SProductDownloadResult result;
    service.GetProduct(request.CategoryId, request.KeyText, request.Mode, result.Found, result.Product, result.Code,
                       result.Message);
    result.Succeeded = service.IsSuccessCode(result.Code);
    if (!result.Succeeded) {
        // Not found and refused look alike to the caller: nothing is applied.
        result.Found = false;
        result.Product.status = -1;
        return result;
    }
    const SStandardProductRecord& product = result.Product;
    result.Usable =
        IsProductUsable(request.SellerMarket, request.CategoryMarket, product.status, product.vertical_market);
    // Usability binds mall sellers only: another seller's product is applied once found, even when
    // Usable is false.
    result.Applied = result.Found && (!request.MallSeller || result.Usable);
    if (!result.Applied) {
        result.Product.status = -1;
        return result;
    }
    const QStringList binds = product.binds.split(u';');
    const QStringList texts = product.binds_str.split(u';');
    // The two lists run in parallel: the text at place i names the pair at place i. The shorter
    // list ends the loop, so a pair without a text is left out.
    for (qsizetype i = 0; i < binds.size() && i < texts.size(); ++i) {
        int32_t pid = 0, vid = 0;
        if (!ParsePropertyPair(binds[i], pid, vid) || categories.GetPropertyValues(request.CategoryId, pid, vid))
            continue;
        // Without a colon indexOf gives -1 and the whole text is taken; "Colour:Red" gives "Red".
        const qsizetype colon = texts[i].indexOf(u':');
        result.InputValues[pid] = QStringList{texts[i].mid(colon + 1)};
    }
    SPropertyValueRelation relation;
    relation.CategoryId = product.cid;
    relation.SPUId = product.product_id;
    // The row is stored under the same key text the service was asked with, which ties the bound
    // values to these key pairs.
    relation.Properties = request.KeyText;
    relation.AffectedProperties = product.binds;
    relation.Description = product.desc;
    relation.SPUTitle = product.name;
    store.UpdateOrInsertPropertyValueRelation(relation);
    result.TickSaleProperties = request.MallSeller && result.Usable && request.CategoryMarket == kSalePropertiesMarket;
    return result;
}
