#pragma once
// A request that creates something on the marketplace (an item add) must reach it at most once: when its
// answer is lost the marketplace may have carried it out, and a second send would create a duplicate.
// While a CSendOnceScope lives on a thread, the transports send each request of that thread once: the
// HTTP operation makes a single try, and the communicator does not send it again by HTTP after the product
// server failed. The caller then learns of the failure and decides (the data service looks the item up).
// A session renewal's resend stays: the marketplace refused the first send, so nothing was carried out.
// Any thread may open a scope; it covers only the thread that opened it.

class CSendOnceScope {
public:
    CSendOnceScope();
    ~CSendOnceScope();
    CSendOnceScope(const CSendOnceScope&) = delete;
    CSendOnceScope& operator=(const CSendOnceScope&) = delete;

    // Whether a scope is open on the calling thread.
    static bool IsActive();

private:
    bool m_outer;
};
