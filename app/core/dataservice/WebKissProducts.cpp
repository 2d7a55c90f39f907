// The standard products: by a category and its key properties, by search pages, and by product id.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/dataservice/ReferenceConversion.h"
#include "app/core/dataservice/WebKissController.h"

#include <limits>

void CWebKiss::GetProduct(int64_t categoryId, const QString& properties, uint8_t /*mode*/, bool& found,
                          SStandardProductRecord& product, QString& code, QString& message) {
    // Cleared before the request, so after a refusal or an empty answer the caller holds no values
    // of an earlier product.
    ResetStandardProduct(product);
    found = false;
    std::vector<ZopProductRecord> answered;
    m_controller->GetProductByProps(categoryId, properties, answered, code, message);
    if (!IsSuccessCode(code) || answered.empty())
        return;
    // Several products may match; the first one answered is taken, together with the category and
    // properties that were asked for.
    CopyStandardProduct(categoryId, properties, answered.front(), product);
    found = true;
}

void CWebKiss::SearchProducts(int64_t categoryId, const QString& keyword, const QString& status, int32_t verticalMarket,
                              int32_t /*pageSize*/, int32_t pageNo, std::vector<ProductRecord>& products,
                              int64_t& total, QString& code, QString& message) {
    std::vector<ZopProductSearchRecord> answered;
    // The total goes to the controller directly, unlike the products, which reach the caller after
    // a success alone.
    m_controller->SearchProducts(categoryId, keyword, status, pageNo, verticalMarket, answered, total, code, message);
    if (!IsSuccessCode(code))
        return;
    // The page is added behind what the list already holds, so a caller can gather several pages
    // in one list.
    products.reserve(products.size() + answered.size());
    for (const ZopProductSearchRecord& product : answered)
        products.push_back(ToProductRecord(product));
}

void CWebKiss::GetProductById(int64_t productId, ProductRecord& row, QString& code, QString& message) {
    // The reader sets the product id only when the answer holds a product; this mark tells the two apart.
    constexpr int64_t kNoProduct = std::numeric_limits<int64_t>::min();
    ZopProductRecord answered;
    answered.product_id = kNoProduct;
    m_controller->GetProduct(productId, answered, code, message);
    // Asked for product 5 and answered without a product, the id still holds the mark and the row
    // stays untouched. If the mark's own value was asked for, it cannot tell the cases apart, and
    // the answer is taken.
    if (!IsSuccessCode(code) || (answered.product_id == kNoProduct && productId != kNoProduct))
        return;
    // Four fields are set here; whatever else the row holds stays as the caller passed it.
    row.cid = answered.cid;
    row.product_id = answered.product_id;
    row.props = answered.props;
    row.props_str = answered.props_str;
}
