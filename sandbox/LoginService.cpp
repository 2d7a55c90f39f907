/*
 * Answers the HTTP requests by which a browser logs a member in and then trades that login for a
 * session. The timestamp request hands out a value that the login ticket is computed over, and the
 * picture request stores its code under a browser cookie for the login to compare. A login that
 * passes leaves a cookie entry in the shared market state, and the container request turns that
 * entry into a signed session. The handlers read and change this state inside Locked. Scripted
 * faults can replace a login answer or spoil the container's signature.
 */
#include "sandbox/LoginService.h"

#include "sandbox/CheckCodeImage.h"
#include "sandbox/Signing.h"
#include "sandbox/WireText.h"

#include <chrono>
#include <iterator>
#include <map>
#include <optional>

namespace zvsandbox {

namespace {

using nlohmann::json;

constexpr char kLoginCookie[] = "zvlogin";
constexpr char kCheckCodeCookie[] = "zvcheck";

// The failure codes the login service answers with, and its texts. The client maps the codes to its
// login results (5 unknown member, 3501 wrong password, 1000 wrong check code, 3425 check code needed,
// 3127 login timed out, 3526 login protection, 3527 second verification failed, 3128 link expired).
enum LoginFailure {
    kUnknownMember = 5,
    kWrongCheckCode = 1000,
    kLoginTimedOut = 3127,
    kLinkExpired = 3128,
    kNeedCheckCode = 3425,
    kWrongPassword = 3501,
    kLoginProtected = 3526,
    kVerificationFailed = 3527,
};

// Built on the first call and shared by later ones. A new failure code needs its text here too,
// because FailureAnswer looks it up with at(), which throws for a code without an entry.
const std::map<int, const char*>& FailureTexts() {
    static const std::map<int, const char*> texts = {
        {kUnknownMember, "会员名不存在"},
        {kWrongCheckCode, "校验码错误"},
        {kLoginTimedOut, "登录超时，请重新登录"},
        {kLinkExpired, "链接已失效"},
        {kNeedCheckCode, "请输入校验码"},
        {kWrongPassword, "密码错误"},
        {kLoginProtected, "您开通了登录保护，请进行安全校验"},
        {kVerificationFailed, "二次验证失败"},
    };
    return texts;
}

// Answers a text of the login service: code page 936 bytes (UTF-8 when a scripted text has characters
// that code page cannot write).
void AnswerText(httplib::Response& res, const std::string& utf8) {
    const std::optional<std::string> bytes = Utf8ToCp936(utf8);
    if (bytes)
        res.set_content(*bytes, "text/plain; charset=GBK");
    else
        res.set_content(utf8, "text/plain; charset=utf-8");
}

// A wrong password, for example, gives "fail|3501-密码错误".
std::string FailureAnswer(int code) { return "fail|" + std::to_string(code) + "-" + FailureTexts().at(code); }

// The fields of a code page 936 form, values percent-decoded (the client escapes "&", "=" and the
// bytes above 0x7F of its values) and converted to UTF-8 (a value that does not convert is left empty).
// Raw keeps the decoded bytes, which the ticket is computed over.
struct LoginForm {
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> raw;

    // An absent field, an empty one and one whose bytes did not convert all come back as an empty
    // string, so callers cannot tell them apart here.
    std::string Get(const std::string& name) const {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    }
    json ToJson() const { return json(fields); }
};

LoginForm ParseLoginForm(const std::string& body) {
    LoginForm form;
    for (auto& [name, value] : SplitForm(body)) {
        // Raw serves as the record of names already seen: each name taken is put into both maps
        // below, even when its value does not convert.
        if (form.raw.count(name))
            continue;  // the first of a repeated name counts
        const std::string decoded = PercentDecode(value, false);
        form.fields[name] = Cp936ToUtf8(decoded).value_or(std::string());
        form.raw[name] = decoded;
    }
    return form;
}

// Cuts the Cookie header at each ";" and strips the blanks in front of a piece before comparing.
// In "zvcheck=ab; zvlogin=cd" the second piece becomes "zvlogin=cd" and gives "cd". The name must
// stand at the start of the piece, so "xzvlogin=cd" does not match. The first match wins, and a
// missing cookie gives an empty string.
std::string CookieValue(const httplib::Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        std::string piece = header.substr(start, end - start);
        const size_t first = piece.find_first_not_of(' ');
        piece = first == std::string::npos ? std::string() : piece.substr(first);
        if (piece.rfind(name + "=", 0) == 0)
            return piece.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

void SetCookie(httplib::Response& res, const std::string& name, const std::string& value) {
    // Path=/ matters for the check-code cookie: it is set under /auction but has to come back with
    // the login under /member, which the default path would prevent.
    res.set_header("Set-Cookie", name + "=" + value + "; Path=/; HttpOnly");
}

// CheckNick and Login both ask here, so the announced need and the enforced one follow the same
// rule. A threshold of 0 switches the counting off; with 3, the third wrong password makes the
// next login need a code.
bool NeedsCheckCode(const Member& member, const SandboxSettings& settings) {
    return member.checkCodeRequired || member.checkCodeForced ||
           (settings.checkCodeAfterFailures > 0 && member.failedLogins >= settings.checkCodeAfterFailures);
}

// A passed login: the browser gets a cookie that the session container recognises.
void GrantLogin(MarketState& state, const SandboxSettings& settings, const Member& member, httplib::Response& res) {
    // The caller must be inside Locked, since the login map is swept and extended here.
    DropExpired(state.logins);
    const std::string cookie = RandomHex(16);
    state.logins[cookie] = Expiring{member.nick, NowSeconds() + settings.sessionLifetimeSeconds};
    SetCookie(res, kLoginCookie, cookie);
    AnswerText(res, "ok");
}

// Lets a scripted fault stand in for the real answer. Both callers send it and return before they
// look at the market state, so no failure is counted and no timestamp, check code or token is used
// up.
std::optional<std::string> ScriptedLoginAnswer(SandboxContext& ctx, const std::string& path, json& detail) {
    if (const auto fault = ctx.faults.Take(FaultKind::LoginAnswer, path)) {
        detail["fault"] = "login_answer";
        return fault->script["answer"].get<std::string>();
    }
    return std::nullopt;
}

void GetTimestamp(SandboxContext& ctx, const httplib::Request&, httplib::Response& res, json&) {
    // The text comes straight from the system clock, while its lifetime below is counted with
    // NowSeconds. Pinning or shifting the sandbox clock therefore changes when a timestamp runs
    // out, not what it looks like.
    long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string text = std::to_string(ms);
    ctx.market.Locked([&](MarketState& state) {
        const int64_t now = NowSeconds();
        // Sweeps out the timestamps that have run out, so those never used for a login do not pile
        // up. The erase returns the next entry, which is why the loop header has no step of its
        // own.
        for (auto it = state.timestamps.begin(); it != state.timestamps.end();)
            it = it->second <= now ? state.timestamps.erase(it) : std::next(it);
        // Two requests in the same millisecond still get timestamps of their own.
        while (state.timestamps.count(text))
            text = std::to_string(++ms);
        // The stored value is the second at which the timestamp stops being accepted; Login
        // refuses it from that second on.
        state.timestamps[text] = now + ctx.market.Settings().loginTimestampLifetimeSeconds;
    });
    res.set_content(json{{"time", text}}.dump(), "application/json; charset=utf-8");
}

void CheckNick(SandboxContext& ctx, const httplib::Request& req, httplib::Response& res, json& detail) {
    const LoginForm form = ParseLoginForm(req.body);
    detail["fields"] = form.ToJson();
    // An unknown nick gets false here rather than an error; Login is where it is refused. The nick
    // comes in "username" here, but in "LGN_username" there.
    const bool needed = ctx.market.Locked([&](MarketState& state) {
        const Member* member = FindMember(state, form.Get("username"));
        return member && NeedsCheckCode(*member, ctx.market.Settings());
    });
    res.set_content(json{{"needcode", needed}}.dump(), "application/json; charset=utf-8");
}

void GetCheckCode(SandboxContext& ctx, const httplib::Request& req, httplib::Response& res, json&) {
    std::string cookie = CookieValue(req, kCheckCodeCookie);
    // A browser keeps its cookie across pictures, so a newer code replaces the older one under the
    // same key. A cookie longer than 64 characters is replaced, which bounds the size of the map's
    // keys.
    const bool newCookie = cookie.empty() || cookie.size() > 64;
    if (newCookie)
        cookie = RandomHex(16);
    const std::string random = RandomHex(4);
    std::string code;
    // Each pair of hex digits is read as a number from 0 to 255 and reduced to its last decimal
    // digit: "1fa0073c" is 31, 160, 7, 60 and gives "1070".
    for (size_t i = 0; i < 4; ++i)
        code += static_cast<char>('0' + std::stoi(random.substr(i * 2, 2), nullptr, 16) % 10);
    ctx.market.Locked([&](MarketState& state) {
        // Codes of browsers that never came back are of no use; keep the map small.
        if (state.checkCodes.size() > 10000)
            state.checkCodes.clear();
        state.checkCodes[cookie] = code;
        state.lastCheckCode = code;
    });
    if (newCookie)
        SetCookie(res, kCheckCodeCookie, cookie);
    // A picture shown from a cache could carry a code that has since been replaced or used.
    res.set_header("Cache-Control", "no-store");
    res.set_content(RenderCheckCodeBmp(code), "image/bmp");
}

void Login(SandboxContext& ctx, const httplib::Request& req, httplib::Response& res, json& detail) {
    const LoginForm form = ParseLoginForm(req.body);
    detail["fields"] = form.ToJson();
    if (const auto scripted = ScriptedLoginAnswer(ctx, req.path, detail)) {
        AnswerText(res, *scripted);
        return;
    }
    const SandboxSettings& settings = ctx.market.Settings();
    const std::string checkCodeCookie = CookieValue(req, kCheckCodeCookie);
    // The whole decision runs in one locked step, so two requests cannot both use the same
    // timestamp or check code. The member pointer refers into the state and must not leave this
    // block.
    ctx.market.Locked([&](MarketState& state) {
        Member* member = FindMember(state, form.Get("LGN_username"));
        if (!member)
            return AnswerText(res, FailureAnswer(kUnknownMember));

        if (NeedsCheckCode(*member, settings)) {
            const std::string typed = form.Get("LGN_checkcode");
            // A code is good for one try: the client fetches a new picture after every failure.
            const auto it = state.checkCodes.find(checkCodeCookie);
            // The code is copied and erased before the typed text is looked at, so even a login
            // without a code uses up the picture.
            const std::string expected = it == state.checkCodes.end() ? std::string() : it->second;
            if (it != state.checkCodes.end())
                state.checkCodes.erase(it);
            if (typed.empty())
                return AnswerText(res, FailureAnswer(kNeedCheckCode));
            // Both refusals return before the timestamp and ticket are touched, so a wrong check
            // code does not count as a failed login and leaves the timestamp usable.
            if (expected.empty() || AsciiLower(typed) != AsciiLower(expected))
                return AnswerText(res, FailureAnswer(kWrongCheckCode));
        }

        // The timestamp must be one this service handed out and not yet used: a ticket cannot be
        // replayed.
        const std::string timestamp = form.raw.count("timestamp") ? form.raw.at("timestamp") : std::string();
        const auto issued = state.timestamps.find(timestamp);
        if (issued == state.timestamps.end() || issued->second <= NowSeconds())
            return AnswerText(res, FailureAnswer(kLoginTimedOut));
        // Used up before the ticket is compared, so a wrong password costs the timestamp too, and
        // the next try needs a new one.
        state.timestamps.erase(issued);

        const std::string ticket = form.raw.count("ticket") ? form.raw.at("ticket") : std::string();
        // The ticket is computed anew from the timestamp's decoded bytes and the member's stored
        // hash. A form without a ticket compares as an empty string.
        if (ticket != LoginTicket(timestamp, member->loginHash)) {
            ++member->failedLogins;
            return AnswerText(res, FailureAnswer(kWrongPassword));
        }
        // The count is cleared as soon as the password proves right, even if one of the answers
        // below still withholds the login.
        member->failedLogins = 0;

        // The member's own scripted answer comes before login protection, and neither grants a
        // cookie.
        if (!member->loginAnswer.empty())
            return AnswerText(res, member->loginAnswer);
        if (member->loginProtection)
            return AnswerText(res, FailureAnswer(kLoginProtected));
        GrantLogin(state, settings, *member, res);
    });
}

void SafeLogin(SandboxContext& ctx, const httplib::Request& req, httplib::Response& res, json& detail) {
    const LoginForm form = ParseLoginForm(req.body);
    detail["fields"] = form.ToJson();
    if (const auto scripted = ScriptedLoginAnswer(ctx, req.path, detail)) {
        AnswerText(res, *scripted);
        return;
    }
    ctx.market.Locked([&](MarketState& state) {
        Member* member = FindMember(state, form.Get("uid"));
        if (!member)
            return AnswerText(res, FailureAnswer(kUnknownMember));
        const auto it = state.verifyTokens.find(form.Get("token"));
        // A token that belongs to another member is refused before the erase, so it stays usable
        // for its owner. Nicks are compared without regard to ASCII case.
        if (it == state.verifyTokens.end() || AsciiLower(it->second.nick) != AsciiLower(member->nick))
            return AnswerText(res, FailureAnswer(kVerificationFailed));
        // Read before the erase, which makes the iterator invalid. An expired token is removed as
        // well, so a second try with it gets 3527 instead of 3128.
        const bool expired = it->second.expires <= NowSeconds();
        state.verifyTokens.erase(it);  // a token serves one login
        if (expired)
            return AnswerText(res, FailureAnswer(kLinkExpired));
        GrantLogin(state, ctx.market.Settings(), *member, res);
    });
}

void Container(SandboxContext& ctx, const httplib::Request& req, httplib::Response& res, json& detail) {
    const auto fields = SplitForm(req.body);
    detail["fields"] = json(std::map<std::string, std::string>(fields.begin(), fields.end()));
    const std::string cookie = CookieValue(req, kLoginCookie);
    // Stays empty when the cookie is unknown, the login has run out or the member is gone; all
    // three lead to the same error answer.
    std::optional<std::pair<std::string, int64_t>> login;  // nick, user id
    std::string session;
    ctx.market.Locked([&](MarketState& state) {
        const auto it = state.logins.find(cookie);
        if (it == state.logins.end() || it->second.expires <= NowSeconds())
            return;
        const Member* member = FindMember(state, it->second.nick);
        if (!member)
            return;
        login.emplace(member->nick, member->userId);
        // The login entry is not removed, so each call made before it runs out creates another
        // session.
        session = CreateSession(state, ctx.market.Settings(), member->nick);
    });
    if (!login) {
        res.set_content("error=not logged in", "text/plain");
        return;
    }
    const std::string first = std::to_string(login->second);
    std::string sign = ContainerSignature(first, session, ctx.market.Settings().appSecret);
    if (ctx.faults.Take(FaultKind::BadContainerSign, req.path)) {
        detail["fault"] = "bad_container_sign";
        // The session sent is still the real one; only the signature is made over a different
        // text, so a client that checks it finds a mismatch.
        sign = ContainerSignature(first, session + "x", ctx.market.Settings().appSecret);
    }
    res.set_content("user_id=" + first + "&session=" + session + "&sign=" + sign, "text/plain");
}

}  // namespace

void RegisterLoginService(SandboxServer& server) {
    SandboxContext& ctx = server.Context();
    // Adapts a handler function to the server's callback form. The function pointer is copied
    // because the parameter is gone once bind returns, while the context is held by reference and
    // must outlive the registered routes.
    const auto bind = [&ctx](void (*fn)(SandboxContext&, const httplib::Request&, httplib::Response&, json&)) {
        return [&ctx, fn](const httplib::Request& req, httplib::Response& res, json& detail) {
            fn(ctx, req, res, detail);
        };
    };
    server.Get("/member/getSysInfo.do", bind(&GetTimestamp));
    server.Post("/member/request_nick_check.do", bind(&CheckNick));
    server.Get("/auction/checkcode", bind(&GetCheckCode));
    server.Post("/member/login.htm", bind(&Login));
    server.Post("/member/loginBySafe.do", bind(&SafeLogin));
    server.Post("/container", bind(&Container));
}

}  // namespace zvsandbox
