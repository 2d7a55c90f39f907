/*
 * Runs a window's store step and turns a busy, damaged or full store into a message box and a
 * false result, while other exceptions travel on. Its busy branch goes through ShowTradeStoreBusy,
 * which also raises the shared count.
 */
#include "TradeManager/widgets/TradeStoreBusy.h"

#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "common/widgets/UiServices.h"
#include "dbcommon/Sqlite3Database.h"

#include <QWidget>

namespace {

// Only ever goes up, so a caller compares values taken before and after its reads: 3 and then 4
// means one busy message in between.
int busyCount = 0;

}  // namespace

int TradeStoreBusyCount() { return busyCount; }

bool IsTradeStoreBusy(const CXException& failure) { return sqlite3xx::IsBusyFailure(failure); }

void ShowTradeStoreBusy(QWidget* window) {
    ++busyCount;
    QWidget* top = window != nullptr ? window->window() : nullptr;
    ShowMessageBox(window, GetMainLanguage()->Messages.TradeStoreReadBusy,
                   top != nullptr ? top->windowTitle() : QString(), EMsgButtons::Ok, EMsgIcon::Warning);
}

bool RunTradeStoreStep(QWidget* window, const std::function<void()>& step) {
    EStoreFault fault = EStoreFault::None;
    try {
        step();
        return true;
    } catch (const CXException& failure) {
        fault = StoreFaultOf(failure);
        if (!IsTradeStoreBusy(failure) && fault == EStoreFault::None)
            throw;
    }
    // Shown after the catch block, when the exception is already released. A failure that is both
    // busy and a fault gets the fault's text.
    if (fault == EStoreFault::None) {
        ShowTradeStoreBusy(window);
        return false;
    }
    QWidget* top = window != nullptr ? window->window() : nullptr;
    ShowMessageBox(window, StoreFaultText(fault), top != nullptr ? top->windowTitle() : QString(), EMsgButtons::Ok,
                   EMsgIcon::Error);
    return false;
}
