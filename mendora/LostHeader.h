#pragma once
// The header of a file whose first page is gone (all zeros, or bytes that are no header of either form),
// rebuilt from the pages that follow it: the first b-tree page after page 1 tells the form (plain or
// scrambled) and the page size, since only under the right pair do its cells fill its content area
// exactly; the text encoding comes from the texts of the table leaf pages. Page 1 becomes an empty
// schema page; the repair then rebuilds the schema from the pages and the known store schemas
// (mendora/SchemaRecovery.h). Only for the repair's private copy: it writes the file. Called by the repair
// worker.

#include "mendora/RepairDatabase.h"

#include <QString>

// The form found, with the header written; Unknown when no b-tree page fits any form and page size (the
// file is then left as it was).
EDbFileForm RebuildLostHeader(const QString& path);
