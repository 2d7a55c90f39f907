#pragma once
// The field operations on the text, money, option and quantity pages: title and seller code (text page),
// price, the three postage fees and the bid increment (money page), stuff status, shipping payer, auction
// type and duration (option page), and quantity. Their rules are in batchedit/FieldRules.h. UI thread only.

#include "batchedit/BatchOperations.h"

#include <memory>

class IBatchOperation;

std::unique_ptr<IBatchOperation> MakeTextOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakeMoneyOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakeOptionOperation(batchedit::EOperation operation);
std::unique_ptr<IBatchOperation> MakeQuantityOperation(batchedit::EOperation operation);
