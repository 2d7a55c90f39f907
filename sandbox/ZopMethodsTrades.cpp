// The seller's sold trades: the changed-trades list page by page, one trade in full, the logistics
// companies, consignment (ordinary and cash on delivery) and the seller's rating of a trade. Trades live
// in the shop's "trades"; consignment and rating change them, and what they were given is kept in
// members beginning with '_', which no answer shows.

#include "sandbox/ZopAnswers.h"
#include "sandbox/ZopMethods.h"

#include <algorithm>

namespace zvsandbox {

namespace {

using nlohmann::json;
using Fields = std::optional<std::set<std::string>>;

// Consign takes a trade only in the first of these states and leaves it in the second, which is
// also the earliest state TraderateListAdd accepts.
constexpr char kWaitSellerSend[] = "WAIT_SELLER_SEND_GOODS";
constexpr char kWaitBuyerConfirm[] = "WAIT_BUYER_CONFIRM_GOODS";

// Gives a reference into the shop itself, so what Consign and TraderateListAdd change through it
// stays. A missing or non-array "trades" is replaced by an empty array first, so callers can loop
// without a check.
json& ShopTrades(Member& member) {
    json& trades = member.shop["trades"];
    if (!trades.is_array())
        trades = json::array();
    return trades;
}

// The reference points into the shop's array, so it is for use inside the Locked callback that got
// the member. An absent tid and an unknown one are refused with different errors; of entries
// sharing a tid, the first wins.
json& RequireTrade(Member& member, const ZopCall& call) {
    const std::optional<int64_t> tid = call.Int64Param("tid");
    if (!tid)
        throw MissingArgument("tid");
    for (json& trade : ShopTrades(member))
        if (trade.value("tid", int64_t(0)) == *tid)
            return trade;
    throw InvalidArgument("tid", "交易 " + std::to_string(*tid) + " 不存在");
}

// True when the list names the member itself or anything below it; no list asks for everything.
// The set is sorted, so the first entry not below "orders." is the only one to test:
// {"orders.title", "tid"} gives "orders.title" and true, while {"orders_x"} gives "orders_x",
// which lacks the prefix, and false.
bool AsksFor(const Fields& fields, const std::string& name) {
    if (!fields)
        return true;
    if (fields->count(name))
        return true;
    const std::string prefix = name + ".";
    const auto it = fields->lower_bound(prefix);
    return it != fields->end() && it->compare(0, prefix.size(), prefix) == 0;
}

// A trade with the members the fields list asks for; its orders with the "orders." members asked for
// (all of them when "orders" itself is named), its promotions whole.
json TradeAnswer(const json& trade, const Fields& fields) {
    json answer = SelectFields(trade, fields);
    // Both members are taken out whatever SelectFields let through, then put back below by their
    // own rules.
    answer.erase("orders");
    answer.erase("promotion_details");
    if (AsksFor(fields, "orders")) {
        // Without a list, fields is already empty and passes on as "all". With {"orders",
        // "orders.title"} the plain name wins and each order comes whole.
        const Fields orderFields = fields && fields->count("orders") ? std::nullopt : fields;
        json orders = json::array();
        // Orders are stored one level down, as {"orders": {"order": [...]}}. A trade without them
        // still answers an empty list when they are asked for.
        if (const auto it = trade.find("orders"); it != trade.end() && it->is_object())
            if (const auto list = it->find("order"); list != it->end() && list->is_array())
                for (const json& order : *list)
                    orders.push_back(SelectFields(order, orderFields, "orders."));
        answer["orders"] = Wrapped("order", orders);
    }
    if (AsksFor(fields, "promotion_details") && trade.contains("promotion_details"))
        answer["promotion_details"] = trade["promotion_details"];
    return answer;
}

// The orders take the trade's status, so the two never disagree after a change. The caller passes
// the time, so that it can put the same text in other members; the new "modified" also moves the
// trade to a later window of TradesSoldIncrementGet.
void SetTradeStatus(json& trade, const std::string& status, const std::string& now) {
    trade["status"] = status;
    trade["modified"] = now;
    if (const auto it = trade.find("orders"); it != trade.end() && it->is_object())
        if (const auto list = it->find("order"); list != it->end() && list->is_array())
            for (json& order : *list)
                order["status"] = status;
}

// Only builds the error; the caller throws it.
ZopError TradeRefused(const std::string& subCode, const std::string& subMsg) {
    return ZopError{zop_error::kTradeRefused, "Trade operation refused", subCode, subMsg};
}

// With no company list in the catalog every code is unknown, and Consign then refuses all but
// virtual goods.
bool KnownCompany(const MarketState& state, const std::string& code) {
    const json list = state.data.catalog.value("logistics_companies", json::array());
    for (const json& company : list)
        if (company.value("code", std::string()) == code)
            return true;
    return false;
}

// Consigns a trade that waits for it: the trade moves on to waiting for the buyer's confirmation. A
// cash-on-delivery trade is consigned only as such, any other only the ordinary way. Virtual goods
// (order type "virtual_goods") travel with no logistics company and no waybill.
void Consign(ZopCall& call, bool cashOnDelivery) {
    // The order type counts only for ordinary consignment; a cash-on-delivery call has its company
    // looked up whatever order_type says.
    const bool virtualGoods = !cashOnDelivery && call.Param("order_type") == "virtual_goods";
    const std::string companyCode = call.RequireParam("company_code");
    const std::string outSid = cashOnDelivery || virtualGoods ? call.Param("out_sid") : call.RequireParam("out_sid");
    // All checks come before the first write to the trade, so a refused consignment leaves it as
    // it was.
    call.market.Locked([&](MarketState& state) {
        if (!virtualGoods && !KnownCompany(state, companyCode))
            throw InvalidArgument("company_code", "物流公司 " + companyCode + " 不存在");
        Member& member = CallMember(state, call);
        json& trade = RequireTrade(member, call);
        const bool codTrade = trade.value("type", std::string()) == "cod";
        // Refuses a mismatch both ways: a "cod" trade sent through DeliverySend and any other sent
        // through DeliveryCodSend. The trade's own type picks the message.
        if (codTrade != cashOnDelivery)
            throw InvalidArgument("tid", codTrade ? "货到付款交易须用货到付款发货" : "此交易不是货到付款交易");
        const std::string status = trade.value("status", std::string());
        if (status != kWaitSellerSend) {
            // The consign time tells a repeat from a wrong state: a second call on a trade
            // consigned here finds the time set and answers "trade-already-consigned", while a
            // trade that never had one answers "trade-status-error".
            if (!trade.value("consign_time", std::string()).empty())
                throw TradeRefused("trade-already-consigned", "交易已经发货，不能再次发货");
            throw TradeRefused("trade-status-error", "交易状态 " + status + " 不能发货");
        }
        const std::string now = LocalTimeText(NowSeconds());
        SetTradeStatus(trade, kWaitBuyerConfirm, now);
        trade["consign_time"] = now;
        json consignment = {{"company_code", companyCode},
                            {"out_sid", outSid},
                            {"order_type", call.Param("order_type")},
                            {"memo", call.Param("memo")}};
        for (const char* side : {"seller", "fetcher"})
            for (const char* part : {"name", "area_id", "address", "zip", "phone", "mobile"}) {
                // Makes names from "seller_name" to "fetcher_mobile"; only those the call has are
                // kept.
                const std::string name = std::string(side) + "_" + part;
                if (call.Has(name))
                    consignment[name] = call.Param(name);
            }
        trade["_consignment"] = consignment;
    });
}

}  // namespace

// The trades modified within [start_modified, end_modified], oldest first, one page at a time.
json TradesSoldIncrementGet(ZopCall& call) {
    const std::optional<std::string> start = TimeParam(call, "start_modified");
    const std::optional<std::string> end = TimeParam(call, "end_modified");
    if (!start)
        throw MissingArgument("start_modified");
    if (!end)
        throw MissingArgument("end_modified");
    // Times are compared as text, here and in the filter below, which is right only while both
    // sides share one fixed-width form with the largest unit first. Equal bounds pass, since the
    // window includes both ends.
    if (*end < *start)
        throw InvalidArgument("end_modified", "结束时间不能早于开始时间");
    const int64_t pageSize = RangedParam(call, "page_size", 40, 1, 100);
    const int64_t pageNo = RangedParam(call, "page_no", 1, 1, 100000);
    const Fields fields = CallFields(call);
    // The matches are copies, so sorting and paging can run after Locked returns without touching
    // the shop.
    std::vector<json> matches = call.market.Locked([&](MarketState& state) {
        std::vector<json> list;
        for (const json& trade : ShopTrades(CallMember(state, call))) {
            const std::string modified = trade.value("modified", std::string());
            if (modified >= *start && modified <= *end)
                list.push_back(trade);
        }
        return list;
    });
    // Trades modified at the same time are ordered by tid, so that repeated calls over unchanged
    // trades cut the pages at the same places.
    std::stable_sort(matches.begin(), matches.end(), [](const json& a, const json& b) {
        const std::string ma = a.value("modified", std::string());
        const std::string mb = b.value("modified", std::string());
        return ma != mb ? ma < mb : a.value("tid", int64_t(0)) < b.value("tid", int64_t(0));
    });
    const int64_t total = static_cast<int64_t>(matches.size());
    json page = json::array();
    // With 95 matches and a page size of 40, page 2 takes indexes 40 to 79 and page 3 takes 80 to
    // 94. Page 4 would start at 120, so it is empty, but total_results still says 95.
    for (int64_t i = (pageNo - 1) * pageSize; i < total && i < pageNo * pageSize; ++i)
        page.push_back(TradeAnswer(matches[static_cast<size_t>(i)], fields));
    return {{ZopResponseKey(call.method), {{"total_results", total}, {"trades", Wrapped("trade", page)}}}};
}

// The lambda names no return type, so it returns the trade by value: the copy is made inside the
// callback, and TradeAnswer reads that copy afterwards.
json TradeFullinfoGet(ZopCall& call) {
    const Fields fields = CallFields(call);
    const json trade =
        call.market.Locked([&](MarketState& state) { return RequireTrade(CallMember(state, call), call); });
    return {{ZopResponseKey(call.method), {{"trade", TradeAnswer(trade, fields)}}}};
}

// The logistics companies; with is_recommended only the recommended ones ("true") or only the others
// ("false").
json LogisticsCompaniesGet(ZopCall& call) {
    const std::string recommended = call.Param("is_recommended");
    if (!recommended.empty() && recommended != "true" && recommended != "false")
        throw InvalidArgument("is_recommended", "参数 is_recommended 必须是 true 或 false");
    const Fields fields = CallFields(call);
    const json companies = call.market.Locked([&](MarketState& state) {
        json list = json::array();
        const json all = state.data.catalog.value("logistics_companies", json::array());
        for (const json& company : all) {
            // A company without the flag counts as not recommended, so it is listed for "false"
            // and for no filter.
            const bool isRecommended = company.value("is_recommended", false);
            if (recommended.empty() || isRecommended == (recommended == "true")) {
                json entry = SelectFields(company, fields);
                // The flag serves only as a filter and is left out even when the fields list names
                // it.
                entry.erase("is_recommended");
                list.push_back(entry);
            }
        }
        return list;
    });
    return {{ZopResponseKey(call.method), {{"logistics_companies", Wrapped("logistics_company", companies)}}}};
}

// A refusal leaves Consign as an exception, so reaching the answer means the trade was consigned.
json DeliverySend(ZopCall& call) {
    Consign(call, false);
    return {{ZopResponseKey(call.method), {{"is_success", true}}}};
}

// Differs from DeliverySend in the flag and in the answer, which nests the success under
// "shipping".
json DeliveryCodSend(ZopCall& call) {
    Consign(call, true);
    return {{ZopResponseKey(call.method), {{"shipping", {{"is_success", true}}}}}};
}

// The seller rates the buyer of a consigned or finished trade, once.
json TraderateListAdd(ZopCall& call) {
    const std::string result = call.RequireParam("result");
    if (result != "good" && result != "neutral" && result != "bad")
        throw InvalidArgument("result", "参数 result 必须是 good、neutral 或 bad");
    const std::string role = call.Param("role");
    if (!role.empty() && role != "seller")
        throw InvalidArgument("role", "卖家只能以 seller 身份评价");
    const std::string anony = call.Param("anony");
    if (!anony.empty() && anony != "true" && anony != "false")
        throw InvalidArgument("anony", "参数 anony 必须是 true 或 false");
    const std::string content = call.Param("content");
    // Only a good rating may come without words.
    if (result != "good" && content.empty())
        throw MissingArgument("content");
    const json rate = call.market.Locked([&](MarketState& state) {
        json& trade = RequireTrade(CallMember(state, call), call);
        // Checked before the status, so a rated trade gives this answer whatever state it is in.
        if (trade.value("seller_rate", false))
            throw TradeRefused("trade-already-rated", "卖家已经评价过这笔交易");
        const std::string status = trade.value("status", std::string());
        if (status != kWaitBuyerConfirm && status != "TRADE_BUYER_SIGNED" && status != "TRADE_FINISHED")
            throw TradeRefused("trade-status-error", "交易状态 " + status + " 不能评价");
        const std::string now = LocalTimeText(NowSeconds());
        trade["seller_rate"] = true;
        // Rating counts as a change, so the trade turns up again in TradesSoldIncrementGet.
        trade["modified"] = now;
        // An anony left out is kept as false.
        trade["_seller_rate"] = {{"result", result}, {"content", content}, {"anony", anony == "true"}};
        return json{{"tid", trade["tid"]}, {"role", "seller"}, {"result", result}, {"created", now}};
    });
    return {{ZopResponseKey(call.method), {{"trade_rate", rate}}}};
}

}  // namespace zvsandbox
