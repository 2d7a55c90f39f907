// The sold trades: the summaries of a time window with the refund states of their order lines, one trade
// in full, and the logistics companies.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/dataservice/TradeConversion.h"
#include "app/core/dataservice/WebKissController.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"

#include <iterator>

void CWebKiss::DownloadTrades(const QString& startModified, const QString& endModified,
                              std::vector<STradeSummary>& trades, QString& code, QString& message) {
    // The controller walks every page; a failed page leaves a partial list here, which is dropped.
    std::vector<ZopTrade> answered;
    m_controller->GetTradesSoldIncrement(startModified, endModified, answered, code, message);
    if (!IsSuccessCode(code))
        return;

    std::vector<STradeSummary> summaries;
    summaries.reserve(answered.size());
    // Without the member's trade store the refund states would be lost: the download cannot go on.
    CTradeDB& store = GetMemberTradeStore();
    // One transaction (or a savepoint inside the caller's): the refund states of a window are written
    // whole or not at all, and thousands of order lines do not each wait for the disk.
    CStoreTransaction transaction(store.GetConnection());
    for (const ZopTrade& trade : answered) {
        for (const ZopOrder& order : trade.orders)
            store.UpdateRefundStatus(order.oid, trade.tid, ZopRefundStatusToCode(order.refund_status));
        summaries.push_back(ConvertTradeSummary(trade));
    }
    transaction.Commit();
    trades.insert(trades.end(), std::make_move_iterator(summaries.begin()), std::make_move_iterator(summaries.end()));
}

void CWebKiss::GetTradeFullInfo(const QString& tid, CTradeInfo& trade, QString& code, QString& message) {
    ZopTrade answered;
    m_controller->GetTradeFullInfo(tid, answered, code, message);
    if (IsSuccessCode(code))
        ConvertTrade(answered, trade);
}

void CWebKiss::GetLogisticsCompanies(std::vector<LogisticsCompanyRecord>& companies, QString& code, QString& message) {
    std::vector<ZopLogisticsCompanyRecord> answered;
    m_controller->GetLogisticsCompanies(answered, code, message);
    if (!IsSuccessCode(code))
        return;
    for (const ZopLogisticsCompanyRecord& company : answered)
        companies.push_back({company.id, company.code, company.name});
}
