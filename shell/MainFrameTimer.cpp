// The main window's start-up timer: the data upgrade of old goods rows, the reference-data update and
// the automatic updater check.

#include "shell/MainFrame.h"

#include "app/core/UserCategoriesMgr.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/PumpStep.h"
#include "common/widgets/UiServices.h"
#include "database/PicturesDB.h"
#include "database/RefetchMarks.h"
#include "database/UserDB.h"
#include "shell/ExternalPrograms.h"
#include "shell/MainFrameIds.h"
#include "shell/MainFramePanes.h"

#include <QTimer>

namespace {

constexpr CTime kSecondsPerDay = 86400;
constexpr CTime kUpdaterCheckSeconds = 3 * kSecondsPerDay;

}  // namespace

void CMainFrame::OnDataCheckTimer() {
    m_dataCheckTimer->stop();
    // Each check stands alone: a store busy for the upgrade's read is reported and the update check still
    // runs (the list's busy mark is released by the update's own guard, whatever it meets).
    CPumpStep::Run([this] {
        CheckDataUpgrade();
        return true;
    });
    // Before the update, whose windows are modal: the seller learns first what waits for a download.
    CPumpStep::Run([this] {
        TellGoodsToFetchAgain();
        return true;
    });
    CPumpStep::Run([this] {
        CheckDataUpdate();
        return true;
    });
}

void CMainFrame::TellGoodsToFetchAgain() {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    CUserDB* store = user ? user->GetUserDB() : nullptr;
    if (!store)
        return;
    const int64_t waiting = CRefetchMarks(store->GetThreadConnection()).WaitingCount();
    if (waiting > 0)
        ShowMessageBox(this, FormatMessageText(&SMessageTexts::GoodsWaitForDownload, {waiting}), AppName(),
                       EMsgButtons::Ok, EMsgIcon::Information);
}

void CMainFrame::CheckDataUpgrade() {
    if (!m_features.dataUpgrade || !m_features.dataUpgrade())
        return;
    m_panes->ResetGoodsCount();
    m_panes->RepaintGroupTree();
}

void CMainFrame::CheckDataUpdate() {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (!user)
        return;
    CUserConfig& settings = user->GetUserConfig();
    const auto network = GetNetworkCfg();
    const CTime now = m_setup.localNow();
    const CTime last = ParseDateTime(settings.UpdateDataOp.LastTime);

    if (now >= last + CTime(settings.UpdateDataOp.ForceUpdateFrequence) * kSecondsPerDay) {
        RunUpdateData(true, false);
    } else if (!settings.UpdateDataOp.LastTime.isEmpty() &&
               now < last + CTime(settings.UpdateDataOp.Frequency) * kSecondsPerDay) {
        GetUserCategoriesMgr()->EnsureLoaded();
        return;
    } else {
        // The periodic update first forgets the picture addresses older than the store keeps them.
        if (CPicturesDB* pictures = user->GetPicturesDB()) {
            const CTime cutOff = m_setup.serverNow() - CTime(network->HttpOption.PicMoveUrlSaveDay) * kSecondsPerDay;
            pictures->DeletePicSinceDate(FormatTime(QStringLiteral("%Y-%m-%d"), cutOff));
            pictures->Compact();
        }
        RunCommand(mainframe::kUpdateDataCmd);
    }

    if (!RunState().periodicUpdaterCheckDone) {
        RunState().periodicUpdaterCheckDone = true;
        const QString& lastUpdate = settings.Updater.LastUpdate;
        if (!lastUpdate.isEmpty() && now - ParseDateTime(lastUpdate) >= kUpdaterCheckSeconds) {
            // The automatic check reports only an updater that still runs; a missing one says nothing.
            if (StartUpdater(m_setup.programFolder, HiddenUpdaterArguments()) == EUpdaterStart::AlreadyRunning)
                ShowMessageBox(this, GetMainLanguage()->Messages.RunUpdaterIsExist, AppName());
            settings.Updater.LastUpdate = FormatTime(network->AuctionWSServer.DateTimeFormat, now);
        }
    }
    settings.UpdateDataOp.LastTime = FormatTime(network->AuctionWSServer.DateTimeFormat, now);
}
