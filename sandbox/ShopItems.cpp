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

// A description as the marketplace hands it out: its pictures named by absolute addresses. The data file
// and the generator write them by their place ("i1/..." on the picture host, "/website/..." on the other
// web site, any other "/..." on the stand-in), since the port is known only once the stand-in listens.
std::string AbsoluteDescription(const Marketplace& market, const std::string& html) {
    std::string out;
    out.reserve(html.size() + 64);
    size_t at = 0;
    while (at < html.size()) {
        size_t attribute = std::string::npos;
        for (size_t i = at; i + 5 <= html.size(); ++i)
            if ((html[i] == 's' || html[i] == 'S') && (html[i + 1] == 'r' || html[i + 1] == 'R') &&
                (html[i + 2] == 'c' || html[i + 2] == 'C') && html[i + 3] == '=' &&
                (html[i + 4] == '"' || html[i + 4] == '\'')) {
                attribute = i;
                break;
            }
        const size_t close = attribute == std::string::npos ? attribute : html.find(html[attribute + 4], attribute + 5);
        if (close == std::string::npos) {
            out.append(html, at, std::string::npos);
            break;
        }
        const size_t valueAt = attribute + 5;
        const std::string value = html.substr(valueAt, close - valueAt);
        out.append(html, at, valueAt - at);
        if (value.rfind("/website/", 0) == 0)
            out += market.OtherSiteUrl(value);
        else if (!value.empty() && value[0] == '/' && value.rfind("//", 0) != 0)
            out += market.BaseUrl() + value;
        else
            out += AbsolutePictureUrl(market, value);
        at = close;
    }
    return out;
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

int64_t Int64Of(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

const json* ItemListOf(const Member& member) {
    if (!member.shop.is_object())
        return nullptr;
    const auto items = member.shop.find("items");
    return items != member.shop.end() && items->is_array() ? &*items : nullptr;
}

int64_t HighestMediaId(const json& item) {
    int64_t highest = 0;
    for (const auto& [listKey, entryKey] :
         {std::pair{"item_imgs", "item_img"}, std::pair{"prop_imgs", "prop_img"}, std::pair{"videos", "video"}}) {
        const auto outer = item.find(listKey);
        if (outer == item.end() || !outer->is_object() || !outer->contains(entryKey) || !(*outer)[entryKey].is_array())
            continue;
        for (const json& entry : (*outer)[entryKey])
            if (entry.is_object())
                highest = std::max({highest, Int64Of(entry, "id"), Int64Of(entry, "video_id")});
    }
    return highest;
}

// Takes the item at `position` into the index; the first item with an id keeps it, as a walk over the
// list would find that one first.
void IndexItem(ItemIndex& index, const json& item, size_t position) {
    if (!item.is_object())
        return;
    const int64_t numIid = Int64Of(item, "num_iid");
    index.byNumIid.emplace(numIid, position);
    if (const auto iid = item.find("iid"); iid != item.end() && iid->is_string())
        index.byIid.emplace(iid->get<std::string>(), position);
    index.highestNumIid = std::max(index.highestNumIid, numIid);
    index.highestMediaId = std::max(index.highestMediaId, HighestMediaId(item));
}

// The member's index, built again when it was dropped or its list is not the one it was built from.
ItemIndex& CurrentIndex(const Member& member) {
    ItemIndex& index = member.itemIndex;
    const json* list = ItemListOf(member);
    const size_t size = list ? list->size() : 0;
    if (index.built && index.list == list && index.size == size)
        return index;
    index = ItemIndex{};
    index.built = true;
    index.list = list;
    index.size = size;
    index.byNumIid.reserve(size);
    index.byIid.reserve(size);
    for (size_t position = 0; position < size; ++position)
        IndexItem(index, (*list)[position], position);
    return index;
}

// The item the index places under the id asked for, checked against the list itself.
json* IndexedItem(Member& member, const std::optional<int64_t>& numIid, const std::string& iid) {
    json& items = ShopItemList(member);
    const ItemIndex& index = CurrentIndex(member);
    size_t position = 0;
    if (numIid) {
        const auto it = index.byNumIid.find(*numIid);
        if (it == index.byNumIid.end())
            return nullptr;
        position = it->second;
    } else {
        const auto it = index.byIid.find(iid);
        if (it == index.byIid.end())
            return nullptr;
        position = it->second;
    }
    if (position >= items.size() || !items[position].is_object())
        return nullptr;
    json& item = items[position];
    const bool same = numIid ? Int64Of(item, "num_iid") == *numIid : item.value("iid", std::string()) == iid;
    return same ? &item : nullptr;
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
    if (json* item = IndexedItem(member, numIid, iid))
        return *item;
    // Not where the index says: built again from the list, so that an index gone stale through a change
    // nobody reported never hides an item that is there.
    InvalidateItemIndex(member);
    if (json* item = IndexedItem(member, numIid, iid))
        return *item;
    // An item the seller deleted is refused as the marketplace refuses it, not as an unknown argument.
    if (const auto gone = member.shop.find("deleted_items"); gone != member.shop.end() && gone->is_array())
        for (const json& item : *gone)
            if ((numIid && Int64Of(item, "num_iid") == *numIid) || (!numIid && item.value("iid", std::string()) == iid))
                throw ZopError{zop_error::kItemServiceError, "Remote service error",
                               item.value("sub_code", std::string()), "商品已删除或不存在"};
    throw InvalidArgument(numIid ? "num_iid" : "iid", "商品不存在");
}

void NoteAddedItem(Member& member) {
    ItemIndex& index = member.itemIndex;
    const json* list = ItemListOf(member);
    if (!index.built || !list || index.list != list || index.size + 1 != list->size())
        return;  // built again in full when next needed
    IndexItem(index, list->back(), index.size);
    ++index.size;
}

void InvalidateItemIndex(Member& member) { member.itemIndex.built = false; }

void NoteMediaId(const MarketState& state, int64_t id) {
    // Every built index takes it: the item that carries it may belong to any member, and whichever
    // index is built again from its list finds it there if it is still in use.
    for (const Member& member : state.data.members)
        if (member.itemIndex.built)
            member.itemIndex.highestMediaId = std::max(member.itemIndex.highestMediaId, id);
}

int64_t NewNumIid(const MarketState& state) {
    int64_t highest = kFirstNumIid - 1;
    for (const Member& member : state.data.members)
        highest = std::max(highest, CurrentIndex(member).highestNumIid);
    return highest + 1;
}

int64_t NewMediaId(const MarketState& state) {
    int64_t highest = 0;
    for (const Member& member : state.data.members)
        highest = std::max(highest, CurrentIndex(member).highestMediaId);
    // The id goes into an item's lists in place, which no index hears of: each one notes it now.
    NoteMediaId(state, highest + 1);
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
            if ((name == "pic_url" || name == "detail_url") && value.is_string())
                answer[name] = AbsoluteAddress(market, value.get<std::string>());
            else if (name == "desc" && value.is_string())
                answer[name] = AbsoluteDescription(market, value.get<std::string>());
            else
                answer[name] = value;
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
