/*
 * Makes sold trades from a JSON seed, adds them to a member's shop and can move the times of
 * trades to the present. AddSeededTrades joins the steps: LoadTradeSeed reads the file the shop
 * names, GenerateTrades checks the material and builds the trades, and these go behind the ones
 * already in the shop. A single SeedSequence runs through the whole generation, so the order and
 * number of draws are part of the result: a draw added, dropped or moved changes what comes after
 * it, for the same seed. Wrong input is reported as DataError with `where` in its text.
 */
#include "sandbox/TradeGenerator.h"

#include "sandbox/DataLoader.h"
#include "sandbox/ZopAnswers.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zvsandbox {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// SplitMix64: small, fast and the same everywhere.
class SeedSequence {
public:
    explicit SeedSequence(uint64_t seed) : m_state(seed) {}
    // The state only moves on by a fixed step, wrapping as unsigned numbers do; the mixing works
    // on the copy `z` and does not flow back into it.
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, bound); bound > 0.
    int64_t Below(int64_t bound) { return static_cast<int64_t>(Next() % static_cast<uint64_t>(bound)); }
    // Both forms of Pick need a list that is not empty, as Below would otherwise divide by 0;
    // RequireList sees to that for the seed's lists. The result refers into the list and lives
    // only as long as it does.
    template <class T>
    const T& Pick(const std::vector<T>& list) {
        return list[static_cast<size_t>(Below(static_cast<int64_t>(list.size())))];
    }
    const json& Pick(const json& list) { return list[static_cast<size_t>(Below(static_cast<int64_t>(list.size())))]; }

private:
    uint64_t m_state;
};

// Returns a reference into `seed`, so the seed has to outlive its use.
const json& RequireList(const json& seed, const char* key, const std::string& where) {
    const auto it = seed.find(key);
    if (it == seed.end() || !it->is_array() || it->empty())
        throw DataError(where + ": \"" + key + "\" must be a list that is not empty");
    return *it;
}

// Checked up front because GenerateTrades calls get<std::string>() on picked entries, which would
// raise a json exception instead of a DataError that names the place.
const json& RequireTexts(const json& seed, const char* key, const std::string& where) {
    const json& list = RequireList(seed, key, where);
    for (const json& entry : list)
        if (!entry.is_string())
            throw DataError(where + ": every entry of \"" + key + "\" must be a text");
    return list;
}

// Both bounds are allowed values. A number written with a fraction, even 5.0, is refused, as JSON
// reads it as floating point.
int64_t RequireInt(const json& seed, const char* key, int64_t low, int64_t high, const std::string& where) {
    const auto it = seed.find(key);
    if (it == seed.end() || !it->is_number_integer() || it->get<int64_t>() < low || it->get<int64_t>() > high)
        throw DataError(where + ": \"" + key + "\" must be a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high));
    return it->get<int64_t>();
}

// A field that is missing or not a text becomes "", so optional fields such as a place's "zip"
// simply stay empty. Where a value is required, the caller has to notice the empty text, as Cents
// does for a price.
std::string Text(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Money in cents to "12.30".
std::string Money(int64_t cents) {
    // The remainder loses its leading zero as a number: 1205 gives 12 and "5", so a "0" is put in
    // for "12.05". Meant for amounts of 0 and up, as % keeps the sign of a negative one.
    const std::string fraction = std::to_string(cents % 100);
    return std::to_string(cents / 100) + "." + (fraction.size() == 1 ? "0" : "") + fraction;
}

// "12.30" to cents; the seed file's prices are written that way.
int64_t Cents(const std::string& money, const std::string& where) {
    const size_t dot = money.find('.');
    try {
        // Exactly two characters must follow the point: in "12.30" it is at 2 and the size is 5,
        // giving 12 * 100 + 30 = 1230, while "12.3" and "12" are refused. The throw only leads to
        // the handler below, which also turns stoll's own exceptions into a DataError.
        if (dot == std::string::npos || money.size() != dot + 3)
            throw std::invalid_argument(money);
        return std::stoll(money.substr(0, dot)) * 100 + std::stoll(money.substr(dot + 1));
    } catch (const std::exception&) {
        throw DataError(where + ": the price \"" + money + "\" must be written as 12.30");
    }
}

// Works by exclusion: a status not named here, even one unknown to this code, counts as paid.
bool Paid(const std::string& status) { return status != "WAIT_BUYER_PAY" && status != "TRADE_CLOSED_BY_SELLER"; }
// Works the other way round from Paid: only the statuses listed count, and an unknown one does
// not.
bool Consigned(const std::string& status) {
    return status == "WAIT_BUYER_CONFIRM_GOODS" || status == "TRADE_BUYER_SIGNED" || status == "TRADE_FINISHED";
}
// rfind from position 0 tests the beginning of the text, so TRADE_CLOSED and
// TRADE_CLOSED_BY_SELLER both count. The latter is thus ended without being paid.
bool Ended(const std::string& status) { return status == "TRADE_FINISHED" || status.rfind("TRADE_CLOSED", 0) == 0; }

// `ordersPerTrade` 0 picks one to three order lines; any other number gives exactly that many.
json MakeOrders(SeedSequence& random, const json& goods, int64_t tid, const std::string& status, int64_t& totalCents,
                int64_t& count, int64_t ordersPerTrade, const std::string& where) {
    // `totalCents` and `count` are added to, not set, so the caller passes them in as 0.
    json orders = json::array();
    // The count must not be above the number of goods, or the loop below could not find enough
    // different ones. The drawn count is held to that by min: with two goods it is one or two. A
    // fixed count is bounded by GenerateTrades.
    const int64_t orderCount = ordersPerTrade > 0
                                   ? ordersPerTrade
                                   : 1 + random.Below(std::min<int64_t>(3, static_cast<int64_t>(goods.size())));
    std::vector<size_t> chosen;
    // An index drawn twice is dropped and drawn again, so no good stands in two lines of one
    // trade. The number of draws used here therefore varies from trade to trade.
    while (static_cast<int64_t>(chosen.size()) < orderCount) {
        const size_t index = static_cast<size_t>(random.Below(static_cast<int64_t>(goods.size())));
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end())
            chosen.push_back(index);
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
        const json& item = goods[chosen[k]];
        const int64_t num = 1 + random.Below(3);
        std::string skuName;
        std::string skuOuterId;
        // Read even when a SKU's price replaces it below, so a good needs a well-formed price of
        // its own in either case.
        int64_t price = Cents(Text(item, "price"), where);
        if (const auto skus = item.find("skus"); skus != item.end() && skus->is_array() && !skus->empty()) {
            const json& sku = random.Pick(*skus);
            skuName = Text(sku, "properties_name");
            skuOuterId = Text(sku, "outer_id");
            if (sku.contains("price"))
                price = Cents(Text(sku, "price"), where);
        }
        const int64_t total = price * num;
        totalCents += total;
        count += num;
        std::string refund = "NO_REFUND";
        // About one in six lines of a consigned trade has a refund, settled if the trade is
        // finished and still open if not. For other statuses the && stops before the draw, so they
        // use up no number.
        if (Consigned(status) && random.Below(6) == 0)
            refund = status == "TRADE_FINISHED" ? "SUCCESS" : "WAIT_SELLER_AGREE";
        orders.push_back({{"oid", tid * 10 + static_cast<int64_t>(k) + 1},
                          {"iid", Text(item, "iid")},
                          {"num_iid", item.value("num_iid", int64_t(0))},
                          {"num", num},
                          {"title", Text(item, "title")},
                          {"price", Money(price)},
                          {"status", status},
                          {"refund_status", refund},
                          {"total_fee", Money(total)},
                          {"payment", Money(total)},
                          {"discount_fee", "0.00"},
                          {"adjust_fee", "0.00"},
                          {"sku_properties_name", skuName},
                          {"outer_iid", Text(item, "outer_iid")},
                          {"outer_sku_id", skuOuterId}});
    }
    return orders;
}

}  // namespace

json GenerateTrades(const json& seed, const std::string& where) {
    if (!seed.is_object())
        throw DataError(where + " must be an object");
    // All settings and lists are read before the first trade is made, so a missing list is
    // reported even when "count" is 0.
    SeedSequence random(static_cast<uint64_t>(RequireInt(seed, "seed", 0, INT64_MAX, where)));
    const int64_t count = RequireInt(seed, "count", 0, 10000, where);
    // The upper bound leaves room for the count added to it and for the tenfold value MakeOrders
    // uses as the line id.
    const int64_t firstTid = RequireInt(seed, "first_tid", 1, INT64_MAX / 100, where);
    const std::optional<int64_t> firstModified = ParseTimeText(Text(seed, "first_modified"));
    if (!firstModified)
        throw DataError(where + ": \"first_modified\" must be a time \"YYYY-MM-DD hh:mm:ss\"");
    const json& surnames = RequireTexts(seed, "surnames", where);
    const json& givenNames = RequireTexts(seed, "given_names", where);
    const json& nickWords = RequireTexts(seed, "nick_words", where);
    const json& places = RequireList(seed, "places", where);
    const json& streets = RequireTexts(seed, "streets", where);
    const json& goods = RequireList(seed, "goods", where);
    const json& statuses = RequireTexts(seed, "statuses", where);
    const json& postFees = RequireTexts(seed, "post_fees", where);
    const json& messages = RequireTexts(seed, "buyer_messages", where);
    const int64_t codEvery = RequireInt(seed, "cash_on_delivery_every", 1, 1000, where);
    // 0 is the sign for MakeOrders to draw the count. A seed cannot ask for it by writing 0, as
    // the range starts at 1.
    const int64_t ordersPerTrade =
        seed.contains("orders_per_trade")
            ? RequireInt(seed, "orders_per_trade", 1, static_cast<int64_t>(goods.size()), where)
            : 0;
    // The object test comes first, as value() raises on anything else. A missing "num_iid" yields
    // null, which is not an integer and is refused too; MakeOrders can then read the number
    // without a check of its own.
    for (const json& item : goods)
        if (!item.is_object() || !item.value("num_iid", json()).is_number_integer())
            throw DataError(where + ": every goods entry needs a whole-number \"num_iid\"");
    for (const json& place : places)
        if (!place.is_object())
            throw DataError(where + ": every place must be an object");

    json trades = json::array();
    // The first trade does not get this time itself: the step is added before use, so it lies 1800
    // to 7199 seconds later.
    int64_t modified = *firstModified;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t tid = firstTid + i;
        // Strictly increasing modification times, between half an hour and two hours apart.
        modified += 1800 + random.Below(5400);
        // A chance, not a fixed rhythm: 10 gives one trade in ten on average, and 1 makes every
        // trade cash on delivery.
        const bool cod = random.Below(codEvery) == 0;
        const std::string status = random.Pick(statuses).get<std::string>();
        // Between 600 and 47 * 3600 + 3599 + 600 = 173399 seconds before `modified`, so a trade is
        // created at least ten minutes before its last change.
        const int64_t created = modified - 3600 * random.Below(48) - random.Below(3600) - 600;
        const json& place = random.Pick(places);
        const std::string receiver =
            random.Pick(surnames).get<std::string>() + random.Pick(givenNames).get<std::string>();
        const std::string buyerNick = random.Pick(nickWords).get<std::string>() +
                                      random.Pick(nickWords).get<std::string>() +
                                      std::to_string(100 + random.Below(900));

        int64_t totalCents = 0;
        int64_t num = 0;
        const json orders = MakeOrders(random, goods, tid, status, totalCents, num, ordersPerTrade, where);
        const int64_t postCents = Cents(random.Pick(postFees).get<std::string>(), where);
        const int64_t codCents = cod ? 800 : 0;
        // Cash on delivery has no pay time while the trade is neither consigned nor ended, even if
        // its status counts as paid.
        const bool paid = Paid(status) && (!cod || Ended(status) || Consigned(status));
        json promotions = json::array();
        int64_t discountCents = 0;
        // The discount is drawn only for goods of 100.00 or more, so smaller trades use no number
        // here. The cents and the promotion's "10.00" state the same amount and must change
        // together. Goods of 120.00 with 10.00 postage, 8.00 delivery fee and this discount give
        // 12000 + 1000 + 800 - 1000 = 12800, a payment of "128.00".
        if (totalCents >= 10000 && random.Below(3) == 0) {
            discountCents = 1000;
            promotions.push_back({{"promotion_name", "满100减10"}, {"discount_fee", "10.00"}, {"gift_item_name", ""}});
        }
        const std::string street = random.Pick(streets).get<std::string>();
        // A braced list is evaluated from left to right, so the order of the entries is also the
        // order of their draws. Some draw only under a condition, such as pay_time for a paid
        // trade. orders[0] exists, as MakeOrders gives at least one line.
        trades.push_back({
            {"tid", tid},
            {"title", orders[0]["title"]},
            {"created", FormatTimeText(created)},
            {"pay_time", paid ? FormatTimeText(created + 300 + random.Below(1200)) : ""},
            {"consign_time", Consigned(status) ? FormatTimeText(created + 3600 * (2 + random.Below(20))) : ""},
            {"end_time", Ended(status) ? FormatTimeText(modified) : ""},
            {"modified", FormatTimeText(modified)},
            {"type", cod ? "cod" : "fixed"},
            {"num", num},
            {"point_fee", random.Below(4) == 0 ? 100 * (1 + random.Below(5)) : 0},
            {"cod_fee", Money(codCents)},
            {"payment", Money(totalCents + postCents + codCents - discountCents)},
            {"status", status},
            {"seller_rate", status == "TRADE_FINISHED" && random.Below(2) == 0},
            {"post_fee", Money(postCents)},
            {"buyer_nick", buyerNick},
            {"buyer_message", random.Pick(messages).get<std::string>()},
            {"seller_memo", ""},
            {"fundra_no", ""},
            {"total_fee", Money(totalCents)},
            {"buyer_fundra_no", ""},
            {"buyer_email", ""},
            {"receiver_name", receiver},
            {"receiver_state", Text(place, "state")},
            {"receiver_city", Text(place, "city")},
            {"receiver_district", Text(place, "district")},
            {"receiver_address", street + std::to_string(1 + random.Below(300)) + "号"},
            {"receiver_zip", Text(place, "zip")},
            {"receiver_mobile", "139" + std::to_string(10000000 + random.Below(90000000))},
            {"receiver_phone", ""},
            {"shipping_type", cod ? "cod" : "express"},
            {"invoice_name", ""},
            {"orders", {{"order", orders}}},
            {"promotion_details", {{"promotion_detail", promotions}}},
        });
    }
    return trades;
}

json LoadTradeSeed(const Member& member, const fs::path& folder, const std::string& where) {
    const auto it = member.shop.find("trade_seed");
    if (it == member.shop.end())
        return json();
    if (!it->is_string())
        throw DataError(where + ": \"trade_seed\" must name a file");
    // Normalized first, so that steps up hidden inside the path show at its beginning: "a/../../x"
    // becomes "../x" and is refused, while "a/../x" becomes "x" and passes.
    const fs::path relative = fs::path(it->get<std::string>()).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        throw DataError(where + ": \"trade_seed\" must name a file below the data file's folder");
    std::ifstream in(folder / relative, std::ios::binary);
    if (!in)
        throw DataError(where + ": cannot read " + (folder / relative).string());
    // The parser's exception is turned into a DataError, so that callers meet one type for all
    // that can be wrong with a seed.
    try {
        return json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    } catch (const json::exception& e) {
        throw DataError(where + ": the trade seed is not a JSON document (" + e.what() + ")");
    }
}

void AddSeededTrades(Member& member, const fs::path& folder, const std::string& where) {
    const json seed = LoadTradeSeed(member, folder, where);
    if (seed.is_null())
        return;
    // operator[] creates the entry when the shop has none; that null, like any other value that is
    // not a list, gives way to an empty list.
    json& trades = member.shop["trades"];
    if (!trades.is_array())
        trades = json::array();
    // The whole list is made before the first trade is appended, so a faulty seed adds no trades
    // at all.
    for (json& trade : GenerateTrades(seed, where + ".trade_seed"))
        trades.push_back(std::move(trade));
}

// One shift serves all the trades, which keeps the distances between their times. Written for noon
// and read three days later at 15:00, it is 3 * 86400 + 3 * 3600 = 270000 seconds, and a trade
// made at 11:50 moves to 14:50 of the present day. The trades are changed in place, so a second
// call with the same `writtenFor` would move them again.
void DateTradesForClock(json& trades, const std::string& writtenFor, const std::string& where) {
    if (writtenFor.empty() || !trades.is_array())
        return;
    const std::optional<int64_t> from = ParseTimeText(writtenFor);
    if (!from)
        throw DataError(where + ": \"trade_clock\" must be a time \"YYYY-MM-DD hh:mm:ss\"");
    // Calendar arithmetic on both sides, as the times are local calendar texts.
    const int64_t shift = *ParseTimeText(LocalTimeText(NowSeconds())) - *from;
    for (json& trade : trades) {
        if (!trade.is_object())
            continue;
        // Only texts that ParseTimeText can read are moved; a missing field or another value stays
        // as it is.
        for (const char* field : {"created", "pay_time", "consign_time", "end_time", "modified"}) {
            const auto it = trade.find(field);
            if (it == trade.end() || !it->is_string())
                continue;
            if (const std::optional<int64_t> time = ParseTimeText(it->get<std::string>()))
                *it = FormatTimeText(*time + shift);
        }
    }
}

}  // namespace zvsandbox
