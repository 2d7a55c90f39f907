#pragma once
// The data service's face for the shop's trades: their download and full details, the logistics
// companies, consignment and rating. Results and threads as for the whole data service
// (app/core/WebKiss.h): synchronous calls on the calling thread, mostly a worker; the result
// classification and the server time come with every face (common/ServiceHooks.h).

#include "common/ServiceHooks.h"
#include "database/TradeInfo.h"

#include <QString>

#include <vector>

class IWebKissTrades : public virtual IDataServiceHooks {
public:
    // The summaries of the sold trades modified between the two time texts ("%Y-%m-%d %H:%M:%S"), every
    // page of the window; on success they are appended and each listed order line's refund status code is
    // written into the member's trade store. A page that fails ends the download with its code and
    // message, and then nothing is appended or written.
    virtual void DownloadTrades(const QString& startModified, const QString& endModified,
                                std::vector<STradeSummary>& trades, QString& code, QString& message) = 0;
    // One trade in full, converted into the record (its order lines appended); on failure the record is
    // left as it was.
    virtual void GetTradeFullInfo(const QString& tid, CTradeInfo& trade, QString& code, QString& message) = 0;
    // The marketplace's logistics companies, recommended ones first, appended on success.
    virtual void GetLogisticsCompanies(std::vector<LogisticsCompanyRecord>& companies, QString& code,
                                       QString& message) = 0;
    // Consigns the trade with the member's sender settings and the trade's receiver: cash on delivery for
    // a "cod" trade, virtual goods for the no-logistics company, else an ordinary delivery with the waybill
    // number and the memo.
    virtual void SendDelivery(const QString& tid, const QString& companyCode, const QString& outSid,
                              const CTradeInfo& trade, QString& code, QString& message, const QString& memo) = 0;
    // The seller rates the trade's buyer "good", not anonymously, with the content; on success `created`
    // is the marketplace's time of the rating.
    virtual void AddTradeRate(const QString& tid, const QString& content, QString& created, QString& code,
                              QString& message) = 0;

    ~IWebKissTrades() override = default;
};

// The installed data service's trade face; null until one is installed.
IWebKissTrades* GetWebKissTrades();
