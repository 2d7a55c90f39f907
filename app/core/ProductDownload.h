#pragma once
// The download of the standard product that the key properties of a goods name, for the property
// editor (single goods and batch). It runs in two halves so that no tree, map or widget is touched off
// the UI thread:
//   - MakeProductDownloadRequest, on the UI thread: the key pairs and the markets are collected first;
//   - DownloadStandardProduct, on the worker: only the data service and the member's goods store (the
//     worker's own connection) are called; the product comes back as a value;
//   - the UI thread then hands the result to the model (CPropertyModel::ApplyDownloadedProduct) and the
//     sale properties to the sale page.

#include "app/core/InputProps.h"
#include "app/core/StandardProduct.h"

#include <QString>

#include <cstdint>

class CPropertyModel;
class CUserDB;
class ICategories;
class IWebKissReference;

struct SProductDownloadRequest {
    int64_t CategoryId = 0;
    QString KeyText;   // the key pairs, "pid:vid" joined by ";" in ascending order
    uint8_t Mode = 0;  // handed on to the data service, which sends it nowhere
    bool MallSeller = false;
    int32_t SellerMarket = 0;    // the seller's vertical market (its stored user info)
    int32_t CategoryMarket = 0;  // the category's "vm" feature, 0 without one
};

struct SProductDownloadResult {
    bool Succeeded = false;  // the service answered; false: code and message say why
    QString Code;
    QString Message;
    bool Found = false;
    bool Usable = false;             // for the seller's and the category's markets
    bool Applied = false;            // found, and usable or the seller is no mall seller: its values are taken
    SStandardProductRecord Product;  // status -1 when not applied
    // The texts of bound values the category does not list, by property.
    InputValueMap InputValues;
    // A mall seller's usable product of a category of market 4 ticks its sale properties.
    bool TickSaleProperties = false;
};

// UI thread: the request for the model's current key values, markets read from the member's store.
SProductDownloadRequest MakeProductDownloadRequest(const CPropertyModel& model, bool mallSeller, uint8_t mode);

// Worker: asks the data service for the product and, when it is applied, stores the relation row of its
// key text (so that the model forces its bound values afterwards). A store failure raises CXException.
SProductDownloadResult DownloadStandardProduct(const SProductDownloadRequest& request, IWebKissReference& service,
                                               ICategories& categories, CUserDB& store);
