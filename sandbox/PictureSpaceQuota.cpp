/*
 * Keeps a member's picture space as a small JSON entry inside the shop data, and turns its state
 * and remaining bytes into the marketplace's refusals. Uploads charge the entry and deletions
 * release it, while a control request sets it directly. The functions that take a Member do no
 * locking themselves; the control handler runs its change inside Locked. Apart from that, one
 * table of item refusals feeds both the errors answered for scripted faults and the ini settings
 * that name their codes, so the two cannot drift apart.
 */
#include "sandbox/PictureSpaceQuota.h"

#include <stdexcept>

namespace zvsandbox {

namespace {

using nlohmann::json;

constexpr char kNotOrdered[] = "not_ordered";
constexpr char kExpired[] = "expired";
constexpr char kOrdered[] = "ordered";

// The marketplace's numbers for a picture space that was never ordered and one whose term ran out.
constexpr char kNotOrderedSubCode[] = "isv.album-service-error:2001";
constexpr char kExpiredSubCode[] = "isv.album-service-error:2006";
constexpr char kSpaceFullMessage[] = "Remote service error:PICTURE_OVER_AVAILSPACE:null";

// Refusals of an item the marketplace will not publish, and the setting that names each.
constexpr int kItemRefused = 530;
// One row ties the reason a fault script gives to the sub-code and message answered and to the ini
// setting that names the code. A new row is enough to make a reason known to all the functions
// below.
struct Refusal {
    const char* reason;
    const char* subCode;
    const char* message;
    const char* setting;
};
constexpr Refusal kRefusals[] = {
    {"old_goods", "isv.item-publish-service-error:RET_OLD_GOODS", "宝贝已有出价，不能修改", "RetOldGoods"},
    {"goods_deleted", "isv.item-publish-service-error:RET_GOODS_DELETED", "宝贝已被删除", "RetGoodsDeleted"},
};

// The pointer leads into the constant table, so it stays valid for good; null means the reason is
// unknown.
const Refusal* FindRefusal(std::string_view reason) {
    for (const Refusal& refusal : kRefusals)
        if (reason == refusal.reason)
            return &refusal;
    return nullptr;
}

// Finds the entry without creating anything, and gives null when a level is missing or is not an
// object. The pointer reaches into the member's own JSON, so writes through it change the member.
json* SpaceEntry(Member& member) {
    const auto services = member.shop.find("services");
    if (services == member.shop.end() || !services->is_object())
        return nullptr;
    const auto it = services->find(kPictureSpaceService);
    return it != services->end() && it->is_object() ? &*it : nullptr;
}

// An entry without a state counts as ordered; ControlSpace relies on this when it erases the key.
std::string SpaceState(const json& entry) { return entry.value("state", std::string(kOrdered)); }

// A missing or non-integer count reads as 0, so an entry without left_num has no room.
int64_t Count(const json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// Any state other than "expired" is answered as not ordered.
ZopError StateRefusal(const std::string& state) {
    const bool expired = state == kExpired;
    return ZopError{zop_error::kServiceNotSubscribed, expired ? "Service expired" : "Service not subscribed",
                    expired ? kExpiredSubCode : kNotOrderedSubCode,
                    expired ? "图片空间服务已过期" : "用户没有订购图片空间服务"};
}

json SpaceAnswer(const json& entry) {
    return {
        {"total_num", Count(entry, "total_num")}, {"left_num", Count(entry, "left_num")}, {"state", SpaceState(entry)}};
}

// {"nick":..,"capacity":N,"left":N,"state":..}: see the header.
json ControlSpace(MarketState& state, const json& body) {
    // A missing nick makes at() throw, which the handler answers with 400. All checks come before
    // the first write, so a refused request leaves the member as it was.
    const std::string nick = body.at("nick").get<std::string>();
    Member* member = FindMember(state, nick);
    if (!member)
        throw std::invalid_argument("no member " + nick);
    for (const char* key : {"capacity", "left"})
        if (body.contains(key) && (!body[key].is_number_integer() || body[key].get<int64_t>() < 0))
            throw std::invalid_argument(std::string("\"") + key + "\" must be a byte count");
    std::string newState;
    if (body.contains("state")) {
        newState = body["state"].is_string() ? body["state"].get<std::string>() : std::string();
        if (newState != kOrdered && newState != kNotOrdered && newState != kExpired)
            throw std::invalid_argument("\"state\" must be \"ordered\", \"not_ordered\" or \"expired\"");
    }
    if (!member->shop.is_object())
        member->shop = json::object();
    json& services = member->shop["services"];
    if (!services.is_object())
        services = json::object();
    // Creates the entry when there is none, with zero capacity and no state. A request with only a
    // nick thus turns a member with unlimited uploads into one with an ordered but full space.
    json& entry = services[kPictureSpaceService];
    if (!entry.is_object())
        entry = {{"total_num", 0}, {"left_num", 0}};
    if (body.contains("capacity")) {
        // With total 1000 and left 400, 600 bytes are used: a new capacity of 800 leaves 200, and
        // one of 500 leaves 0 rather than -100.
        const int64_t used = Count(entry, "total_num") - Count(entry, "left_num");
        const int64_t capacity = body["capacity"].get<int64_t>();
        entry["total_num"] = capacity;
        entry["left_num"] = std::max<int64_t>(0, capacity - std::max<int64_t>(0, used));
    }
    // Comes after the capacity so that a given "left" wins over the computed one and is capped by
    // the new total.
    if (body.contains("left"))
        entry["left_num"] = std::min(body["left"].get<int64_t>(), Count(entry, "total_num"));
    // A request without a state leaves newState empty and the stored state untouched.
    if (newState == kOrdered)
        entry.erase("state");
    else if (!newState.empty())
        entry["state"] = newState;
    return SpaceAnswer(entry);
}

}  // namespace

std::optional<ZopError> PictureSpaceRefusal(const Member& member) {
    // The const_cast only serves to share SpaceEntry, which takes a mutable member; nothing is
    // written here.
    json* entry = SpaceEntry(const_cast<Member&>(member));
    if (!entry)
        return StateRefusal(kNotOrdered);
    const std::string state = SpaceState(*entry);
    if (state != kOrdered)
        return StateRefusal(state);
    return std::nullopt;
}

// Either the whole size is taken or an error is thrown before the entry changes. A member without
// an entry is not charged.
void ChargePictureSpace(Member& member, uint64_t bytes) {
    json* entry = SpaceEntry(member);
    if (!entry)
        return;
    const std::string state = SpaceState(*entry);
    if (state != kOrdered)
        throw StateRefusal(state);
    const int64_t left = Count(*entry, "left_num");
    // Testing for zero or less first keeps a negative count from becoming a huge unsigned number.
    // With 500 left, 500 bytes fit and leave 0, 501 are refused, and at 0 even an empty upload is.
    if (left <= 0 || static_cast<uint64_t>(left) < bytes)
        throw ZopError{zop_error::kServiceNotSubscribed, kSpaceFullMessage, "isp.remote-service-error", std::string()};
    (*entry)["left_num"] = left - static_cast<int64_t>(bytes);
}

// Works in every state, so deleting from an expired space still gives bytes back.
void ReleasePictureSpace(Member& member, uint64_t bytes) {
    json* entry = SpaceEntry(member);
    if (!entry)
        return;
    // The total is the ceiling: with total 1000 and left 900, releasing 200 gives 1000, not 1100.
    // Such an excess can arise when the control request has raised "left" in between.
    const int64_t total = Count(*entry, "total_num");
    (*entry)["left_num"] = std::min(total, Count(*entry, "left_num") + static_cast<int64_t>(bytes));
}

std::optional<ZopError> TakeItemRefusal(FaultScript& faults, std::string_view path, std::string_view method,
                                        std::string_view nick) {
    // Other methods leave before Take is called, so they cannot use up a fault meant for an add or
    // update.
    if (method != "zanvel.item.vip.add" && method != "zanvel.item.vip.update")
        return std::nullopt;
    const std::optional<Fault> fault = faults.Take(FaultKind::RefuseItem, path, FaultMatch{method, {}, {}, nick});
    if (!fault)
        return std::nullopt;
    const Refusal* refusal = FindRefusal(fault->script.value("reason", std::string()));
    if (!refusal)
        return std::nullopt;  // the fault script accepts only the known reasons
    return ZopError{kItemRefused, "Remote service error", refusal->subCode, refusal->message};
}

// For "old_goods" this gives "code:530,subcode:isv.item-publish-service-error:RET_OLD_GOODS". An
// unknown reason throws, unlike in TakeItemRefusal, where it gives no refusal.
std::string RefusalCode(std::string_view reason) {
    const Refusal* refusal = FindRefusal(reason);
    if (!refusal)
        throw std::invalid_argument("unknown refusal " + std::string(reason));
    return "code:" + std::to_string(kItemRefused) + ",subcode:" + refusal->subCode;
}

std::vector<IniSetting> RefusalIniSettings() {
    std::vector<IniSetting> settings;
    for (const Refusal& refusal : kRefusals)
        settings.push_back({"AuctionWSServer", refusal.setting, RefusalCode(refusal.reason)});
    return settings;
}

bool IsItemRefusalReason(std::string_view reason) { return FindRefusal(reason) != nullptr; }

void RegisterPictureSpaceControl(SandboxServer& server) {
    SandboxContext& ctx = server.Context();
    // Registered on the HTTP server itself rather than through server.Post, so this handler has no
    // detail object to fill.
    server.Http().Post("/__control/picture-space", [&ctx](const httplib::Request& req, httplib::Response& res) {
        json answer;
        try {
            // An empty body becomes an empty object and then fails on the missing nick, so it is
            // answered with 400 like malformed JSON.
            const json body = req.body.empty() ? json::object() : json::parse(req.body);
            if (!body.is_object())
                throw std::invalid_argument("the body must be a JSON object");
            // The whole change runs under one lock, so no upload sees a new capacity with the old
            // remaining count.
            answer = ctx.market.Locked([&](MarketState& state) { return ControlSpace(state, body); });
            res.status = 200;
        } catch (const std::exception& e) {
            answer = {{"error", e.what()}};
            res.status = 400;
        }
        // Error texts can repeat bytes of the request; replacing invalid UTF-8 keeps dump from
        // throwing here, outside the try block.
        res.set_content(answer.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
    });
}

}  // namespace zvsandbox
