#include "sandbox/ControlService.h"

#include "sandbox/DataLoader.h"
#include "sandbox/FidelityGoods.h"
#include "sandbox/NetworkIni.h"
#include "sandbox/ShopGenerator.h"
#include "sandbox/ShopItems.h"
#include "sandbox/TradeGenerator.h"
#include "sandbox/WireText.h"

#include <filesystem>
#include <set>
#include <stdexcept>

namespace zvsandbox {

namespace {

using nlohmann::json;

void Answer(httplib::Response& res, const json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

// The request's JSON object; an empty body counts as {}.
json Body(const httplib::Request& req) {
    if (req.body.empty())
        return json::object();
    json body = json::parse(req.body);
    if (!body.is_object())
        throw std::invalid_argument("the body must be a JSON object");
    return body;
}

// Runs a control action; a malformed request gets 400 with the reason.
template <class Fn>
httplib::Server::Handler Action(Fn fn) {
    return [fn](const httplib::Request& req, httplib::Response& res) {
        try {
            fn(req, res);
        } catch (const std::exception& e) {
            Answer(res, {{"error", e.what()}}, 400);
        }
    };
}

// The seed of a member's generated shop: the one its data names, else the one beside the data file,
// else the demo shop's.
std::string ShopSeedPath(const Member& member, const std::string& dataPath) {
    if (!member.shopSeedPath.empty())
        return member.shopSeedPath;
    const std::filesystem::path beside = std::filesystem::path(dataPath).parent_path() / "shop-seed.json";
    if (std::filesystem::exists(beside))
        return beside.string();
    return ZVSANDBOX_DEFAULT_SEED;
}

// Gives the member's shop the items (all it had before are gone) and puts their pictures on the host in
// place of the member's earlier generated ones.
void InstallShop(MarketState& state, const std::string& nick, nlohmann::json items, std::vector<Picture> pictures,
                 const nlohmann::json& seed) {
    Member* member = FindMember(state, nick);
    if (!member)
        throw std::invalid_argument("no member " + nick);
    for (auto it = state.data.pictures.begin(); it != state.data.pictures.end();)
        it = IsGeneratedPicturePath(seed, *member, it->first) ? state.data.pictures.erase(it) : std::next(it);
    for (Picture& picture : pictures) {
        const std::string path = picture.path;
        state.data.pictures[path] = std::move(picture);
    }
    if (!member->shop.is_object())
        member->shop = json::object();
    member->shop["items"] = std::move(items);
    InvalidateItemIndex(*member);
}

void AddFidelityGoods(const json& body, const json& seed, const Member& member, json& items,
                      std::vector<Picture>& pictures) {
    if (!body.value("fidelity_goods", false))
        return;
    GeneratedShop goods = GenerateFidelityGoods(seed, member);
    for (json& item : goods.items)
        items.push_back(std::move(item));
    for (Picture& picture : goods.pictures)
        pictures.push_back(std::move(picture));
}

// {"nick":..,"items":N} gives the member N generated items; {"nick":..,"reset":true} its items of the
// data file again. With "fidelity_goods": true the goods of hard values (FidelityGoods.h) follow either.
json ControlShop(SandboxContext& ctx, const json& body) {
    const std::string nick = body.at("nick").get<std::string>();
    std::optional<Member> member = ctx.market.Locked([&](MarketState& state) {
        Member* found = FindMember(state, nick);
        return found ? std::optional<Member>(*found) : std::nullopt;
    });
    if (!member)
        throw std::invalid_argument("no member " + nick);
    json seed = LoadShopSeed(ShopSeedPath(*member, ctx.market.DataPath()));
    // A generated shop may change what its seed says (a benchmark's items with more pictures, say).
    if (const auto changes = body.find("seed"); changes != body.end() && !body.value("reset", false)) {
        if (!changes->is_object())
            throw std::invalid_argument("\"seed\" must be an object");
        seed.merge_patch(*changes);
    }
    if (body.value("reset", false)) {
        MarketData data = LoadMarketData(ctx.market.DataPath(), nullptr);
        for (Member& loaded : data.members)
            if (AsciiLower(loaded.nick) == AsciiLower(nick)) {
                std::vector<Picture> pictures;
                for (auto& [path, picture] : data.pictures)
                    if (IsGeneratedPicturePath(seed, loaded, path))
                        pictures.push_back(std::move(picture));
                json items = loaded.shop.contains("items") ? loaded.shop["items"] : json::array();
                AddFidelityGoods(body, seed, loaded, items, pictures);
                const size_t count = items.size();
                ctx.market.Locked(
                    [&](MarketState& state) { InstallShop(state, nick, std::move(items), std::move(pictures), seed); });
                return {{"items", count}};
            }
        throw std::invalid_argument("the data file has no member " + nick);
    }
    const int count = body.at("items").get<int>();
    GeneratedShop shop = GenerateShop(seed, *member, count);
    AddFidelityGoods(body, seed, *member, shop.items, shop.pictures);
    const size_t total = shop.items.size();
    ctx.market.Locked(
        [&](MarketState& state) { InstallShop(state, nick, std::move(shop.items), std::move(shop.pictures), seed); });
    return {{"items", total}};
}

// {"nick":..,"trades":N,"orders":K} gives the member N trades made from its trade seed, each with K order
// lines (one to three each without "orders"), in place of all its trades.
json ControlTrades(SandboxContext& ctx, const json& body) {
    const std::string nick = body.at("nick").get<std::string>();
    const int64_t count = body.at("trades").get<int64_t>();
    std::optional<Member> member = ctx.market.Locked([&](MarketState& state) {
        Member* found = FindMember(state, nick);
        return found ? std::optional<Member>(*found) : std::nullopt;
    });
    if (!member)
        throw std::invalid_argument("no member " + nick);
    json seed =
        LoadTradeSeed(*member, std::filesystem::path(ctx.market.DataPath()).parent_path(), "the trades control");
    if (seed.is_null())
        throw std::invalid_argument("the shop of " + nick + " names no trade seed");
    seed["count"] = count;
    if (body.contains("orders"))
        seed["orders_per_trade"] = body.at("orders").get<int64_t>();
    json trades = GenerateTrades(seed, "the trades control");
    const std::string tradeClock = ctx.market.Locked([](MarketState& state) { return state.data.tradeClock; });
    DateTradesForClock(trades, tradeClock, "the trades control");
    ctx.market.Locked([&](MarketState& state) {
        Member* found = FindMember(state, nick);
        if (!found)
            throw std::invalid_argument("no member " + nick);
        found->shop["trades"] = std::move(trades);
    });
    return {{"trades", count}};
}

// {"now":"YYYY-MM-DD hh:mm:ss"} pins the clock there; {"offset":seconds} lets it run that far ahead of the
// system clock (behind when negative); {} or {"now":null} lets it follow the system clock.
void SetClock(const json& body) {
    if (const auto offset = body.find("offset"); offset != body.end()) {
        if (!offset->is_number_integer())
            throw std::invalid_argument("\"offset\" must be a whole number of seconds");
        return OffsetClock(offset->get<int64_t>());
    }
    const auto it = body.find("now");
    if (it == body.end() || it->is_null())
        return PinClock(0);
    const std::optional<int64_t> seconds = it->is_string() ? LocalTimeSeconds(it->get<std::string>()) : std::nullopt;
    if (!seconds || *seconds <= 0)
        throw std::invalid_argument("\"now\" must be a time \"YYYY-MM-DD hh:mm:ss\"");
    PinClock(*seconds);
}

json ClockAnswer() {
    return {{"now", LocalTimeText(NowSeconds())}, {"pinned", IsClockPinned()}, {"offset", ClockOffset()}};
}

// {"nick":..,"tid":..,"set":{..}} changes a trade as the marketplace does when something happens to it:
// the fields given take their values and "modified" becomes the clock's time (unless given), so the next
// incremental download sees the trade. A status reaches the order lines too.
json ControlTrade(SandboxContext& ctx, const json& body) {
    static const std::set<std::string> kChangeable = {
        "status",        "seller_rate",     "modified",       "end_time",          "consign_time",
        "receiver_name", "receiver_state",  "receiver_city",  "receiver_district", "receiver_address",
        "receiver_zip",  "receiver_mobile", "receiver_phone", "buyer_message",     "seller_memo"};
    const std::string nick = body.at("nick").get<std::string>();
    const int64_t tid = body.at("tid").get<int64_t>();
    const json& changes = body.at("set");
    if (!changes.is_object())
        throw std::invalid_argument("\"set\" must be an object");
    for (const auto& [name, value] : changes.items())
        if (!kChangeable.count(name))
            throw std::invalid_argument("a trade's " + name + " is not changed by this control");
    // {"orders_without_num": true}: the trade's order lines come without their "num" from now on, as an
    // answer that leaves a field out; the trade's own "num" stays.
    const bool dropOrderNum = body.value("orders_without_num", false);
    return ctx.market.Locked([&](MarketState& state) {
        Member* member = FindMember(state, nick);
        if (!member)
            throw std::invalid_argument("no member " + nick);
        json& trades = member->shop["trades"];
        if (trades.is_array())
            for (json& trade : trades) {
                if (trade.value("tid", int64_t(0)) != tid)
                    continue;
                trade["modified"] = LocalTimeText(NowSeconds());
                for (const auto& [name, value] : changes.items())
                    trade[name] = value;
                if (const auto orders = trade.find("orders"); orders != trade.end() && orders->is_object())
                    if (const auto list = orders->find("order"); list != orders->end() && list->is_array())
                        for (json& order : *list) {
                            if (changes.contains("status"))
                                order["status"] = changes["status"];
                            if (dropOrderNum)
                                order.erase("num");
                        }
                return trade;
            }
        throw std::invalid_argument("no trade " + std::to_string(tid) + " of " + nick);
    });
}

// The sub-codes with which item.get refuses an item the seller deleted: "deleted" as the marketplace
// names a deleted item, "missing" as it names one it cannot find at all.
const char* DeletedItemSubCode(const std::string& how) {
    if (how == "deleted")
        return "app.item-is-delete:invalid-numIid-or-iid";
    if (how == "missing")
        return "app.item-get-service-error:ITEM_NOT_FOUND";
    throw std::invalid_argument("\"delete\" must be \"deleted\" or \"missing\"");
}

// {"nick":..,"num_iid":..,"set":{"title":..,"price":..,"modified":..}} changes an item as the seller does
// on the marketplace's own pages: "modified" becomes the clock's time unless given. {"nick":..,"num_iid":..,
// "delete":"deleted"|"missing"} takes the item out of the shop; item.get then refuses it with code 530 and
// the sub-code that names how it went. {"nick":..,"num_iid":..,"put":{..}} puts the whole item in its
// place as given, behind the client's back (a test's change of any one field).
json ControlItem(SandboxContext& ctx, const json& body) {
    static const std::set<std::string> kChangeable = {"title",          "price",     "modified",
                                                      "approve_status", "violation", "answer_without_ids"};
    const std::string nick = body.at("nick").get<std::string>();
    const int64_t numIid = body.at("num_iid").get<int64_t>();
    const json changes = body.value("set", json::object());
    if (!changes.is_object())
        throw std::invalid_argument("\"set\" must be an object");
    for (const auto& [name, value] : changes.items())
        if (!kChangeable.count(name))
            throw std::invalid_argument("an item's " + name + " is not changed by this control");
    // "put": the whole item as the marketplace is to keep it, its ids those of the item it replaces.
    if (const auto put = body.find("put"); put != body.end()) {
        if (!put->is_object() || put->value("num_iid", int64_t(0)) != numIid)
            throw std::invalid_argument("\"put\" must be an item with the num_iid named");
        return ctx.market.Locked([&](MarketState& state) {
            Member* member = FindMember(state, nick);
            if (!member)
                throw std::invalid_argument("no member " + nick);
            for (json& item : ShopItemList(*member))
                if (item.value("num_iid", int64_t(0)) == numIid) {
                    item = *put;
                    InvalidateItemIndex(*member);
                    return item;
                }
            throw std::invalid_argument("no item " + std::to_string(numIid) + " of " + nick);
        });
    }
    const std::string how = body.value("delete", std::string());
    const char* subCode = how.empty() ? nullptr : DeletedItemSubCode(how);
    return ctx.market.Locked([&](MarketState& state) {
        Member* member = FindMember(state, nick);
        if (!member)
            throw std::invalid_argument("no member " + nick);
        json& items = ShopItemList(*member);
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it->value("num_iid", int64_t(0)) != numIid)
                continue;
            if (subCode) {
                json gone = {{"num_iid", numIid}, {"iid", it->value("iid", std::string())}, {"sub_code", subCode}};
                items.erase(it);
                InvalidateItemIndex(*member);
                member->shop["deleted_items"].push_back(gone);
                return gone;
            }
            (*it)["modified"] = LocalTimeText(NowSeconds());
            for (const auto& [name, value] : changes.items())
                (*it)[name] = value;
            return *it;
        }
        throw std::invalid_argument("no item " + std::to_string(numIid) + " of " + nick);
    });
}

// {"nick":..,"cids":[..],"brands":[{"vid":..,"name":..,"pid":..}]} limits the categories and brands the
// member is authorised for (each list optional; null or absent: the whole catalogue again).
json ControlAuthorize(SandboxContext& ctx, const json& body) {
    const std::string nick = body.at("nick").get<std::string>();
    for (const char* key : {"cids", "brands"})
        if (body.contains(key) && !body[key].is_array() && !body[key].is_null())
            throw std::invalid_argument(std::string(key) + " must be a list");
    const bool found = ctx.market.Locked([&](MarketState& state) {
        Member* member = FindMember(state, nick);
        if (!member)
            return false;
        if (!member->shop.is_object())
            member->shop = json::object();
        const auto set = [&](const char* key, const char* shopKey) {
            if (body.contains(key) && body[key].is_array())
                member->shop[shopKey] = body[key];
            else
                member->shop.erase(shopKey);
        };
        set("cids", "authorized_cids");
        set("brands", "authorized_brands");
        return true;
    });
    if (!found)
        throw std::invalid_argument("no member " + nick);
    return {{"ok", true}};
}

}  // namespace

void RegisterControlService(SandboxServer& server, std::function<void()> shutdown) {
    SandboxContext& ctx = server.Context();
    httplib::Server& http = server.Http();

    http.Post("/__control/faults", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  Answer(res, {{"id", ctx.faults.Add(Body(req))}});
              }));
    http.Get("/__control/faults",
             Action([&ctx](const httplib::Request&, httplib::Response& res) { Answer(res, ctx.faults.List()); }));
    http.Post("/__control/faults/clear", Action([&ctx](const httplib::Request&, httplib::Response& res) {
                  ctx.faults.Clear();
                  Answer(res, {{"ok", true}});
              }));
    http.Post("/__control/sessions/expire", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  const json body = Body(req);
                  const std::string nick = body.value("nick", std::string());
                  const int count = ctx.market.Locked([&](MarketState& state) { return ExpireSessions(state, nick); });
                  Answer(res, {{"expired", count}});
              }));
    http.Post("/__control/check-code", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  const json body = Body(req);
                  const std::string nick = body.at("nick").get<std::string>();
                  const bool required = body.value("required", true);
                  const bool found = ctx.market.Locked([&](MarketState& state) {
                      Member* member = FindMember(state, nick);
                      if (member) {
                          member->checkCodeForced = required;
                          if (!required)
                              member->failedLogins = 0;
                      }
                      return member != nullptr;
                  });
                  Answer(res, found ? json{{"ok", true}} : json{{"error", "no member " + nick}}, found ? 200 : 404);
              }));
    http.Post("/__control/user", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  const json body = Body(req);
                  const std::string nick = body.at("nick").get<std::string>();
                  const json set = body.value("set", json::object());
                  if (!set.is_object())
                      return Answer(res, {{"error", "set must be an object"}}, 400);
                  const bool found = ctx.market.Locked([&](MarketState& state) {
                      Member* member = FindMember(state, nick);
                      if (member)
                          for (const auto& [key, value] : set.items())
                              member->user[key] = value;
                      return member != nullptr;
                  });
                  Answer(res, found ? json{{"ok", true}} : json{{"error", "no member " + nick}}, found ? 200 : 404);
              }));
    http.Post("/__control/shop", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  Answer(res, ControlShop(ctx, Body(req)));
              }));
    http.Post("/__control/trades", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  Answer(res, ControlTrades(ctx, Body(req)));
              }));
    http.Post("/__control/trade", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  Answer(res, ControlTrade(ctx, Body(req)));
              }));
    http.Post("/__control/item", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  Answer(res, ControlItem(ctx, Body(req)));
              }));
    http.Post("/__control/clock", Action([](const httplib::Request& req, httplib::Response& res) {
                  SetClock(Body(req));
                  Answer(res, ClockAnswer());
              }));
    http.Get("/__control/clock",
             Action([](const httplib::Request&, httplib::Response& res) { Answer(res, ClockAnswer()); }));
    http.Post("/__control/authorize", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  Answer(res, ControlAuthorize(ctx, Body(req)));
              }));
    http.Get("/__control/checkcode", Action([&ctx](const httplib::Request&, httplib::Response& res) {
                 Answer(res, {{"code", ctx.market.Locked([](MarketState& state) { return state.lastCheckCode; })}});
             }));
    http.Get("/__control/requests",
             Action([&ctx](const httplib::Request&, httplib::Response& res) { Answer(res, ctx.log.List()); }));
    http.Post("/__control/requests/clear", Action([&ctx](const httplib::Request&, httplib::Response& res) {
                  ctx.log.Clear();
                  Answer(res, {{"ok", true}});
              }));
    http.Post("/__control/reset", Action([&ctx](const httplib::Request& req, httplib::Response& res) {
                  // The clock first: the data file's trades are dated against it.
                  SetClock(Body(req));
                  std::string error;
                  if (!ctx.market.Reset(error))
                      return Answer(res, {{"error", error}}, 500);
                  ctx.faults.Clear();
                  ctx.log.Clear();
                  Answer(res, {{"ok", true}});
              }));
    http.Post("/__control/shutdown", Action([shutdown](const httplib::Request&, httplib::Response& res) {
                  Answer(res, {{"ok", true}});
                  shutdown();
              }));
}

void RegisterNetworkIniControl(SandboxServer& server, std::vector<IniSetting> settings) {
    server.Http().Get("/__control/network-ini", [settings](const httplib::Request&, httplib::Response& res) {
        res.set_content(NetworkIniText(settings), "text/plain; charset=utf-8");
    });
}

}  // namespace zvsandbox
