/*
 * Fills two hooks of the main window's feature list: one opens the batch edit dialog for a page
 * number, the other tells whether that page can be opened. Both make the same tests, so an enabled
 * menu item is one the command accepts.
 */
#include "batchedit/widgets/BatchEditFeature.h"

#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/WorkspaceHost.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "batchedit/widgets/BatchOperationRegistry.h"

void InstallBatchEdit(SMainFrameFeatures& features, IWorkspaceHost& host) {
    // The hook keeps a reference to the host, so the host must outlive it.
    features.batchEdit = [&host](int page) {
        if (page < 0 || page >= batchedit::kOperationCount)
            return;
        const auto operation = batchedit::EOperation(page);
        if (!IsBatchOperationBuilt(operation))
            return;
        SBatchEditSource source;
        source.group = [&host] { return host.GetShownGroup(); };
        source.positions = [&host] { return host.GetSelectedPositions(); };
        source.saved = [&host] { host.ReloadViews(); };
        CBatEditMainDlg::RunBatchEdit(operation, std::move(source), host.GetParentWindow());
    };
    // Only the built operations' menu items are enabled.
    features.batchEditOffers = [](int page) {
        return page >= 0 && page < batchedit::kOperationCount && IsBatchOperationBuilt(batchedit::EOperation(page));
    };
}
