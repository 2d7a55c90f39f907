#pragma once
// The trade windows' answer to a busy trade store. The UI thread's connection waits only a short time for a
// file another connection holds (database/TradeDB.h), so any read or write a window makes may end busy;
// the seller then reads the catalogue's message over the window, never the raw error report, and the
// window stays as it was before the step. A damaged store or a full disk is told the same way, in its own
// words (common/StoreFault.h). Any other failure passes on. UI thread only.

#include <functional>

class CXException;
class QWidget;

// How many steps have found the store busy in this process: a handler that reads more than once sees that
// an earlier read of the same event found the store busy, and does not wait for it again.
int TradeStoreBusyCount();

// Runs one step of a window on the trade store. True when it ran to its end; false when the store was busy,
// damaged or the disk full (the message has been shown over `window`).
bool RunTradeStoreStep(QWidget* window, const std::function<void()>& step);

// Whether the failure is the store's busy one: the step may be tried again later.
bool IsTradeStoreBusy(const CXException& failure);

// The catalogue's message about a busy store, over the window.
void ShowTradeStoreBusy(QWidget* window);
