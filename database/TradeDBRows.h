#pragma once
// The field tables of the trade store's rows (database/RowMapping.h): trades, their order lines, the
// trade list's rows, delivery data, download summaries and logistics companies. Each names the column
// of every field; the store binds and reads these records only through the tables.

#include "database/RowMapping.h"
#include "database/TradeDBRecords.h"
#include "database/TradeInfo.h"

#include <QString>
#include <QStringList>

#include <map>

// A field for every Trades column but print_address (53), in record order. The trade id and the three
// promotion fields are never set by the update of chosen columns.
const rowmap::CFieldTable<CTradeInfo>& TradeFields();
// A field for every Orders column and the item's short name from TradeLocalData (17).
const rowmap::CFieldTable<COrderInfo>& OrderFields();
// The display fields of a trade-list row; express_print, invoice_print and total_price have no column of
// the list's query.
const rowmap::CFieldTable<STradeListRow>& TradeListRowFields();
const rowmap::CFieldTable<SDeliveryInfo>& DeliveryFields();
const rowmap::CFieldTable<STradeSummary>& TradeSummaryFields();
const rowmap::CFieldTable<LogisticsCompanyRecord>& LogisticsCompanyFields();

// Binds one field of a trade to the parameter named like its column; a statement without that parameter
// raises the binding error.
using TradeColumnBinder = rowmap::CColumnBinder<CTradeInfo>;

// Column name -> binder for the update of chosen columns: every trade field but tid and the three
// promotion fields (49). Built once, on first use, and only read afterwards.
const std::map<QString, TradeColumnBinder>& TradeColumnBinders();
// Their names in ascending order: the only column names CTradeDB::UpdateTradeFields writes.
const QStringList& TradeColumnBinderNames();
