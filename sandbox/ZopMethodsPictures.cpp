// Pictures sent to the marketplace: into the member's picture space, and as main or property pictures
// of an item. All three are multipart uploads.

#include "sandbox/PictureHost.h"
#include "sandbox/PictureSpaceQuota.h"
#include "sandbox/ShopItems.h"
#include "sandbox/ZopMethods.h"

namespace zvsandbox {

namespace {

using nlohmann::json;

// The three uploads call this before they enter Locked, so a missing or unrecognised file is
// refused while the market state is still untouched. The reference is to the file call.File points
// at, not to a copy.
const UploadedFile& RequirePicture(const ZopCall& call, const std::string& field) {
    const UploadedFile* file = call.File(field);
    if (!file)
        throw MissingArgument(field);
    // The decision rests on the bytes themselves, not on a file name or a declared type.
    if (!PictureContentType(file->bytes))
        throw InvalidArgument(field, "上传的文件不是图片");
    return *file;
}

// Adds the picture to the item's list under listKey/entryKey (item_imgs/item_img or prop_imgs/prop_img),
// or replaces the address of the entry with the given id; gives the entry.
json AttachPicture(Marketplace& market, json& item, const char* listKey, const char* entryKey, const ZopCall& call,
                   const Picture& picture, json extra) {
    // Indexing creates missing keys, so an item that has no pictures yet gets the nested object
    // here and the empty array just below.
    json& list = item[listKey][entryKey];
    if (!list.is_array())
        list = json::array();
    const std::optional<int64_t> id = call.Int64Param("id");
    json* entry = nullptr;
    if (id)
        for (json& existing : list)
            if (existing.value("id", int64_t(0)) == *id)
                entry = &existing;
    // An id that matches no entry is kept as the id of the new one: id=7 on an empty list adds
    // entry 7. Without an id the stored picture's own id is used. The pointer is taken after
    // push_back, which may move the array's elements.
    if (!entry) {
        list.push_back({{"id", id.value_or(picture.id)}});
        entry = &list.back();
    }
    (*entry)["url"] = picture.path;
    (*entry)["created"] = picture.created;
    // Merges into the entry, so keys of a replaced entry that extra does not name survive. It must
    // precede the position test below, which has to see the new position.
    entry->update(extra);
    if (std::string_view(listKey) == "item_imgs" && entry->value("position", int64_t(-1)) == 0)
        item["pic_url"] = picture.path;  // the major picture is the item's main picture
    item["modified"] = picture.created;
    // A copy, so that the item keeps the stored path while the caller receives an absolute
    // address.
    json answer = *entry;
    answer["url"] = AbsolutePictureUrl(market, picture.path);
    return answer;
}

}  // namespace

json PictureUpload(ZopCall& call) {
    const UploadedFile& file = RequirePicture(call, "img");
    const int64_t categoryId = call.Int64Param("picture_category_id").value_or(0);
    std::string title = call.Param("title");
    if (title.empty())
        title = call.Param("image_input_title");
    const Picture picture = call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        // Charged before the picture is stored, so an exception here leaves nothing stored or
        // listed.
        ChargePictureSpace(member, file.bytes.size());
        Picture stored = StorePicture(state, member, file.bytes, title, categoryId, "i1");
        json& pictures = member.shop["pictures"];
        if (!pictures.is_array())
            pictures = json::array();
        pictures.push_back({{"picture_id", stored.id},
                            {"path", stored.path},
                            {"title", stored.title},
                            {"picture_category_id", stored.categoryId},
                            {"created", stored.created}});
        // Returned by value, since the answer is built after Locked has returned.
        return stored;
    });
    return {{ZopResponseKey(call.method),
             {{"picture",
               {{"picture_id", picture.id},
                {"sizes", static_cast<int64_t>(picture.bytes.size())},
                {"picture_category_id", picture.categoryId},
                {"picture_path", call.market.PictureUrl(picture.path)},
                {"title", picture.title}}}}}};
}

json ItemImageUpload(ZopCall& call) {
    const UploadedFile& file = RequirePicture(call, "image");
    const std::optional<int64_t> position = call.Int64Param("position");
    const bool major = call.Param("is_major") == "true";
    const json entry = call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        // The item is looked up before the picture is stored, so a failed lookup stores nothing.
        // The reference must stay valid across StorePicture, which receives the same member.
        json& item = FindItem(member, call);
        const Picture picture = StorePicture(state, member, file.bytes, std::string(), 0, "i2");
        // is_major=true overrides position: with position=3 the entry still gets 0 and its picture
        // becomes the item's pic_url. Sending neither also gives 0.
        return AttachPicture(call.market, item, "item_imgs", "item_img", call, picture,
                             {{"position", major ? 0 : position.value_or(0)}});
    });
    return {{ZopResponseKey(call.method), {{"item_img", entry}}}};
}

json PropImageUpload(ZopCall& call) {
    const UploadedFile& file = RequirePicture(call, "image");
    const std::string properties = call.RequireParam("properties");
    const std::optional<int64_t> position = call.Int64Param("position");
    const json entry = call.market.Locked([&](MarketState& state) {
        Member& member = SessionMember(state, call);
        json& item = FindItem(member, call);
        const Picture picture = StorePicture(state, member, file.bytes, std::string(), 0, "i3");
        // Position 0 has no special effect here, because AttachPicture sets pic_url for item_imgs
        // alone.
        return AttachPicture(call.market, item, "prop_imgs", "prop_img", call, picture,
                             {{"position", position.value_or(0)}, {"properties", properties}});
    });
    return {{ZopResponseKey(call.method), {{"prop_img", entry}}}};
}

}  // namespace zvsandbox
