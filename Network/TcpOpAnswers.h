#pragma once
// Which product-server request an answer belongs to. The answers carry no request number: the server
// answers the requests of a connection in the order they came, each with a JSON text whose root member
// is named after the request's method ("zanvel.item.add" answers "item_add_response") or, for a refusal,
// "error_response". A request that gave up waiting still gets its answer later, and that answer must not
// be taken by the request waiting then (a publish would record another request's item id).
//
// The book keeps the answer keys of the requests that gave up and are still owed an answer, oldest first,
// and the key of the one request that waits. An answer named after a method:
//   - is dropped when an owed request has that key (the owed requests before that one got no answer);
//   - else is the waiting request's when its key names the same method (the owed ones got no answer);
//   - else is dropped: nobody asked for it.
// An answer that names no method (a refusal, a text that is not JSON) is the oldest owed request's, and
// dropped, or else the waiting request's. A failure with no text is the client's own word that the
// waiting request could not be sent, so it is always the waiting request's.
//
// Offer hands the answer to the waiter under the book's lock, so that a request giving up at the same
// moment either has the answer or owes it, never both.

#include "Network/WaitForEvent.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

class CTcpOpAnswers {
public:
    // Requests given up on that are remembered at most; the oldest is forgotten first.
    static constexpr std::size_t kMaxOwed = 64;

    // The answer key of a request body (URL-encoded form): its "method" value without the "zanvel."
    // prefix, dots as underscores, "_response" appended; empty when the body names no method.
    static std::string AnswerKeyOfRequest(const std::string& body);
    // The name of the answer's first root member that ends in "_response" ("error_response" included);
    // empty for a text that is not a JSON object or has no such member.
    static std::string AnswerKeyOfAnswer(const std::string& text);

    // A request with the answer key now waits (an empty key: a request whose answer cannot be told).
    void Begin(const std::string& key);
    // The waiting request did not leave: no answer will come for it.
    void Withdraw();
    // The waiting request gave up: its answer, unless it was taken already, is owed and will be dropped.
    void GiveUp();
    // The connection was lost or logged in anew: the answers still owed will never come, nor will the
    // waiting request's, which is therefore not owed when it gives up.
    void Forget();
    // Gives the answer to the waiter when it belongs to the waiting request (true); else drops it.
    bool Offer(int32_t result, const std::string& text, CWaitForEvent& waiter);

    std::size_t OwedCount();

private:
    bool BelongsToWaiting_i(int32_t result, const std::string& text);

    std::mutex m_lock;
    std::deque<std::string> m_owed;
    std::optional<std::string> m_waiting;
    bool m_waitingLost = false;
};
