/*
 * Plays the web side of the picture space: a login form is exchanged for a cookie, and the cookie
 * opens list pages full of "zvq:" links. The login handler puts a random key into the market
 * state's webLogins and sends it as the cookie; each list page turns that cookie back into a nick
 * and builds its HTML from that member's pictures. Access to the shared state goes through Locked.
 * Fixed templates, broken pictures and video pages need no login, and some of them are the targets
 * of the links.
 */
#include "sandbox/PictureSpacePages.h"

#include "sandbox/Marketplace.h"
#include "sandbox/Signing.h"
#include "sandbox/WireText.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace zvsandbox {

namespace {

constexpr char kWebLoginCookie[] = "zvweb";
// Counted from the login; looking a login up does not extend it.
constexpr int64_t kWebLoginSeconds = 3600;
// A ticket older than this (by the stand-in's clock) is refused.
constexpr int64_t kTicketSeconds = 600;

// Only the bytes A to Z change, so the multi-byte characters of a UTF-8 nick stay whole whatever
// the locale.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Gives the value of one cookie, or an empty string when the header lacks it. In "a=1; zvweb=ab12;
// b=2" the key "zvweb=" is found at 5 and the next semicolon at 15, so 15 - 5 - 6 = 4 characters
// are taken: "ab12".
std::string CookieOf(const httplib::Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    const std::string key = name + "=";
    size_t at = 0;
    while ((at = header.find(key, at)) != std::string::npos) {
        // A match counts only at the start of a cookie; without this test "xzvweb=1" would be read
        // as zvweb.
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') {
            const size_t end = header.find(';', at);
            return header.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
        }
        // Steps past the rejected match, or find would return the same place forever.
        at += key.size();
    }
    return {};
}

// The single quote is left as it is, so attributes filled with this text must stand in double
// quotes, as in Link.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The nick of a live web login, empty without one.
std::string WebLoginNick(SandboxContext& ctx, const httplib::Request& req) {
    const std::string cookie = CookieOf(req, kWebLoginCookie);
    if (cookie.empty())
        return {};
    return ctx.market.Locked([&](MarketState& state) {
        // Expired logins go first, so the lookup below cannot find one whose hour is over.
        DropExpired(state.webLogins);
        const auto it = state.webLogins.find(cookie);
        return it == state.webLogins.end() ? std::string() : it->second.nick;
    });
}

// Collects the addresses of at most three pictures of the member, comparing nicks without regard
// to ASCII case. The paths are gathered under the lock and turned into URLs after it is released.
std::vector<std::string> MemberPictureUrls(SandboxContext& ctx, const std::string& nick) {
    std::vector<std::string> paths = ctx.market.Locked([&](MarketState& state) {
        std::vector<std::string> found;
        for (const auto& [path, picture] : state.data.pictures)
            if (LowerAscii(picture.ownerNick) == LowerAscii(nick) && found.size() < 3)
                found.push_back(path);
        return found;
    });
    std::vector<std::string> urls;
    for (const std::string& path : paths)
        urls.push_back(ctx.market.PictureUrl(path));
    return urls;
}

// The address and text are escaped here, so callers pass them raw; the id goes in unchanged and
// must be a plain word.
std::string Link(const std::string& id, const std::string& href, const std::string& text) {
    return "<li><a id=\"" + id + "\" href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(text) + "</a></li>\n";
}

// Builds the page for one kind; a kind other than pic, flash or video gets the item link. Despite
// its name, host holds only the port number.
std::string PageBody(SandboxContext& ctx, const std::string& nick, const std::string& kind, const std::string& host) {
    const std::string base = ctx.market.BaseUrl();
    const std::vector<std::string> pictures = MemberPictureUrls(ctx, nick);
    // A member without pictures still gets links with an address, and one with a single picture
    // gets it for both first and second.
    const std::string first = pictures.empty() ? base + "/pagepics/none.png" : pictures[0];
    const std::string second = pictures.size() > 1 ? pictures[1] : first;
    std::string links;
    // The variants differ in what a reader of the links has to cope with: the second has the
    // scheme in capitals and its equals sign encoded as %3D, the quoted one yields double quotes
    // once decoded, and the last has no address at all. The html and big addresses are answered by
    // the /pagepics handlers below.
    if (kind == "pic") {
        links += Link("pic1", "zvq:spaceImage?url=" + first, "图片一");
        links += Link("pic2", "ZVQ:SPACEIMAGE?url%3D" + second, "图片二");
        links += Link("quoted", "zvq:spaceImage?url=" + first + "%22%20onerror%3D%22alert(1)", "带引号的地址");
        links += Link("html", "zvq:spaceImage?url=" + base + "/pagepics/html.png", "不是图片");
        links += Link("big", "zvq:spaceImage?url=" + base + "/pagepics/big.png", "太大的图片");
        links += Link("empty", "zvq:spaceImage?url=", "空地址");
    } else if (kind == "flash") {
        // The Flash link joins address, 400 and 300 with bars; the bare one ends after the
        // address, so a reader cannot count on three parts.
        links += Link("pic1", "zvq:spaceImage?url=" + first, "图片一");
        links += Link("flash", "zvq:flash?url=" + base + "/flash/show.swf|400|300", "Flash 展示");
        links += Link("flashbare", "zvq:flash?url=" + base + "/flash/bare.swf", "只有地址的 Flash");
    } else if (kind == "video") {
        links +=
            Link("video", "zvq:video?url=" + base + "/video/9001.htm&id=9001&thumb=" + first + "&vn=3", "视频 9001");
        links += Link("videoused", "zvq:video?url=" + base + "/video/9002.htm&id=9002&thumb=" + second + "&vn=0",
                      "视频 9002（已用完）");
        // Here the id is no number and thumb and vn are empty, while the link after it lacks even
        // the question mark.
        links += Link("videobroken", "zvq:video?url=javascript:alert(1)&id=x&thumb=&vn=", "坏的视频结果");
        links += Link("noquestion", "zvq:video", "没有问号");
    } else {
        links += Link("item", base + "/auction/publish/zvq_pic_list.htm", "宝贝诊断");
    }
    links += Link("close", "zvq:windowclose", "关闭");
    links += Link("foreign", "http://localhost:" + host + "/auction/publish/zvq_" + kind + "_list.htm", "外站页面");
    // The link with the id "scripted" is no anchor in the HTML source; it comes into being only
    // when the page's script runs.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>图片空间</title></head><body>\n<h3>" +
           HtmlEscape(nick) + " 的图片空间</h3>\n<ul id=\"links\">\n" + links +
           "</ul>\n<script>\n"
           "var li = document.createElement('li'); var a = document.createElement('a');\n"
           "a.id = 'scripted'; a.href = 'zvq:spaceImage?url=" +
           first +
           "'; a.textContent = '脚本加的链接';\n"
           "li.appendChild(a); document.getElementById('links').appendChild(li);\n"
           "</script>\n</body></html>\n";
}

void RegisterListPage(SandboxServer& server, const std::string& path, const std::string& kind) {
    SandboxContext& ctx = server.Context();
    // kind is captured by value because the callers pass temporaries that are gone when a request
    // arrives; ctx is a reference and must outlive the handler.
    server.Get(path, [&ctx, kind](const httplib::Request& req, httplib::Response& res, nlohmann::json&) {
        const std::string nick = WebLoginNick(ctx, req);
        if (nick.empty()) {
            res.status = 403;
            res.set_content("<html><body>请先登录</body></html>", "text/html; charset=utf-8");
            return;
        }
        const std::string base = ctx.market.BaseUrl();
        const std::string port = base.substr(base.rfind(':') + 1);
        res.set_content(PageBody(ctx, nick, kind, port), "text/html; charset=utf-8");
    });
}

}  // namespace

void RegisterPictureSpacePages(SandboxServer& server) {
    SandboxContext& ctx = server.Context();
    server.Post("/member/loginByIm.do", [&ctx](const httplib::Request& req, httplib::Response& res, nlohmann::json&) {
        std::map<std::string, std::string> form;
        // A field sent twice keeps its last value here.
        for (const auto& [name, value] : SplitForm(req.body))
            form[name] = PercentDecode(value, true);
        const std::string uid = form["uid"];
        const std::string token = form["token"];
        const std::string time = form["time"];
        const std::string target = form["url"];
        const std::string base = ctx.market.BaseUrl();
        int64_t seconds = 0;
        // stoll throws on text that is no number or is out of range; the zero set then fails the
        // freshness test below.
        try {
            seconds = std::stoll(time);
        } catch (...) {
            seconds = 0;
        }
        // The difference counts both ways: a time 600 seconds behind or ahead of the clock passes,
        // 601 does not.
        const bool fresh = seconds > 0 && std::llabs(NowSeconds() - seconds) <= kTicketSeconds;
        // The nick doubles as the verdict: it stays empty unless a member's uid matches, the time
        // is fresh and the token is right.
        const std::string nick = ctx.market.Locked([&](MarketState& state) {
            for (const Member& member : state.data.members) {
                const std::string memberUid = "cnzanvel" + LowerAscii(member.nick);
                // The token covers the uid and the time as sent, so changing either one
                // invalidates it. The uid must carry the nick in lower case: "Demo" logs in as
                // "cnzanveldemo".
                if (memberUid == uid && fresh && Md5HexLower(uid + time + Md5HexLower(member.loginHash)) == token)
                    return member.nick;
            }
            return std::string();
        });
        // The slash belongs to the comparison: without it a base ending in :8080 would also accept
        // an address on port 80801.
        const bool onStandIn = target.rfind(base + "/", 0) == 0;
        if (nick.empty() || !onStandIn) {
            res.status = 302;
            res.set_header("Location", base + "/");
            return;
        }
        const std::string cookie = RandomHex(16);
        ctx.market.Locked([&](MarketState& state) {
            // The key must be stored before the browser follows the redirect, since the target
            // page looks it up at once.
            state.webLogins[cookie] = Expiring{nick, NowSeconds() + kWebLoginSeconds};
        });
        // No lifetime is sent, so the browser keeps this as a session cookie, and the end of the
        // login is decided by the expiry stored above.
        res.set_header("Set-Cookie", std::string(kWebLoginCookie) + "=" + cookie + "; Path=/; HttpOnly");
        res.status = 302;
        res.set_header("Location", target);
    });
    RegisterListPage(server, "/auction/publish/zvq_pic_list.htm", "pic");
    RegisterListPage(server, "/auction/publish/zvq_flash_list.htm", "flash");
    RegisterListPage(server, "/auction/publish/zvq_video_list.htm", "video");
    RegisterListPage(server, "/quillmate.htm", "search");

    // The templates go out as text/html without a charset, so a reader has only the bytes to tell
    // the encoding by: the first starts with the UTF-8 mark EF BB BF, the second has no mark. The
    // picture's string is given its length, 16, because it contains zero bytes.
    server.Get(R"(/zvfscom/(.+))", [](const httplib::Request& req, httplib::Response& res, nlohmann::json&) {
        const std::string path = req.matches[1];
        if (path == "desc/utf8bom.html") {
            res.set_content("\xEF\xBB\xBF<p>宝贝描述模板</p>", "text/html");
        } else if (path == "desc/gbk.html") {
            res.set_content("\x3C\x70\x3E\xB1\xA6\xB1\xB4\xC3\xE8\xCA\xF6\xC4\xA3\xB0\xE5\x3C\x2F\x70\x3E",
                            "text/html");
        } else if (path == "desc/picture.html") {
            // a picture where a template should be: no text
            res.set_content(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "text/html");
        } else {
            res.status = 404;
            res.set_content("no such template", "text/plain");
        }
    });
    server.Get("/pagepics/html.png", [](const httplib::Request&, httplib::Response& res, nlohmann::json&) {
        res.set_content("<html><body>not a picture</body></html>", "image/png");
    });
    server.Get("/pagepics/big.png", [](const httplib::Request&, httplib::Response& res, nlohmann::json&) {
        std::string big("\x89PNG\r\n\x1A\n", 8);
        // Filled up to 2,097,152 bytes; the PNG signature stays in front, so a check of the first
        // bytes alone takes it for a picture.
        big.resize(2 * 1024 * 1024, 'x');
        res.set_content(big, "image/png");
    });
    // Any number gets a page, not just the ids the video list links to. The pattern lets only
    // digits through, so the id needs no escaping.
    server.Get(R"(/video/(\d+)\.htm)", [](const httplib::Request& req, httplib::Response& res, nlohmann::json&) {
        res.set_content("<html><body>视频 " + std::string(req.matches[1]) + "</body></html>",
                        "text/html; charset=utf-8");
    });
}

}  // namespace zvsandbox
