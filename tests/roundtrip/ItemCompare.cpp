#include "ItemCompare.h"

#include <algorithm>
#include <regex>

namespace roundtrip {

namespace {

using nlohmann::json;

// The top-level fields a seller sets on an item and a writer must keep.
const char* const kItemFields[] = {"title",
                                   "price",
                                   "num",
                                   "props",
                                   "property_alias",
                                   "outer_id",
                                   "cid",
                                   "seller_cids",
                                   "type",
                                   "stuff_status",
                                   "location",
                                   "post_fee",
                                   "express_fee",
                                   "ems_fee",
                                   "freight_payer",
                                   "postage_id",
                                   "has_invoice",
                                   "has_warranty",
                                   "has_showcase",
                                   "has_discount",
                                   "auto_repost",
                                   "is_lightning_consignment",
                                   "valid_thru",
                                   "input_pids",
                                   "input_str",
                                   "pic_url"};

const char* const kSkuFields[] = {"properties", "properties_name", "quantity", "price", "outer_id"};

std::string Text(const json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return std::string();
    return value.dump();
}

// A nested list as the listing holds it: {"<list>": {"<entry>": [..]}} or a bare array.
const json& List(const json& item, const char* list, const char* entry) {
    static const json kEmpty = json::array();
    const auto outer = item.find(list);
    if (outer == item.end())
        return kEmpty;
    if (outer->is_array())
        return *outer;
    if (outer->is_object()) {
        const auto inner = outer->find(entry);
        if (inner != outer->end() && inner->is_array())
            return *inner;
    }
    return kEmpty;
}

// The main pictures by their position: "0 i2/1/g1.png; 1 ...".
std::string MainPictures(const json& item) {
    std::vector<std::pair<int64_t, std::string>> pictures;
    for (const json& image : List(item, "item_imgs", "item_img"))
        pictures.emplace_back(image.value("position", int64_t(0)), Text(image.value("url", json())));
    std::stable_sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [position, url] : pictures)
        text += (text.empty() ? "" : "; ") + std::to_string(position) + " " + url;
    return text;
}

// The property pictures by their pair: "1627207:28326 i2/1/g3.png; ...".
std::string PropertyPictures(const json& item) {
    std::vector<std::string> pictures;
    for (const json& image : List(item, "prop_imgs", "prop_img"))
        pictures.push_back(Text(image.value("properties", json())) + " " + Text(image.value("url", json())));
    std::sort(pictures.begin(), pictures.end());
    std::string text;
    for (const std::string& picture : pictures)
        text += (text.empty() ? "" : "; ") + picture;
    return text;
}

std::string Videos(const json& item) {
    std::vector<std::string> videos;
    for (const json& video : List(item, "videos", "video"))
        videos.push_back(Text(video.value("video_id", json())) + " " + Text(video.value("url", json())) + " " +
                         Text(video.value("previewurl", json())));
    std::sort(videos.begin(), videos.end());
    std::string text;
    for (const std::string& video : videos)
        text += (text.empty() ? "" : "; ") + video;
    return text;
}

}  // namespace

std::string MaskPictureAddresses(const std::string& html) {
    static const std::regex kSource(R"((src\s*=\s*)("[^"]*"|'[^']*'|[^\s>]+))", std::regex::icase);
    return std::regex_replace(html, kSource, "$1\"*\"");
}

std::string AbsoluteDescription(const std::string& html, const std::string& baseUrl) {
    static const std::regex kSource(R"~((src=)(["'])([^"']*)\2)~", std::regex::icase);
    std::string otherSite = baseUrl;
    if (const size_t at = otherSite.find("127.0.0.1"); at != std::string::npos)
        otherSite.replace(at, 9, "localhost");
    std::string out;
    auto from = html.cbegin();
    for (std::sregex_iterator it(html.begin(), html.end(), kSource), end; it != end; ++it) {
        const std::smatch& match = *it;
        out.append(from, match[0].first);
        std::string address = match[3].str();
        if (address.rfind("/website/", 0) == 0)
            address = otherSite + address;
        else if (!address.empty() && address[0] == '/' && address.rfind("//", 0) != 0)
            address = baseUrl + address;
        else if (address.size() > 3 && address[0] == 'i' && address[1] >= '1' && address[1] <= '8' && address[2] == '/')
            address = baseUrl + "/imgextra/" + address;
        out += match[1].str() + match[2].str() + address + match[2].str();
        from = match[0].second;
    }
    out.append(from, html.cend());
    return out;
}

std::map<std::string, std::string> ItemFields(const json& item, const SCompareRules& rules) {
    std::map<std::string, std::string> fields;
    for (const char* name : kItemFields)
        if (item.contains(name))
            fields[name] = Text(item[name]);
    // The item's properties are a set of pairs: their order tells nothing.
    if (const auto props = fields.find("props"); props != fields.end()) {
        std::vector<std::string> pairs;
        for (size_t from = 0; from < props->second.size();) {
            const size_t end = std::min(props->second.find(';', from), props->second.size());
            pairs.push_back(props->second.substr(from, end - from));
            from = end + 1;
        }
        std::sort(pairs.begin(), pairs.end());
        std::string sorted;
        for (const std::string& pair : pairs)
            sorted += (sorted.empty() ? "" : ";") + pair;
        props->second = sorted;
    }
    const json& skus = List(item, "skus", "sku");
    fields["skus"] = std::to_string(skus.size());
    for (size_t i = 0; i < skus.size(); ++i)
        for (const char* name : kSkuFields)
            fields["sku[" + std::to_string(i) + "]." + name] = Text(skus[i].value(name, json()));
    fields["item_imgs"] = MainPictures(item);
    fields["prop_imgs"] = PropertyPictures(item);
    fields["videos"] = Videos(item);
    const std::string desc = Text(item.value("desc", json()));
    fields["desc"] = rules.descriptionPictureAddresses ? MaskPictureAddresses(desc) : desc;
    for (const std::string& changed : rules.fieldsChanged)
        fields.erase(changed);
    return fields;
}

std::vector<SFieldDifference> CompareItem(const json& before, const json& after, const SCompareRules& rules) {
    const std::map<std::string, std::string> was = ItemFields(before, rules);
    const std::map<std::string, std::string> is = ItemFields(after, rules);
    std::vector<SFieldDifference> differences;
    auto a = was.begin();
    auto b = is.begin();
    while (a != was.end() || b != is.end()) {
        if (b == is.end() || (a != was.end() && a->first < b->first)) {
            differences.push_back({a->first, a->second, "(none)"});
            ++a;
        } else if (a == was.end() || b->first < a->first) {
            differences.push_back({b->first, "(none)", b->second});
            ++b;
        } else {
            if (a->second != b->second)
                differences.push_back({a->first, a->second, b->second});
            ++a;
            ++b;
        }
    }
    return differences;
}

}  // namespace roundtrip
