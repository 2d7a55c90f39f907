#pragma once
// The batch edit operations that are built: one line each in BatchOperationRegistry.cpp, like the goods
// editor's pages in CEditGoodsDlg::CreatePages. UI thread only.

#include "batchedit/BatchOperations.h"

#include <memory>

class IBatchOperation;

// A new operation object; null for an operation not built yet.
std::unique_ptr<IBatchOperation> CreateBatchOperation(batchedit::EOperation operation);
// Whether the operation is built (its menu items are enabled).
bool IsBatchOperationBuilt(batchedit::EOperation operation);
