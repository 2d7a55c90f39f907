#pragma once
// The data service's face for the marketplace's reference data: categories, shop categories, postage
// templates, category properties and their values, and the standard products. Results and threads as for
// the whole data service (app/core/WebKiss.h): synchronous calls on the calling thread, mostly a worker;
// the result classification, the server time and the root category come with every face
// (common/ServiceHooks.h).

#include "app/core/StandardProduct.h"
#include "common/ServiceHooks.h"
#include "database/ReferenceRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

class IWebKissReference : public virtual IDataServiceHooks {
public:
    // The refreshes write the logged-in member's goods store, each in one transaction of the calling
    // thread's connection that a CXException rolls back before it passes on. A mall seller (UserType 1)
    // keeps only the categories authorised for the shop, with its brands as values of the brand property
    // (nBrandValue of the member settings).
    //
    // The categories: changed since the stored refresh time (all of them when forced, which empties the
    // table first); a failed answer writes nothing.
    virtual void UpdateCategories(QString& code, QString& message, bool force) = 0;
    // Replace the member's shop categories / postage templates by the answered ones; a failed answer
    // writes nothing. The flag is the caller's force flag; both lists are always read whole.
    virtual void UpdateShopCategories(QString& code, QString& message, bool force) = 0;
    virtual void UpdatePostPages(QString& code, QString& message, bool force) = 0;
    // The properties (with each category's features) / the property values of `count` categories. A
    // category whose answer fails is skipped and the others are written; the run then gives the failure's
    // code and message (never a success) and stores no refresh time, so that the next refresh asks again
    // from the earlier time. `single` (one category picked by the seller) reads and stores no time; a
    // forced run reads none and empties the table first.
    virtual void UpdateCategoryProperties(const int64_t* categoryIds, int32_t count, QString& code, QString& message,
                                          bool force, bool single) = 0;
    virtual void UpdatePropertyValues(const int64_t* categoryIds, int32_t count, QString& code, QString& message,
                                      bool force, bool single) = 0;
    // The standard product of a category with these key properties ("pid:vid" pairs joined by ";"). The
    // record is reset first; `found` tells whether the marketplace had one. `mode` is the caller's and
    // changes nothing in the request.
    virtual void GetProduct(int64_t categoryId, const QString& properties, uint8_t mode, bool& found,
                            SStandardProductRecord& product, QString& code, QString& message) = 0;
    // One page of standard products, appended behind what the list holds; `total` is the answer's count of
    // all matches. Pages hold 20 products, the marketplace request's own page size, whatever `pageSize`
    // says. A vertical market of 0 asks for every market.
    virtual void SearchProducts(int64_t categoryId, const QString& keyword, const QString& status,
                                int32_t verticalMarket, int32_t pageSize, int32_t pageNo,
                                std::vector<ProductRecord>& products, int64_t& total, QString& code,
                                QString& message) = 0;
    // The category and key properties of one standard product into the row; the row's other fields stay,
    // and the whole row stays when the lookup fails or the answer holds no product.
    virtual void GetProductById(int64_t productId, ProductRecord& row, QString& code, QString& message) = 0;

    ~IWebKissReference() override = default;
};

// The installed data service's reference-data face; null until one is installed.
IWebKissReference* GetWebKissReference();
