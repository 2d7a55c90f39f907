// The member's subscriptions and picture space: suites of a shop service, the use counts of a paid
// service, and the pictures and picture categories of the space. A shop lists its subscriptions as
// "suites" ([{service_code, id}]) and "services" ({code: {total_num, left_num}}); a picture of the space
// is deleted by marking its entry in the shop's "pictures", and the picture host stops serving it.

#include "sandbox/PictureSpaceQuota.h"
#include "sandbox/ZopAnswers.h"
#include "sandbox/ZopMethods.h"

#include <map>

namespace zvsandbox {

namespace {

using nlohmann::json;

constexpr char kLive[] = "normal";
constexpr char kDeleted[] = "deleted";

json& ShopPictures(Member& member) {
    json& pictures = member.shop["pictures"];
    if (!pictures.is_array())
        pictures = json::array();
    return pictures;
}

bool HasPictureId(const json& entry, int64_t pictureId) {
    if (!entry.is_object())
        return false;
    const auto id = entry.find("picture_id");
    return id != entry.end() && id->is_number_integer() && id->get<int64_t>() == pictureId;
}

// A space grows by every upload and a run checks its pictures again and again: the lookup goes through the
// member's picture index, checked at each hit and built again from the whole list when it misses, so the
// answer never rests on a stale cache.
json* FindPictureEntry(Member& member, int64_t pictureId) {
    json& pictures = ShopPictures(member);
    const auto at = [&]() -> json* {
        const auto found = member.pictureIndex.find(pictureId);
        if (found == member.pictureIndex.end() || found->second >= pictures.size() ||
            !HasPictureId(pictures[found->second], pictureId))
            return nullptr;
        return &pictures[found->second];
    };
    if (json* entry = at())
        return entry;
    member.pictureIndex.clear();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const json& entry = pictures[i];
        if (entry.is_object() && entry.value("picture_id", json()).is_number_integer())
            member.pictureIndex.emplace(entry["picture_id"].get<int64_t>(), i);
    }
    return at();
}

std::string PictureState(const json& entry) { return entry.value("deleted", std::string(kLive)); }

}  // namespace

// The suites the member holds of a shop service; error 630 when it holds none.
json SuitesGet(ZopCall& call) {
    const std::string code = call.RequireParam("service_code");
    const json suites = call.market.Locked([&](MarketState& state) {
        const Member& member = CallMember(state, call);
        json list = json::array();
        if (const auto it = member.shop.find("suites"); it != member.shop.end() && it->is_array())
            for (const json& suite : *it)
                if (suite.is_object() && suite.value("service_code", std::string()) == code)
                    list.push_back({{"id", suite.value("id", json(0))}});
        return list;
    });
    if (suites.empty())
        throw ZopError{zop_error::kSuiteNotSubscribed, "Suite not subscribed", "suite-not-subscribed:" + code,
                       "用户没有订购服务 " + code};
    return {{ZopResponseKey(call.method), {{"suites", Wrapped("suite", suites)}}}};
}

// How many uses of a paid service the member bought and has left; error 15 when not subscribed.
json VasServiceGetServTimes(ZopCall& call) {
    const std::string code = call.RequireParam("serv_code");
    const std::optional<std::set<std::string>> fields = CallFields(call);
    const json times = call.market.Locked([&](MarketState& state) -> json {
        const Member& member = CallMember(state, call);
        // The picture space answers by its state (PictureSpaceQuota.h).
        if (code == kPictureSpaceService)
            if (std::optional<ZopError> refusal = PictureSpaceRefusal(member))
                throw *refusal;
        const auto services = member.shop.find("services");
        if (services != member.shop.end() && services->is_object())
            if (const auto it = services->find(code); it != services->end() && it->is_object()) {
                json times = *it;
                times.erase("state");
                return SelectFields(times, fields);
            }
        throw ZopError{zop_error::kServiceNotSubscribed, "Service not subscribed", "service-not-subscribed:" + code,
                       "用户没有订购服务 " + code};
    });
    return {{ZopResponseKey(call.method), times}};
}

// One picture of the member's space. A live picture answers "deleted": "normal"; a deleted one
// "deleted"; a picture the member does not have gives an empty list.
json PictureGet(ZopCall& call) {
    const std::optional<int64_t> pictureId = call.Int64Param("picture_id");
    if (!pictureId)
        throw MissingArgument("picture_id");
    const std::optional<std::set<std::string>> fields = CallFields(call);
    const json pictures = call.market.Locked([&](MarketState& state) {
        Member& member = CallMember(state, call);
        json list = json::array();
        if (const json* entry = FindPictureEntry(member, *pictureId)) {
            json picture = *entry;
            picture["deleted"] = PictureState(*entry);
            if (picture.contains("path") && picture["path"].is_string())
                picture["picture_path"] = AbsolutePictureUrl(call.market, picture["path"].get<std::string>());
            picture.erase("path");
            picture.erase("file");
            list.push_back(SelectFields(picture, fields));
        }
        return list;
    });
    return {{ZopResponseKey(call.method), {{"pictures", Wrapped("picture", pictures)}}}};
}

// Deletes pictures of the member's space, all or none: every id must name a live picture of the member.
json PictureDelete(ZopCall& call) {
    const std::vector<int64_t> ids = IdListParam(call, "picture_ids", 100);
    call.market.Locked([&](MarketState& state) {
        Member& member = CallMember(state, call);
        std::vector<json*> entries;
        for (const int64_t id : ids) {
            json* entry = FindPictureEntry(member, id);
            if (!entry || PictureState(*entry) == kDeleted)
                throw InvalidArgument("picture_ids", "图片 " + std::to_string(id) + " 不存在");
            entries.push_back(entry);
        }
        for (json* entry : entries) {
            (*entry)["deleted"] = kDeleted;
            if (entry->contains("path") && (*entry)["path"].is_string()) {
                const auto stored = state.data.pictures.find((*entry)["path"].get<std::string>());
                if (stored != state.data.pictures.end()) {
                    ReleasePictureSpace(member, stored->second.bytes.size());
                    state.data.pictures.erase(stored);
                }
            }
        }
    });
    return {{ZopResponseKey(call.method), {{"success", true}}}};
}

// The member's picture categories, each with the number of live pictures in it.
json PictureCategoryGet(ZopCall& call) {
    const json categories = call.market.Locked([&](MarketState& state) {
        Member& member = CallMember(state, call);
        std::map<int64_t, int64_t> counts;
        for (const json& entry : ShopPictures(member))
            if (entry.is_object() && PictureState(entry) != kDeleted &&
                entry.value("picture_category_id", json()).is_number_integer())
                ++counts[entry["picture_category_id"].get<int64_t>()];
        json list = json::array();
        if (const auto it = member.shop.find("picture_categories"); it != member.shop.end() && it->is_array())
            for (const json& category : *it) {
                if (!category.is_object())
                    continue;
                json entry = SelectFields(category, std::nullopt);
                const json id = category.value("picture_category_id", json());
                entry["total"] = id.is_number_integer() ? counts[id.get<int64_t>()] : 0;
                list.push_back(entry);
            }
        return list;
    });
    return {{ZopResponseKey(call.method), {{"picture_categories", Wrapped("picture_category", categories)}}}};
}

}  // namespace zvsandbox
