#pragma once
// The trade manager's print entries (快递单 and 发货单, from the toolbar and the list menu): the checked
// trades of the current tab go to the waybill or delivery-note print dialog, and after a print the list
// shows their print marks with the printed rows still checked. The shell hands them to the manager
// (STradeManagerCommands). UI thread only.

#include "TradeManager/widgets/TradeManager.h"

// Runs the waybill (true) or delivery-note print dialog over the checked trades of the current tab.
void PrintCheckedTrades(CTradeManager& manager, bool waybills);

// The commands with their print entries filled.
STradeManagerCommands WithPrintCommands(STradeManagerCommands commands);
