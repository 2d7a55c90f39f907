#pragma once
// The tally of the newer-wins suite: every case says once that it ran and counts each loss it found, by
// kind: a change made on the marketplace that a resend wrote over, a goods sent while the store lacked some
// of its rows, a courtesy report that reached the service more than once, an edit the seller saved that a
// run's write took away. After each run of the program the suite prints one line with the counts
// ("newer-wins: N cases, 0 marketplace changes overwritten, ..."), and a whole run fails when it met fewer
// cases than the suite holds at least or any loss at all. Test thread only.

#include <string>

namespace newerwins {

enum class ELoss {
    MarketplaceChangeOverwritten,  // the item took something the marketplace had changed since the send
    IncompleteGoodsSent,           // a goods went out while rows of it were missing from the store
    ReportRepeated,                // one report reached the service more than once
    EditLost,                      // a change the seller stored during a run was written over or marked sent
};

// The case `name` ran (counted once however often it runs).
void CountCase(const std::string& name);
// A loss the running case found; the case fails by it too (`what` says which goods, item or request).
void CountLoss(ELoss loss, const std::string& what);

}  // namespace newerwins
