#pragma once
// The trade manager's batch entries: 批量发货 over the checked trades of the "to be shipped" tab, 批量好评
// over those of the "to be rated" tab, and the list menu's 物流公司和运单号 over the checked trades of the
// current tab (the selected ones when none is checked). Afterwards the lists are queried again and the trades not done
// stay checked. The shell hands them to the manager (STradeManagerCommands). UI thread only.

#include "TradeManager/widgets/TradeManager.h"

// Consigns the checked trades of the "to be shipped" tab; the consigned ones leave their merge groups.
void ConsignCheckedTrades(CTradeManager& manager);
// Rates the buyers of the checked trades of the "to be rated" tab.
void RateCheckedTrades(CTradeManager& manager);

// Gives the checked trades of the current tab (the selected ones when none is checked) one logistics company
// and a run of waybill numbers.
void EditSelectedTrades(CTradeManager& manager);

// The commands with their batch entries filled.
STradeManagerCommands WithBatchTradeCommands(STradeManagerCommands commands);
