#pragma once
// The data service's face for the shop's trades: their download and full details, the logistics
// companies, and consignment and rating, which are only ever sent once with the store of their outcome
// (the data service owns their intent rows, look-ups and store writes; no bare send is offered). Results and threads as
// for the whole data service (app/core/WebKiss.h): synchronous calls on the calling thread, mostly a
// worker; the result classification and the server time come with every face (common/ServiceHooks.h).

#include "common/ServiceHooks.h"
#include "database/TradeInfo.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A consign or a rating of one trade of the member's trade store, as a batch run hands it over.
struct STradeChange {
    bool Consign = true;  // else a rating
    int64_t RowId = 0;    // the trade's row in the member's trade store
    QString Tid;
    // A consign's logistics company, waybill number and memo, and the trade as stored (its type and
    // receiver); the record outlives the send and the store of this change.
    QString CompanyCode;
    QString OutSid;
    QString Memo;
    const CTradeInfo* Trade = nullptr;
    QString RatingText;  // a rating's text
};

// What became of a trade change sent once.
struct STradeSent {
    enum class EOutcome {
        Done,    // carried out, by this request or by an earlier one in doubt: StoreTradeDone stores it
        Failed,  // refused, or nothing sent (the marketplace's clock unknown): Message says why
        // It may have been carried out: its answer was lost, or an earlier request's, and the trade could
        // not be read or shows nothing yet while a late outcome may still come. Its row stays open.
        Undecided,
        SessionRenewed,  // the session was renewed and the change was not repeated: nothing was carried out
        SessionLost,     // the session could not be renewed: Message says why
    };
    EOutcome Outcome = EOutcome::Failed;
    QString Message;
    // Done: the intent rows StoreTradeDone closes with the trade's new state, and the marketplace's time
    // text of the outcome (a consigned trade's consign time; the time of the rating the marketplace
    // answered, when this request made it).
    std::vector<int64_t> Rows;
    QString DoneTime;
};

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
    // A consign or a rating sent at most once (the only way either is sent): a consign goes with the
    // member's sender settings and the trade's receiver, cash on delivery for a "cod" trade, virtual goods
    // for the no-logistics company, else an ordinary delivery with the waybill number and the memo; a
    // rating rates the buyer "good", not anonymously, with the text. Each is sent under its row of the
    // trade store's intent journal: a request of the trade whose outcome stayed unknown (its answer lost,
    // the program killed) is looked up first on the trade's full information (its status, its seller
    // rating), and a lost answer at once;
    // "not carried out yet" closes the rows as having made nothing only by the one late-outcome rule
    // (CLateOutcomeCheck), until then the change is undecided, as one whose trade cannot be read. Nothing is sent while
    // the marketplace's clock is unknown. A refusal that says the trade is consigned or rated already counts as done.
    // With `repeatRenewed` a renewed session repeats the request once (a second session error is a lost session);
    // without it the renewal is the outcome. `beforeSend` runs once the request's row is committed, right before the
    // request goes (not at all when none goes). Store failures and a request that never left raise CXException. On the
    // calling thread, which a run keeps for its requests.
    virtual STradeSent SendTradeOnce(const STradeChange& change, bool repeatRenewed,
                                     const std::function<void()>& beforeSend) = 0;
    // Stores a change sent done: the consigned trade waits for the buyer from DoneTime, a rated trade
    // leaves the store with its order lines; in one commit with the close of its intent rows. Any
    // thread, on that thread's connection of the trade store; store failures raise CXException.
    virtual void StoreTradeDone(const STradeChange& change, const STradeSent& sent) = 0;

    ~IWebKissTrades() override = default;
};

// The installed data service's trade face; null until one is installed.
IWebKissTrades* GetWebKissTrades();
