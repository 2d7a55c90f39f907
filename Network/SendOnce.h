#pragma once
// A request that creates something on the marketplace (an item add, a picture upload into the space) must
// reach it at most once: when its answer is lost the marketplace may have carried it out, and a second
// send would create a duplicate.
// While a CSendOnceScope lives on a thread, the transports send each request of that thread once: the
// HTTP operation makes a single try and does not let libcurl resend the body on a new connection when a
// kept-alive one closes, and the communicator does not send it again by HTTP after the product server
// failed. The caller then learns of the failure and decides (the data service looks the item up).
// A session renewal's resend stays: the marketplace refused the first send, so nothing was carried out.
// Any thread may open a scope; it covers only the thread that opened it.
//
// The scope also tells its opener how a failed request ended: the communicator notes a request whose
// outcome is unknown (it may have reached the marketplace, and no whole answer came back: a time-out, a
// connection lost after sending, any failure of the product server's tunnel after the request went to
// it). A refusal (an HTTP error status, an error answer) and a request known never to have left (no byte
// of it sent) are not noted: nothing was carried out. The member's intent journal builds on this
// (database/SendJournal.h). A note made
// in an inner scope reaches the scopes around it.

class CSendOnceScope {
public:
    CSendOnceScope();
    ~CSendOnceScope();
    CSendOnceScope(const CSendOnceScope&) = delete;
    CSendOnceScope& operator=(const CSendOnceScope&) = delete;

    // Whether a scope is open on the calling thread.
    static bool IsActive();
    // Notes in the calling thread's open scopes that a request's outcome is unknown; nothing without one.
    static void NoteOutcomeUnknown();

    // Whether a request sent on this thread since the scope opened ended with its outcome unknown. Asked
    // on the thread that opened the scope.
    bool OutcomeUnknown() const;

private:
    bool m_outer;
    bool m_outerUnknown;
};
