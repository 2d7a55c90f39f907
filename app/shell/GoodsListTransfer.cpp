// The goods list's commands that move goods in and out or reach the marketplace: the CSV export and
// import, the member data import, the update of goods from the marketplace and the goods' marketplace
// page.

#include "app/shell/GoodsListView.h"

#include "Network/AutoLoginTicket.h"
#include "app/core/AppNotifier.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/WebKissGoods.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/shell/GoodsGroupTreeView.h"
#include "app/widgets/ProcessDlg.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "common/TextFormat.h"
#include "common/widgets/UiServices.h"
#include "goodscsv/GoodsCsvJob.h"
#include "goodscsv/widgets/CopyGoodsDialog.h"

#include <QFile>

#include <numeric>

namespace {

using namespace goodsgroup;

const QString kCsvFilter = QStringLiteral("csv(*.csv)|*.csv|All Files (*.*)|*.*||");

bool HasCsvEnding(const QString& path) { return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }

// Returns an empty string when nothing was chosen. The file must exist only when opening, because
// an export may name a new one.
QString ChooseCsvFile(QWidget* parent, bool open) {
    SFileDialog request;
    request.parent = parent;
    request.open = open;
    request.filter = kCsvFilter;
    request.fileMustExist = open;
    const QStringList chosen = GetUiServices().RunFileDialog(request);
    return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace

// ---- CSV -----------------------------------------------------------------------------------------------

void CGoodsListView::ExportSelectedToCsv() {
    IGoodsGroup* group = GetCurrentGroup();
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (!group || (group->GetFlags() & kUserStore) || positions.empty())
        return;
    QString path = ChooseCsvFile(window(), false);
    if (path.isEmpty())
        return;
    // The ending is added before the existence check, so typing "goods" asks about, and writes,
    // "goods.csv".
    if (!HasCsvEnding(path))
        path += QStringLiteral(".csv");
    const auto catalogue = GetMainLanguage();
    if (QFile::exists(path)) {
        if (ShowMessageBox(window(), catalogue->Messages.CoverFileMsg, AppName(), EMsgButtons::YesNo,
                           EMsgIcon::Question) != EMsgAnswer::Yes)
            return;
        // The old file goes before the export starts, so one that cannot be removed stops the
        // command with the system's reason. Cancelling the export later does not bring it back.
        QFile existing(path);
        if (!existing.remove()) {
            ShowMessageBox(window(), existing.errorString(), AppName());
            return;
        }
    }
    CCopyGoodsDialog dialog(window());
    dialog.SetMode(SGoodsCsvJob::kExport);
    if (!dialog.SetExportSource(group, positions, path))
        return;
    dialog.exec();
    // Both texts take the exported count, so a cancelled export still tells how many goods were
    // written before it stopped.
    const auto text = dialog.IsCancelled() ? &SStringTexts::ExportCSVCancel : &SStringTexts::ExportCSVsuccess;
    ShowMessageBox(window(), FormatStringText(*catalogue, text, {dialog.GetExportedCount()}), AppName());
}

void CGoodsListView::ImportCsv() {
    IGoodsGroup* group = GetCurrentGroup();
    if (!group || (group->GetFlags() & kUserStore))
        return;
    const QString path = ChooseCsvFile(window(), true);
    if (path.isEmpty() || !HasCsvEnding(path))
        return;
    // Opening the file once up front reports an unreadable one with the system's reason before the
    // import dialog appears. The probe is closed again before the dialog gets the path.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        ShowMessageBox(window(), probe.errorString(), AppName());
        return;
    }
    probe.close();
    CCopyGoodsDialog dialog(window());
    dialog.SetMode(SGoodsCsvJob::kImport);
    if (!dialog.SetImportTarget(group, path))
        return;
    // The main window locks the list on this signal while the import changes the group's goods.
    // Each early return lies above it, so true is followed by false; a return added between the
    // two would leave the list locked.
    emit CAppNotifier::Instance().goodsListBusy(true);
    dialog.exec();
    emit CAppNotifier::Instance().goodsListBusy(false);

    const auto catalogue = GetMainLanguage();
    const bool cancelled = dialog.IsCancelled();
    const int32_t imported = dialog.GetImportedCount();
    // An import undone whole has already said why in the dialog; it stored nothing to report.
    if (!dialog.IsRolledBack()) {
        QString text;
        // Only a completed import of at least one goods into a group with either flag takes this
        // branch. Its text has two places for the same count, so 12 imported goods pass 12 twice.
        // Resetting LastDataMoving lasts beyond this session only through SaveUserConfig.
        if (!cancelled && imported > 0 && (group->GetFlags() & (kNotSummed | kKeepsUploadState))) {
            text = FormatStringText(*catalogue, &SStringTexts::ImportCSVSuccessNew, {imported, imported});
            if (ILoginedUser* member = Member()) {
                member->GetUserConfig().Updater.LastDataMoving = 0;
                member->SaveUserConfig();
            }
        } else if (cancelled) {
            text = FormatStringText(*catalogue, &SStringTexts::ImportCSVCancel, {imported});
        } else {
            text = FormatStringText(*catalogue, &SStringTexts::ImportCSVSuccess, {imported});
        }
        ShowMessageBox(window(), text, AppName());
    }
    // The upgrade waits until the result message is closed and runs before the reload, so the
    // reloaded rows already include its changes. A cancelled or empty import skips it, but the
    // list is still reloaded.
    if (!cancelled && imported > 0 && m_services.dataUpgrade)
        m_services.dataUpgrade();
    ReloadAfterChange();
}

// ---- member data and the marketplace -------------------------------------------------------------------

void CGoodsListView::ImportDatabase() {
    // The group only decides whether the command may run; the import service is not given it.
    IGoodsGroup* group = GetCurrentGroup();
    if (!group || (group->GetFlags() & kUserStore) || !m_services.importDatabase)
        return;
    if (!m_services.importDatabase())
        return;
    if (m_services.dataUpgrade)
        m_services.dataUpgrade();
    ReloadAfterChange();
}

// Unlike the imports above, this also works on search results, since the goods are passed by row
// id and not by group.
void CGoodsListView::UpdateSelectedGoods() {
    IGoodsGroup* group = GetCurrentGroup();
    std::vector<int64_t> rowIds;
    GetSelectedGoodsRowIds(rowIds);
    if (!group || rowIds.empty() || !m_services.updateGoods)
        return;
    // The service returns only the ids it updated: if 3 of 5 selected goods succeed, those 3 leave
    // the search results and the other 2 stay.
    const std::vector<int64_t> updated = m_services.updateGoods(rowIds);
    // Updated goods may no longer match the search that found them.
    if (group->GetFlags() & kUserStore)
        group->RemoveQueryResults(updated);
    ReloadAfterChange();
}

// Builds the page address for exactly one selected goods and returns an empty string otherwise. A
// numeric id takes precedence; the text id is used only when the number is 0, and that form also
// needs the member's database number. Getting that number may open a progress dialog, so a call
// can take a while.
QString CGoodsListView::GetSelectedItemAddress() {
    IGoodsGroup* group = GetCurrentGroup();
    std::vector<int32_t> positions;
    GetSelectedPositions(positions);
    if (!group || positions.size() != 1)
        return QString();
    QString serverId;
    std::vector<int64_t> numberIds;
    group->GetGoodsServerIds(positions, serverId, numberIds);
    const int64_t numberId = numberIds.empty() ? 0 : numberIds.front();
    // Goods the marketplace does not know have no page.
    if (serverId.isEmpty() && numberId == 0)
        return QString();
    const ref_ptr<CNetworkCfg> settings = GetNetworkCfg();
    if (numberId != 0)
        return FormatText(settings->LoginServer.DetailUrlNumber, CNetworkCfg().LoginServer.DetailUrlNumber,
                          {static_cast<long long>(numberId)});
    ILoginedUser* member = Member();
    const QString memberName = member ? member->GetUserInfo().UserName : QString();
    // The number is looked up in order of cost: the value kept in m_dbNumber, then the one stored
    // for the member, then a fetch from the marketplace. FetchDbNumber does not return the number,
    // so GetDbNum has to be asked again after it.
    if (m_dbNumber.isEmpty())
        m_dbNumber = group->GetDbNum(memberName);
    if (m_dbNumber.isEmpty() && FetchDbNumber(serverId, numberId))
        m_dbNumber = group->GetDbNum(memberName);
    return settings->LoginServer.DetailUrlPrex + serverId + QStringLiteral("&x_id=") + m_dbNumber;
}

// True means the download call returned without an exception, not that a number was found; false
// covers a missing service and a refused session.
bool CGoodsListView::FetchDbNumber(const QString& serverId, int64_t numberId) {
    IWebKissGoods* service = GetWebKissGoods();
    if (!service)
        return false;
    // The worker writes to locals of this method by reference, so RunWorker must not return before
    // the worker has ended.
    ProcessDlg dialog(window());
    dialog.SetTitle(GetMainLanguage()->Strings.OnDownLoadDetailUrl);
    bool fetched = false;
    // The worker asks the marketplace for the item's page, which stores the member's database number.
    dialog.RunWorker([&](CWorkerProgress& progress) {
        progress.SetPercent(20);
        try {
            if (!ValidateUserSession())
                return;
        } catch (...) {
            // A session check that cannot be made does not stop the fetch: the item may still answer.
        }
        progress.SetPercent(65);
        // These records and strings only satisfy the call's signature and are dropped afterwards;
        // what counts is what the download stores.
        SGoodsRecord goods;
        std::vector<SPicUnit> pictures;
        std::vector<SSkuUnit> skus;
        std::vector<SVideoUnit> videos;
        QString title, code, message;
        service->DownloadGoods(serverId, numberId, goods, pictures, skus, videos, title, code, message, true);
        fetched = true;
        progress.SetPercent(100);
    });
    return fetched;
}

// Goods in the Dustbin family have their page neither opened nor copied. Without a current group
// the check passes, but the address then comes back empty and nothing opens.
void CGoodsListView::OpenSelectedItemPage() {
    IGoodsGroup* group = GetCurrentGroup();
    if (group && (group->GetFlags() & kDustbinFamily))
        return;
    const QString address = GetSelectedItemAddress();
    if (address.isEmpty())
        return;
    AutoLoginTicket ticket;
    ticket.OpenUrlInBrowser(address);
}

void CGoodsListView::CopySelectedItemLink() {
    IGoodsGroup* group = GetCurrentGroup();
    if (group && (group->GetFlags() & kDustbinFamily))
        return;
    const QString address = GetSelectedItemAddress();
    // An empty address leaves the clipboard as it was instead of clearing it.
    if (!address.isEmpty())
        GetUiServices().SetClipboardText(address);
}
