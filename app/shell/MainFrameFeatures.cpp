/*
 * Fills the table of feature entries with lambdas that open dialogs, and answers from such a table
 * whether a command can run. Entries that need the logged-in user or the panes fetch them when
 * they run, not when the table is built, so a later login or panes made later are seen. The member
 * data transfer reaches the panes through a small adapter that exists for that one run.
 */
#include "app/shell/MainFrameFeatures.h"

#include "app/core/UserCenter.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/GoodsGroupTreeView.h"
#include "app/shell/MainFrameIds.h"
#include "app/shell/MainFramePanes.h"
#include "app/shell/QueryDlg.h"
#include "maintenance/widgets/CompressionDataDlg.h"
#include "maintenance/widgets/DBInOutRun.h"
#include "maintenance/widgets/DBInOutViews.h"
#include "maintenance/widgets/DataMovingDlg.h"

#include <QWidget>

namespace {

// Null both without a user center and while nobody is logged in, so callers need a single check.
ILoginedUser* FeatureUser() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

// The member data import and backup see the main window's views through its panes.
class CMainFrameDataViews : public IUserDataViews {
public:
    CMainFrameDataViews(QWidget* window, IMainFramePanes* panes) : m_window(window), m_panes(panes) {}

    QWidget* GetParentWindow() override { return m_window; }
    IGoodsGroup* GetSelectedTreeGroup() override { return m_panes ? m_panes->GetSelectedGroup() : nullptr; }
    IGoodsGroup* GetCurrentListGroup() override { return m_panes ? m_panes->GetCurrentGroup() : nullptr; }
    void RedrawGoodsList(int32_t) override {
        if (!m_panes)
            return;
        m_panes->ResetGoodsCount();
        m_panes->RepaintGroupTree();
    }
    void ClearGroupTree() override {
        if (m_panes)
            m_panes->ClearGroupTree();
    }
    void LoadUserGroups() override {
        if (m_panes)
            m_panes->FillGroupTree(FeatureUser());
    }
    void ReloadUserViews() override {
        if (!m_panes)
            return;
        m_panes->ClearTreeCaches();
        m_panes->ResetGoodsCount();
        m_panes->DropCachedList();
    }

private:
    QWidget* m_window;
    IMainFramePanes* m_panes;
};

}  // namespace

SMainFrameFeatures GetProgramFeatures(QWidget* window, std::function<IMainFramePanes*()> panes) {
    SMainFrameFeatures features;
    // The window is captured as a plain pointer and must outlive the returned entries. An empty
    // panes function gives the adapter null panes, which turns its view requests into no-ops or
    // null results.
    features.userDataInOut = [window, panes](int mode) {
        CMainFrameDataViews views(window, panes ? panes() : nullptr);
        return int(RunUserDataInOut(mode, views));
    };
    features.compressData = [window] { RunDataCompression(window); };
    features.aboutBox = [window] { ShowAboutBox(window); };
    // The goods search over all groups; its results appear under the tree's search-result group.
    features.findGoods = [window, panes] {
        ILoginedUser* user = FeatureUser();
        IMainFramePanes* views = panes ? panes() : nullptr;
        // The cast gives null for any other tree widget, such as a plain QTreeView, and the search
        // then opens nothing.
        auto* tree = views ? qobject_cast<CGoodsGroupTreeView*>(views->GetGroupTreeWidget()) : nullptr;
        if (user && tree)
            ShowFindGoodsDialog(*user, *tree, true, window);
    };
    // Goods stored before the marketplace's numeric ids were kept get them in the data upgrade.
    features.dataUpgrade = [window] {
        ILoginedUser* user = FeatureUser();
        CUserDB* store = user ? user->GetUserDB() : nullptr;
        if (!store)
            return false;
        std::vector<int64_t> rowIds;
        // Rows with number id 0 are the ones to upgrade; when there are none, no dialog opens and
        // the answer is false.
        store->GetRowIdByNumberID(0, rowIds);
        if (rowIds.empty())
            return false;
        RunDataMoving(rowIds, window);
        return true;
    };
    return features;
}

bool HasCommandFeature(const SMainFrameFeatures& features, int commandId) {
    using namespace mainframe;
    // An empty std::function converts to false. In the table made above updateData stays unset, so
    // kUpdateDataCmd and kForceUpdateCmd give false, while kAboutCmd gives true.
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
    // A command not listed above counts as available, so a new optional feature needs its own case
    // here or its command stays enabled.
    default:
        return true;
    }
}
