/*
 * Builds, signs and sends the marketplace's requests, and checks what comes back. Digest, code
 * page and encoding helpers feed Sign, FormBody and the login forms; WireClient sends the results
 * and carries cookies from one answer to the next request in m_cookies. A member login takes a
 * timestamp, posts a ticket hashed over it, then asks for the container and verifies its
 * signature, in that order. Login forms go out in code page 936, while gateway forms stay in
 * UTF-8.
 */
#include "WireClient.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>
#include <iconv.h>

#include <ctime>
#include <vector>

namespace sandboxtest {

namespace {

std::string Hex(const std::string& raw, const char* digits) {
    std::string out;
    for (const char ch : raw) {
        // Without the unsigned cast a byte from 0x80 up could be negative and index before the
        // digit table. Byte 0xE4 gives digits 14 and 4, "e4" in lower case.
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

std::string Iconv(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    // iconv writes into a buffer of fixed size, so it is made generously large and cut afterwards.
    // Six UTF-8 bytes holding two Chinese characters get 32 bytes of room; four are written,
    // dstLeft ends at 28 and the result is resized to 4.
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

// Works on bytes, not characters: 中 becomes %E4%B8%AD. A space becomes %20, never '+', and a
// literal '+' becomes %2B, so the two stay distinct after decoding.
std::string PercentEncode(const std::string& bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '\'' || c == '(' || c == ')' || c == '*') {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace

std::string Md5Raw(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    // The digest is binary and may contain zero bytes, so the string is built from the length and
    // not from a terminator.
    return std::string(reinterpret_cast<char*>(digest), length);
}

std::string Md5Hex(std::string_view bytes) { return Hex(Md5Raw(bytes), "0123456789abcdef"); }

std::string Md5HexUpper(std::string_view bytes) { return Hex(Md5Raw(bytes), "0123456789ABCDEF"); }

std::string Base64(std::string_view raw) {
    // Four characters for each started group of three bytes, plus one for the terminator
    // EVP_EncodeBlock writes. A 16-byte MD5 needs 4 * 6 + 1 = 25; the returned n is 24 and leaves
    // the terminator out.
    std::vector<unsigned char> out(4 * ((raw.size() + 2) / 3) + 1);
    const int n =
        EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

std::string ToCp936(const std::string& utf8) { return Iconv("CP936", "UTF-8", utf8); }

std::string FromCp936(const std::string& bytes) { return Iconv("UTF-8", "CP936", bytes); }

std::string LoginHash(const std::string& password) { return Md5Hex(kLoginSalt + ToCp936(password)); }

std::string Sign(const Params& params, const std::string& secret) {
    std::string base = Md5Hex(secret);
    // The map yields names in byte order whatever order they were added in, and nothing separates
    // name from value. With b=2 and a=1 the text after the hashed secret is "a1b2". Skipping
    // "sign" lets a request that already has one be signed again.
    for (const auto& [name, value] : params)
        if (name != "sign")
            base += name + value;
    return Md5HexUpper(base);
}

std::string FormBody(const Params& params) {
    std::string body;
    for (const auto& [name, value] : params) {
        if (!body.empty())
            body += '&';
        // Only the value is encoded; names are written as given. Sign works on the plain values,
        // so encoding happens here and not earlier.
        body += name + "=" + PercentEncode(value);
    }
    return body;
}

Params CommonParams(const std::string& method, const std::string& session) {
    return {{"v", "2.0"},       {"api_key", kAppKey}, {"session", session}, {"format", "json"}, {"timestamp", UtcNow()},
            {"method", method}, {"lang", "zh_CN"}};
}

WireClient::WireClient(const test::SandboxProcess& sandbox) : m_http(test::SandboxProcess::Host(), sandbox.Port()) {
    m_http.set_connection_timeout(5, 0);
    m_http.set_read_timeout(30, 0);
}

nlohmann::json WireClient::Zop(Params params) {
    // Presence counts, not content: an empty or wrong "sign" is sent as it is, which lets a test
    // post a badly signed request.
    if (!params.count("sign"))
        params["sign"] = Sign(params);
    const Answer answer = Post("/openapi/rest?", FormBody(params), false);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return nlohmann::json::parse(answer.body);
}

nlohmann::json WireClient::Zop(const std::string& method, const Params& own, const std::string& session) {
    Params params = CommonParams(method, session);
    // The caller's values replace common ones of the same name, and the merge comes before signing
    // so that the signature covers the final set.
    for (const auto& [name, value] : own)
        params[name] = value;
    return Zop(params);
}

std::string WireClient::Timestamp() {
    const httplib::Result result = m_http.Get(
        "/member/getSysInfo.do?_input_charset=utf-8&from=zvquillmateclient&version=4.7.0.8&seed=1", CookieHeader());
    KeepCookies(result);
    EXPECT_TRUE(result && result->status == 200);
    return result ? nlohmann::json::parse(result->body).value("time", std::string()) : std::string();
}

bool WireClient::NeedsCheckCode(const std::string& nick) {
    const Answer answer = Post("/member/request_nick_check.do?", "username=" + ToCp936(nick), false);
    return answer.body.find("{\"needcode\":true}") != std::string::npos;
}

std::string WireClient::CheckCodePicture() {
    const httplib::Result result = m_http.Get("/auction/checkcode", CookieHeader());
    KeepCookies(result);
    return result && result->status == 200 ? result->body : std::string();
}

Answer WireClient::Login(const std::string& nick, const std::string& loginHash, const std::string& checkCode,
                         std::optional<std::string> timestamp) {
    const std::string time = timestamp ? *timestamp : Timestamp();
    // The same time goes into the ticket and into the form's timestamp field. The form carries
    // this ticket in place of the password hash.
    const std::string ticket = Md5Hex(time + loginHash);
    const std::string body = "LGN_username=" + nick + "&ticket=" + ticket + "&LGN_checkcode=" + checkCode +
                             "&need_check_code=" + (checkCode.empty() ? "" : "1") +
                             "&version==4.7.0.8&from=zvquillmateclient&_input_charset=utf-8&timestamp=" + time;
    return Post("/member/login.htm", ToCp936(body), true);
}

Answer WireClient::SafeLogin(const std::string& nick, const std::string& token) {
    const std::string body =
        "uid=" + nick + "&token=" + token + "&version=4.7.0.8&from=zvquillmateclient&type=2&_input_charset=utf-8";
    return Post("/member/loginBySafe.do?", ToCp936(body), true);
}

Answer WireClient::Container() { return Post("/container?", "tid=26", true); }

// Takes the first three non-empty pieces between '&' signs, with or without a "name=" prefix, and
// treats the third as the signature over the first two. For "a=X&&b=S&c=SIG" the values are X, S
// and SIG, and S is returned if SIG matches.
std::optional<std::string> WireClient::SessionOf(const std::string& containerAnswer, const std::string& secret) {
    std::vector<std::string> values;
    size_t start = 0;
    while (values.size() < 3 && start <= containerAnswer.size()) {
        size_t end = containerAnswer.find('&', start);
        if (end == std::string::npos)
            end = containerAnswer.size();
        const std::string piece = containerAnswer.substr(start, end - start);
        if (!piece.empty()) {
            const size_t eq = piece.find('=');
            // Cutting at the first '=' keeps the "==" that ends a Base64 MD5 within a named value.
            values.push_back(eq == std::string::npos ? piece : piece.substr(eq + 1));
        }
        start = end + 1;
    }
    // A short answer is padded with empty strings. The computed signature has 24 characters and
    // cannot equal an empty one, so such an answer gives nullopt.
    values.resize(3);
    if (Base64(Md5Raw(values[0] + values[1] + Md5Hex(secret))) != values[2])
        return std::nullopt;
    return values[1];
}

std::string WireClient::LoginSession(const std::string& nick, const std::string& password) {
    const Answer login = Login(nick, LoginHash(password));
    // The ASSERT macros return void and cannot be used in a function with a result, so a failed
    // step is recorded and the run goes on, ending in an empty session.
    EXPECT_EQ(login.body, "ok");
    const Answer container = Container();
    const std::optional<std::string> session = SessionOf(container.body);
    EXPECT_TRUE(session.has_value()) << container.body;
    return session.value_or(std::string());
}

std::string WireClient::VerifyPageTarget(const std::string& nick, const std::string& loginHash,
                                         const std::string& priority, std::optional<std::string> sign) {
    const std::string type = "2";
    // The signature covers the nick as plain bytes, while the address carries it percent-encoded.
    // The time parameter is not part of it.
    if (!sign)
        sign = Md5Hex(nick + type + priority + Md5Hex(loginHash));
    return "/member/safe/client_validate.htm?_input_charset=utf-8&nick=" + PercentEncode(nick) + "&type=" + type +
           "&priority=" + priority + "&sign=" + *sign + "&time=" + std::to_string(std::time(nullptr));
}

Answer WireClient::Post(const std::string& path, const std::string& body, bool cp936Answer) {
    const httplib::Result result = m_http.Post(path.c_str(), CookieHeader(), body, "application/x-www-form-urlencoded");
    KeepCookies(result);
    // Status 0 marks a request that got no HTTP answer; the body then holds the library's error
    // text.
    if (!result)
        return Answer{0, httplib::to_string(result.error())};
    return Answer{result->status, cp936Answer ? FromCp936(result->body) : result->body};
}

void WireClient::KeepCookies(const httplib::Result& result) {
    if (!result)
        return;
    for (size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i) {
        const std::string cookie = result->get_header_value("Set-Cookie", i);
        // Attributes after the first ';' are dropped: "a=1; Path=/" is stored as a with value 1,
        // replacing an earlier a.
        const std::string pair = cookie.substr(0, cookie.find(';'));
        const size_t eq = pair.find('=');
        if (eq != std::string::npos)
            m_cookies[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
}

httplib::Headers WireClient::CookieHeader() const {
    std::string header;
    for (const auto& [name, value] : m_cookies)
        header += (header.empty() ? "" : "; ") + name + "=" + value;
    // With no cookies stored the header is left out altogether, not sent empty.
    return header.empty() ? httplib::Headers() : httplib::Headers{{"Cookie", header}};
}

}  // namespace sandboxtest
