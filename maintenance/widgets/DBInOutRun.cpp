/*
 * Carries a member's backup, merge or replace from the command to the closing message.
 * RunUserDataInOut checks that a member's store is open, asks for the path, fills one job record
 * and hands it to the progress dialog through RunProgress. The result code and message then follow
 * from two things together: whether that dialog was accepted and whether its progress record is
 * marked as cancelled. After a replace the group tree and views are rebuilt before the outcome is
 * shown, even when the replace failed.
 */
#include "maintenance/widgets/DBInOutRun.h"

#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/WorkspaceHost.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/PumpStep.h"
#include "common/TextFormat.h"
#include "common/XException.h"
#include "common/widgets/UiServices.h"
#include "maintenance/DBInOutRules.h"
#include "maintenance/widgets/DBInOutProcess.h"
#include "maintenance/widgets/ImportUserDB.h"

#include <exception>
#include <vector>

namespace {

// Used for good and bad outcomes alike, so a success is shown with the warning icon too.
void ShowOutcome(IWorkspaceHost& views, const QString& text) {
    ShowMessageBox(views.GetParentWindow(), text, GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName,
                   EMsgButtons::Ok, EMsgIcon::Warning);
}

// Runs the progress dialog for the job; true when it ended with OK.
bool RunProgress(IWorkspaceHost& views, const SUserDataJob& job, bool hideCancel, SUserDataImportInfo& progress) {
    CImportUserDB dialog(views.GetParentWindow(), job, hideCancel, &views);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Copied out before the dialog goes out of scope, for a failed or cancelled run as well, since
    // the caller takes the goods count and the cancel flag from it.
    progress = dialog.GetProgress();
    return ok;
}

// The views after a replace. A failure here is shown as what it is; it does not make a failed replace
// look successful, nor a successful one failed.
void RebuildViews(IWorkspaceHost& views, ILoginedUser& user) {
    try {
        // The tree is emptied before the groups are reloaded and filled again only afterwards, so
        // it does not go on showing groups from before the reload.
        views.ClearGroupTree();
        user.ReloadGoodsGroups();
        views.LoadGroupTree();
    } catch (const CXException& exception) {
        CPumpStep::ReportException(exception);
    } catch (const std::exception& exception) {
        CPumpStep::ReportLibraryException(exception);
    }
    // Outside the try, so the other views are refreshed even if rebuilding the group tree threw.
    views.ReloadViews();
}

}  // namespace

int32_t RunUserDataInOut(int32_t mode, IWorkspaceHost& views) {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (!user || !user->GetUserDB())
        return kUserDataNothingDone;
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    const SMessageTexts& messages = catalogue->Messages;
    // Both kinds of import come in under the merge mode; whether it becomes a replace is decided
    // in the path dialog, and job.mode is set from that.
    const bool import = mode == kUserDataMerge;

    if (import) {
        IGoodsGroup* selected = views.GetSelectedGroup();
        // An import needs a selected group with at least one of the stock family's flag bits; this
        // is checked before the seller is asked for a file.
        if (!selected || (selected->GetFlags() & goodsgroup::kStockFamily) == 0) {
            ShowOutcome(views, messages.ShouldChoiseUnderStock);
            return kUserDataNothingDone;
        }
    }

    const QString nick = user->GetNick();
    CUserDB* store = user->GetUserDB();
    const QString storePath = store->GetDatabasePath();
    SUserDataJob job;
    job.pictureFolder = CAppPathes::instance().GetUserImagesFolder(nick);
    job.memberName = nick;
    job.store = store;

    // The folder of the open store is passed along so that the dialog can refuse files in it. The
    // check for an existing images folder is asked for only with a backup, which writes pictures.
    CDBInOutProcess pathDialog(views.GetParentWindow(), import, mode == kUserDataBackup, PathFolder(storePath));
    if (pathDialog.exec() != QDialog::Accepted)
        return kUserDataNothingDone;
    // A path of blanks only becomes empty here and ends the run like a cancelled dialog.
    job.chosenPath = pathDialog.GetPath().trimmed();
    if (job.chosenPath.isEmpty())
        return kUserDataNothingDone;

    SUserDataImportInfo progress;
    if (mode == kUserDataBackup) {
        job.mode = kUserDataBackup;
        const bool ok = RunProgress(views, job, true, progress);
        // An accepted dialog alone is not enough, as the run may still be marked cancelled. A
        // successful backup returns the same code as doing nothing, while a cancelled and a failed
        // one share the failure code and differ only in the message.
        if (ok && !progress.Cancel) {
            ShowOutcome(views, messages.BackupDBSuccess);
            return kUserDataNothingDone;
        }
        ShowOutcome(views, progress.Cancel ? messages.BackupDBCancel : messages.BackupDBFailed);
        return kUserDataBackupFailed;
    }
    if (!import)
        return kUserDataNothingDone;

    // The group shown in the views takes precedence, and the selected one is used when none is
    // shown.
    IGoodsGroup* target = views.GetShownGroup();
    if (!target)
        target = views.GetSelectedGroup();
    job.groupId = target->GetId();

    if (pathDialog.IsMerge() && !pathDialog.IsReplace()) {
        job.mode = kUserDataMerge;
        const bool ok = RunProgress(views, job, false, progress);
        // The number of goods stored goes into the message for a cancelled merge too, so the
        // seller learns how far it came.
        const int32_t stored = progress.GoodsStored;
        if (ok && !progress.Cancel) {
            ShowOutcome(views, FormatText(strings.ImportDbSuccess, SStringTexts().ImportDbSuccess, {stored}));
            return kUserDataMerged;
        }
        if (progress.Cancel) {
            ShowOutcome(views, FormatText(strings.ImportDbCancel, SStringTexts().ImportDbCancel, {stored}));
            return kUserDataMergeCancelled;
        }
        // A merge that failed without being cancelled explains itself through the progress
        // record's own text instead of a fixed message.
        ShowOutcome(views, progress.ResultText());
        return kUserDataMergeFailed;
    }
    if (!pathDialog.IsReplace())
        return kUserDataNothingDone;

    job.mode = kUserDataReplace;
    const bool replaced = RunProgress(views, job, false, progress) && !progress.Cancel;
    // Done whether or not the replace worked, and before the store is queried and the outcome
    // shown.
    RebuildViews(views, *user);
    int32_t result = kUserDataReplaceFailed;
    if (replaced) {
        std::vector<int64_t> rowIds;
        // Looks for goods rows whose number id is 0. With two such rows the result is
        // kUserDataReplacedToUpgrade, with none it is kUserDataReplaced, and each case has its own
        // message. The store is fetched from the user again instead of going through the pointer
        // taken before the replace.
        user->GetUserDB()->GetRowIdByNumberID(0, rowIds);
        result = rowIds.empty() ? kUserDataReplaced : kUserDataReplacedToUpgrade;
        ShowOutcome(views, rowIds.empty() ? messages.InsteadTOImportDBSuccess : messages.InsteadDBSuccess);
    } else {
        ShowOutcome(views, messages.InsteadDBFailed);
    }
    // The next data upgrade of many rows then works over the whole store.
    user->GetUserConfig().Updater.LastDataMoving = 0;
    return result;
}
