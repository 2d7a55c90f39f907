/*
 * Wraps the transfer dialog in what the seller sees before and after it. Both entry points take
 * the shown group from the host, leave early when it is missing or carries kUserStore, ask for a
 * path and deal with file problems before the dialog is made. They then set the mode, hand over
 * the group and path, run the dialog modally and build the closing message from its getters.
 * Import also marks the goods list busy around the run and returns a count.
 */
#include "goodscsv/widgets/GoodsCsvTransfer.h"

#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/WorkspaceHost.h"
#include "common/MainLanguage.h"
#include "common/TextFormat.h"
#include "common/widgets/UiServices.h"
#include "goodscsv/GoodsCsvJob.h"
#include "goodscsv/widgets/CopyGoodsDialog.h"

#include <QFile>

namespace {

using namespace goodsgroup;

// Pairs of label and pattern parted by a bar, with a double bar closing the list.
const QString kCsvFilter = QStringLiteral("csv(*.csv)|*.csv|All Files (*.*)|*.*||");

bool HasCsvEnding(const QString& path) { return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }

// An empty string means that the seller chose nothing. The file has to exist only for opening, so
// an export can name a new one.
QString ChooseCsvFile(QWidget* parent, bool open) {
    SFileDialog request;
    request.parent = parent;
    request.open = open;
    request.filter = kCsvFilter;
    request.fileMustExist = open;
    const QStringList chosen = GetUiServices().RunFileDialog(request);
    return chosen.isEmpty() ? QString() : chosen.front();
}

QString AppName() { return GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName; }

ILoginedUser* Member() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

}  // namespace

void ExportSelectedGoodsToCsv(IWorkspaceHost& host) {
    IGoodsGroup* group = host.GetShownGroup();
    const std::vector<int32_t> positions = host.GetSelectedPositions();
    if (!group || (group->GetFlags() & kUserStore) || positions.empty())
        return;
    QWidget* window = host.GetParentWindow();
    QString path = ChooseCsvFile(window, false);
    if (path.isEmpty())
        return;
    // The ending is added before the existence check, so that the check looks at the file that
    // will be written: "goods" becomes "goods.csv", while "goods.CSV" stays as it is.
    if (!HasCsvEnding(path))
        path += QStringLiteral(".csv");
    const auto catalogue = GetMainLanguage();
    if (QFile::exists(path)) {
        if (ShowMessageBox(window, catalogue->Messages.CoverFileMsg, AppName(), EMsgButtons::YesNo,
                           EMsgIcon::Question) != EMsgAnswer::Yes)
            return;
        // Removing the old file now brings out one that cannot be replaced, with its error text,
        // before the transfer dialog opens.
        QFile existing(path);
        if (!existing.remove()) {
            ShowMessageBox(window, existing.errorString(), AppName());
            return;
        }
    }
    CCopyGoodsDialog dialog(window);
    dialog.SetMode(SGoodsCsvJob::kExport);
    // Needs the mode set on the line above; SetExportSource refuses any other order.
    if (!dialog.SetExportSource(group, positions, path))
        return;
    dialog.exec();
    const auto text = dialog.IsCancelled() ? &SStringTexts::ExportCSVCancel : &SStringTexts::ExportCSVsuccess;
    ShowMessageBox(window, FormatStringText(*catalogue, text, {dialog.GetExportedCount()}), AppName());
}

int32_t ImportGoodsCsv(IWorkspaceHost& host) {
    IGoodsGroup* group = host.GetShownGroup();
    if (!group || (group->GetFlags() & kUserStore))
        return -1;
    QWidget* window = host.GetParentWindow();
    const QString path = ChooseCsvFile(window, true);
    // Unlike the export, a name without the ending is not completed but turned down, without a
    // message.
    if (path.isEmpty() || !HasCsvEnding(path))
        return -1;
    // A trial open, so that an unreadable file is reported here with its error text and the list
    // never turns busy for it. It is closed again before the transfer starts.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        ShowMessageBox(window, probe.errorString(), AppName());
        return -1;
    }
    probe.close();
    CCopyGoodsDialog dialog(window);
    dialog.SetMode(SGoodsCsvJob::kImport);
    if (!dialog.SetImportTarget(group, path))
        return -1;
    // The early returns all lie before this line, so the busy state is switched off again on the
    // one path that switches it on.
    host.SetGoodsListBusy(true);
    dialog.exec();
    host.SetGoodsListBusy(false);

    const auto catalogue = GetMainLanguage();
    const bool cancelled = dialog.IsCancelled();
    const int32_t imported = dialog.GetImportedCount();
    // Only goods still without their numeric ids wait for the upgrade: a file this program wrote names the
    // marketplace's goods by those ids, and re-importing it has nothing to upgrade.
    const int32_t awaitingUpgrade = dialog.GetAwaitingUpgradeCount();
    // When they could not be counted, the seller is told why and the upgrade looks for them itself.
    const QString countFailure = dialog.GetAwaitingUpgradeFailure();
    // An import undone whole has already said why in the dialog; it stored nothing to report.
    if (!dialog.IsRolledBack()) {
        QString text;
        // With 12 goods imported and 5 waiting, the text names 12 and 5; with none waiting and no
        // count failure, the last branch names only the 12. A count failure also leads in here,
        // and its reason is appended to the plain text.
        if (!cancelled && imported > 0 && (awaitingUpgrade > 0 || !countFailure.isEmpty())) {
            text = countFailure.isEmpty()
                       ? FormatStringText(*catalogue, &SStringTexts::ImportCSVSuccessNew, {imported, awaitingUpgrade})
                       : FormatStringText(*catalogue, &SStringTexts::ImportCSVSuccess, {imported}) +
                             FormatMessageText(*catalogue, &SMessageTexts::CsvAwaitingUpgradeUnknown, {countFailure});
            if (ILoginedUser* member = Member()) {
                // Reset and saved only in this branch, when goods wait for the upgrade or might do
                // so.
                member->GetUserConfig().Updater.LastDataMoving = 0;
                member->SaveUserConfig();
            }
        } else if (cancelled) {
            text = FormatStringText(*catalogue, &SStringTexts::ImportCSVCancel, {imported});
        } else {
            text = FormatStringText(*catalogue, &SStringTexts::ImportCSVSuccess, {imported});
        }
        ShowMessageBox(window, text, AppName());
    }
    // After a cancel the message and the result differ: with 30 goods stored before it, the seller
    // reads 30 and the caller gets 0.
    return cancelled ? 0 : imported;
}
