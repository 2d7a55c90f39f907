#pragma once
// Waybill printing lists a trade's order lines in the order the trade order page shows them: this hands
// the page's sort to the print engine. UI thread, when the trade manager is installed.

#include "app/core/TradeOrderLines.h"
#include "printing/WaybillTexts.h"

// The page's sort as the print engine takes it: the page's columns 1 to 8 are the engine's keys 0 to 7;
// no column clicked keeps the stored order.
SOrderSort PrintOrderSortOf(SOrderListSort sort);
// Makes the print engine read the page's current sort.
void InstallOrderSortSource();
