/*
 * Maps an edit operation to the function that makes its object, through one constant table. Both
 * public functions use the same lookup, so an operation reported as built is also one that can be
 * created, and a menu enabled by IsBatchOperationBuilt does not offer an entry that
 * CreateBatchOperation answers with null. The operation value travels on to the factory, since one
 * factory may stand behind several table entries.
 */
#include "batchedit/widgets/BatchOperationRegistry.h"

#include "batchedit/widgets/BatchFieldOperations.h"
#include "batchedit/widgets/BatchOperationPlugin.h"
#include "batchedit/widgets/BatchPageOperations.h"
#include "batchedit/widgets/DescripBatchOperation.h"

#include <utility>

namespace {

using batchedit::EOperation;
using Factory = std::unique_ptr<IBatchOperation> (*)(EOperation);

// One line per built operation; the factory gets the operation (several share one class).
constexpr std::pair<EOperation, Factory> kBuiltOperations[] = {
    {EOperation::Title, &MakeTextOperation},
    {EOperation::Price, &MakeMoneyOperation},
    {EOperation::StuffStatus, &MakeOptionOperation},
    {EOperation::ShippingPayer, &MakeOptionOperation},
    {EOperation::AuctionType, &MakeOptionOperation},
    {EOperation::Quantity, &MakeQuantityOperation},
    {EOperation::Duration, &MakeOptionOperation},
    {EOperation::EmsFee, &MakeMoneyOperation},
    {EOperation::ExpressFee, &MakeMoneyOperation},
    {EOperation::OrdinaryPostFee, &MakeMoneyOperation},
    {EOperation::Increment, &MakeMoneyOperation},
    {EOperation::SellerCode, &MakeTextOperation},
    {EOperation::Category, &MakeCategoryOperation},
    {EOperation::Properties, &MakePropertyOperation},
    {EOperation::Pictures, &MakePictureOperation},
    {EOperation::Release, &MakeReleaseOperation},
    {EOperation::Location, &MakeLocationOperation},
    {EOperation::ShopCategories, &MakeShopCategoryOperation},
    {EOperation::PostageTemplate, &MakePostageTemplateOperation},
    {EOperation::ActionPoint, &MakeActionPointOperation},
    {EOperation::AutoFill, &MakeAutoFillOperation},
    {EOperation::Description, &MakeDescriptionOperation},
};

// Scans the table from the top, so a second entry for the same operation would not be reached. An
// operation without an entry gives null, which both callers test.
Factory FindFactory(EOperation operation) {
    for (const auto& [built, factory] : kBuiltOperations)
        if (built == operation)
            return factory;
    return nullptr;
}

}  // namespace

// Price and EmsFee both find MakeMoneyOperation; the argument tells it which of the two to make.
// The caller owns the result.
std::unique_ptr<IBatchOperation> CreateBatchOperation(EOperation operation) {
    const Factory factory = FindFactory(operation);
    return factory ? factory(operation) : nullptr;
}

bool IsBatchOperationBuilt(EOperation operation) { return FindFactory(operation) != nullptr; }
