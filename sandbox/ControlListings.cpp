/*
 * Answers two GET routes with copies of a member's stored lists, adding to each picture entry a
 * digest looked up in the state's picture map. Each handler finds the member, copies and digests
 * inside one Locked call, then builds the response from the finished copy, so the stored shop
 * stays as it was.
 */
#include "sandbox/ControlListings.h"

#include "sandbox/Signing.h"

namespace zvsandbox {

namespace {

using nlohmann::json;

// The key's value must match a key of the picture map exactly; an entry without that key looks up
// the empty string.
std::string PictureDigest(const MarketState& state, const json& entry, const char* key) {
    const auto it = state.data.pictures.find(entry.value(key, std::string()));
    return it == state.data.pictures.end() ? std::string() : Md5HexLower(it->second.bytes);
}

// Works on lists nested as in item["item_imgs"]["item_img"] and writes into item itself, so
// callers pass a copy. If entryKey is absent, the lookup adds it to that copy as null.
void AddDigests(const MarketState& state, json& item, const char* listKey, const char* entryKey) {
    if (!item.contains(listKey) || !item[listKey].is_object())
        return;
    json& entries = item[listKey][entryKey];
    if (!entries.is_array())
        return;
    for (json& entry : entries)
        entry["md5"] = PictureDigest(state, entry, "url");
}

// The replace handler swaps invalid UTF-8 for U+FFFD; the default one would make dump throw.
void Answer(httplib::Response& res, const json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

}  // namespace

void RegisterListingControl(SandboxServer& server) {
    SandboxContext& ctx = server.Context();
    server.Http().Get("/__control/items", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string nick = req.get_param_value("nick");
        const std::optional<json> items = ctx.market.Locked([&](MarketState& state) -> std::optional<json> {
            const Member* member = FindMember(state, nick);
            // An empty optional marks an unknown nick and becomes the 404 below, while a member
            // without items gets an empty list and 200.
            if (!member)
                return std::nullopt;
            json list = member->shop.is_object() && member->shop.contains("items") && member->shop["items"].is_array()
                            ? member->shop["items"]
                            : json::array();
            for (json& item : list) {
                AddDigests(state, item, "item_imgs", "item_img");
                AddDigests(state, item, "prop_imgs", "prop_img");
            }
            return list;
        });
        if (!items)
            return Answer(res, {{"error", "no member " + nick}}, 404);
        Answer(res, {{"items", *items}});
    });
    server.Http().Get("/__control/space", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string nick = req.get_param_value("nick");
        const std::optional<json> pictures = ctx.market.Locked([&](MarketState& state) -> std::optional<json> {
            const Member* member = FindMember(state, nick);
            if (!member)
                return std::nullopt;
            json list = json::array();
            if (member->shop.is_object() && member->shop.contains("pictures") && member->shop["pictures"].is_array())
                for (const json& picture : member->shop["pictures"]) {
                    // A picture without a "deleted" field counts as "normal" and is listed.
                    if (picture.value("deleted", std::string("normal")) == "deleted")
                        continue;
                    json entry = picture;
                    // Pictures of the space are looked up by "path", where those of items use
                    // "url".
                    entry["md5"] = PictureDigest(state, picture, "path");
                    list.push_back(entry);
                }
            return list;
        });
        if (!pictures)
            return Answer(res, {{"error", "no member " + nick}}, 404);
        Answer(res, {{"pictures", *pictures}});
    });
}

}  // namespace zvsandbox
