#pragma once
// How the data service turns the marketplace's reference-data answers into the goods store's records:
// categories, the authorised part of the catalogue and its brands for a mall seller, shop categories,
// postage templates, category properties, property values, the category features and the standard
// products. Pure functions of their arguments, callable from any thread.

#include "Network/ZopReferenceRecords.h"
#include "Network/ZopSingleRecords.h"
#include "app/core/StandardProduct.h"
#include "database/ReferenceRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

// The time sent when nothing is stored yet, and by a forced or single-category refresh.
inline constexpr char16_t kEarliestRefreshTime[] = u"1980-01-01 00:00:00";

// The brand property's id when the marketplace names none (a brand whose "pid" is 0).
inline constexpr int32_t kDefaultBrandPropertyId = 20000;

// The feature key that makes a mall seller's enumerated key properties choice-only.
inline constexpr char16_t kEnumCheckFeature[] = u"bseller-enum-chk";

// A member whose user type is 1 sells as a mall shop.
bool IsMallSeller(int32_t userType);

// The category row of an answered category, without features.
CategoryRecord ToCategoryRecord(const ZopCategoryRecord& category);

// The categories a mall seller keeps, from the answered catalogue and the authorised categories (only
// their ids count): the authorised top categories in answer order, then breadth-first every descendant
// of each authorised category. A category below two authorised ones comes twice; an authorised category
// that is not a top category is not kept itself, only its descendants.
std::vector<ZopCategoryRecord> SelectAuthorizedCategories(const std::vector<ZopCategoryRecord>& answered,
                                                          const std::vector<ZopCategoryRecord>& authorized);

// The brand's property id: its "pid", or the default when that is 0.
int32_t BrandPropertyId(const ZopBrandRecord& brand);

// One brand as a value of the brand property in a category (not confirmed yet).
CategoryPropertyValueRecord ToBrandValueRecord(int64_t categoryId, const ZopBrandRecord& brand);

ShopCategoryRecord ToShopCategoryRecord(const ZopShopCategoryRecord& category);
PostPageRecord ToPostPageRecord(const ZopPostPageRecord& postPage);

// The property row of a category. For a mall seller an enumerated key property is an input property
// exactly when the category does not have the enumeration check.
CategoryPropertyRecord ToCategoryPropertyRecord(int64_t categoryId, const ZopCategoryPropertyRecord& property,
                                                bool mallSeller, bool enumCheck);

CategoryPropertyValueRecord ToCategoryPropertyValueRecord(int64_t categoryId,
                                                          const ZopCategoryPropertyValueRecord& value);

// The feature keys a property refresh asks for, comma-separated.
QString FeatureKeysText();

// Whether answered features / a stored features text hold the enumeration check with the value "1".
bool HasEnumCheck(const TextMap& features);
bool FeaturesTextHasEnumCheck(const QString& featuresText);

// A search hit as the product search dialog lists it (authorised flag, status and vertical market are the
// dialog's and start empty).
ProductRecord ToProductRecord(const ZopProductSearchRecord& product);

// The standard product of a category: the record as reset before the look-up, and the answered product
// copied into it with the category and key-property text that were asked for.
void ResetStandardProduct(SStandardProductRecord& product);
void CopyStandardProduct(int64_t categoryId, const QString& properties, const ZopProductRecord& answered,
                         SStandardProductRecord& product);
