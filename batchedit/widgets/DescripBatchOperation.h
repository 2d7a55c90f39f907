#pragma once
// The batch edit dialog's description operation: its four pages in tabs (batchedit/widgets/
// DescripOperation.h), the goods list's match column in place of the value columns while the search or
// delete page is shown, the category template of the first goods, and a window grown by a third in width
// and by two fifths in height for the source edits. UI thread only.

#include "batchedit/BatchOperations.h"

#include <QSize>

#include <memory>

class IBatchOperation;

std::unique_ptr<IBatchOperation> MakeDescriptionOperation(batchedit::EOperation operation);

// The size the description operation gives a dialog of the size given: width + width / 3, height +
// height / 2.5 (each rounded toward zero).
QSize GrownDescriptionDialogSize(const QSize& size);
