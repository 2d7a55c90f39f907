/*
 * Runs the gateway's single POST route, from raw body to JSON answer. Handle reads the parameters,
 * checks application, signature, method and session in that order, lets scripted faults step in,
 * and then calls the method's handler. Refusals travel as ZopError and become an error_response
 * body in the route's handler. Faults that expire sessions or hold back the answer are applied
 * after the answer is built, so they do not undo what the call did. The request log is filled by a
 * separate, lenient reading of the same body.
 */
#include "sandbox/ZopGateway.h"

#include "sandbox/PictureSpaceQuota.h"
#include "sandbox/Signing.h"
#include "sandbox/ZopMethods.h"

#include <charconv>
#include <chrono>
#include <thread>

namespace zvsandbox {

namespace {

using nlohmann::json;

void AnswerJson(httplib::Response& res, const json& answer) {
    // A plain dump throws on text that is not UTF-8; replace substitutes the bad bytes so that the
    // answer can still be written.
    res.set_content(answer.dump(-1, ' ', false, json::error_handler_t::replace), "application/json;charset=UTF-8");
}

json ErrorAnswer(const ZopError& error) {
    json body = {{"code", error.code}, {"msg", error.msg}};
    // Empty sub fields are left out rather than sent as empty strings, while code and msg are
    // written in every case.
    if (!error.subCode.empty())
        body["sub_code"] = error.subCode;
    if (!error.subMsg.empty())
        body["sub_msg"] = error.subMsg;
    return {{"error_response", body}};
}

// The request's parameters: the decoded fields of a URL-encoded body, or the text parts of a multipart
// body (their values in UTF-8, or else in code page 936, as the client writes them) with its files.
// Strict reading refuses a value in neither encoding; the request log keeps it as it came.
void ReadParameters(const httplib::Request& req, ParamMap& params, std::vector<UploadedFile>& files,
                    bool strict = true) {
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) {
            // A part counts as a file only by having a file name; it goes to files and does not
            // become a parameter.
            if (!part.filename.empty()) {
                files.push_back(UploadedFile{name, part.filename, part.content_type, part.content});
                continue;
            }
            // UTF-8 has to be tried first, because many UTF-8 byte sequences are also valid in
            // code page 936 and would turn into other characters.
            std::optional<std::string> value =
                IsValidUtf8(part.content) ? std::optional<std::string>(part.content) : Cp936ToUtf8(part.content);
            if (!value && !strict)
                value = part.content;
            if (!value)
                throw InvalidArgument(name, "参数编码错误");
            params.emplace(name, std::move(*value));
        }
        return;
    }
    for (const auto& [rawName, rawValue] : SplitForm(req.body)) {
        std::string name = PercentDecode(rawName, true);
        std::string value = PercentDecode(rawValue, true);
        // Unlike multipart values, form fields have no fallback to code page 936. The check
        // follows the decoding, since the encoded text is normally plain ASCII and would tell
        // nothing.
        if (strict && (!IsValidUtf8(name) || !IsValidUtf8(value)))
            throw InvalidArgument(name, "参数必须是 UTF-8 编码");
        params.emplace(std::move(name), std::move(value));  // the first of a repeated name counts
    }
}

void RecordRequest(const ParamMap& params, const std::vector<UploadedFile>& files, json& detail) {
    json fields = json::object();
    for (const auto& [name, value] : params)
        fields[name] = value;
    detail["params"] = fields;
    // The route's handler reads zop_method back from detail to match its late faults, so this must
    // have run before the handler does.
    if (const auto it = params.find("method"); it != params.end())
        detail["zop_method"] = it->second;
    if (!files.empty()) {
        json list = json::array();
        // Only name and size are noted; the bytes of an upload stay out of the log.
        for (const UploadedFile& file : files)
            list.push_back({{"field", file.field}, {"filename", file.filename}, {"size", file.bytes.size()}});
        detail["files"] = list;
    }
}

// What the log keeps of every gateway request, refused ones too: all its parameters and files.
void RecordGatewayRequest(const httplib::Request& req, json& detail) {
    ParamMap params;
    std::vector<UploadedFile> files;
    // Non-strict reading does not throw over encoding, so a request that Handle refuses for it can
    // still be recorded.
    ReadParameters(req, params, files, false);
    RecordRequest(params, files, detail);
}

// Used only to match scripted faults, so a page number that is absent, empty or malformed, such as
// "2x", gives nullopt and no error.
std::optional<int64_t> PageNumber(const ParamMap& params) {
    const auto it = params.find("page_no");
    if (it == params.end())
        return std::nullopt;
    int64_t value = 0;
    const std::string& text = it->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? std::optional<int64_t>(value) : std::nullopt;
}

// Checks and runs one request; throws ZopError for every refusal. sessionNick receives the member of a
// live session that came with it.
json Handle(SandboxContext& ctx, const httplib::Request& req, json& detail, std::string& sessionNick) {
    ParamMap params;
    std::vector<UploadedFile> files;
    ReadParameters(req, params, files);

    // A missing parameter and an empty one look alike here, so both lead to the "missing" errors
    // below.
    const auto param = [&](const char* name) {
        const auto it = params.find(name);
        return it == params.end() ? std::string() : it->second;
    };
    const std::string methodName = param("method");
    if (methodName.empty())
        throw ZopError{zop_error::kMissingMethod, "Missing method", "missing-method", "缺少方法名参数"};
    const std::string appKey = param("api_key");
    if (appKey.empty())
        throw ZopError{zop_error::kMissingAppKey, "Missing app key", "missing-app-key", "缺少应用键参数"};
    const SandboxSettings& settings = ctx.market.Settings();
    if (appKey != settings.appKey)
        throw ZopError{zop_error::kInvalidAppKey, "Invalid app Key", "invalid-app-key", "应用键无效"};
    if (param("timestamp").empty())
        throw MissingArgument("timestamp");
    const std::string sign = param("sign");
    if (sign.empty())
        throw ZopError{zop_error::kMissingSignature, "Missing signature", "missing-signature", "缺少签名参数"};
    // A scripted refusal takes the same throw as a real mismatch, so the client cannot tell them
    // apart; only detail shows the difference.
    const bool refused = ctx.faults.Take(FaultKind::BadSignature, req.path, methodName).has_value();
    if (refused)
        detail["fault"] = "bad_signature";
    // Exact comparison: the signature is written in upper-case hex digits.
    if (refused || sign != ZopSignature(params, settings.appSecret))
        throw ZopError{zop_error::kInvalidSignature, "Invalid signature", "invalid-signature", "签名无效"};

    // Looked up after the signature check, so an unknown method with a wrong signature is reported
    // as a signature error.
    const ZopMethod* method = FindZopMethod(methodName);
    if (!method)
        throw ZopError{zop_error::kInvalidMethod, "Invalid method", "invalid-method:" + methodName,
                       "不存在的方法名：" + methodName};

    const std::string session = param("session");
    // A session that is sent must be live even where the method does not require one; only leaving
    // it out is allowed there.
    if (!session.empty() || method->session == SessionUse::Required) {
        if (session.empty())
            throw ZopError{zop_error::kMissingSession, "Missing session", "missing-session", "缺少会话参数"};
        const std::optional<std::string> nick =
            ctx.market.Locked([&](MarketState& state) { return LiveSessionNick(state, session); });
        if (!nick)
            throw ZopError{zop_error::kInvalidSession, "Invalid session", "session-expired", "会话已过期，请重新登录"};
        // Set through the out parameter so that the caller still has it when something below
        // throws. For refusals above this point it stays empty.
        sessionNick = *nick;
    }

    // Taken before the method's handler runs, so a scripted error leaves the marketplace as it
    // was.
    if (const auto fault = ctx.faults.Take(FaultKind::ErrorAnswer, req.path,
                                           FaultMatch{methodName, PageNumber(params), {}, sessionNick})) {
        // Exactly the members the test scripted, so that answers without a message can be tried too.
        detail["fault"] = "error_answer";
        // Built by hand and returned, not thrown, because ErrorAnswer would add a msg member even
        // when the script has none.
        json body = {{"code", fault->script["code"]}};
        for (const char* key : {"msg", "sub_code", "sub_msg"})
            if (fault->script.contains(key))
                body[key] = fault->script[key];
        detail["error_code"] = body["code"];
        return {{"error_response", body}};
    }

    // Also ahead of the method's handler, but thrown as an ordinary ZopError, so it is answered
    // like the gateway's own refusals.
    if (std::optional<ZopError> refusal = TakeItemRefusal(ctx.faults, req.path, methodName, sessionNick)) {
        detail["fault"] = "refuse_item";
        throw *refusal;
    }

    ZopCall call{params, files, ctx.market, methodName, sessionNick};
    // The handler may throw ZopError as well; the route treats that like the refusals above.
    return method->handler(call);
}

}  // namespace

void RegisterZopGateway(SandboxServer& server) {
    SandboxContext& ctx = server.Context();
    // The lambda holds a reference to the server's context, so the context must live as long as
    // the route can be called.
    const auto handler = [&ctx](const httplib::Request& req, httplib::Response& res, json& detail) {
        std::string sessionNick;
        try {
            AnswerJson(res, Handle(ctx, req, detail, sessionNick));
        } catch (const ZopError& error) {
            detail["error_code"] = error.code;
            AnswerJson(res, ErrorAnswer(error));
        }
        // Falls back to an empty name when the request had no method parameter.
        const std::string method = detail.value("zop_method", std::string());
        // This request has already been answered with its live session; it is a later request with
        // an expired session that gets refused. The script may name another member, otherwise the
        // caller's own sessions are ended.
        if (!sessionNick.empty())
            if (const auto fault = ctx.faults.Take(FaultKind::ExpireSessions, req.path, method)) {
                const std::string nick = fault->script.value("nick", sessionNick);
                ctx.market.Locked([&](MarketState& state) { return ExpireSessions(state, nick); });
                detail["fault_expired_sessions"] = nick;
            }
        // By now the method has run and its changes stand. This lets a test produce the case where
        // a call took effect but its answer came late or never.
        if (const auto fault = ctx.faults.Take(FaultKind::HoldAnswer, req.path, method)) {
            if (fault->script.value("close", false)) {
                // The status line and headers go out, then the connection ends without the body.
                detail["fault"] = "hold_answer_close";
                // The length is read before the body is cleared, so the headers announce the full
                // size. The provider then returns false without writing, which makes httplib break
                // off the connection.
                const size_t length = res.body.size();
                res.body.clear();
                res.set_content_provider(length, "application/json;charset=UTF-8",
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
            } else {
                const int ms = fault->script["ms"].get<int>();
                detail["fault_hold_ms"] = ms;
                // The wait is outside the Locked callbacks above, so it delays this answer without
                // holding the marketplace state.
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }
        }
    };
    // The third argument does the logging on its own reading of the body, independent of how far
    // Handle gets.
    server.Post("/openapi/rest", handler, &RecordGatewayRequest);
}

}  // namespace zvsandbox
