#include "sandbox/ShopItems.h"

#include <algorithm>

namespace zvsandbox {

namespace {

using nlohmann::json;

constexpr int64_t kFirstNumIid = (int64_t(1) << 32) + 1000;

std::string Trim(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

// Picture and page addresses as a client can fetch them from the stand-in.
std::string AbsoluteAddress(const Marketplace& market, const std::string& address) {
    if (!address.empty() && address[0] == '/')
        return market.BaseUrl() + address;
    return AbsolutePictureUrl(market, address);
}

json PictureList(const Marketplace& market, const json& item, const char* listKey, const char* entryKey) {
    json list = json::array();
    const auto outer = item.find(listKey);
    if (outer != item.end() && outer->is_object() && outer->contains(entryKey) && (*outer)[entryKey].is_array())
        for (json entry : (*outer)[entryKey]) {
            if (entry.contains("url") && entry["url"].is_string())
                entry["url"] = AbsoluteAddress(market, entry["url"].get<std::string>());
            list.push_back(std::move(entry));
        }
    return {{entryKey, list}};
}

template <class Fn>
void ForEachItem(const MarketState& state, Fn fn) {
    for (const Member& member : state.data.members) {
        const auto items = member.shop.find("items");
        if (items != member.shop.end() && items->is_array())
            for (const json& item : *items)
                fn(item);
    }
}

int64_t Int64Of(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

}  // namespace

Member& SessionMember(MarketState& state, const ZopCall& call) {
    Member* member = FindMember(state, call.sessionNick);
    if (!member)
        throw ZopError{zop_error::kInvalidSession, "Invalid session", "session-not-exist", "会话无效"};
    return *member;
}

json& ShopItemList(Member& member) {
    if (!member.shop.is_object())
        member.shop = json::object();
    json& items = member.shop["items"];
    if (!items.is_array())
        items = json::array();
    return items;
}

json& FindItem(Member& member, const ZopCall& call) {
    const std::optional<int64_t> numIid = call.Int64Param("num_iid");
    const std::string iid = call.Param("iid");
    if (!numIid && iid.empty())
        throw MissingArgument("num_iid");
    for (json& item : ShopItemList(member)) {
        if (numIid && Int64Of(item, "num_iid") == *numIid)
            return item;
        if (!numIid && item.value("iid", std::string()) == iid)
            return item;
    }
    // An item the seller deleted is refused as the marketplace refuses it, not as an unknown argument.
    if (const auto gone = member.shop.find("deleted_items"); gone != member.shop.end() && gone->is_array())
        for (const json& item : *gone)
            if ((numIid && Int64Of(item, "num_iid") == *numIid) || (!numIid && item.value("iid", std::string()) == iid))
                throw ZopError{zop_error::kItemServiceError, "Remote service error",
                               item.value("sub_code", std::string()), "商品已删除或不存在"};
    throw InvalidArgument(numIid ? "num_iid" : "iid", "商品不存在");
}

int64_t NewNumIid(const MarketState& state) {
    int64_t highest = kFirstNumIid - 1;
    ForEachItem(state, [&](const json& item) { highest = std::max(highest, Int64Of(item, "num_iid")); });
    return highest + 1;
}

int64_t NewMediaId(const MarketState& state) {
    int64_t highest = 0;
    ForEachItem(state, [&](const json& item) {
        for (const auto& [listKey, entryKey] :
             {std::pair{"item_imgs", "item_img"}, std::pair{"prop_imgs", "prop_img"}, std::pair{"videos", "video"}}) {
            const auto outer = item.find(listKey);
            if (outer == item.end() || !outer->is_object() || !outer->contains(entryKey) ||
                !(*outer)[entryKey].is_array())
                continue;
            for (const json& entry : (*outer)[entryKey])
                if (entry.is_object())
                    highest = std::max({highest, Int64Of(entry, "id"), Int64Of(entry, "video_id")});
        }
    });
    return highest + 1;
}

std::optional<std::string> PictureHostPath(std::string_view address) {
    const auto isSegment = [](std::string_view text) {
        return text.size() > 3 && text[0] == 'i' && text[1] >= '1' && text[1] <= '8' && text[2] == '/';
    };
    if (isSegment(address))
        return std::string(address);
    for (char n = '1'; n <= '8'; ++n) {
        const std::string pattern = std::string("/i") + n + "/";
        const size_t at = address.find(pattern);
        if (at != std::string_view::npos && isSegment(address.substr(at + 1)))
            return std::string(address.substr(at + 1));
    }
    return std::nullopt;
}

std::vector<std::string> FieldNames(const std::string& fields) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= fields.size()) {
        size_t end = fields.find(',', start);
        if (end == std::string::npos)
            end = fields.size();
        std::string name = Trim(std::string_view(fields).substr(start, end - start));
        if (!name.empty())
            names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

json ItemAnswer(const Marketplace& market, const json& item, const std::string& fields) {
    json answer = json::object();
    json videoFields = json::array();
    bool allVideoFields = false;
    for (const std::string& name : FieldNames(fields)) {
        if (name == "item_img" || name == "item_imgs") {
            answer["item_imgs"] = PictureList(market, item, "item_imgs", "item_img");
        } else if (name == "prop_img" || name == "prop_imgs") {
            answer["prop_imgs"] = PictureList(market, item, "prop_imgs", "prop_img");
        } else if (name == "sku" || name == "skus") {
            answer["skus"] = item.contains("skus") ? item["skus"] : json{{"sku", json::array()}};
        } else if (name == "video" || name == "videos") {
            allVideoFields = true;
        } else if (name.rfind("video.", 0) == 0) {
            videoFields.push_back(name.substr(6));
        } else if (name.rfind("location.", 0) == 0) {
            const std::string part = name.substr(9);
            if (item.contains("location") && item["location"].contains(part))
                answer["location"][part] = item["location"][part];
        } else if (item.contains(name)) {
            const json& value = item[name];
            answer[name] = (name == "pic_url" || name == "detail_url") && value.is_string()
                               ? json(AbsoluteAddress(market, value.get<std::string>()))
                               : value;
        }
    }
    if (allVideoFields || !videoFields.empty()) {
        json list = json::array();
        const json none = json::array();
        const json& videos =
            item.contains("videos") && item["videos"].contains("video") ? item["videos"]["video"] : none;
        for (const json& video : videos) {
            json entry = json::object();
            for (const auto& [key, value] : video.items()) {
                if (!allVideoFields && std::find(videoFields.begin(), videoFields.end(), key) == videoFields.end())
                    continue;
                entry[key] = (key == "previewurl" || key == "url") && value.is_string()
                                 ? json(AbsoluteAddress(market, value.get<std::string>()))
                                 : value;
            }
            list.push_back(entry);
        }
        answer["videos"] = {{"video", list}};
    }
    return answer;
}

}  // namespace zvsandbox
