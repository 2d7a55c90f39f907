#pragma once
// Collects what the goods preview page shows of one goods (app/core/GoodsPreviewPage.h): its category
// path and attributes from the category tree, its pictures from the goods store, its selected sale
// values and SKU rows from the sale-property model. UI thread: the model reaches the logged-in member's
// goods store; store failures raise CXException and pass to the caller.

#include "app/core/GoodsPreviewPage.h"

#include <QString>

class CUserDB;
class ICategories;

// `imagesFolder` is the member's picture folder (with its separator); without a category tree the page
// shows no category path and no attributes.
SGoodsPreviewData CollectGoodsPreviewData(const SGoodsRecord& goods, CUserDB& store, ICategories* categories,
                                          const QString& imagesFolder);
