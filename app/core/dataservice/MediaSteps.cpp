// The rule every media step follows (MediaSteps.h): settle what is open, send under a row, look a lost
// answer up.

#include "app/core/dataservice/MediaSteps.h"

#include "app/core/dataservice/ResultCodes.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/XException.h"

namespace {

// The marketplace's refusal of a delete whose picture or video the item no longer holds: done already.
bool RefusedAsGone(const QString& code) { return code.endsWith(u",subcode:invalid-parameter:id"); }

}  // namespace

CMediaSteps::CMediaSteps(CWebKissController& controller, RetryingCall retrying, CUserDB& store,
                         const SGoodsRecord& goods, const ZopItemResult& result, sqlite3xx::SQLite3Database& connection,
                         std::optional<CStoreTransaction>& open)
    : m_controller(controller),
      m_retrying(std::move(retrying)),
      m_store(store),
      m_goods(goods),
      m_result(result),
      m_connection(connection),
      m_open(open),
      m_journal(store.Journal()) {}

void CMediaSteps::Outcome(QString& code, QString& message, QString& failedStep) const {
    if (m_failedStep.isEmpty())
        return;
    code = m_failedCode;
    message = m_failedStep;
    failedStep = m_failedStep;
}

void CMediaSteps::Fail(const QString& code, QString SMessageTexts::*step, const QString& message) {
    m_failedCode = code;
    m_failedStep = FormatMessageText(step, {message});
}

void CMediaSteps::CommitOpen() {
    if (!m_open)
        return;
    m_open->Commit();
    m_open.reset();
}

std::optional<ZopItem> CMediaSteps::ReadItem() {
    ZopItem item;
    QString code, message;
    try {
        m_controller.GetItem(m_result.iid, m_result.num_iid, false, item, code, message);
    } catch (const CXException&) {
        return std::nullopt;
    }
    if (!IsZopSuccessCode(code))
        return std::nullopt;
    return item;
}

CMediaSteps::SLookUp CMediaSteps::GoneLookUp(std::function<bool(const ZopItem&)> held, std::function<void()> drop,
                                             bool& dropped) {
    return SLookUp{[this, held = std::move(held)] {
                       const std::optional<ZopItem> item = ReadItem();
                       if (!item)
                           return EFound::Unread;
                       return held(*item) ? EFound::NotDone : EFound::Done;
                   },
                   [drop = std::move(drop), &dropped] {
                       drop();
                       dropped = true;
                   }};
}

void CMediaSteps::CloseWith(const std::vector<SSendIntent>& rows, CJournalledRequest* request,
                            const std::function<void()>& store) {
    CommitOpen();
    CStoreTransaction write(m_connection, CStoreTransaction::ENesting::Refuse);
    if (store)
        store();
    for (const SSendIntent& row : rows)
        m_journal.Close(row.id);
    if (request)
        request->Close();
    write.Commit();
}

CMediaSteps::ESettled CMediaSteps::SettleOpenRows(const std::vector<SSendIntent>& rows, const SLookUp& lookUp,
                                                  QString SMessageTexts::*step, const QString& shown) {
    CommitOpen();  // no transaction stays open over the look-up's request
    // The look-up's start on the marketplace's clock, read before it: only a look-up that starts late
    // enough may show that the requests made nothing.
    const CLateOutcomeCheck check;
    switch (lookUp.find()) {
    case EFound::Unread:
        Fail(ZopJsonConverter::kUnknownCode, step,
             FormatMessageText(&SMessageTexts::UploadPictureUnconfirmed, {shown}));
        return ESettled::Waits;
    case EFound::Done:
        CloseWith(rows, nullptr, lookUp.storeFound);
        return ESettled::Done;
    case EFound::NotDone:
        break;
    }
    if (!check.ClockKnown()) {
        Fail(ZopJsonConverter::kUnknownCode, step, FormatMessageText(&SMessageTexts::UploadMediaClockUnknown, {}));
        return ESettled::Waits;
    }
    const int64_t youngest = CLateOutcomeCheck::Youngest(rows);
    if (!check.ShowsMadeNothing(youngest)) {
        // Not there yet, but a request still on its way may put it there: nothing is sent until later.
        Fail(ZopJsonConverter::kUnknownCode, step,
             FormatMessageText(&SMessageTexts::UploadMediaAwaitingLateOutcome, {shown, check.RetryTimeText(youngest)}));
        return ESettled::Waits;
    }
    CloseWith(rows, nullptr, nullptr);  // long after they could have been carried out: they made nothing
    return ESettled::Send;
}

bool CMediaSteps::TakeAfterLostAnswer(CJournalledRequest& request, const SLookUp& lookUp, QString SMessageTexts::*step,
                                      const QString& shown) {
    CommitOpen();
    const CLateOutcomeCheck check;
    switch (lookUp.find()) {
    case EFound::Done:
        CloseWith({}, &request, lookUp.storeFound);
        return true;
    case EFound::Unread:
        throw;  // the row stays for the next run's look-up; the request's failure goes on
    case EFound::NotDone:
        break;
    }
    // The request may still be carried out: its row stays, and the goods waits.
    Fail(ZopJsonConverter::kUnknownCode, step,
         FormatMessageText(&SMessageTexts::UploadMediaAwaitingLateOutcome,
                           {shown, check.RetryTimeText(request.Started())}));
    return false;
}

void CMediaSteps::SendOnce(const QString& operation, const QString& key, QString SMessageTexts::*step,
                           const SLookUp& lookUp, const Call& send, ERefusedGone refusedGone) {
    CommitOpen();
    const std::vector<SSendIntent> earlier = m_journal.Find(m_goods.ClientId, operation, key);
    if (!earlier.empty() && SettleOpenRows(earlier, lookUp, step, key) != ESettled::Send)
        return;
    if (!ClockKnownFor(step))
        return;
    CJournalledRequest sent(m_journal, m_goods.ClientId, operation, key);
    QString code, message;
    try {
        send(code, message);
    } catch (const CXException&) {
        if (!sent.OutcomeUnknown()) {
            sent.Close();
            throw;
        }
        TakeAfterLostAnswer(sent, lookUp, step, key);
        return;
    }
    if (!IsZopSuccessCode(code) && !(refusedGone == ERefusedGone::Done && RefusedAsGone(code))) {
        sent.Close();  // refused: nothing was made
        Fail(code, step, message);
        return;
    }
    CloseWith({}, &sent, lookUp.storeFound);
}

bool CMediaSteps::ClockKnownFor(QString SMessageTexts::*step) {
    if (KnownMarketplaceNow())
        return true;
    Fail(ZopJsonConverter::kUnknownCode, step, FormatMessageText(&SMessageTexts::UploadMediaClockUnknown, {}));
    return false;
}
