/*
 * Converts the marketplace's answers about categories, properties, brands, shop categories, post
 * pages and products into the program's own records, and picks the authorised part of a category
 * tree. The conversions work on their arguments alone and keep no state between calls, so they
 * need no order. Most copy field by field; the property conversion also applies a rule for mall
 * sellers, steered by two flags of the kind that the seller-type test and the enum-check readers
 * return.
 */
#include "app/core/dataservice/ReferenceConversion.h"

#include "common/UrlEncode.h"

#include <QStringList>

#include <deque>
#include <map>

namespace {

int32_t Flag(bool value) { return value ? 1 : 0; }

// A 64-bit id held in a 32-bit field keeps its low 32 bits.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

}  // namespace

bool IsMallSeller(int32_t userType) { return userType == 1; }

CategoryRecord ToCategoryRecord(const ZopCategoryRecord& category) {
    CategoryRecord record;
    record.Id = category.cid;
    record.Name = category.name;
    record.ParentId = category.parent_cid;
    record.SortOrder = category.sort_order;
    return record;
}

// Authorised top-level categories come first, in the order answered; then the descendants of every
// authorised category follow, breadth first. A category below two authorised ancestors is listed
// once for each. With 1 at the top, 2 under 1, 3 under 2, and 1 and 2 authorised, the queue starts
// as 2, 3 and the result is 1, 2, 3, 3, after three steps of the six allowed.
std::vector<ZopCategoryRecord> SelectAuthorizedCategories(const std::vector<ZopCategoryRecord>& answered,
                                                          const std::vector<ZopCategoryRecord>& authorized) {
    // The map and the queue hold pointers into the answered list, which must stay unchanged until
    // the walk ends.
    std::map<int64_t, std::vector<const ZopCategoryRecord*>> children;
    for (const ZopCategoryRecord& category : answered)
        if (category.parent_cid != 0)
            children[category.parent_cid].push_back(&category);

    std::vector<ZopCategoryRecord> selection;
    for (const ZopCategoryRecord& category : answered) {
        if (category.parent_cid != 0)
            continue;
        for (const ZopCategoryRecord& allowed : authorized)
            if (allowed.cid == category.cid) {
                // Leaving the loop at the first match keeps a top-level category single even when
                // the authorised list repeats it.
                selection.push_back(category);
                break;
            }
    }

    std::deque<const ZopCategoryRecord*> queue;
    const auto enqueueChildren = [&](int64_t parentId) {
        const auto it = children.find(parentId);
        if (it != children.end())
            queue.insert(queue.end(), it->second.begin(), it->second.end());
    };
    for (const ZopCategoryRecord& allowed : authorized)
        enqueueChildren(allowed.cid);
    // In a tree each category is reached once per authorised ancestor, so no walk takes more steps than
    // categories times authorised categories; only answered parents that form a cycle would, and the walk
    // stops there instead of running forever.
    const size_t maxSteps = answered.size() * authorized.size();
    for (size_t step = 0; !queue.empty() && step < maxSteps; ++step) {
        const ZopCategoryRecord* category = queue.front();
        queue.pop_front();
        selection.push_back(*category);
        enqueueChildren(category->cid);
    }
    return selection;
}

int32_t BrandPropertyId(const ZopBrandRecord& brand) { return brand.pid != 0 ? brand.pid : kDefaultBrandPropertyId; }

CategoryPropertyValueRecord ToBrandValueRecord(int64_t categoryId, const ZopBrandRecord& brand) {
    CategoryPropertyValueRecord record;
    record.CategoryId = categoryId;
    record.PropertyId = BrandPropertyId(brand);
    // An id beyond 32 bits wraps: 4294967301 (2^32 + 5) becomes 5, and 3000000000 becomes
    // -1294967296. A comparison with the marketplace's full id has to narrow that one the same
    // way.
    record.ValueId = Low32(brand.vid);
    record.ValueName = brand.name;
    return record;
}

ShopCategoryRecord ToShopCategoryRecord(const ZopShopCategoryRecord& category) {
    ShopCategoryRecord record;
    record.Id = category.cid;
    record.Name = category.name;
    record.SortOrder = category.sort_order;
    record.ParentId = category.parent_cid;
    return record;
}

PostPageRecord ToPostPageRecord(const ZopPostPageRecord& postPage) {
    PostPageRecord record;
    record.Id = postPage.template_id;
    record.Name = postPage.name;
    return record;
}

CategoryPropertyRecord ToCategoryPropertyRecord(int64_t categoryId, const ZopCategoryPropertyRecord& property,
                                                bool mallSeller, bool enumCheck) {
    CategoryPropertyRecord record;
    record.CategoryId = categoryId;
    record.PropertyId = property.pid;
    record.AliasName = property.name;
    record.Required = Flag(property.must);
    record.MultiSelect = Flag(property.multi);
    record.SortOrder = property.sort_order;
    record.KeyProperty = Flag(property.is_key_prop);
    record.SellProperty = Flag(property.is_sale_prop);
    record.ParentId = property.parent_pid;
    record.ParentValueId = property.parent_vid;
    record.AllowPic = Flag(property.is_color_prop);
    record.CustomerRename = Flag(property.is_allow_alias);
    record.IsEnumProp = Flag(property.is_enum_prop);
    record.IsInputProp = Flag(property.is_input_prop);
    record.ChildTemplate = property.child_template;
    // For a mall seller's key property that is also an enumeration, the enum check alone decides
    // about free input and overrides the is_input_prop copied above: 0 with the check, 1 without
    // it. This has to follow the copies, as it reads two of the flags and replaces a third.
    if (mallSeller && record.KeyProperty == 1 && record.IsEnumProp == 1)
        record.IsInputProp = enumCheck ? 0 : 1;
    return record;
}

CategoryPropertyValueRecord ToCategoryPropertyValueRecord(int64_t categoryId,
                                                          const ZopCategoryPropertyValueRecord& value) {
    CategoryPropertyValueRecord record;
    record.CategoryId = categoryId;
    record.PropertyId = value.pid;
    record.ValueId = value.vid;
    record.SortOrder = value.sort_order;
    record.ValueName = value.name;
    record.ValueName_Alias = value.name_alias;
    return record;
}

// The list is built once, on the first call. It includes the key that both enum-check readers
// below look for.
QString FeatureKeysText() {
    static const QStringList keys = {QStringLiteral("sku_price"),           QStringLiteral("h_videoshow"),
                                     QStringLiteral("auto_fill"),           QStringLiteral("vm"),
                                     QString::fromUtf16(kEnumCheckFeature), QStringLiteral("prepay_cat"),
                                     QStringLiteral("orbmall_point_lmt"),   QStringLiteral("orbmallEnable"),
                                     QStringLiteral("desc_guide_c"),        QStringLiteral("salewithoutpair")};
    return keys.join(u',');
}

// Only the exact text "1" counts as set; a missing key or any other value gives false.
bool HasEnumCheck(const TextMap& features) {
    const auto it = features.find(QString::fromUtf16(kEnumCheckFeature));
    return it != features.end() && it->second == QLatin1String("1");
}

bool FeaturesTextHasEnumCheck(const QString& featuresText) {
    if (featuresText.isEmpty())
        return false;
    for (const QString& entry : featuresText.split(u';')) {
        // Decoding comes after the split, so an encoded semicolon inside an entry does not cut it
        // in two.
        const QString decoded = CURLEncode::Decode(entry);
        const qsizetype colon = decoded.indexOf(u':');
        // An entry without ":" has an empty key.
        const QString key = colon < 0 ? QString() : decoded.left(colon);
        // The cut is at the first colon, so "k:1:2" gives the key "k" and the value "1:2", which
        // is not "1". Without a colon the whole entry is the value.
        const QString value = colon < 0 ? decoded : decoded.mid(colon + 1);
        if (key == QStringView(kEnumCheckFeature) && value == QLatin1String("1"))
            return true;
    }
    return false;
}

ProductRecord ToProductRecord(const ZopProductSearchRecord& product) {
    ProductRecord record;
    record.cid = product.cid;
    record.product_id = product.product_id;
    record.props = product.props;
    record.props_str = product.props_str;
    record.name = product.name;
    record.price = product.price;
    return record;
}

// Leaves cid, product_id, props, vertical_market and sale_props as they were. The status becomes
// -1, not 0.
void ResetStandardProduct(SStandardProductRecord& product) {
    product.binds.clear();
    product.desc.clear();
    product.name.clear();
    product.pic_url.clear();
    product.binds_str.clear();
    product.price = 0.0;
    product.status = -1;
}

// The category and properties come from the arguments, not from the answer. desc and pic_url are
// not written, so the product keeps whatever it held there before the call.
void CopyStandardProduct(int64_t categoryId, const QString& properties, const ZopProductRecord& answered,
                         SStandardProductRecord& product) {
    product.cid = categoryId;
    product.props = properties;
    product.product_id = answered.product_id;
    // The answer by category and properties carries the bound pairs ("binds") in props_str.
    product.binds = answered.props_str;
    product.name = answered.name;
    product.price = answered.price;
    product.binds_str = answered.binds_str;
    product.status = answered.status;
    product.vertical_market = answered.vertical_market;
    product.sale_props = answered.sale_props;
}
