#pragma once
// The trade answers of the marketplace as the member's trade records: a full trade into a CTradeInfo with
// its order lines, a changed-trades summary into an STradeSummary, the kind of a consignment and the two
// sides of its address. Pure functions: no store, no network; any thread.
//
// Status, refund and shipping texts become codes through the trade record's own tables
// (database/TradeInfo.h), so the data service and the trade views never read a text two ways.

#include "Network/NetworkController.h"
#include "Network/ZopTrade.h"
#include "database/TradeInfo.h"

#include <QString>

#include <cstdint>

class CUserConfig;

// What goes before the joined order titles of a trade of two or more order lines.
inline constexpr char16_t kSeveralOrdersPrefix[] = u"[多件]";

// The number of items of a trade: the sum of its order lines' quantities; a trade the answer gives
// without order lines, or with an order line without its "num", keeps its own "num".
int32_t TradeItemCount(const ZopTrade& trade);

// The order lines' titles joined by " + ", with kSeveralOrdersPrefix when there are two or more.
QString JoinOrderTitles(const ZopTrade& trade);

// Fills the record from a full trade: its texts, amounts and times, the status and shipping codes (virtual
// goods with the no-logistics company), the goods titles, the item count, and one order line per order of
// the answer (appended). The local columns (logistics, merge number, print marks, user fields) keep what
// the record held.
void ConvertTrade(const ZopTrade& zop, CTradeInfo& trade);

// A changed-trades summary: its identifying texts, status code, rating and number of items.
STradeSummary ConvertTradeSummary(const ZopTrade& zop);

// The kinds of consignment the marketplace knows.
inline constexpr char16_t kOrderTypeDeliveryNeeded[] = u"delivery_needed";
inline constexpr char16_t kOrderTypeVirtualGoods[] = u"virtual_goods";
inline constexpr char16_t kOrderTypeCod[] = u"cod";

// "cod" for a cash-on-delivery trade whatever the company; else "virtual_goods" for the no-logistics
// company (any letter case); else "delivery_needed".
QString DeliveryOrderType(const QString& companyCode, const QString& tradeType);

// The seller's side of a consignment from the member's sender settings, with the memo.
DeliverySenderRecord DeliverySender(const CUserConfig& config, const QString& memo);

// The buyer's side of a consignment: the trade's receiver.
DeliveryFetcherRecord DeliveryFetcher(const CTradeInfo& trade);
