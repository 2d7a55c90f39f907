#include "goodssync/widgets/GoodsSyncFeature.h"

#include "app/core/UserCategoriesMgr.h"
#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/WorkspaceHost.h"
#include "goodssync/widgets/DownloadGoodsDlg.h"
#include "goodssync/widgets/PictureMoveDlg.h"
#include "goodssync/widgets/UpdateDataDlg.h"
#include "goodssync/widgets/UpdateSelectedItemsDlg.h"
#include "goodssync/widgets/UploadGoodsDlg.h"

void InstallGoodsSync(SMainFrameFeatures& features, IWorkspaceHost& host) {
    features.downloadGoods = [&host] { ShowDownloadGoodsDlg(&host); };
    features.uploadGoods = [&host] { return ShowUploadGoodsDlg(true, &host); };
    features.pictureMove = [&host](std::function<void()> done) { return ShowPictureMoveDlg(std::move(done), &host); };
    features.updateData = [&host](bool forced, bool ask) {
        if (ask)
            AskAndShowUpdateDataDlg(forced, 0, &host);
        else
            ShowUpdateDataDlg(forced, 0, &host);
    };
    features.updateGoods = [&host](const std::vector<int64_t>& rowIds) {
        std::vector<int64_t> deleted;
        UpdateSelectedItems(rowIds, deleted, host.GetParentWindow());
        return deleted;
    };
    // A category the seller just picked gets its properties at once, without the question of a full update.
    // The main window may be gone by then: the dialog needs no host.
    CUserCategoriesMgr::InstallCategoryDownloader(
        [](int64_t categoryId) { AskAndShowUpdateDataDlg(false, categoryId, nullptr); });
}
