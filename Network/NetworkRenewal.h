#pragma once
// Marks a login in progress on the calling thread. The login's own session check sends a signed
// request whose answer may report the expired session; the session callback then must not start a
// second login inside the first, which would start a third, and so on.

class CSessionRenewalScope {
public:
    CSessionRenewalScope();
    ~CSessionRenewalScope();
    CSessionRenewalScope(const CSessionRenewalScope&) = delete;
    CSessionRenewalScope& operator=(const CSessionRenewalScope&) = delete;
};

// Whether a login runs on this thread.
bool IsSessionRenewalRunning();
