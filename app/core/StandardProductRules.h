#pragma once
// Which standard products a seller may use and search for: the seller's vertical market (UserInfo), the
// category's ("vm" feature, 0 when absent) and the product's status and market decide. Pure rules for the
// property editor and its product download, any thread.

#include <QString>

#include <cstdint>

// Whether a found product may be applied for a seller of that market in a category of that market.
// Seller market 0 takes status 0 or 3; 1 in a category of market 4 and 2 in one of market 3 take only
// status 3 of that same market; 3 takes only status 3 in categories of market 3 or 4; other markets none.
bool IsProductUsable(int32_t sellerMarket, int32_t categoryMarket, int64_t status, int64_t productMarket);

// The product search's filter: the statuses asked for ("0,3" or "3") and the vertical market the search
// is narrowed to (0: every market).
struct SProductSearchFilter {
    QString Status = QStringLiteral("0,3");
    int32_t VerticalMarket = 0;
};
SProductSearchFilter ProductSearchFilter(int32_t sellerMarket, int32_t categoryMarket);
