#pragma once
// One request that changes the marketplace, sent under its row of the member's intent journal
// (database/SendJournal.h) and sent once (Network/SendOnce.h).
//
// Made right before the request: it commits the intent row (outside any transaction of the caller) and
// opens the send-once scope, so the transports neither retry the request nor let libcurl resend it, and
// note when its outcome is unknown. After the request the caller closes the row in the transaction that
// stores the outcome, or at once when the marketplace refused the request or it never left; a row left
// open (the outcome unknown, or the program killed) is what the next run looks up before it repeats the
// request. Made, used and ended on one thread, the one whose store connection the journal holds.

#include "Network/SendOnce.h"
#include "database/SendJournal.h"
#include "database/StoreTransaction.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CJournalledRequest {
public:
    CJournalledRequest(CSendJournal& journal, const QString& record, const QString& operation, const QString& key);
    // The same, with the row written in `decided`: the transaction of its own (not a savepoint) that read
    // what decided the request. It is committed here with the row and then let go, so the reads and the
    // row cost one commit and the row is durable before anything is sent. Without a transaction in it,
    // the row is committed on its own.
    // `sent` is an update's base and what it sends (kept in the row for the look-up of its outcome).
    CJournalledRequest(CSendJournal& journal, const QString& record, const QString& operation, const QString& key,
                       std::optional<CStoreTransaction>& decided, const SSentOver& sent = {});
    CJournalledRequest(const CJournalledRequest&) = delete;
    CJournalledRequest& operator=(const CJournalledRequest&) = delete;

    // Whether a request sent since it was made ended with its outcome unknown.
    bool OutcomeUnknown() const { return m_scope.OutcomeUnknown(); }
    // Deletes the row: the outcome is stored, or nothing was carried out.
    void Close();
    // The row's time (the marketplace's clock): what the request made was made after it. 0 when the
    // marketplace's clock was not known; a request whose look-up needs the time is not sent then.
    int64_t Started() const { return m_started; }
    // The row's id, for a close after this object is gone (CSendJournal::Close).
    int64_t Id() const { return m_id; }

private:
    CSendJournal& m_journal;
    int64_t m_started;
    int64_t m_id;
    bool m_closed = false;
    CSendOnceScope m_scope;  // after the row: nothing is sent before the row is written
};

// The marketplace's time now, as the server clock keeps it; nothing while that clock has never been set
// from the marketplace (its time request refused, no keep-alive yet). The machine's own clock is never
// taken in its place: it may be minutes off the marketplace's, and a row's time is compared with the
// times the marketplace writes.
std::optional<int64_t> KnownMarketplaceNow();

// How long after an intent row's time (the marketplace's clock) a request may still be carried out: longer
// than any transport waits for an answer, with room for a marketplace that works through a queue. Only a
// look-up that starts this much later and finds nothing shows that the request made nothing.
int64_t LateOutcomeSettleSeconds();

// The one rule by which open rows are settled when their look-up finds nothing of what their requests may
// have made: "not found" means "made nothing" only when the look-up started `LateOutcomeSettleSeconds`
// after the youngest row, both times on the marketplace's clock; until then what the rows are for waits.
// Made right before the look-up's first request, which is when the look-up's start is read. A row without
// a time (written while the marketplace's clock was unknown) bounds nothing.
class CLateOutcomeCheck {
public:
    CLateOutcomeCheck() : m_lookupStarted(KnownMarketplaceNow()) {}

    // The youngest of the rows' times.
    static int64_t Youngest(const std::vector<SSendIntent>& rows);
    // Whether the look-up's start is known: without the marketplace's clock nothing is settled.
    bool ClockKnown() const { return m_lookupStarted.has_value(); }
    // Whether a look-up that found nothing shows that requests whose youngest row has that time made nothing.
    bool ShowsMadeNothing(int64_t youngestRow) const;
    // When a look-up will show it, for the seller: the machine's local time to the minute ("yyyy-MM-dd HH:mm").
    QString RetryTimeText(int64_t youngestRow) const;

private:
    std::optional<int64_t> m_lookupStarted;
};
