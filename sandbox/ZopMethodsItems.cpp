// The shop's items: the lists a client pages through (the goods list of a time window, the items on
// sale, the items in the warehouse), one item with the fields asked for, and publishing an item as a
// new one or over an existing one.

#include "sandbox/ShopItems.h"
#include "sandbox/Signing.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace zvsandbox {

namespace {

using nlohmann::json;

// The goods list uses this both as its default and as its largest page size, so a request without
// page_size gets up to 999 entries. The lists by status start from 40 and are cut at 200.
constexpr int64_t kDownloadPageMax = 999;
constexpr int64_t kStatusListPageMax = 200;
constexpr int64_t kStatusListPageDefault = 40;

// A page as requested, counted from 1. The size of 0 is only a placeholder: PageOf divides by it,
// so a Page has to come from ReadPage, which guarantees at least 1 for both members.
struct Page {
    int64_t number = 1;
    int64_t size = 0;
};

// page_no from 1; page_size from 1, larger sizes are cut to the method's largest.
Page ReadPage(const ZopCall& call, int64_t defaultSize, int64_t maxSize) {
    Page page{call.Int64Param("page_no").value_or(1), call.Int64Param("page_size").value_or(defaultSize)};
    if (page.number < 1)
        throw InvalidArgument("page_no", "页码必须大于 0");
    if (page.size < 1)
        throw InvalidArgument("page_size", "每页条数必须大于 0");
    // Too large a size is no error: 500 asked of a list by status becomes 200. The client has to
    // count its pages by the size it was really given.
    page.size = std::min(page.size, maxSize);
    return page;
}

// The entries of one page of the matching items, without overflowing on any page number.
template <class Make>
json PageOf(const std::vector<const json*>& matching, const Page& page, Make make) {
    // The page number is compared with the number of pages before anything is multiplied, so a
    // huge number ends here. With 85 matches and size 40 there are (85 + 39) / 40 = 3 pages: page
    // 3 starts at entry 80 and holds 5, page 4 is empty. No matches make 0 pages, so page 1 is
    // empty as well.
    json list = json::array();
    const int64_t total = static_cast<int64_t>(matching.size());
    if ((page.number - 1) >= (total + page.size - 1) / page.size)
        return list;
    const int64_t first = (page.number - 1) * page.size;
    for (int64_t i = first; i < std::min(total, first + page.size); ++i)
        list.push_back(make(*matching[static_cast<size_t>(i)]));
    return list;
}

// Plain ASCII digits only; empty text, signs and spaces fail. Callers that allow a minus sign
// strip it first.
bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss"; a date alone stands for the first or the last second of its day.
std::string BoundaryTime(const ZopCall& call, const std::string& name, bool endOfDay) {
    const std::string text = call.Param(name);
    if (text.empty())
        return text;
    // substr throws when it starts beyond the end of the text, so the length tests below have to
    // stand before the calls of fits.
    const auto fits = [&](size_t at, size_t n) { return IsDigits(std::string_view(text).substr(at, n)); };
    // The exact widths matter beyond the check itself: callers compare times as strings, which
    // gives the order in time only while every part has its fixed number of digits.
    const bool date = text.size() >= 10 && fits(0, 4) && text[4] == '-' && fits(5, 2) && text[7] == '-' && fits(8, 2);
    if (date && text.size() == 10)
        return text + (endOfDay ? " 23:59:59" : " 00:00:00");
    if (date && text.size() == 19 && text[10] == ' ' && fits(11, 2) && text[13] == ':' && fits(14, 2) &&
        text[16] == ':' && fits(17, 2))
        return text;
    throw InvalidArgument(name, "参数 " + name + " 必须是时间 yyyy-MM-dd HH:mm:ss");
}

// The ids stay text and are compared as text. An empty set means that no filter was asked for; the
// caller tests for that before it calls SharesACid, which would match nothing.
std::set<std::string> CidSet(const std::string& text, const std::string& name) {
    std::set<std::string> cids;
    for (const std::string& cid : FieldNames(text)) {
        if (!IsDigits(cid))
            throw InvalidArgument(name, "参数 " + name + " 必须是逗号分隔的整数");
        cids.insert(cid);
    }
    return cids;
}

// One common id is enough; the item need not be in all the categories asked for.
bool SharesACid(const std::string& itemCids, const std::set<std::string>& wanted) {
    for (const std::string& cid : FieldNames(itemCids))
        if (wanted.count(cid))
            return true;
    return false;
}

// Reads a text field without ever failing: a missing key, null or a value of another type gives
// empty text. The library's value() would throw on a key that is present but null.
std::string Text(const json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// total is the number of matches over all pages, not the length of items: page 3 of 85 matches at
// size 40 carries 5 items and still says 85. A client needs this to know when to stop.
json ListAnswer(const ZopCall& call, int64_t total, json items) {
    return {{ZopResponseKey(call.method), {{"total_results", total}, {"items", {{"item", std::move(items)}}}}}};
}

// The items on sale or in the warehouse, with the fields asked for.
json ItemsOfStatus(ZopCall& call, const char* status) {
    const std::string fields = call.RequireParam("fields");
    const Page page = ReadPage(call, kStatusListPageDefault, kStatusListPageMax);
    return call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        // Holds pointers into the shop's own list, so nothing may be added to or removed from that
        // list until the answer is built, and the pointers may not leave the lock.
        std::vector<const json*> matching;
        for (const json& item : ShopItemList(member))
            if (Text(item, "approve_status") == status)
                matching.push_back(&item);
        // The page is cut first and ItemAnswer runs only for its entries, not for all matches.
        json items = PageOf(matching, page, [&](const json& item) { return ItemAnswer(call.market, item, fields); });
        return ListAnswer(call, static_cast<int64_t>(matching.size()), std::move(items));
    });
}

// ---- publishing ----

std::optional<std::string> MoneyText(const ZopCall& call, const std::string& name) {
    // Brings an amount into the form with two decimals. Absent gives nullopt, so the item's field
    // is left alone; present but empty means "0.00". "12.5" becomes "12.50" and "007" becomes
    // "7.00", while "5.", ".5" and "1.234" are refused.
    if (!call.Has(name))
        return std::nullopt;
    const std::string text = call.Param(name);
    if (text.empty())
        return std::string("0.00");
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string cents = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    // The limit of 9 digits also keeps the conversion by stoll below from overflowing.
    if (!IsDigits(whole) || whole.size() > 9 || (dot != std::string::npos && (!IsDigits(cents) || cents.size() > 2)))
        throw InvalidArgument(name, "参数 " + name + " 必须是最多两位小数的金额");
    std::string normal = std::to_string(std::stoll(whole)) + "." + cents;
    // Counts from the dot to the end, the dot included: "7." has 1 character and gets two zeros,
    // "7.25" has 3 and gets none.
    while (normal.size() - normal.find('.') < 3)
        normal += '0';
    return normal;
}

// Three results: absent is nullopt, otherwise true or false. Present but empty is an error here,
// unlike an empty amount in MoneyText.
std::optional<bool> BoolParam(const ZopCall& call, const std::string& name) {
    if (!call.Has(name))
        return std::nullopt;
    const std::string text = call.Param(name);
    if (text != "true" && text != "false")
        throw InvalidArgument(name, "参数 " + name + " 必须是 true 或 false");
    return text == "true";
}

// Empty text is accepted only where the caller lists "" among the choices; the caller then decides
// what it stands for.
std::optional<std::string> ChoiceParam(const ZopCall& call, const std::string& name,
                                       std::initializer_list<const char*> choices) {
    if (!call.Has(name))
        return std::nullopt;
    const std::string text = call.Param(name);
    for (const char* choice : choices)
        if (text == choice)
            return text;
    throw InvalidArgument(name, "参数 " + name + " 的值不在允许范围内");
}

// Both limits are allowed values. Absent and empty both give nullopt, so a client cannot clear a
// numeric field by sending it empty.
std::optional<int64_t> RangedInt(const ZopCall& call, const std::string& name, int64_t low, int64_t high) {
    const std::optional<int64_t> value = call.Int64Param(name);
    if (value && (*value < low || *value > high))
        throw InvalidArgument(name, "参数 " + name + " 超出范围");
    return value;
}

// "a,b,c," into a, b, c: the client ends every list with a comma.
std::vector<std::string> CommaList(const std::string& text) {
    std::vector<std::string> parts;
    // Empty entries between commas are kept, since the SKU lists belong together by position:
    // "5,,7," gives "5", "" and "7". Only the end after the last comma adds nothing, and empty
    // text gives no entries at all.
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    if (start < text.size())
        parts.push_back(text.substr(start));
    return parts;
}

// Keeps every piece, the last one too: "a;" gives "a" and "", and empty text gives one empty
// piece. The result is therefore never empty, which the callers that use front() rely on. The
// separator must not be empty, or the loop would not advance.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A pair is "pid:vid" in digits, where only the vid may be negative: "5:7" and "5:-1" pass;
// "-5:7", "5:-" and "5:7:9" do not, since everything after the first colon has to be the vid.
bool IsPair(const std::string& pair) {
    const size_t colon = pair.find(':');
    if (colon == std::string::npos)
        return false;
    std::string_view vid = std::string_view(pair).substr(colon + 1);
    if (!vid.empty() && vid[0] == '-')
        vid.remove_prefix(1);
    return IsDigits(std::string_view(pair).substr(0, colon)) && IsDigits(vid);
}

// Names of properties and values for an item's SKUs: the catalogue's, the seller's aliases over them,
// and negative value ids handed out for the custom values a request names.
class SkuNames {
public:
    // An alias entry is "pid:vid:name": "5:7:Sky" names value 7 of property 5 "Sky". Entries with
    // fewer than three parts are skipped, and a later entry for the same pair wins. The catalogue
    // is kept by reference and must outlive this object.
    SkuNames(const json& catalog, int64_t cid, const std::string& propertyAlias) : m_catalog(catalog), m_cid(cid) {
        for (const std::string& entry : Split(propertyAlias, ";")) {
            const std::vector<std::string> parts = Split(entry, ":");
            if (parts.size() >= 3)
                m_aliases[parts[0] + ":" + parts[1]] = parts[2];
        }
    }

    // The pid of the property named so, preferring the item's category.
    std::optional<std::string> PidOf(const std::string& name) const {
        // Remembers the first property of that name in any category, to fall back on when the
        // item's own category has none. dump() turns a numeric pid into its digits, the form in
        // which requests write it.
        std::optional<std::string> any;
        for (const json& prop : List("item_props")) {
            if (prop.value("name", std::string()) != name || !prop.contains("pid"))
                continue;
            const std::string pid = prop["pid"].dump();
            if (prop.value("cid", int64_t(0)) == m_cid)
                return pid;
            if (!any)
                any = pid;
        }
        return any;
    }

    // An unknown property is named by its pid, so the caller always has a text to show.
    std::string PropertyName(const std::string& pid) const {
        for (const json& prop : List("item_props"))
            if (prop.contains("pid") && prop["pid"].dump() == pid)
                return prop.value("name", pid);
        return pid;
    }

    std::string ValueName(const std::string& pid, const std::string& vid) const {
        // The order of the lookups is the order of precedence: the seller's alias, then a custom
        // name from this request, then the catalogue, and finally the vid itself.
        if (const auto alias = m_aliases.find(pid + ":" + vid); alias != m_aliases.end())
            return alias->second;
        if (const auto custom = m_customNames.find(pid + ":" + vid); custom != m_customNames.end())
            return custom->second;
        for (const json& value : List("prop_values"))
            if (value.contains("pid") && value["pid"].dump() == pid && value.contains("vid") &&
                value["vid"].dump() == vid)
                return value.value("name", vid);
        return vid;
    }

    // The negative value id of a custom value, the same for every SKU that names it. A value named at a
    // pair the request sent with its own negative id keeps that id while no other name of the property
    // holds it; any other gets the first negative id not yet given out in the request.
    std::string CustomVid(const std::string& pid, const std::string& valueName, const std::string& sentVid = {}) {
        // For property 5 without sent ids, "Red" gets -1 and "Blue" gets -2; naming "Red" again
        // returns -1 without any search. If "Blue" arrives with a sent -1 that "Red" already
        // holds, the loop runs and finds -2. For an id it picks itself the loop also tests
        // m_givenVids, so such an id does not repeat one used under another property.
        auto [it, added] = m_customVids.emplace(pid + ":" + valueName, std::string());
        if (added) {
            std::string vid = sentVid;
            if (vid.empty() || m_customNames.count(pid + ":" + vid))
                for (int64_t k = 1; vid.empty() || m_customNames.count(pid + ":" + vid) || m_givenVids.count(vid); ++k)
                    vid = std::to_string(-k);
            // All three maps are updated together: the vid for the next SKU with this value, the
            // set of used ids, and the name that ValueName will look up.
            it->second = vid;
            m_givenVids.insert(vid);
            m_customNames[pid + ":" + vid] = valueName;
        }
        return it->second;
    }

private:
    // The empty array is static because the function returns a reference, which must stay valid
    // when the catalogue lacks the list.
    const json& List(const char* key) const {
        static const json kNone = json::array();
        const auto it = m_catalog.find(key);
        return it != m_catalog.end() && it->is_array() ? *it : kNone;
    }

    // Not a copy; the object lives only within one request, under the lock that guards the
    // catalogue.
    const json& m_catalog;
    const int64_t m_cid;
    // "pid:vid" to the seller's name, filled once by the constructor.
    std::map<std::string, std::string> m_aliases;
    std::map<std::string, std::string> m_customVids;   // "pid:name" -> vid
    std::map<std::string, std::string> m_customNames;  // "pid:vid" -> name
    std::set<std::string> m_givenVids;                 // the negative ids handed out by name
};

// The SKUs of the four lists; nullopt when the request carries none of them. A properties entry may end
// in custom values ";$name:value", which become pairs with negative value ids: each names, in place, the
// first pair of that property the entry sent with a negative value id and no name yet, or else is added
// after the entry's pairs. A pair with a negative value id that no custom value names is named by what
// was sent, its value id.
std::optional<json> ReadSkus(const ZopCall& call, const json& catalog, int64_t cid, const std::string& alias) {
    // Any one of the lists makes this an SKU request, even an empty one. If all that is sent is
    // empty, the result is an empty array and not nullopt, and an update that replaces SKUs then
    // removes them all.
    const char* kLists[] = {"sku_properties", "sku_quantities", "sku_prices", "sku_outer_ids"};
    bool any = false;
    for (const char* name : kLists)
        any = any || call.Has(name);
    if (!any)
        return std::nullopt;
    // A list that was not sent reads as empty, so it fails the count check below as soon as there
    // are properties. The outer ids alone may be left out.
    const std::vector<std::string> properties = CommaList(call.Param("sku_properties"));
    const std::vector<std::string> quantities = CommaList(call.Param("sku_quantities"));
    const std::vector<std::string> prices = CommaList(call.Param("sku_prices"));
    std::vector<std::string> outerIds = CommaList(call.Param("sku_outer_ids"));
    if (!call.Has("sku_outer_ids"))
        outerIds.resize(properties.size());  // SKUs without codes of their own
    // Equal counts are what allows the loop below to index the four lists with the same i. The
    // error names the first list that differs from the properties.
    const std::pair<const char*, size_t> counts[] = {
        {"sku_quantities", quantities.size()}, {"sku_prices", prices.size()}, {"sku_outer_ids", outerIds.size()}};
    for (const auto& [name, count] : counts)
        if (count != properties.size())
            throw InvalidArgument(name, "SKU 的属性、数量、价格和商家编码个数不一致");

    // One object for the whole request, not one per SKU, so that a custom value shared by several
    // SKUs gets the same id in each.
    SkuNames names(catalog, cid, alias);
    json skus = json::array();
    std::set<std::string> seen;
    for (size_t i = 0; i < properties.size(); ++i) {
        // For "5:-1;6:3;$Color:Red" this gives "5:-1;6:3" and "Color:Red". The first part holds
        // the pairs and may not be empty: an entry that starts with ";$" fails the pair check.
        std::vector<std::string> parts = Split(properties[i], ";$");
        std::vector<std::string> pairs = Split(parts.front(), ";");
        for (const std::string& pair : pairs)
            if (!IsPair(pair))
                throw InvalidArgument("sku_properties", "SKU 属性必须是 pid:vid 对：" + properties[i]);
        // Marks the sent pairs that already have a custom name. It is not extended when pairs are
        // appended, and the search is bounded by its size, so an appended pair is never taken for
        // a sent one.
        std::vector<bool> namedHere(pairs.size(), false);
        for (size_t c = 1; c < parts.size(); ++c) {
            const size_t colon = parts[c].find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == parts[c].size())
                throw InvalidArgument("sku_properties", "自定义属性必须是 属性名:属性值：" + parts[c]);
            const std::string propName = parts[c].substr(0, colon);
            const std::optional<std::string> pid = names.PidOf(propName);
            if (!pid)
                throw InvalidArgument("sku_properties", "类目中没有属性：" + propName);
            const std::string value = parts[c].substr(colon + 1);
            size_t at = 0;
            // The rfind from position 0 tests for a prefix. If Color is property 5, the prefix is
            // "5:-", which matches "5:-1" but neither "5:1" nor "55:-1". A pair named by an
            // earlier custom value is passed over.
            while (at < namedHere.size() && (namedHere[at] || pairs[at].rfind(*pid + ":-", 0) != 0))
                ++at;
            if (at < namedHere.size()) {
                namedHere[at] = true;
                // Replaces the pair where it stands, keeping the order of the entry. The text
                // after the colon goes along as the preferred id; CustomVid may return a different
                // one.
                pairs[at] = *pid + ":" + names.CustomVid(*pid, value, pairs[at].substr(pid->size() + 1));
            } else {
                pairs.push_back(*pid + ":" + names.CustomVid(*pid, value));
            }
        }
        // Only now are the ids of all pairs final, so both texts are built here. In the example,
        // joined is "5:-1;6:3" and named begins with "5:-1:Color:Red;".
        std::string joined, named;
        for (const std::string& pair : pairs) {
            const size_t colon = pair.find(':');
            const std::string pid = pair.substr(0, colon);
            joined += (joined.empty() ? "" : ";") + pair;
            named += (named.empty() ? "" : ";") + pair + ":" + names.PropertyName(pid) + ":" +
                     names.ValueName(pid, pair.substr(colon + 1));
        }
        // Tests the final pairs, because custom values may have changed them. SKUs are compared as
        // text, order included, which is also how ApplySkus recognises a stored SKU.
        if (!seen.insert(joined).second)
            throw InvalidArgument("sku_properties", "SKU 属性重复：" + joined);
        // Empty text, a plus sign, trailing characters and overflow all end in the error below;
        // the limit of 999999 is the same as for the item's own num.
        int64_t quantity = 0;
        const auto [end, error] =
            std::from_chars(quantities[i].data(), quantities[i].data() + quantities[i].size(), quantity);
        if (error != std::errc() || end != quantities[i].data() + quantities[i].size() || quantity < 0 ||
            quantity > 999999)
            throw InvalidArgument("sku_quantities", "SKU 数量必须是 0 到 999999 的整数");
        // Digits with at most one dot, and not in front. The price is stored exactly as sent:
        // "12.5" stays "12.5", unlike the item's amounts, which go through MoneyText.
        const std::string price = prices[i];
        if (price.empty() || price.find_first_not_of("0123456789.") != std::string::npos ||
            std::count(price.begin(), price.end(), '.') > 1 || price.front() == '.')
            throw InvalidArgument("sku_prices", "SKU 价格必须是金额");
        skus.push_back({{"properties", joined},
                        {"quantity", quantity},
                        {"price", price},
                        {"outer_id", outerIds[i]},
                        {"properties_name", named}});
    }
    return skus;
}

// Reads every item parameter of the request into the item (checking all before the caller keeps it).
void ApplyItemParams(const ZopCall& call, json& item) {
    // The pattern of the whole function: a parameter that is absent leaves the field as it was, so
    // the same code serves an add and a partial update. For these texts a present but empty value
    // clears the field. Checks may throw halfway, so the caller must pass an item that is not yet
    // part of the shop.
    for (const char* name :
         {"outer_id", "props", "title", "desc", "seller_cids", "property_alias", "input_pids", "input_str"})
        if (call.Has(name))
            item[name] = call.Param(name);
    // An add has already required the title; this check is for an update, which may leave the
    // title out but not empty it.
    if (call.Has("title") && call.Param("title").empty())
        throw MissingArgument("title");
    for (const char* name : {"price", "post_fee", "express_fee", "ems_fee", "increment"})
        if (const auto money = MoneyText(call, name))
            item[name] = *money;
    if (const auto type = ChoiceParam(call, "type", {"fixed", "auction"}))
        item["type"] = *type;
    if (const auto stuff = ChoiceParam(call, "stuff_status", {"new", "unused", "second"}))
        item["stuff_status"] = *stuff;
    // An empty status means on sale, and an empty freight_payer below means the buyer; the item
    // stores the value it stands for, not the empty text.
    if (const auto status = ChoiceParam(call, "approve_status", {"onsale", "instock", ""}))
        item["approve_status"] = status->empty() ? "onsale" : *status;
    if (const auto payer = ChoiceParam(call, "freight_payer", {"seller", "buyer", ""}))
        item["freight_payer"] = payer->empty() ? "buyer" : *payer;
    if (const auto fill = ChoiceParam(call, "auto_fill", {"", "time_card", "fee_card", "no_mark"}))
        item["auto_fill"] = *fill;
    if (const auto kill = ChoiceParam(call, "second_kill", {"", "web_only", "wap_only", "web_and_wap"}))
        item["second_kill"] = *kill;
    if (const auto cid = RangedInt(call, "cid", 1, INT64_MAX))
        item["cid"] = *cid;
    if (const auto num = RangedInt(call, "num", 0, 999999))
        item["num"] = *num;
    if (const auto days = RangedInt(call, "valid_thru", 0, 365))
        item["valid_thru"] = *days;
    if (const auto points = RangedInt(call, "auction_point", 0, 100))
        item["auction_point"] = *points;
    if (const auto postage = RangedInt(call, "postage_id", 0, INT32_MAX))
        item["postage_id"] = *postage;
    for (const char* name :
         {"has_invoice", "has_warranty", "is_lightning_consignment", "auto_repost", "has_showcase", "has_discount"})
        if (const auto flag = BoolParam(call, name))
            item[name] = *flag;
    // The dot belongs to the parameter's name; in the item, state and city are members of one
    // location object, created on demand.
    if (call.Has("location.state"))
        item["location"]["state"] = call.Param("location.state");
    if (call.Has("location.city"))
        item["location"]["city"] = call.Param("location.city");
    // Checks what the item now holds, whether just sent or stored before. Empty pieces are
    // skipped, so a closing semicolon is allowed.
    for (const std::string& pair : Split(item.value("props", std::string()), ";"))
        if (!pair.empty() && !IsPair(pair))
            throw InvalidArgument("props", "属性必须是 pid:vid 对，以分号分隔");
    // An empty list_time gets through BoundaryTime as empty text and is filled with the current
    // time at the end. A date alone means the start of that day.
    if (call.Has("list_time")) {
        const std::string listTime = BoundaryTime(call, "list_time", false);
        item["list_time"] = listTime;
    }
    // A listing time still to come keeps the item in the warehouse until then.
    const std::string now = LocalTimeText(NowSeconds());
    // Has to follow the handling of approve_status and list_time, as it judges their final values.
    // Compared as strings, which works because both are in the fixed form of date and time. An
    // item that is to be in the warehouse anyway is not marked as timed.
    const std::string listTime = item.value("list_time", std::string());
    const bool timing = !listTime.empty() && listTime > now && item.value("approve_status", "") == "onsale";
    item["is_timing"] = timing;
    if (timing)
        item["approve_status"] = "instock";
    if (listTime.empty())
        item["list_time"] = now;
}

// The main picture a request names must be a picture of the member's own on the host.
void ApplyMainPicture(const ZopCall& call, const MarketState& state, const Member& member, json& item) {
    // No address means no change of picture, so an update without pic_path keeps the old one.
    const std::string address = call.Param("pic_path");
    if (address.empty())
        return;
    // An address that is not on the host, a picture that does not exist and one owned by somebody
    // else all end in the same refusal. Owner and member are compared without regard to ASCII
    // case.
    const std::optional<std::string> path = PictureHostPath(address);
    const auto picture = path ? state.data.pictures.find(*path) : state.data.pictures.end();
    if (picture == state.data.pictures.end() || AsciiLower(picture->second.ownerNick) != AsciiLower(member.nick))
        throw ZopError{zop_error::kItemServiceError, "Remote service error", "isv.item-main-picture-not-owned",
                       "Item service unavailable:您所传入的商品主图url不属于您的图片空间"};
    item["pic_url"] = *path;
    json& images = item["item_imgs"]["item_img"];
    if (!images.is_array())
        images = json::array();
    // Keeps the list in step with pic_url: an entry at position 0 gets the new address and keeps
    // its id. The default of -1 keeps an entry without a position from passing for the main one.
    for (json& image : images)
        if (image.value("position", -1) == 0) {
            image["url"] = *path;
            return;
        }
    // No main picture yet, so one is added in front of the others with a new id.
    images.insert(images.begin(), json{{"id", NewMediaId(state)}, {"position", 0}, {"url", *path}});
}

// Must run after ApplyItemParams, since it takes cid and property_alias from the item: on an
// update these may be stored values that the request did not repeat. Without SKU parameters the
// item's SKUs and num stay as they are.
void ApplySkus(const ZopCall& call, const MarketState& state, json& item, bool replace) {
    const std::optional<json> skus =
        ReadSkus(call, state.data.catalog, item.value("cid", int64_t(0)), item.value("property_alias", std::string()));
    if (!skus)
        return;
    json& list = item["skus"]["sku"];
    if (replace || !list.is_array()) {
        list = *skus;
    } else {
        // Merging: a sent SKU replaces the stored one with the same properties text as a whole, a
        // new one is appended, and the others stay.
        for (const json& sku : *skus) {
            auto same = std::find_if(list.begin(), list.end(),
                                     [&](const json& old) { return old.value("properties", "") == sku["properties"]; });
            if (same != list.end())
                *same = sku;
            else
                list.push_back(sku);
        }
    }
    // The quantity of an item with SKUs is the sum of its SKUs' quantities.
    if (!list.empty()) {
        // Counts the whole merged list and so overrides a num sent in the same request. With
        // stored SKUs of 3 and 5, sending the first again with 4 gives 9. An empty list is left
        // out, because its sum of 0 would wipe out the item's own num.
        int64_t total = 0;
        for (const json& sku : list)
            total += sku.value("quantity", int64_t(0));
        item["num"] = total;
    }
}

}  // namespace

// Lists the shop's goods by any combination of filters, answering only ids and modification times;
// a client fetches the details with the item method. All parameters are read and checked before
// the lock is taken, so a bad request never touches the shop.
json ItemsDownload(ZopCall& call) {
    const std::string status = call.Param("approve_status");
    if (status != "" && status != "onsale" && status != "instock" && status != "irregular" && status != "all")
        throw InvalidArgument("approve_status", "商品状态只能是 onsale、instock、irregular、all 或空");
    const std::optional<int64_t> cid = call.Int64Param("cid");
    const std::set<std::string> sellerCids = CidSet(call.Param("seller_cids"), "seller_cids");
    const std::string start = BoundaryTime(call, "start_date", false);
    const std::string end = BoundaryTime(call, "end_date", true);
    const std::string q = call.Param("q");
    const Page page = ReadPage(call, kDownloadPageMax, kDownloadPageMax);
    return call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        std::vector<const json*> matching;
        for (const json& item : ShopItemList(member)) {
            const std::string approve = Text(item, "approve_status");
            // Only these two values are compared with the item's status. Empty and "all" let every
            // item through, and "irregular" goes by the violation flag instead of the status.
            if ((status == "onsale" || status == "instock") && approve != status)
                continue;
            if (status == "irregular" && !item.value("violation", false))
                continue;
            if (cid && item.value("cid", int64_t(0)) != *cid)
                continue;
            if (!sellerCids.empty() && !SharesACid(Text(item, "seller_cids"), sellerCids))
                continue;
            const std::string modified = Text(item, "modified");
            // Both ends belong to the window. An item without a modification time reads as empty
            // text, which sorts before every start, so a start date leaves it out.
            if ((!start.empty() && modified < start) || (!end.empty() && modified > end))
                continue;
            // A plain search of the bytes, so upper and lower case differ.
            if (!q.empty() && Text(item, "title").find(q) == std::string::npos)
                continue;
            matching.push_back(&item);
        }
        json items = PageOf(matching, page, [](const json& item) {
            return json{{"iid", Text(item, "iid")},
                        {"modified", Text(item, "modified")},
                        {"num_iid", item.value("num_iid", int64_t(0))}};
        });
        return ListAnswer(call, static_cast<int64_t>(matching.size()), std::move(items));
    });
}

json ItemsOnsaleGet(ZopCall& call) { return ItemsOfStatus(call, "onsale"); }

json ItemsInventoryGet(ZopCall& call) { return ItemsOfStatus(call, "instock"); }

// With a nick the item is looked up in that member's shop, otherwise in the shop of the session's
// member. FindMember reports an unknown nick with a null pointer, which has to be tested before
// the item is looked up.
json ItemGet(ZopCall& call) {
    const std::string fields = call.RequireParam("fields");
    const std::string nick = call.Param("nick");
    return call.market.Locked([&](MarketState& state) {
        Member* owner = nick.empty() ? &SessionMember(state, call) : FindMember(state, nick);
        if (!owner)
            throw InvalidArgument("nick", "用户不存在：" + nick);
        const json& item = FindItem(*owner, call);
        // A separate object, so taking the ids out of it below does not touch the stored item.
        json answer = ItemAnswer(call.market, item, fields);
        // A marketplace fault a test can script: the answer leaves out the item's ids.
        if (item.value("answer_without_ids", false)) {
            answer.erase("iid");
            answer.erase("num_iid");
        }
        return json{{ZopResponseKey(call.method), {{"item", answer}}}};
    });
}

// The item part of an add's answer. A marketplace fault a test can script on the member's user record
// ("add_answer_without_ids": true, through /__control/user): the add is carried out and answered as a
// success, but without the new item's ids.
namespace {

// The test for an object comes first because value() throws on any other JSON type, and a member's
// user record need not be one.
json AddAnswerItem(const Member& member, const json& item, const std::string& created) {
    if (member.user.is_object() && member.user.value("add_answer_without_ids", false))
        return {{"created", created}};
    return {{"iid", item["iid"]}, {"num_iid", item["num_iid"]}, {"created", created}};
}

}  // namespace

// Builds the item completely on the side and puts it into the shop as the last step, so any error
// thrown on the way leaves the shop's list without a half-made item.
json ItemVipAdd(ZopCall& call) {
    for (const char* name : {"title", "cid", "price", "num", "type", "stuff_status"})
        call.RequireParam(name);
    return call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        const int64_t numIid = NewNumIid(state);
        const std::string now = LocalTimeText(NowSeconds());
        // Sets what a request may leave out, including the empty picture, SKU and video lists. The
        // status has to be set before the parameters are applied, because the check for a listing
        // time still to come looks at it.
        json item = {{"iid", RandomHex(16)},
                     {"num_iid", numIid},
                     {"nick", member.nick},
                     {"detail_url", "/item.htm?id=" + std::to_string(numIid)},
                     {"pic_url", ""},
                     {"approve_status", "onsale"},
                     {"violation", false},
                     {"location", json::object()},
                     {"item_imgs", {{"item_img", json::array()}}},
                     {"prop_imgs", {{"prop_img", json::array()}}},
                     {"skus", {{"sku", json::array()}}},
                     {"videos", {{"video", json::array()}}},
                     {"created", now},
                     {"modified", now}};
        // The order counts: the SKUs need the category and aliases set here, and their sum has to
        // overwrite the num set here.
        ApplyItemParams(call, item);
        ApplySkus(call, state, item, true);
        ApplyMainPicture(call, state, member, item);
        // Stores a copy; the local item is still needed for the answer.
        ShopItemList(member).push_back(item);
        NoteAddedItem(member);
        return json{{ZopResponseKey(call.method), {{"item", AddAnswerItem(member, item, now)}}}};
    });
}

// Changes only what the request names. SKUs are merged into the stored ones unless is_replace_sku
// is true. The ids cannot change, since none of the steps writes iid or num_iid.
json ItemVipUpdate(ZopCall& call) {
    const bool replaceSkus = BoolParam(call, "is_replace_sku").value_or(false);
    return call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        json& stored = FindItem(member, call);
        // Works on a copy, so a parameter refused halfway leaves the stored item untouched.
        json item = stored;
        ApplyItemParams(call, item);
        ApplySkus(call, state, item, replaceSkus);
        ApplyMainPicture(call, state, member, item);
        const std::string now = LocalTimeText(NowSeconds());
        item["modified"] = now;
        // The single step that changes the shop, reached only after every check. From here on item
        // is moved from, so the answer reads its ids from stored.
        stored = std::move(item);
        return json{{ZopResponseKey(call.method),
                     {{"item", {{"iid", stored["iid"]}, {"num_iid", stored["num_iid"]}, {"modified", now}}}}}};
    });
}

}  // namespace zvsandbox
