#pragma once
// Which trades ship together and how waybills are numbered: the merge key of a trade (one buyer to one
// address), the merged grouping of a set of trades, the merged-order label `nick_order` the trade list
// sorts and shows, the test whether a selection cuts through a stored merge group, and runs of waybill
// numbers with their assignment to trades one by one or per merge group.
//
// Free functions without state. Those that need stored data take the member's trade store and work on
// the calling thread's connection to it; any thread may call them (the trade views on the UI thread,
// the order download on its worker).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

class CTradeDB;
class CTradeInfo;
struct STradeListRow;

// A list of row keys; a grouping lists groups in the order in which each group's first trade stands in
// the input, and keeps input order inside each group.
using TradeGroup = std::vector<int64_t>;
using TradeGrouping = std::vector<TradeGroup>;

// Buyer, receiver name, province, city, district and street address equal, character for character
// (letter case counts).
bool SameMergeKey(const CTradeInfo& a, const CTradeInfo& b);
bool SameMergeKey(const STradeListRow& a, const STradeListRow& b);

// The stored trades of the row keys grouped by merge key; the stored merge number plays no part. A key
// without a stored trade groups with the other keys without one. The output is cleared first.
void GroupTradesMerged(CTradeDB& store, const std::vector<int64_t>& rowIds, TradeGrouping& grouping);
// The same grouping from list rows the caller has read already (CTradeDB::GetTMListHeaders): rows[i] is
// the list row of rowIds[i]. A caller that also labels the trades reads their rows once for both.
void GroupTradesMerged(const std::vector<int64_t>& rowIds, const std::vector<STradeListRow>& rows,
                       TradeGrouping& grouping);
// One group per key, in input order. The output is cleared first.
void GroupTradesSingly(const std::vector<int64_t>& rowIds, TradeGrouping& grouping);

// True when a stored merge group (CTradeDB::MergeTrades) has some, but not all, of its trades among the
// row keys.
bool HasPartlySelectedMergeGroup(CTradeDB& store, const std::vector<int64_t>& rowIds);

// The merged-order label of one buyer's trades: the buyer's nick, behind a prefix when the buyer has two
// or more trades among them ("MultiOder" same receiver name and address, "MultiOderA" same name only,
// "MultiOderB" same address only, "MultiOderC" neither, compared with the trade of the smallest key).
// Gives the label of every entry, by row key.
std::map<int64_t, QString> NickOrdersOfGroup(const std::map<int64_t, const STradeListRow*>& group);

// Works out the label of every given trade, grouped by buyer nick (exact), and stores those that differ
// from the row's `nick_order` in one transaction; nothing stored when it fails. `rows` holds the list
// row of each key, in the same order. The number of labels stored.
int32_t GenerateNickOrders(CTradeDB& store, const std::vector<int64_t>& rowIds, const std::vector<STradeListRow>& rows);

// The longest waybill number a trade stores, in UTF-16 code units: the waybill edits take no more.
inline constexpr int kWaybillNumberMaxLength = 50;

// A waybill number as the seller typed it, as it is stored and shown: ASCII apostrophes become full-width
// ones (U+FF07), white space is trimmed from both ends and the text is cut to kWaybillNumberMaxLength.
// The one rule of every path that takes a typed number: the shipping page, printing's start number and the
// batch edit's.
QString TypedWaybillNumber(const QString& typed);

// `count` waybill numbers from the start number on, the last run of digits counting up by `step` (a
// text of decimal digits) and keeping its width; a start without digits repeats itself. Out is cleared.
void GenerateWaybillNumbers(const QString& start, const QString& step, int32_t count, QStringList& numbers);
// Splits the text around its last run of decimal digits (all prefix when it has none).
void SplitWaybillNumber(const QString& text, QString& prefix, QString& digits, QString& suffix);
// The sum of two texts of decimal digits, as wide as the longer one, one digit wider only on overflow.
QString AddDecimalStrings(const QString& a, const QString& b);

// Gives the trade at each number's position that number, the company name and the code of the first
// stored company of that exact name (empty when none). The caller gives at least as many trades as
// numbers.
void AssignWaybillNumbersSingly(CTradeDB& store, std::vector<CTradeInfo>& trades, const QString& companyName,
                                const QStringList& numbers);
// Gives every trade the company and the number of its merge group: rowIds[i] is the key of trades[i],
// numbers[g] the number of grouping[g]. A trade whose key is in no group, or whose group has no number,
// keeps its number.
void AssignWaybillNumbersMerged(CTradeDB& store, std::vector<CTradeInfo>& trades, const QString& companyName,
                                const QStringList& numbers, const TradeGrouping& grouping,
                                const std::vector<int64_t>& rowIds);
