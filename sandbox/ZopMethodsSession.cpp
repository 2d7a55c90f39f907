// Methods of the member's session: the server clock and the member's user record.

#include "sandbox/ZopMethods.h"

#include <set>

namespace zvsandbox {

namespace {

using nlohmann::json;

// The names of a "fields" list: comma separated, blanks around names ignored.
std::set<std::string> FieldNames(const std::string& list) {
    std::set<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, end - start);
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        if (first != std::string::npos)
            names.insert(name.substr(first, last - first + 1));
        start = end + 1;
    }
    return names;
}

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
        const std::set<std::string> wanted = FieldNames(call.Param("fields"));
        answer = json::object();
        for (const auto& [key, value] : user.items())
            if (wanted.count(key))
                answer[key] = value;
    }
    return {{ZopResponseKey(call.method), {{"user", answer}}}};
}

}  // namespace zvsandbox
