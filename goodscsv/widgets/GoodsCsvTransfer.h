#pragma once
// The goods CSV transfer as the seller starts it from the goods list: the file dialog, the checks, the
// transfer dialog (goodscsv/widgets/CopyGoodsDialog.h) and the result message. Both work on the group the
// list shows; neither touches a goods of the member's store view (the search results).
//
// UI thread only.

#include <cstdint>

class IWorkspaceHost;

// Exports the goods selected in the list into a CSV file the seller names (".csv" is added when missing),
// asking before an existing file is replaced.
void ExportSelectedGoodsToCsv(IWorkspaceHost& host);

// Imports a CSV file the seller chooses into the group the list shows, with the list busy meanwhile. The
// goods an import that ran to its end stored (0 when the seller cancelled it), or -1 when no import ran (no
// group, no file chosen, a name without the ending, a file that cannot be opened). The caller reloads the
// list.
int32_t ImportGoodsCsv(IWorkspaceHost& host);
