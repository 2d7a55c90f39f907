#include "sandbox/ZopGateway.h"

#include "sandbox/Signing.h"
#include "sandbox/ZopMethods.h"

namespace zvsandbox {

namespace {

using nlohmann::json;

void AnswerJson(httplib::Response& res, const json& answer) {
    res.set_content(answer.dump(-1, ' ', false, json::error_handler_t::replace), "application/json;charset=UTF-8");
}

json ErrorAnswer(const ZopError& error) {
    json body = {{"code", error.code}, {"msg", error.msg}};
    if (!error.subCode.empty())
        body["sub_code"] = error.subCode;
    if (!error.subMsg.empty())
        body["sub_msg"] = error.subMsg;
    return {{"error_response", body}};
}

// The request's parameters: the decoded fields of a URL-encoded body, or the text parts of a multipart
// body (their values in UTF-8, or else in code page 936, as the client writes them) with its files.
void ReadParameters(const httplib::Request& req, ParamMap& params, std::vector<UploadedFile>& files) {
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) {
            if (!part.filename.empty()) {
                files.push_back(UploadedFile{name, part.filename, part.content_type, part.content});
                continue;
            }
            std::optional<std::string> value =
                IsValidUtf8(part.content) ? std::optional<std::string>(part.content) : Cp936ToUtf8(part.content);
            if (!value)
                throw InvalidArgument(name, "参数编码错误");
            params.emplace(name, std::move(*value));
        }
        return;
    }
    for (const auto& [rawName, rawValue] : SplitForm(req.body)) {
        std::string name = PercentDecode(rawName, true);
        std::string value = PercentDecode(rawValue, true);
        if (!IsValidUtf8(name) || !IsValidUtf8(value))
            throw InvalidArgument(name, "参数必须是 UTF-8 编码");
        params.emplace(std::move(name), std::move(value));  // the first of a repeated name counts
    }
}

void RecordRequest(const ParamMap& params, const std::vector<UploadedFile>& files, json& detail) {
    json fields = json::object();
    for (const auto& [name, value] : params)
        fields[name] = value;
    detail["params"] = fields;
    if (const auto it = params.find("method"); it != params.end())
        detail["zop_method"] = it->second;
    if (!files.empty()) {
        json list = json::array();
        for (const UploadedFile& file : files)
            list.push_back({{"field", file.field}, {"filename", file.filename}, {"size", file.bytes.size()}});
        detail["files"] = list;
    }
}

// Checks and runs one request; throws ZopError for every refusal.
json Handle(SandboxContext& ctx, const httplib::Request& req, json& detail) {
    ParamMap params;
    std::vector<UploadedFile> files;
    ReadParameters(req, params, files);
    RecordRequest(params, files, detail);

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
    const bool refused = ctx.faults.Take(FaultKind::BadSignature, req.path, methodName).has_value();
    if (refused)
        detail["fault"] = "bad_signature";
    // Exact comparison: the signature is written in upper-case hex digits.
    if (refused || sign != ZopSignature(params, settings.appSecret))
        throw ZopError{zop_error::kInvalidSignature, "Invalid signature", "invalid-signature", "签名无效"};

    const ZopMethod* method = FindZopMethod(methodName);
    if (!method)
        throw ZopError{zop_error::kInvalidMethod, "Invalid method", "invalid-method:" + methodName,
                       "不存在的方法名：" + methodName};

    const std::string session = param("session");
    std::string sessionNick;
    if (!session.empty() || method->session == SessionUse::Required) {
        if (session.empty())
            throw ZopError{zop_error::kMissingSession, "Missing session", "missing-session", "缺少会话参数"};
        const std::optional<std::string> nick =
            ctx.market.Locked([&](MarketState& state) { return LiveSessionNick(state, session); });
        if (!nick)
            throw ZopError{zop_error::kInvalidSession, "Invalid session", "session-expired", "会话已过期，请重新登录"};
        sessionNick = *nick;
    }

    if (const auto fault = ctx.faults.Take(FaultKind::ErrorAnswer, req.path, methodName)) {
        // Exactly the members the test scripted, so that answers without a message can be tried too.
        detail["fault"] = "error_answer";
        json body = {{"code", fault->script["code"]}};
        for (const char* key : {"msg", "sub_code", "sub_msg"})
            if (fault->script.contains(key))
                body[key] = fault->script[key];
        detail["error_code"] = body["code"];
        return {{"error_response", body}};
    }

    ZopCall call{params, files, ctx.market, methodName, sessionNick};
    return method->handler(call);
}

}  // namespace

void RegisterZopGateway(SandboxServer& server) {
    SandboxContext& ctx = server.Context();
    server.Post("/openapi/rest", [&ctx](const httplib::Request& req, httplib::Response& res, json& detail) {
        try {
            AnswerJson(res, Handle(ctx, req, detail));
        } catch (const ZopError& error) {
            detail["error_code"] = error.code;
            AnswerJson(res, ErrorAnswer(error));
        }
    });
}

}  // namespace zvsandbox
