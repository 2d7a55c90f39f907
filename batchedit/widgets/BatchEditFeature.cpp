#include "batchedit/widgets/BatchEditFeature.h"

#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/WorkspaceHost.h"

void InstallBatchEdit(SMainFrameFeatures& features, IWorkspaceHost& host) {
    // The entry stays empty (its menu items grayed) until the dialog can run every operation.
    (void)features;
    (void)host;
}
