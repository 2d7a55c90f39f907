#pragma once
// What the trade manager's commands check before they open their dialogs: the rows they work on, the
// tab they need, trades they cannot handle (virtual goods for printing, cash on delivery and resale for
// consigning) and stored merge groups the selection cuts through. Each check gives the steps to show, in
// order: a refusal stops the command; a question stops it unless the seller confirms. Any thread; the
// calling thread's connection to the store.

#include "TradeManager/TradeListCtrlConfig.h"

#include <QString>

#include <cstdint>
#include <vector>

class CMainLanguage;
class CTradeDB;

struct STradeCommandStep {
    bool Question = false;  // false: a refusal
    QString Text;
};
using TradeCommandSteps = std::vector<STradeCommandStep>;

// Print waybills or delivery notes over the checked rows of the current tab.
TradeCommandSteps CheckPrintCommand(CTradeDB& store, const std::vector<int64_t>& checked,
                                    const CMainLanguage& catalogue);
// Batch consign from the current tab (0 is "to be shipped") over its checked rows.
TradeCommandSteps CheckConsignCommand(CTradeDB& store, ETradeTab currentTab, const std::vector<int64_t>& checked,
                                      const CMainLanguage& catalogue);
// Batch rating from the current tab (2 is "to be rated") over its checked rows.
TradeCommandSteps CheckRateCommand(ETradeTab currentTab, const std::vector<int64_t>& checked,
                                   const CMainLanguage& catalogue);
// Batch edit over the rows it works on (the checked rows of the current tab, else the selected ones).
TradeCommandSteps CheckBatchEditCommand(CTradeDB& store, const std::vector<int64_t>& selected,
                                        const CMainLanguage& catalogue);
