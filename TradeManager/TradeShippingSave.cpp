#include "TradeManager/TradeShippingSave.h"

#include "app/core/RegionTable.h"
#include "app/core/TradeGrouping.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"

const QStringList& ShippingSaveColumns() {
    static const QStringList columns{
        QStringLiteral("company_name"),     QStringLiteral("company_code"),       QStringLiteral("out_sid"),
        QStringLiteral("receiver_name"),    QStringLiteral("receiver_zip"),       QStringLiteral("receiver_mobile"),
        QStringLiteral("receiver_phone"),   QStringLiteral("receiver_state"),     QStringLiteral("receiver_city"),
        QStringLiteral("receiver_company"), QStringLiteral("receiver_distrinct"), QStringLiteral("receiver_address"),
        QStringLiteral("user_define_1"),    QStringLiteral("user_define_2"),      QStringLiteral("user_define_3"),
        QStringLiteral("area_id"),
    };
    return columns;
}

std::vector<LogisticsCompanyRecord> ShippingCompanies(CTradeDB& store) {
    std::vector<LogisticsCompanyRecord> companies;
    store.GetLogisticCompanyInfo(companies);
    companies.push_back({QStringLiteral("-100"), QString::fromUtf16(kNoLogisticsCompanyCode),
                         QString::fromUtf16(kNoLogisticsCompanyName)});
    return companies;
}

bool SaveTradeShipping(CTradeDB& store, const CRegionTable& regions, int64_t rowId, CTradeInfo edits) {
    regions.FindAreaId(edits.receiver_state, edits.receiver_city, edits.receiver_distrinct, edits.area_id);
    // The write lock from the start: the trade found here is the one written, and the labels are worked
    // out from the rows as they stand after the write.
    CStoreTransaction transaction(store.GetConnection(), CStoreTransaction::ELock::Immediate);
    QStringList tids;
    store.GetTidByRowid({rowId}, tids);
    if (tids.isEmpty() || tids.front().isEmpty())
        return false;
    store.UpdateTradeFields(rowId, edits, ShippingSaveColumns());
    // The save changes no buyer nick, and a label depends only on the trades of its buyer: only that
    // buyer's trades can get another one.
    std::vector<int64_t> rowIds;
    store.GetBuyerRowIds(rowId, rowIds);
    std::vector<STradeListRow> rows;
    store.GetTMListHeaders(rowIds, rows);
    GenerateNickOrders(store, rowIds, rows);
    transaction.Commit();
    return true;
}

void PrepareDownloadedTrade(CTradeInfo& trade, const std::vector<LogisticsCompanyRecord>& companies,
                            const CRegionTable& regions) {
    if (trade.company_code.compare(QString::fromUtf16(kNoLogisticsCompanyCode), Qt::CaseInsensitive) != 0) {
        QString code;
        if (!trade.company_name.isEmpty())
            for (const LogisticsCompanyRecord& company : companies)
                if (company.company_name == trade.company_name) {
                    code = company.company_code;
                    break;
                }
        trade.company_code = code;
    }
    regions.FindAreaId(trade.receiver_state, trade.receiver_city, trade.receiver_distrinct, trade.area_id);
}
