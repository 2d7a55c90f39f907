/*
 * Checks a signed verification request and, when it passes, stores an expiring token that stands
 * for the member. Both routes read the request into the same struct and hand it to Verify, which
 * tests the time, the priority, the signature and then the certificate or code. GET embeds the
 * outcome, or a form for the code, in an HTML page, while POST answers the bare JSON. No state
 * links the two requests, so the page carries the request fields and the form sends them back to
 * be checked again.
 */
#include "sandbox/TwiceVerifyPage.h"

#include "sandbox/Signing.h"
#include "sandbox/WireText.h"

#include <charconv>
#include <cstdlib>

namespace zvsandbox {

namespace {

using nlohmann::json;

constexpr char kPath[] = "/member/safe/client_validate.htm";

// Fields hold the decoded text as it was sent. One that the request lacks is empty, and judging
// the contents is left to Verify.
struct VerifyRequest {
    std::string nick;
    std::string type;
    std::string priority;
    std::string time;
    std::string sign;
    std::string code;
};

VerifyRequest ReadRequest(const httplib::Request& req) {
    VerifyRequest r;
    std::map<std::string, std::string> fields;
    if (req.method == "POST") {
        // The body is split before it is decoded; the other way round, an encoded & or = inside a
        // value would cut it in two.
        for (const auto& [name, value] : SplitForm(req.body))
            fields.emplace(PercentDecode(name, true), PercentDecode(value, true));
    } else {
        // httplib has already decoded the query, and a second pass would turn a literal %41 into
        // A. As in the branch above, emplace keeps the first value of a repeated name.
        for (const auto& [name, value] : req.params)
            fields.emplace(name, value);
    }
    const auto get = [&](const char* name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    r.nick = get("nick");
    r.type = get("type");
    r.priority = get("priority");
    r.time = get("time");
    r.sign = get("sign");
    r.code = get("code");
    return r;
}

json Failure(const std::string& message) { return {{"success", false}, {"message", message}}; }

// The outcome of a request; for priority 2 without a code, nullopt: the form is still to be filled.
std::optional<json> Verify(SandboxContext& ctx, const VerifyRequest& r, bool submitted) {
    const SandboxSettings& settings = ctx.market.Settings();
    int64_t time = 0;
    const auto [end, error] = std::from_chars(r.time.data(), r.time.data() + r.time.size(), time);
    // The whole text must be a number: for "12x" from_chars stops at the x, so end falls short and
    // the request is refused.
    if (r.time.empty() || error != std::errc() || end != r.time.data() + r.time.size() ||
        std::llabs(time - NowSeconds()) > settings.verifyPageClockSkewSeconds)
        return Failure("请求已过期");
    // Refusing other values here lets the else branch below stand for priority 2 alone.
    if (r.priority != "1" && r.priority != "2")
        return Failure("验证方式无效");
    // The lookup and the storing of the token share one Locked callback, and the member pointer is
    // not used outside it.
    return ctx.market.Locked([&](MarketState& state) -> std::optional<json> {
        const Member* member = FindMember(state, r.nick);
        // An unknown member and a wrong signature get the same message, so the answer does not
        // tell which check failed.
        if (!member || r.sign != VerifyPageSignature(r.nick, r.type, r.priority, member->loginHash))
            return Failure("验证请求无效");
        if (r.priority == "1") {
            if (!member->certificate)
                return Failure("未找到数字证书");
        } else {
            // This comes after the signature check, so the form is shown only for a request that
            // would be accepted with the right code.
            if (!submitted)
                return std::nullopt;
            // Without the test for an empty code, a member whose stored code is empty would pass
            // by sending nothing.
            if (r.code.empty() || r.code != member->verifyCode)
                return Failure("验证码错误");
        }
        DropExpired(state.verifyTokens);
        const std::string token = RandomHex(16);
        // The token keeps the stored spelling of the name rather than the one sent, and an
        // absolute end time: issued at 1000 with a lifetime of 300, it ends at 1300.
        state.verifyTokens[token] = Expiring{member->nick, NowSeconds() + settings.verifyTokenLifetimeSeconds};
        return json{{"success", true}, {"token", token}};
    });
}

// JSON placed inside a script element must not be able to close it.
std::string ScriptSafe(const json& value) {
    // Request fields may hold bytes that are not UTF-8, on which a plain dump throws; replace
    // writes a substitute character instead.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    // In JSON "</" can occur only inside a string, where \/ is a valid escape for the slash, so
    // JSON.parse gives back the same text. The search resumes after the three characters just
    // written.
    for (size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 3))
        text.replace(at, 2, "<\\/");
    return text;
}

std::string Page(const std::optional<json>& outcome, const VerifyRequest& r) {
    // The code is left out because the script adds it from the input field before posting.
    const json request = {
        {"nick", r.nick}, {"type", r.type}, {"priority", r.priority}, {"time", r.time}, {"sign", r.sign}};
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>安全校验</title>\n"
        "<style>body{font:14px sans-serif;margin:16px}#form{display:none}</style></head>\n<body>\n";
    if (outcome) {
        // The script looks for this element's id: when it is present the outcome is reported at
        // once, otherwise the form is shown.
        html += "<script type=\"application/json\" id=\"zv-answer\">" + ScriptSafe(*outcome) + "</script>\n";
        html += "<p id=\"status\">正在校验…</p>\n";
    } else {
        html +=
            "<p id=\"status\">请输入发送到您手机的校验码</p>\n"
            "<form id=\"form\"><input id=\"code\" name=\"code\" autocomplete=\"off\" maxlength=\"16\"> "
            "<button type=\"submit\">确定</button></form>\n";
    }
    html += "<script type=\"application/json\" id=\"zv-request\">" + ScriptSafe(request) + "</script>\n";
    // JS_LoadFinished is called before any outcome is reported. The POST answer goes to
    // JS_VerifyInfo as unchanged text, so its body must be the outcome itself. After a wrong code
    // the form stays visible for another try, which resends the original time and so works only
    // until that time is too old.
    html += R"(<script>
// The client's window gives the page its bridge object through a promise that it defines before the
// page's scripts run (window.quillmateBridge). Outside the client there is none and the page only
// shows the outcome.
function zvCall(name, argument) {
  var ready = window.quillmateBridge;
  if (!ready || typeof ready.then !== 'function') return;
  ready.then(function (bridge) {
    if (!bridge || typeof bridge[name] !== 'function') return;
    if (argument === undefined) bridge[name](); else bridge[name](argument);
  });
}
function zvReport(text) {
  zvCall('JS_VerifyInfo', text);
  var answer = {};
  try { answer = JSON.parse(text); } catch (e) {}
  document.getElementById('status').textContent = answer.success ? '校验成功' : (answer.message || '校验失败');
}
window.addEventListener('load', function () {
  zvCall('JS_LoadFinished');
  var answer = document.getElementById('zv-answer');
  if (answer) { zvReport(answer.textContent); return; }
  var form = document.getElementById('form');
  form.style.display = 'block';
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var fields = JSON.parse(document.getElementById('zv-request').textContent);
    fields.code = document.getElementById('code').value;
    fetch(location.pathname, {method: 'POST', body: new URLSearchParams(fields)})
      .then(function (r) { return r.text(); })
      .then(zvReport)
      .catch(function () { zvReport('{"success":false}'); });
  });
});
</script>
</body></html>
)";
    return html;
}

}  // namespace

void RegisterTwiceVerifyPage(SandboxServer& server) {
    SandboxContext& ctx = server.Context();
    server.Get(kPath, [&ctx](const httplib::Request& req, httplib::Response& res, json& detail) {
        const VerifyRequest r = ReadRequest(req);
        detail["nick"] = r.nick;
        detail["priority"] = r.priority;
        // A page for priority 1 can contain a fresh token, so it must not be kept in a cache.
        res.set_header("Cache-Control", "no-store");
        res.set_content(Page(Verify(ctx, r, false), r), "text/html; charset=utf-8");
    });
    server.Post(kPath, [&ctx](const httplib::Request& req, httplib::Response& res, json& detail) {
        const VerifyRequest r = ReadRequest(req);
        detail["nick"] = r.nick;
        detail["priority"] = r.priority;
        // With submitted true Verify returns an outcome on every path; the fallback only satisfies
        // the optional type.
        const json outcome = Verify(ctx, r, true).value_or(Failure("验证方式无效"));
        res.set_content(outcome.dump(-1, ' ', false, json::error_handler_t::replace),
                        "application/json; charset=utf-8");
    });
}

}  // namespace zvsandbox
