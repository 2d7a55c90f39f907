#include "maintenance/widgets/OldGoodsMigrationDlg.h"

#include "app/widgets/ProcessDlg.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/widgets/UiServices.h"
#include "maintenance/ImportUserDBWork.h"
#include "maintenance/PropertyIdMapTable.h"

#include <cstdio>

void RunMigrationDialog(const QString& title, const std::function<void(const MigrationPercentSink& percent)>& work) {
    ProcessDlg dialog;
    dialog.SetTitle(title);
    // RunWorker shows the dialog before the worker starts and ends it when the worker has ended: no close
    // request of the worker can arrive before the window exists and be lost.
    dialog.RunWorker(
        [&work](CWorkerProgress& progress) { work([&progress](int percent) { progress.SetPercent(percent); }); });
}

void RunOldGoodsMigration(CUserDB& store, const QString& title) {
    QString failure;
    RunMigrationDialog(
        title, [&store, &failure](const MigrationPercentSink& percent) { failure = MigrateOldUserDb(store, percent); });
    // Set again should the worker have ended by an escaped exception: the login must not wait for it.
    store.SetMigrationDone();
    // The shop opens without the old goods: the seller is told once why, and where the old file still is.
    if (!failure.isEmpty())
        ShowMessageBox(nullptr,
                       FormatMessageText(&SMessageTexts::OldLayoutNotMigrated, {failure, store.GetOldFilePath()}),
                       title, EMsgButtons::Ok, EMsgIcon::Warning);
}

void ShowPropertyMapLoadFailure(const QString& text) {
    auto show = [text] { ShowMessageBox(nullptr, text, QString(), EMsgButtons::Ok, EMsgIcon::Error); };
    CMainThreadCallWnd& window = CMainThreadCallWnd::instance();
    if (window.IsUIThread())
        show();
    else if (!window.Call(show, kInfiniteWait))
        std::fprintf(stderr, "%s\n", qPrintable(text));  // no UI thread to show it: never lost
}

void InstallOldGoodsMigration() {
    CUserDB::InstallMigrationRunner(&RunOldGoodsMigration);
    CPropertyIdMapTable::InstallLoadFailureNotice(&ShowPropertyMapLoadFailure);
    // The member data import merges (into a group) or restores (in place of the goods) through the same copy.
    InstallOldGoodsImporter([](CUserDB& store, const QString& oldFilePath, const QString& groupId,
                               const QString& memberName, SUserDataImportInfo& progress, int32_t mode) {
        return MigrateFromOldDB(store, oldFilePath, groupId, memberName, progress, mode);
    });
}

void UninstallOldGoodsMigration() {
    InstallOldGoodsImporter(nullptr);
    CUserDB::InstallMigrationRunner(nullptr);
    CPropertyIdMapTable::InstallLoadFailureNotice(nullptr);
}
