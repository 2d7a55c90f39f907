/*
 * Fills the table of features through which the main window reaches the feature folders and the
 * shell's own dialogs, and tells whether a menu command has its feature in that table. The
 * installers write their parts into one shared object, and the shell adds its two dialogs last.
 */
#include "shell/ProgramFeatures.h"

#include "TradeManager/widgets/BatchTradeCommands.h"
#include "TradeManager/widgets/TradeManagerFeature.h"
#include "TradeManager/widgets/TradePrintCommands.h"
#include "app/core/UserCenter.h"
#include "app/widgets/WorkspaceHost.h"
#include "batchedit/widgets/BatchEditFeature.h"
#include "goodscsv/widgets/GoodsCsvFeature.h"
#include "goodseditor/widgets/GoodsEditorFeature.h"
#include "goodssync/widgets/GoodsSyncFeature.h"
#include "maintenance/widgets/MaintenanceFeature.h"
#include "shell/AboutDlg.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/MainFrameIds.h"
#include "shell/MainFramePanes.h"
#include "shell/QueryDlg.h"

#include <QWidget>

SMainFrameFeatures GetProgramFeatures(IWorkspaceHost& host, std::function<IMainFramePanes*()> panes) {
    SMainFrameFeatures features;
    // The feature folders, lowest tier first.
    InstallGoodsCsv(features, host);
    InstallMaintenance(features, host);
    InstallGoodsEditor(features, host);
    InstallBatchEdit(features, host);
    InstallGoodsSync(features, host);
    // Read from the inside out: the trade manager's own commands are extended with printing, then
    // with the batch commands, and the result goes to the installer.
    InstallTradeManager(features, host, WithBatchTradeCommands(WithPrintCommands(GetTradeManagerCommands())));

    // The shell's own dialogs.
    features.aboutBox = [&host] { ShowAboutBox(host.GetParentWindow()); };
    // The goods search over all groups; its results appear under the tree's search-result group.
    features.findGoods = [&host, panes] {
        // User and views are looked up at each call, since both can change or be absent after the
        // table is made. If the user or a tree of the expected class is missing, the search does
        // nothing.
        IUserCenter* center = GetUserCenter();
        ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
        IMainFramePanes* views = panes ? panes() : nullptr;
        auto* tree = views ? qobject_cast<CGoodsGroupTreeView*>(views->GetGroupTreeWidget()) : nullptr;
        if (user && tree)
            ShowFindGoodsDialog(*user, *tree, true, host.GetParentWindow());
    };
    return features;
}

// Only tests whether the feature's entry is filled; nothing is run. Update and forced update share
// one entry, as do backup and import. A command not listed counts as available, so a new command
// whose feature may be absent needs its own case.
bool HasCommandFeature(const SMainFrameFeatures& features, int commandId) {
    using namespace mainframe;
    switch (commandId) {
    case kUpdateDataCmd:
    case kForceUpdateCmd:
        return bool(features.updateData);
    case kDownloadGoodsCmd:
        return bool(features.downloadGoods);
    case kUploadGoodsCmd:
        return bool(features.uploadGoods);
    case kPictureMoveCmd:
        return bool(features.pictureMove);
    case kBackupDatabaseCmd:
    case kImportDatabaseCmd:
        return bool(features.userDataInOut);
    case kCompressDataCmd:
        return bool(features.compressData);
    case kAboutCmd:
        return bool(features.aboutBox);
    default:
        return true;
    }
}
