#include "TradeManager/OrderDownload.h"

#include "app/core/RegionTable.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissTrades.h"
#include "common/DebugLog.h"
#include "common/ErrorMsgs.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "common/ServiceResult.h"
#include "common/XException.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"

#include <QStringList>

#include <exception>
#include <vector>

QString DownloadedCompanyCode(const QString& companyCode, const QString& companyName,
                              const std::map<QString, QString>& codesByName) {
    if (companyCode.compare(QString::fromUtf16(kNoLogisticsCompanyCode), Qt::CaseInsensitive) == 0)
        return companyCode;
    if (companyName.isEmpty())
        return QString();
    const auto found = codesByName.find(companyName);
    return found != codesByName.end() ? found->second : QString();
}

void COrderDownload::Cancel() {
    m_cancel = true;
    // The store's download looks at its own flag before each slice; the details look at ours.
    if (!m_detailPhase)
        m_sync.Cancel();
}

void COrderDownload::Run(const SOrderDownloadCallbacks& callbacks) {
    try {
        Download(callbacks);
    } catch (...) {
        m_error = true;
        m_errorText = ExceptionMessageText(std::current_exception());
    }
}

void COrderDownload::Download(const SOrderDownloadCallbacks& callbacks) {
    // Without a valid session every call would fail: that is a failed download, not one with nothing to do.
    if (!ValidateUserSession()) {
        m_sessionFailed = true;
        return;
    }
    m_changed = false;
    m_syncCancelled = false;
    m_detailPhase = false;

    // A cancel before the store's download began is not lost when Sync clears its own flag.
    bool syncChanged = false;
    if (m_cancel || m_sync.Sync(syncChanged, false)) {
        m_syncCancelled = true;
        m_changed = m_sync.GetWritten() || syncChanged;
        return;
    }
    m_detailPhase = true;
    m_changed = m_sync.GetWritten() || syncChanged;

    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center != nullptr ? center->GetLoginedUser() : nullptr;
    CTradeDB* store = user != nullptr ? user->GetTradeDB() : nullptr;
    IWebKissTrades* service = GetWebKissTrades();
    if (store == nullptr || service == nullptr)
        return;

    std::map<QString, QString> codesByName;
    LoadCompanies(*store, codesByName);

    QStringList tids;
    store->GetDownloadFullinfoFlag(tids);
    m_total = int32_t(tids.size());
    if (tids.isEmpty()) {
        m_resultCount = store->GetTradesCountNeedDownload();
        return;
    }
    if (callbacks.Range)
        callbacks.Range(m_total);

    const CRegionTable& regions = CRegionTable::Instance();
    int32_t position = 0;
    for (const QString& tid : tids) {
        // The text names the trade about to be fetched; the bar counts those done. A cancel taken up to
        // here stops before its request.
        if (callbacks.Step)
            callbacks.Step(position, ProgressText(position + 1));
        if (m_cancel) {
            m_detailsCancelled = true;
            break;
        }
        CTradeInfo trade;
        QString error;
        // A renewed session repeats the trade once; a second session error counts as a lost session.
        const int result = RunServiceOperation(error, [&](QString& code, QString& message) {
            trade = CTradeInfo();
            service->GetTradeFullInfo(tid, trade, code, message);
        });
        if (result == ServiceResultSessionLost) {
            m_failed = m_total - m_succeeded;
            break;
        }
        if (result == ServiceResultSuccess) {
            trade.company_code = DownloadedCompanyCode(trade.company_code, trade.company_name, codesByName);
            regions.FindAreaId(trade.receiver_state, trade.receiver_city, trade.receiver_distrinct, trade.area_id);
            trade.download_fullinfo = 0;
            store->UpdateTradesExceptModified(trade);
            if (trade.buyer_nick.isEmpty())
                CDebugLog::instance().Normal(QStringLiteral("the tid:%s of trade.buyer_nick is empty."), {tid});
            // Virtual goods need no waybill: their no-logistics company is the trade's logistics.
            if (trade.shipping == shipping_type::kVirtual)
                store->UpdateLogiAndExpressNum(trade);
            ++m_succeeded;
            m_changed = true;
        } else {
            ++m_failed;
        }
        ++position;
    }
    if (callbacks.Step && position > 0)
        callbacks.Step(position, ProgressText(position));
    m_changed = m_changed || m_sync.GetWritten();
}

void COrderDownload::LoadCompanies(CTradeDB& store, std::map<QString, QString>& codesByName) {
    std::vector<LogisticsCompanyRecord> companies;
    QString code;
    QString message;
    GetWebKissTrades()->GetLogisticsCompanies(companies, code, message);
    QString error;
    // A list that did not come keeps the stored one; this run's trades then get no company code.
    if (CheckServiceResult(error, code, message) != ServiceResultSuccess)
        return;
    store.SetLogisticCompanyInfo(companies);
    for (const LogisticsCompanyRecord& company : companies)
        codesByName.emplace(company.company_name, company.company_code);
}

QString COrderDownload::ProgressText(int32_t position) const {
    return FormatStringText(&SStringTexts::ProgressDownloadingOrders, {position, m_total, m_succeeded, m_failed});
}

QString COrderDownload::ResultText() const {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    if (m_error)
        return strings.ExceptionErrorString + m_errorText;
    if (m_sessionFailed)
        return strings.OrderDownloadUnSuccess;
    if (m_syncCancelled)
        return strings.TradesCheckCancel;
    const QString counts =
        FormatStringText(*catalogue, &SStringTexts::DownloadResult, {m_total, m_succeeded, m_failed});
    QString text;
    if (m_detailsCancelled)
        text = strings.CancelDownload + counts;
    else
        text = m_total > 0 ? counts : strings.NoTradesDownload;
    if (!m_sync.IsServiceOk()) {
        text += strings.OrderDownloadUnSuccess;
        // Which call failed and why, as the answer said: without it the seller cannot tell a passing
        // failure from one that will come back.
        if (!m_sync.ServiceError().isEmpty())
            text += QStringLiteral("\r\n") + m_sync.ServiceError();
    }
    return text;
}
