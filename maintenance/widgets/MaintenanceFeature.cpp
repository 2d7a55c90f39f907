/*
 * Connects the main window's maintenance commands to the code that carries them out. Each entry is
 * a closure that holds the host by reference and uses it when the command runs, for the dialogs'
 * parent window or for the views.
 */
#include "maintenance/widgets/MaintenanceFeature.h"

#include "app/core/UserCenter.h"
#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/WorkspaceHost.h"
#include "database/UserDB.h"
#include "maintenance/widgets/CompressionDataDlg.h"
#include "maintenance/widgets/DBInOutRun.h"
#include "maintenance/widgets/DataMovingDlg.h"

#include <cstdint>
#include <vector>

namespace {

// Goods stored before the marketplace's numeric ids were kept get them here; true when any needed it.
bool UpgradeGoodsWithoutNumericIds(IWorkspaceHost& host) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    CUserDB* store = user ? user->GetUserDB() : nullptr;
    if (!store)
        return false;
    std::vector<int64_t> rowIds;
    store->GetRowIdByNumberID(0, rowIds);
    if (rowIds.empty())
        return false;
    // The outcome of the upgrade is not passed on: true means that rows with a number id of 0 were
    // found and handed over, even if some of them failed.
    RunDataMoving(rowIds, host.GetParentWindow());
    return true;
}

}  // namespace

void InstallMaintenance(SMainFrameFeatures& features, IWorkspaceHost& host) {
    features.userDataInOut = [&host](int mode) { return int(RunUserDataInOut(mode, host)); };
    features.compressData = [&host] { RunDataCompression(host.GetParentWindow()); };
    features.dataUpgrade = [&host] { return UpgradeGoodsWithoutNumericIds(host); };
}
