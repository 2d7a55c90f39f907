/*
 * Decides from the seller's and the category's market which products may be applied, and builds
 * the search filter from the same market pairs. The two functions must change together, or the
 * search would offer products that the check then refuses.
 */
#include "app/core/StandardProductRules.h"

namespace {

bool OrdinaryStatus(int64_t status) { return status == 0 || status == 3; }

}  // namespace

bool IsProductUsable(int32_t sellerMarket, int32_t categoryMarket, int64_t status, int64_t productMarket) {
    switch (sellerMarket) {
    case 0:
        return OrdinaryStatus(status);
    case 1:
        return categoryMarket == 4 ? status == 3 && productMarket == 4 : OrdinaryStatus(status);
    case 2:
        return categoryMarket == 3 ? status == 3 && productMarket == 3 : OrdinaryStatus(status);
    case 3:
        return categoryMarket == 3 || categoryMarket == 4 ? status == 3 : OrdinaryStatus(status);
    default:
        return false;
    }
}

SProductSearchFilter ProductSearchFilter(int32_t sellerMarket, int32_t categoryMarket) {
    SProductSearchFilter filter;
    // Seller 1 in category market 4 asks for status 3 in market 4. Seller 3 there asks for status
    // 3 but leaves the market open, as IsProductUsable ignores the product's market in that case.
    if ((sellerMarket == 1 && categoryMarket == 4) || (sellerMarket == 2 && categoryMarket == 3)) {
        filter.Status = QStringLiteral("3");
        filter.VerticalMarket = categoryMarket;
    } else if (sellerMarket == 3 && (categoryMarket == 3 || categoryMarket == 4)) {
        filter.Status = QStringLiteral("3");
    }
    return filter;
}
