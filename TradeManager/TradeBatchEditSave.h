#pragma once
// The save of the trade batch edit: the logistics company and waybill number of every edited trade, and
// their merge groups (cleared when the trades were numbered one by one, a new common number for each
// merged group of two or more trades). Everything of one save is one transaction: a failure leaves the
// store as it was. Any thread; the calling thread's connection to the store.

#include "app/core/TradeGrouping.h"

#include <cstdint>
#include <vector>

class CTradeDB;
class CTradeInfo;

struct STradeBatchEdit {
    // The edited trades: trades[i] holds the new company and number of the trade of rowIds[i].
    std::vector<int64_t> rowIds;
    std::vector<CTradeInfo> trades;
    // True when numbered per merge group; `grouping` then holds the groups.
    bool merged = false;
    TradeGrouping grouping;
};

// Writes company_name, company_code and out_sid of every trade and the merge numbers. A key whose trade has
// gone from the store changes nothing. Store failures raise CXException after the transaction was undone.
void SaveTradeBatchEdit(CTradeDB& store, const STradeBatchEdit& edit);
