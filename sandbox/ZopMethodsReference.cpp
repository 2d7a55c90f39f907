// Reference data: the category catalogue with its properties, values, brands and features, the standard
// products, and each seller's shop categories and postage templates. The catalogue is the data file's
// "catalog"; a record may carry "modified", and records without it count as modified at the catalogue's
// "base_modified".

#include "sandbox/ZopAnswers.h"
#include "sandbox/ZopMethods.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace zvsandbox {

namespace {

using nlohmann::json;

// Times are compared as plain strings in this file, which orders them correctly only while they
// share this zero-padded layout, largest unit first.
constexpr char kDefaultBaseModified[] = "2011-01-01 00:00:00";

// Gives a reference to the catalogue's own array, or to a shared empty one when the key is missing
// or not an array, so callers can loop without checking. The empty array is static because a
// reference to a local would dangle. Use the result inside Locked, as it points into the state.
const json& CatalogList(const MarketState& state, const char* key) {
    static const json kEmpty = json::array();
    const auto it = state.data.catalog.find(key);
    return it != state.data.catalog.end() && it->is_array() ? *it : kEmpty;
}

// A "modified" that is not a string is treated like a missing one and falls back to the
// catalogue's base time, then to the constant above.
std::string Modified(const MarketState& state, const json& record) {
    if (const auto it = record.find("modified"); it != record.end() && it->is_string())
        return it->get<std::string>();
    return state.data.catalog.value("base_modified", std::string(kDefaultBaseModified));
}

// Missing and non-integer values both read as 0, so an id written as the text "12" does not match
// 12. Unlike json::value, a value of the wrong type does not throw here.
int64_t Int64Of(const json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// Status is not looked at, so a category marked deleted still counts as existing.
bool CategoryExists(const MarketState& state, int64_t cid) {
    for (const json& category : CatalogList(state, "item_cats"))
        if (Int64Of(category, "cid") == cid)
            return true;
    return false;
}

// Reads the state, so it has to be called inside Locked. A missing cid and an unknown one give
// different errors.
int64_t RequireCategory(const MarketState& state, const ZopCall& call) {
    const std::optional<int64_t> cid = call.Int64Param("cid");
    if (!cid)
        throw MissingArgument("cid");
    if (!CategoryExists(state, *cid))
        throw InvalidArgument("cid", "类目 " + std::to_string(*cid) + " 不存在");
    return *cid;
}

// The records of one list (of one category when cid is given) modified after `since`, with the latest
// modification time among all the records of that list and category.
struct ChangedRecords {
    // Starts as an array so that a result without records is an empty list rather than null.
    json list = json::array();
    std::string lastModified;
};

// Shared by the category, property and value queries. The latest time is taken before the `since`
// filter: with records of 2014 and 2016 and a `since` in 2015, the list holds one record and
// lastModified is that of 2016. With a `since` in 2017 the list is empty but lastModified is the
// same.
ChangedRecords Changed(const MarketState& state, const char* key, std::optional<int64_t> cid,
                       const std::optional<std::string>& since, const std::optional<std::set<std::string>>& fields) {
    ChangedRecords changed;
    // Starting from the base time gives a list with no matching records a usable lastModified too.
    changed.lastModified = state.data.catalog.value("base_modified", std::string(kDefaultBaseModified));
    for (const json& record : CatalogList(state, key)) {
        if (cid && Int64Of(record, "cid") != *cid)
            continue;
        const std::string modified = Modified(state, record);
        changed.lastModified = std::max(changed.lastModified, modified);
        // Strictly later, so a caller who sends back the last_modified it received does not get
        // the same records again. Without `since` every record that passed the category test is
        // taken.
        if (!since || modified > *since)
            changed.list.push_back(SelectFields(record, fields));
    }
    return changed;
}

// Every pair "pid:vid" of a property text.
std::set<std::string> PropertyPairs(const std::string& props) {
    std::set<std::string> pairs;
    size_t start = 0;
    // The bound is inclusive, so the last turn may start at the very end of the text and find an
    // empty piece, which is skipped. "1:2;;3:4;" gives 1:2 and 3:4. Pieces are not checked for the
    // pid:vid form, and repeated ones collapse in the set.
    while (start <= props.size()) {
        size_t end = props.find(';', start);
        if (end == std::string::npos)
            end = props.size();
        if (end > start)
            pairs.insert(props.substr(start, end - start));
        start = end + 1;
    }
    return pairs;
}

// Selects the fields first, so the address is made absolute only if pic_url was kept. The change
// is made to the answer; the catalogue record stays as it is.
json ProductAnswer(const Marketplace& market, const json& product, const std::optional<std::set<std::string>>& fields) {
    json answer = SelectFields(product, fields);
    if (answer.contains("pic_url") && answer["pic_url"].is_string())
        answer["pic_url"] = AbsolutePictureUrl(market, answer["pic_url"].get<std::string>());
    return answer;
}

}  // namespace

json ItemcatsGet(ZopCall& call) {
    const std::optional<std::string> since = TimeParam(call, "datetime");
    // The lambda returns the changed records by value, so the answer can be put together after
    // Locked has returned.
    const ChangedRecords changed = call.market.Locked(
        [&](MarketState& state) { return Changed(state, "item_cats", std::nullopt, since, CallFields(call)); });
    return {{ZopResponseKey(call.method),
             {{"last_modified", changed.lastModified}, {"item_cats", Wrapped("item_cat", changed.list)}}}};
}

// The categories the session's seller may publish in and the brands: every category not deleted and
// every brand of the catalogue, unless the seller's shop names its own ("authorized_cids", a list of
// category ids, and "authorized_brands", brand records; see the control interface).
json ItemcatsAuthorizeGet(ZopCall& call) {
    const std::optional<std::set<std::string>> fields = CallFields(call);
    json answer = call.market.Locked([&](MarketState& state) {
        const Member& member = CallMember(state, call);
        // Null means that the shop sets no limit. An empty authorized_cids array is a limit too,
        // and allows no category.
        const json* allowed = nullptr;
        if (const auto it = member.shop.find("authorized_cids"); it != member.shop.end() && it->is_array())
            allowed = &*it;
        const auto isAllowed = [&](int64_t cid) {
            if (!allowed)
                return true;
            for (const json& id : *allowed)
                if (id.is_number_integer() && id.get<int64_t>() == cid)
                    return true;
            return false;
        };
        json categories = json::array();
        // A category without a status counts as not deleted. The one field list of the call serves
        // both categories and brands; the prefix passed to SelectFields differs between them.
        for (const json& category : CatalogList(state, "item_cats"))
            if (category.value("status", std::string()) != "deleted" && isAllowed(Int64Of(category, "cid")))
                categories.push_back(SelectFields(category, fields, "item_cat."));
        // A pointer, so that it can be switched to the shop's own list. That list replaces the
        // catalogue's brands outright: its records are answered as they stand and are not looked
        // up in the catalogue.
        const json* brandList = &CatalogList(state, "brands");
        if (const auto it = member.shop.find("authorized_brands"); it != member.shop.end() && it->is_array())
            brandList = &*it;
        json brands = json::array();
        for (const json& brand : *brandList)
            brands.push_back(SelectFields(brand, fields, "brand."));
        return json{{"item_cats", Wrapped("item_cat", categories)}, {"brands", Wrapped("brand", brands)}};
    });
    return {{ZopResponseKey(call.method), {{"seller_authorize", answer}}}};
}

json ItempropsGet(ZopCall& call) {
    const std::optional<std::string> since = TimeParam(call, "datetime");
    const ChangedRecords changed = call.market.Locked([&](MarketState& state) {
        // Checked first so that an unknown category is reported as an error instead of looking
        // like one without properties.
        const int64_t cid = RequireCategory(state, call);
        return Changed(state, "item_props", cid, since, CallFields(call));
    });
    return {{ZopResponseKey(call.method),
             {{"last_modified", changed.lastModified}, {"item_props", Wrapped("item_prop", changed.list)}}}};
}

json ItempropvaluesGet(ZopCall& call) {
    const std::optional<std::string> since = TimeParam(call, "datetime");
    // Takes the same path as ItempropsGet over another list. Values are narrowed by category and
    // time, not by property.
    const ChangedRecords changed = call.market.Locked([&](MarketState& state) {
        const int64_t cid = RequireCategory(state, call);
        return Changed(state, "prop_values", cid, since, CallFields(call));
    });
    return {{ZopResponseKey(call.method),
             {{"last_modified", changed.lastModified}, {"prop_values", Wrapped("prop_value", changed.list)}}}};
}

// The features of a category; only those named by attr_keys when it is given.
json ItemcatFeaturesGet(ZopCall& call) {
    // No value means no filter, which is different from a set that happens to match nothing.
    const std::optional<std::set<std::string>> keys =
        call.Has("attr_keys") ? std::optional<std::set<std::string>>(FieldList(call.Param("attr_keys"))) : std::nullopt;
    const json features = call.market.Locked([&](MarketState& state) {
        const int64_t cid = RequireCategory(state, call);
        json list = json::array();
        for (const json& feature : CatalogList(state, "features")) {
            const std::string key = feature.value("attr_key", std::string());
            if (Int64Of(feature, "cid") == cid && (!keys || keys->count(key)))
                list.push_back({{"attr_key", key}, {"attr_value", feature.value("attr_value", std::string())}});
        }
        return list;
    });
    return {{ZopResponseKey(call.method), {{"features", Wrapped("feature", features)}}}};
}

// Any seller's shop categories, by the seller's name.
json SellercatsListGet(ZopCall& call) {
    const std::string nick = call.RequireParam("nick");
    const json categories = call.market.Locked([&](MarketState& state) {
        // The member comes from the nick parameter, not from the session. An unknown nick is an
        // error, while a member without shop categories gets an empty list.
        const Member* member = FindMember(state, nick);
        if (!member)
            throw InvalidArgument("nick", "会员 " + nick + " 不存在");
        json list = json::array();
        if (const auto it = member->shop.find("seller_cats"); it != member->shop.end() && it->is_array())
            for (const json& category : *it)
                list.push_back(SelectFields(category, std::nullopt));
        return list;
    });
    return {{ZopResponseKey(call.method), {{"seller_cats", Wrapped("seller_cat", categories)}}}};
}

// The session seller's postage templates. Each carries its name as "name", whatever the fields list
// calls it.
json DeliveryTemplatesGet(ZopCall& call) {
    const json templates = call.market.Locked([&](MarketState& state) {
        const Member& member = CallMember(state, call);
        json list = json::array();
        // Only these two keys are copied, so other data in a template does not reach the answer. A
        // template without an integer template_id is answered with 0.
        if (const auto it = member.shop.find("delivery_templates"); it != member.shop.end() && it->is_array())
            for (const json& entry : *it)
                list.push_back(
                    {{"template_id", Int64Of(entry, "template_id")}, {"name", entry.value("name", std::string())}});
        return list;
    });
    return {{ZopResponseKey(call.method), {{"delivery_templates", Wrapped("delivery_template", templates)}}}};
}

// A standard product, by its id, or by its category and key properties: the product of the category
// whose every property pair is among those sent.
json ProductGet(ZopCall& call) {
    const std::optional<std::set<std::string>> fields = CallFields(call);
    const std::optional<int64_t> productId = call.Int64Param("product_id");
    const json product = call.market.Locked([&](MarketState& state) -> json {
        // product_id takes precedence: when it is sent, cid and props are not read, and an unknown
        // id is an error rather than a reason to try them.
        if (productId) {
            for (const json& product : CatalogList(state, "products"))
                if (Int64Of(product, "product_id") == *productId)
                    return ProductAnswer(call.market, product, fields);
            throw InvalidArgument("product_id", "产品 " + std::to_string(*productId) + " 不存在");
        }
        const int64_t cid = RequireCategory(state, call);
        const std::set<std::string> sent = PropertyPairs(call.RequireParam("props"));
        for (const json& product : CatalogList(state, "products")) {
            if (Int64Of(product, "cid") != cid)
                continue;
            const std::set<std::string> own = PropertyPairs(product.value("props", std::string()));
            // A product without property pairs must not match; starting from true would let it
            // match any request. With 1:2 and 3:4 sent, a product with just 1:2 matches, and one
            // with 1:2 and 5:6 does not. Extra pairs sent are ignored, and the first match in
            // catalogue order is answered.
            bool all = !own.empty();
            for (const std::string& pair : own)
                all = all && sent.count(pair);
            if (all)
                return ProductAnswer(call.market, product, fields);
        }
        throw InvalidArgument("props", "没有与这些属性对应的产品");
    });
    return {{ZopResponseKey(call.method), {{"product", product}}}};
}

// Standard products by category and/or a word of their name or properties, one page at a time.
json ProductsSearch(ZopCall& call) {
    const std::optional<int64_t> cid = call.Int64Param("cid");
    const std::string q = call.Param("q");
    // A cid of zero or less counts as not given, here and in the filter below, so it cannot stand
    // in for the search word.
    if ((!cid || *cid <= 0) && q.empty())
        throw MissingArgument("q");
    // One status or several joined by "," ("0,3").
    std::optional<std::set<int64_t>> status;
    if (const std::string statusText = call.Param("status"); !statusText.empty()) {
        status.emplace();
        size_t start = 0;
        while (start <= statusText.size()) {
            // find gives npos when no comma is left, and the minimum turns that into the end of
            // the text.
            const size_t end = std::min(statusText.find(',', start), statusText.size());
            int64_t value = 0;
            const char* first = statusText.data() + start;
            const char* last = statusText.data() + end;
            const auto [stop, error] = std::from_chars(first, last, value);
            // The whole piece must be a number: "0,3" gives 0 and 3, while "3x", "0, 3" and the
            // empty piece after the comma in "0," are refused.
            if (first == last || error != std::errc() || stop != last)
                throw InvalidArgument("status", "参数 status 必须是以逗号分隔的整数");
            status->insert(value);
            start = end + 1;
        }
    }
    // Zero switches this filter off, so it cannot be used to ask for products whose
    // vertical_market is 0.
    const int64_t verticalMarket = call.Int64Param("vertical_market").value_or(0);
    const int64_t pageSize = RangedParam(call, "page_size", 20, 1, 100);
    const int64_t pageNo = RangedParam(call, "page_no", 1, 1, 100000);
    const std::optional<std::set<std::string>> fields = CallFields(call);
    json matches = call.market.Locked([&](MarketState& state) {
        json list = json::array();
        for (const json& product : CatalogList(state, "products")) {
            if (cid && *cid > 0 && Int64Of(product, "cid") != *cid)
                continue;
            // A product without an integer status reads as 0, so it is found when 0 is among the
            // statuses asked for.
            if (status && !status->count(Int64Of(product, "status")))
                continue;
            if (verticalMarket != 0 && Int64Of(product, "vertical_market") != verticalMarket)
                continue;
            // A case-sensitive substring search; a hit in either the name or props_str is enough.
            if (!q.empty() && product.value("name", std::string()).find(q) == std::string::npos &&
                product.value("props_str", std::string()).find(q) == std::string::npos)
                continue;
            list.push_back(ProductAnswer(call.market, product, fields));
        }
        return list;
    });
    // Counted before the page is cut out, so the caller learns the full number of matches
    // whichever page it asks for.
    const int64_t total = static_cast<int64_t>(matches.size());
    json page = json::array();
    // Pages count from 1. With 45 matches and a page size of 20, page 2 takes indexes 20 to 39 and
    // page 3 takes 40 to 44; page 4 would start at 60 and is empty, not an error.
    for (int64_t i = (pageNo - 1) * pageSize; i < total && i < pageNo * pageSize; ++i)
        page.push_back(matches[static_cast<size_t>(i)]);
    return {{ZopResponseKey(call.method), {{"total_results", total}, {"products", Wrapped("product", page)}}}};
}

}  // namespace zvsandbox
