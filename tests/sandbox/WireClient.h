#pragma once
// A small client of the stand-in marketplace written for the tests from the wire formats alone: it signs
// gateway requests, encodes forms, logs in and checks the session container's signature on its own, so
// that a test in which it and zvsandbox agree shows both follow the same rules.

#include "support/SandboxProcess.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sandboxtest {

// The stand-in's default application credentials (those of the demo shop).
inline constexpr char kAppKey[] = "QUILLMATE_DEMO_APP";
inline constexpr char kAppSecret[] = "{5aF3c9D1e7B2a8C4f6E0d9B3c1A7e5F2}";
// The login salt the marketplace and the client share; the demo shop's hashes are made with it.
inline constexpr char kLoginSalt[] = "1f3k5ztqzoxd2rv3osvryvne25lvaz";

std::string Md5Raw(std::string_view bytes);
std::string Md5Hex(std::string_view bytes);  // lower case
std::string Md5HexUpper(std::string_view bytes);
std::string Base64(std::string_view raw);
std::string ToCp936(const std::string& utf8);
std::string FromCp936(const std::string& bytes);
// MD5 of the login salt followed by the password in code page 936, lower-case hex.
std::string LoginHash(const std::string& password);

// Gateway parameters by name; the tests use ASCII names, whose byte order is the signature's order.
using Params = std::map<std::string, std::string>;

// Upper-case hex MD5 of lower-hex MD5(secret) followed by every name and value but "sign".
std::string Sign(const Params& params, const std::string& secret = kAppSecret);
// name=percent-encoded UTF-8 value, joined by '&'.
std::string FormBody(const Params& params);
// v, api_key, session, format, timestamp, method and lang, as the client sends them.
Params CommonParams(const std::string& method, const std::string& session = std::string());

struct Answer {
    int status = 0;
    std::string body;  // UTF-8 (login-service answers are converted from code page 936)
};

class WireClient {
public:
    explicit WireClient(const test::SandboxProcess& sandbox);

    httplib::Client& Http() { return m_http; }

    // Posts the parameters, signed when they carry no "sign"; the gateway's JSON answer.
    nlohmann::json Zop(Params params);
    nlohmann::json Zop(const std::string& method, const Params& own, const std::string& session = std::string());

    // The login timestamp the service hands out.
    std::string Timestamp();
    bool NeedsCheckCode(const std::string& nick);
    // Fetches a check-code picture (its cookie is kept); the picture's bytes.
    std::string CheckCodePicture();
    // The login form with the ticket over a fresh timestamp (or the given one).
    Answer Login(const std::string& nick, const std::string& loginHash, const std::string& checkCode = std::string(),
                 std::optional<std::string> timestamp = std::nullopt);
    Answer SafeLogin(const std::string& nick, const std::string& token);
    // The container's answer for the login that just passed.
    Answer Container();
    // The session of a container answer whose signature checks out; nullopt otherwise.
    static std::optional<std::string> SessionOf(const std::string& containerAnswer,
                                                const std::string& secret = kAppSecret);
    // Logs the member in and gives the session; fails the test when any step does not pass.
    std::string LoginSession(const std::string& nick, const std::string& password);

    // The second-verification page's address with a correct signature (or the given one).
    std::string VerifyPageTarget(const std::string& nick, const std::string& loginHash, const std::string& priority,
                                 std::optional<std::string> sign = std::nullopt);

private:
    Answer Post(const std::string& path, const std::string& body, bool cp936Answer);
    void KeepCookies(const httplib::Result& result);
    httplib::Headers CookieHeader() const;

    httplib::Client m_http;
    std::map<std::string, std::string> m_cookies;
};

}  // namespace sandboxtest
