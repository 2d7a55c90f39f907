// The goods list's commands that move goods in and out or reach the marketplace: the CSV export and
// import and the member data import (the features' flows, then the list's reload), the update of goods
// from the marketplace and the goods' marketplace page.

#include "shell/GoodsListView.h"

#include "Network/AutoLoginTicket.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/ProcessDlg.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "common/widgets/UiServices.h"
#include "maintenance/DBInOutRules.h"
#include "shell/GoodsGroupTreeView.h"

#include <numeric>

using namespace goodsgroup;

// ---- the features' transfers ---------------------------------------------------------------------------

void CGoodsListView::ExportSelectedToCsv() {
    if (m_services.features.exportCsv)
        m_services.features.exportCsv();
}

void CGoodsListView::ImportCsv() {
    if (!m_services.features.importCsv)
        return;
    const int32_t imported = m_services.features.importCsv();
    if (imported < 0)
        return;
    if (imported > 0 && m_services.features.dataUpgrade)
        m_services.features.dataUpgrade();
    ReloadAfterChange();
}

void CGoodsListView::ImportCsvAsNewGoods() {
    // A group of the marketplace's goods takes no new goods: an import there updates the goods the file
    // names. The seller who asked for new goods is told so, and where they can go, rather than finding the
    // command dead.
    IGoodsGroup* group = GetCurrentGroup();
    if (group && (group->GetFlags() & (kNotSummed | kKeepsUploadState)) && !(group->GetFlags() & kUserStore)) {
        ShowMessageBox(window(), GetMainLanguage()->Messages.CsvNewGoodsOnlyInLocalGroups,
                       GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok,
                       EMsgIcon::Information);
        return;
    }
    ImportCsv();
}

// ---- member data and the marketplace -------------------------------------------------------------------

void CGoodsListView::ImportDatabase() {
    IGoodsGroup* group = GetCurrentGroup();
    const SMainFrameFeatures& features = m_services.features;
    if (!group || (group->GetFlags() & kUserStore) || !features.userDataInOut)
        return;
    const int result = features.userDataInOut(kUserDataMerge);
    if (result != kUserDataReplacedToUpgrade && result != kUserDataReplaced && result != kUserDataMerged)
        return;
    if (features.dataUpgrade)
        features.dataUpgrade();
    ReloadAfterChange();
}

void CGoodsListView::UpdateSelectedGoods() {
    IGoodsGroup* group = GetCurrentGroup();
    std::vector<int64_t> rowIds;
    GetSelectedGoodsRowIds(rowIds);
    if (!group || rowIds.empty() || !m_services.features.updateGoods)
        return;
    const std::vector<int64_t> deleted = m_services.features.updateGoods(rowIds);
    // Goods the marketplace deleted went to the Dustbin: no longer what the search found.
    if (group->GetFlags() & kUserStore)
        group->RemoveQueryResults(deleted);
    ReloadAfterChange();
}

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
    if (m_dbNumber.isEmpty())
        m_dbNumber = group->GetDbNum(memberName);
    if (m_dbNumber.isEmpty() && FetchDbNumber(serverId, numberId))
        m_dbNumber = group->GetDbNum(memberName);
    return settings->LoginServer.DetailUrlPrex + serverId + QStringLiteral("&x_id=") + m_dbNumber;
}

bool CGoodsListView::FetchDbNumber(const QString& serverId, int64_t numberId) {
    IWebKissGoods* service = GetWebKissGoods();
    if (!service)
        return false;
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
    if (!address.isEmpty())
        GetUiServices().SetClipboardText(address);
}
