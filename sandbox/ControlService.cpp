#include "sandbox/ControlService.h"

#include "sandbox/NetworkIni.h"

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
    http.Get("/__control/checkcode", Action([&ctx](const httplib::Request&, httplib::Response& res) {
                 Answer(res, {{"code", ctx.market.Locked([](MarketState& state) { return state.lastCheckCode; })}});
             }));
    http.Get("/__control/requests",
             Action([&ctx](const httplib::Request&, httplib::Response& res) { Answer(res, ctx.log.List()); }));
    http.Post("/__control/requests/clear", Action([&ctx](const httplib::Request&, httplib::Response& res) {
                  ctx.log.Clear();
                  Answer(res, {{"ok", true}});
              }));
    http.Post("/__control/reset", Action([&ctx](const httplib::Request&, httplib::Response& res) {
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
