// Methods of the member's session: the server clock and the member's user record.

#include "sandbox/ZopAnswers.h"
#include "sandbox/ZopMethods.h"

#include <set>

namespace zvsandbox {

namespace {

using nlohmann::json;

}  // namespace

// The server's clock as local calendar time; the client follows it.
json TimeGet(ZopCall& call) { return {{ZopResponseKey(call.method), {{"time", LocalTimeText(NowSeconds())}}}}; }

// The user record of any member by name; only the fields asked for when a list is given.
json UserGet(ZopCall& call) {
    const std::string nick = call.RequireParam("nick");
    const json user = call.market.Locked([&](MarketState& state) -> json {
        const Member* member = FindMember(state, nick);
        if (!member)
            throw InvalidArgument("nick", "会员 " + nick + " 不存在");
        json record = member->user;
        // A member whose data leaves a member of the record out answers it as a plain member would.
        const json defaults = {{"type", "C"},
                               {"item_img_num", 0},
                               {"item_img_size", 0},
                               {"prop_img_num", 0},
                               {"prop_img_size", 0},
                               {"promoted_type", "not authentication"},
                               {"vertical_market", ""},
                               {"consumer_protection", false},
                               {"manage_book", false},
                               {"fine_goods", false},
                               {"sign_consumer_protection", false},
                               {"is_lightning_consignment", false}};
        for (const auto& [key, value] : defaults.items())
            if (!record.contains(key))
                record[key] = value;
        record["user_id"] = member->userId;
        record["nick"] = member->nick;
        return record;
    });
    json answer = user;
    if (call.Has("fields")) {
        const std::set<std::string> wanted = FieldList(call.Param("fields"));
        answer = json::object();
        for (const auto& [key, value] : user.items())
            if (wanted.count(key))
                answer[key] = value;
    }
    return {{ZopResponseKey(call.method), {{"user", answer}}}};
}

}  // namespace zvsandbox
