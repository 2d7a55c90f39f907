/*
 * Groups trades that go to one buyer at one address, labels a buyer's trades for the list, and
 * makes runs of waybill numbers and puts them on trades. Groups are addressed by position:
 * numbers[g] goes to the trades of grouping[g]. Labelling groups by nick alone, compares names and
 * addresses inside that group, and writes the changed labels in one transaction. A run of numbers
 * is counted up on the digit text itself, so its length is not bound by an integer type. The
 * assign functions change the caller's trades in memory and do not store them.
 */
#include "app/core/TradeGrouping.h"

#include "app/core/SenderFields.h"
#include "common/DebugLog.h"
#include "common/MainLanguage.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "database/TradeDBRecords.h"
#include "database/TradeInfo.h"

#include <QHash>

#include <unordered_map>
#include <unordered_set>

namespace {

// A template, so that full trades and list rows share one definition of the merge key.
template <class R>
bool SameKeyFields(const R& a, const R& b) {
    return a.buyer_nick == b.buyer_nick && a.receiver_name == b.receiver_name && a.receiver_state == b.receiver_state &&
           a.receiver_city == b.receiver_city && a.receiver_distrinct == b.receiver_distrinct &&
           a.receiver_address == b.receiver_address;
}

// A row stands for its merge key in the grouping's map: hashed and compared over the six fields where
// they lie, so that no key text is built per trade (a hundred thousand allocations in a large list).
struct SMergeKeyHash {
    // Equal keys must hash equally, so this may use no field that SameKeyFields leaves out; change
    // the two together.
    size_t operator()(const STradeListRow* row) const {
        return qHashMulti(0, row->buyer_nick, row->receiver_name, row->receiver_state, row->receiver_city,
                          row->receiver_distrinct, row->receiver_address);
    }
};
struct SMergeKeyEqual {
    bool operator()(const STradeListRow* a, const STradeListRow* b) const { return SameKeyFields(*a, *b); }
};

// Leaves out the receiver name, which NickOrdersOfGroup tests separately to choose among its four
// prefixes.
bool SameAddress(const STradeListRow& a, const STradeListRow& b) {
    return a.receiver_state == b.receiver_state && a.receiver_city == b.receiver_city &&
           a.receiver_distrinct == b.receiver_distrinct && a.receiver_address == b.receiver_address;
}

// ASCII digits only: QChar::isDigit also accepts digits of other scripts, for which subtracting
// u'0' in AddDecimalStrings gives no digit value.
bool IsDecimalDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QString CompanyCodeOf(CTradeDB& store, const QString& companyName) {
    std::vector<LogisticsCompanyRecord> companies;
    store.GetLogisticCompanyInfo(companies);
    for (const LogisticsCompanyRecord& company : companies)
        if (company.company_name == companyName)
            return company.company_code;
    return QString();
}

}  // namespace

bool SameMergeKey(const CTradeInfo& a, const CTradeInfo& b) { return SameKeyFields(a, b); }

bool SameMergeKey(const STradeListRow& a, const STradeListRow& b) { return SameKeyFields(a, b); }

void GroupTradesMerged(CTradeDB& store, const std::vector<int64_t>& rowIds, TradeGrouping& grouping) {
    grouping.clear();
    if (rowIds.empty())
        return;
    // The list rows carry the six key fields without the order lines a full trade would read.
    std::vector<STradeListRow> rows;
    // The rows must stand in the order of rowIds, because the overload called next pairs the two
    // lists by position.
    store.GetTMListHeaders(rowIds, rows);
    GroupTradesMerged(rowIds, rows, grouping);
}

void GroupTradesMerged(const std::vector<int64_t>& rowIds, const std::vector<STradeListRow>& rows,
                       TradeGrouping& grouping) {
    grouping.clear();
    // One look-up per trade instead of a scan of every trade before it: thousands of trades stay linear.
    std::unordered_map<const STradeListRow*, size_t, SMergeKeyHash, SMergeKeyEqual> groupOfKey;
    groupOfKey.reserve(rowIds.size());
    for (size_t i = 0; i < rowIds.size() && i < rows.size(); ++i) {
        // The candidate index is that of the group about to be appended, and it is kept only when
        // the key is new. Ids 5, 6, 7 with keys K, L, K give index 0, then 1, then find 0 again:
        // {{5, 7}, {6}}. The map holds pointers into rows, which stays unchanged meanwhile.
        const auto [found, added] = groupOfKey.try_emplace(&rows[i], grouping.size());
        if (added)
            grouping.push_back({rowIds[i]});
        else
            grouping[found->second].push_back(rowIds[i]);
    }
}

void GroupTradesSingly(const std::vector<int64_t>& rowIds, TradeGrouping& grouping) {
    grouping.clear();
    grouping.reserve(rowIds.size());
    for (int64_t rowId : rowIds)
        grouping.push_back({rowId});
}

bool HasPartlySelectedMergeGroup(CTradeDB& store, const std::vector<int64_t>& rowIds) {
    // Holds the selected keys not yet accounted for; as a set it also takes a key given twice as
    // one.
    std::unordered_set<int64_t> pending(rowIds.begin(), rowIds.end());
    std::vector<int64_t> partners;
    for (int64_t rowId : rowIds) {
        if (pending.count(rowId) == 0)
            continue;  // taken with an earlier key's group
        store.GetMergedRowIds(rowId, partners);
        // No stored group for this trade, so it cannot be cut through.
        if (partners.empty()) {
            pending.erase(rowId);
            continue;
        }
        // Erasing doubles as the membership test. For a stored group {1, 2, 3} and the selection
        // {1, 2}, keys 1 and 2 are erased, 3 is not found and the answer is true. With 3 selected
        // as well, all three go, and the later rounds for 2 and 3 are skipped.
        for (int64_t partner : partners)
            if (pending.erase(partner) == 0)
                return true;
    }
    return false;
}

std::map<int64_t, QString> NickOrdersOfGroup(const std::map<int64_t, const STradeListRow*>& group) {
    std::map<int64_t, QString> labels;
    if (group.empty())
        return labels;
    QString prefix;
    if (group.size() >= 2) {
        // The map is ordered by row key, so this is the trade with the smallest key. Comparing the
        // others with it alone is enough: if they all equal it, they equal one another.
        const STradeListRow& first = *group.begin()->second;
        bool sameName = true;
        bool sameAddress = true;
        for (const auto& entry : group) {
            sameName = sameName && entry.second->receiver_name == first.receiver_name;
            sameAddress = sameAddress && SameAddress(*entry.second, first);
        }
        const auto catalogue = GetMainLanguage();
        const SStringTexts& texts = catalogue->Strings;
        prefix = sameName ? (sameAddress ? texts.MultiOder : texts.MultiOderA)
                          : (sameAddress ? texts.MultiOderB : texts.MultiOderC);
    }
    for (const auto& entry : group)
        labels.emplace(entry.first, prefix + entry.second->buyer_nick);
    return labels;
}

int32_t GenerateNickOrders(CTradeDB& store, const std::vector<int64_t>& rowIds,
                           const std::vector<STradeListRow>& rows) {
    // Each buyer's trades by row key; the buyers through a map of the nick, so the trades are passed once.
    QHash<QString, std::map<int64_t, const STradeListRow*>> buyers;
    // A row key given twice keeps its first row, as emplace does not overwrite; it also counts
    // once towards the two trades that call for a prefix.
    for (size_t i = 0; i < rowIds.size() && i < rows.size(); ++i)
        buyers[rows[i].buyer_nick].emplace(rowIds[i], &rows[i]);

    std::vector<std::pair<int64_t, QString>> changed;
    for (const auto& buyer : std::as_const(buyers)) {
        for (const auto& [rowId, label] : NickOrdersOfGroup(buyer)) {
            const STradeListRow& row = *buyer.at(rowId);
            // An empty label is logged but not skipped: it is compared and stored like the others.
            if (label.isEmpty())
                CDebugLog::instance().Normal(QStringLiteral("the row:%s of trade.buyer_nick is empty when generate "
                                                            "nick_orer."),
                                             {QString::number(rowId)});
            // The label is copied into the list, since the map it comes from is gone after this
            // buyer's loop.
            if (label != row.nick_order)
                changed.emplace_back(rowId, label);
        }
    }
    // Leaves before a transaction is opened when there is nothing to write.
    if (changed.empty())
        return 0;

    // One transaction for every label: a list of thousands of trades is relabelled in one write, and a
    // failure leaves the labels as they were.
    CStoreTransaction transaction(store.GetConnection());
    const QStringList columns{QStringLiteral("nick_order")};
    CTradeInfo labelled;
    // One CTradeInfo serves all the updates; the column list names nick_order alone, so its other
    // fields are not meant for the store.
    for (const auto& [rowId, label] : changed) {
        labelled.nick_order = label;
        store.UpdateTradeFields(rowId, labelled, columns);
    }
    transaction.Commit();
    return static_cast<int32_t>(changed.size());
}

void SplitWaybillNumber(const QString& text, QString& prefix, QString& digits, QString& suffix) {
    qsizetype end = text.size();
    // Both scans run from the end. "AB12C034X" stops with end at 8 and begin at 5, giving "AB12C",
    // "034" and "X"; the earlier run "12" stays in the prefix.
    while (end > 0 && !IsDecimalDigit(text[end - 1]))
        --end;
    qsizetype begin = end;
    while (begin > 0 && IsDecimalDigit(text[begin - 1]))
        --begin;
    if (begin == end) {
        prefix = text;
        digits.clear();
        suffix.clear();
        return;
    }
    prefix = text.left(begin);
    digits = text.mid(begin, end - begin);
    suffix = text.mid(end);
}

QString AddDecimalStrings(const QString& a, const QString& b) {
    const QString& longer = a.size() >= b.size() ? a : b;
    const QString& shorter = a.size() >= b.size() ? b : a;
    QString sum = longer;
    // Aligns the texts at their right ends; positions left of the offset take only the carry. An
    // empty shorter text therefore leaves the longer one as it is.
    const qsizetype offset = longer.size() - shorter.size();
    int carry = 0;
    for (qsizetype i = longer.size() - 1; i >= 0; --i) {
        // "099" plus "1" gives 0 carry 1, again 0 carry 1, then 1: "100", with the width kept.
        // "99" plus "1" ends with a carry left over, and the "1" put in front makes it "100".
        int digit = longer[i].unicode() - u'0' + carry;
        if (i >= offset)
            digit += shorter[i - offset].unicode() - u'0';
        carry = digit >= 10 ? 1 : 0;
        sum[i] = QChar(u'0' + digit % 10);
    }
    return carry != 0 ? QStringLiteral("1") + sum : sum;
}

QString TypedWaybillNumber(const QString& typed) {
    // The first trim keeps leading blanks from using up the length limit; the second removes a
    // blank that the cut has left at the new end.
    return FullWidthApostrophes(typed).trimmed().left(kWaybillNumberMaxLength).trimmed();
}

void GenerateWaybillNumbers(const QString& start, const QString& step, int32_t count, QStringList& numbers) {
    numbers.clear();
    if (count <= 0)
        return;
    numbers.reserve(count);
    QString prefix;
    QString digits;
    QString suffix;
    SplitWaybillNumber(start, prefix, digits, suffix);
    if (digits.isEmpty()) {
        for (int32_t i = 0; i < count; ++i)
            numbers << start;
        return;
    }
    // The start number itself comes first: "A099B" with step "1" and count 3 gives "A099B",
    // "A100B", "A101B".
    for (int32_t i = 0; i < count; ++i) {
        numbers << prefix + digits + suffix;
        digits = AddDecimalStrings(digits, step);
    }
}

void AssignWaybillNumbersSingly(CTradeDB& store, std::vector<CTradeInfo>& trades, const QString& companyName,
                                const QStringList& numbers) {
    const QString code = CompanyCodeOf(store, companyName);
    // Trades beyond the last number are left untouched, company included.
    for (qsizetype i = 0; i < numbers.size() && static_cast<size_t>(i) < trades.size(); ++i) {
        CTradeInfo& trade = trades[static_cast<size_t>(i)];
        trade.company_code = code;
        trade.company_name = companyName;
        trade.out_sid = numbers[i];
    }
}

void AssignWaybillNumbersMerged(CTradeDB& store, std::vector<CTradeInfo>& trades, const QString& companyName,
                                const QStringList& numbers, const TradeGrouping& grouping,
                                const std::vector<int64_t>& rowIds) {
    const QString code = CompanyCodeOf(store, companyName);
    // The first group holding a key, through a map instead of a search of the grouping for every trade.
    std::unordered_map<int64_t, size_t> groupOfRow;
    for (size_t g = 0; g < grouping.size(); ++g)
        for (int64_t rowId : grouping[g])
            groupOfRow.try_emplace(rowId, g);
    for (size_t i = 0; i < rowIds.size() && i < trades.size(); ++i) {
        CTradeInfo& trade = trades[i];
        trade.company_name = companyName;
        trade.company_code = code;
        const auto group = groupOfRow.find(rowIds[i]);
        // With the grouping {{5, 7}, {6}} and one number, trades 5 and 7 both get that number.
        // Trade 6 keeps its old one, though its company has already been replaced above.
        if (group != groupOfRow.end() && group->second < static_cast<size_t>(numbers.size()))
            trade.out_sid = numbers[static_cast<qsizetype>(group->second)];
    }
}
