#pragma once
// The operations on the batch editor's own pages: category, properties, main pictures, release, location,
// shop categories, postage template, rebate ratio and recharge type. Their rules are in
// batchedit/CategoryChange.h, batchedit/ReleaseTime.h, batchedit/PictureSlots.h and batchedit/PageRules.h.
// UI thread of the logged-in member.

#include "batchedit/BatchOperations.h"

#include <memory>

class IBatchOperation;

std::unique_ptr<IBatchOperation> MakeCategoryOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakePropertyOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakePictureOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakeReleaseOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakeLocationOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakeShopCategoryOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakePostageTemplateOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakeActionPointOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakeAutoFillOperation(batchedit::EOperation operation);
