// An item's pictures and videos: pictures already on the picture host joined to the item as main or
// property pictures, item pictures taken off, videos attached and detached.

#include "sandbox/ShopItems.h"

#include <algorithm>

namespace zvsandbox {

namespace {

using nlohmann::json;

// Where a kind of media lives in an item's JSON: item[listKey][entryKey] is the array of entries.
// entryKey also names the single entry in the answers of the picture methods.
struct MediaList {
    const char* listKey;
    const char* entryKey;
};

constexpr MediaList kItemImages{"item_imgs", "item_img"};
constexpr MediaList kPropImages{"prop_imgs", "prop_img"};
constexpr MediaList kVideos{"videos", "video"};

// Creates the missing levels on the way, and replaces anything that is not an array with an empty
// one, so callers can search and append at once. The reference points into the item and is good
// only as long as the item stays where it is.
json& Entries(json& item, const MediaList& list) {
    json& entries = item[list.listKey][list.entryKey];
    if (!entries.is_array())
        entries = json::array();
    return entries;
}

// Returns entries.end() when no entry has the id. An entry without an id counts as 0.
json::iterator FindEntry(json& entries, int64_t id) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const json& entry) { return entry.value("id", int64_t(0)) == id; });
}

ZopError PictureUrlError() {
    return ZopError{zop_error::kItemServiceError, "Remote service error", "isv.picture-url-error",
                    "picture url is error"};
}

// Joins a picture as a new entry or over an existing one. With an id, that entry must exist and is
// overwritten; without one, an item picture for place 0 takes over the entry already there, and
// everything else is appended. Parameters that need no shop data are checked before the lock is
// taken.
json JointPicture(ZopCall& call, bool property) {
    const std::string address = call.RequireParam("pic_path");
    const std::optional<int64_t> id = call.Int64Param("id");
    const int64_t position = call.Int64Param("position").value_or(0);
    if (position < 0 || position > 100)
        throw InvalidArgument("position", "图片位置超出范围");
    const std::string properties = property ? call.RequireParam("properties") : std::string();
    const std::string major = call.Param("is_major");
    if (!major.empty() && major != "true" && major != "false")
        throw InvalidArgument("is_major", "参数 is_major 必须是 true 或 false");
    const MediaList& list = property ? kPropImages : kItemImages;
    const json entry = call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        json& item = FindItem(member, call);
        const std::optional<std::string> path = PictureHostPath(address);
        if (!path || !state.data.pictures.count(*path))
            throw PictureUrlError();
        // is_major=true wins over the position sent: position 3 with is_major=true is stored at 0.
        // Property pictures have no major one, so they keep their position.
        const int64_t place = !property && major == "true" ? 0 : position;
        json& entries = Entries(item, list);
        auto it = entries.end();
        if (id) {
            it = FindEntry(entries, *id);
            if (it == entries.end())
                throw InvalidArgument("id", "图片不存在");
        } else if (!property && place == 0) {
            // A new major picture takes the place of the old one.
            it = std::find_if(entries.begin(), entries.end(),
                              [](const json& old) { return old.value("position", int64_t(-1)) == 0; });
        }
        // push_back may move the array's storage and leave older iterators dangling, hence the
        // iterator is taken anew from the end.
        if (it == entries.end()) {
            entries.push_back({{"id", NewMediaId(state)}});
            it = entries.end() - 1;
        }
        const std::string now = LocalTimeText(NowSeconds());
        (*it)["url"] = *path;
        (*it)["position"] = place;
        (*it)["created"] = now;
        // Only an item picture at place 0 also becomes the item's pic_url; property pictures leave
        // it alone.
        if (property)
            (*it)["properties"] = properties;
        else if (place == 0)
            item["pic_url"] = *path;
        item["modified"] = now;
        // The item keeps the bare host path. The full address goes into a copy, which can also
        // leave the lock without referring to shared state.
        json answer = *it;
        answer["url"] = AbsolutePictureUrl(call.market, *path);
        return answer;
    });
    return {{ZopResponseKey(call.method), {{list.entryKey, entry}}}};
}

// RequireParam is called for its refusal of a missing or empty id; after it Int64Param either
// returns a number or throws, so the dereference always has a value.
json DeletePicture(ZopCall& call, const MediaList& list) {
    call.RequireParam("id");
    const int64_t id = *call.Int64Param("id");
    const std::string now = LocalTimeText(NowSeconds());
    call.market.Locked([&](MarketState& state) {
        json& item = FindItem(SessionMember(state, call), call);
        json& entries = Entries(item, list);
        const auto it = FindEntry(entries, id);
        if (it == entries.end())
            throw InvalidArgument("id", "图片不存在");
        // The string_view makes this a comparison of characters, not of pointers. Taking off the
        // picture that pic_url shows empties pic_url too; this has to happen before the erase,
        // which invalidates the iterator.
        if (std::string_view(list.entryKey) == kItemImages.entryKey &&
            it->value("url", std::string()) == item.value("pic_url", ""))
            item["pic_url"] = "";
        entries.erase(it);
        item["modified"] = now;
    });
    return {{ZopResponseKey(call.method), {{list.entryKey, {{"id", id}, {"created", now}}}}}};
}

}  // namespace

json ItemJointImg(ZopCall& call) { return JointPicture(call, false); }

json ItemJointPropImg(ZopCall& call) { return JointPicture(call, true); }

json ItemImgDelete(ZopCall& call) { return DeletePicture(call, kItemImages); }

json ItemPropImgDelete(ZopCall& call) { return DeletePicture(call, kPropImages); }

// Attaches a video, or points an existing entry at another video when the id is known. Unlike a
// picture's id, an unknown id is no error here: it leads to a new entry.
json ItemVideoUpload(ZopCall& call) {
    call.RequireParam("video_id");
    const int64_t videoId = *call.Int64Param("video_id");
    // Negative ids must be refused, because the search below uses -1 for entries that have no
    // video_id.
    if (videoId < 0)
        throw InvalidArgument("video_id", "视频不存在");
    const std::optional<int64_t> id = call.Int64Param("id");
    const std::string now = LocalTimeText(NowSeconds());
    return call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        json& item = FindItem(member, call);
        json& entries = Entries(item, kVideos);
        auto it = id ? FindEntry(entries, *id) : entries.end();
        if (it == entries.end()) {
            // The preview of a video the seller already uses elsewhere comes with it.
            std::string preview;
            // Looks through the member's whole shop and keeps the first preview that is not empty.
            // The contains tests come first because a const JSON object may not be indexed by a
            // key it lacks.
            for (const json& other : ShopItemList(member)) {
                const json none = json::array();
                const json& videos =
                    other.contains("videos") && other["videos"].contains("video") ? other["videos"]["video"] : none;
                for (const json& video : videos)
                    if (video.value("video_id", int64_t(-1)) == videoId && preview.empty())
                        preview = video.value("previewurl", std::string());
            }
            // A positive id sent by the client becomes the entry's id and is reported to
            // NoteMediaId; without an id, or with 0 or less, NewMediaId supplies one.
            const bool ownId = id && *id > 0;
            entries.push_back({{"id", ownId ? *id : NewMediaId(state)}, {"previewurl", preview}});
            if (ownId)
                NoteMediaId(state, *id);
            it = entries.end() - 1;
        }
        (*it)["video_id"] = videoId;
        (*it)["url"] = "/video/" + std::to_string(videoId) + ".swf";
        item["modified"] = now;
        // Built under the lock, since it still reads the item and its entry.
        return json{{ZopResponseKey(call.method),
                     {{"video",
                       {{"iid", item.value("iid", std::string())},
                        {"num_iid", item.value("num_iid", int64_t(0))},
                        {"id", (*it)["id"]},
                        {"modified", now}}}}}};
    });
}

// Detaches one video by its entry id, not by video_id. The answer identifies the item and its new
// modification time, not the entry removed.
json ItemVideoDelete(ZopCall& call) {
    call.RequireParam("id");
    const int64_t id = *call.Int64Param("id");
    const std::string now = LocalTimeText(NowSeconds());
    return call.market.Locked([&](MarketState& state) {
        json& item = FindItem(SessionMember(state, call), call);
        json& entries = Entries(item, kVideos);
        const auto it = FindEntry(entries, id);
        if (it == entries.end())
            throw InvalidArgument("id", "视频不存在");
        entries.erase(it);
        item["modified"] = now;
        return json{{ZopResponseKey(call.method),
                     {{"video",
                       {{"iid", item.value("iid", std::string())},
                        {"num_iid", item.value("num_iid", int64_t(0))},
                        {"modified", now}}}}}};
    });
}

}  // namespace zvsandbox
