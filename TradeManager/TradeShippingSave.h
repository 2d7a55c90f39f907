#pragma once
// The shipping page's save and re-download over the trade store: the logistics and receiver columns of
// one trade written together with the merged-order labels they may change, and a trade fetched again from
// the marketplace stored with the company codes of the store's list. Any thread; the calling thread's
// connection to the store.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CRegionTable;
class CTradeDB;
class CTradeInfo;
struct LogisticsCompanyRecord;

// The columns the save writes, in order.
const QStringList& ShippingSaveColumns();

// The store's companies with the entry of trades that need no logistics at the end, as the company box
// lists them.
std::vector<LogisticsCompanyRecord> ShippingCompanies(CTradeDB& store);

// Writes the columns of ShippingSaveColumns() from `edits` for the trade, its region code from the
// region table, and relabels the merged orders of the trades of its buyer, all in one transaction: a failure
// raises CXException and leaves the store as it was. False, with nothing written, when the trade is no
// longer stored (another window deleted it).
bool SaveTradeShipping(CTradeDB& store, const CRegionTable& regions, int64_t rowId, CTradeInfo edits);

// A trade the marketplace sent again, before it is stored: a company other than the no-logistics one takes
// the store's code of its company name (empty when the name is empty or not listed), and the region code
// follows the receiver's region.
void PrepareDownloadedTrade(CTradeInfo& trade, const std::vector<LogisticsCompanyRecord>& companies,
                            const CRegionTable& regions);
