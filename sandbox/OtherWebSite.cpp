/*
 * Serves made-up pictures below /website/, along with addresses that answer badly: a page instead
 * of a picture, a redirect to a local file, a body cut short and one without end. The bytes are
 * computed from fixed texts, so OtherWebSitePicture gives its caller exactly what the server sends
 * for the same picture. No state is kept between requests.
 */
#include "sandbox/OtherWebSite.h"

#include <cstring>

namespace zvsandbox {

namespace {

// Jpeg pads up to these sizes and then adds its two closing bytes, so the huge picture has
// 2,097,154 bytes.
constexpr size_t kHugeSize = 2 * 1024 * 1024;
constexpr size_t kGeneratedSize = 20 * 1024;

// Only the opening and closing bytes are those of a JPEG; the middle is plain text, so no decoder
// gets an image from it. A fill longer than size is kept whole.
std::string Jpeg(const std::string& fill, size_t size = 0) {
    std::string bytes;
    bytes.reserve(size + fill.size() + 16);
    bytes.append("\xFF\xD8\xFF\xE0");
    // Zero bytes are pushed singly, because append ends a C string at its first zero.
    bytes.push_back('\0');
    bytes.append("\x10JFIF");
    bytes.push_back('\0');
    bytes.append(fill);
    if (bytes.size() < size)
        bytes.append(size - bytes.size(), 'j');
    bytes.append("\xFF\xD9");
    return bytes;
}

}  // namespace

// Takes short names, not request paths: "utf8.jpg" and "gbk.jpg" are known only here, and asking
// the server for them gives a 404. An unknown name gives an empty string.
std::string OtherWebSitePicture(const std::string& name) {
    if (name == "a.jpg")
        return Jpeg("website picture a");
    if (name == "b.png") {
        std::string bytes;
        bytes.reserve(64);
        bytes.append("\x89PNG\r\n\x1a\nwebsite picture b");
        return bytes;
    }
    if (name == "c.gif")
        return "GIF89a website picture c";
    if (name == "utf8.jpg")
        return Jpeg("website picture with a UTF-8 path");
    if (name == "gbk.jpg")
        return Jpeg("website picture with a GBK path");
    if (name == "huge.jpg")
        return Jpeg("website picture too large", kHugeSize);
    return {};
}

void RegisterOtherWebSite(SandboxServer& server) {
    // The pattern lets slashes through, which the "gen/" and "gbk/" names need.
    server.Get(R"(/website/(.+))", [](const httplib::Request& req, httplib::Response& res, nlohmann::json& detail) {
        // The path as the client sent it, its escapes read: bytes, in whatever code the client chose.
        const std::string name = req.matches[1];
        detail["website"] = name;
        const auto picture = [&res](const std::string& bytes, const char* type) { res.set_content(bytes, type); };
        // Two addresses with the same bytes.
        if (name == "a.jpg" || name == "a-copy.jpg")
            return picture(OtherWebSitePicture("a.jpg"), "image/jpeg");
        if (name == "b.png")
            return picture(OtherWebSitePicture("b.png"), "image/png");
        if (name == "c.gif")
            return picture(OtherWebSitePicture("c.gif"), "image/gif");
        if (name == "\xE5\x9B\xBE\xE7\x89\x87.jpg")  // 图片.jpg in UTF-8
            return picture(OtherWebSitePicture("utf8.jpg"), "image/jpeg");
        if (name == "gbk/\xCD\xBC\xC6\xAC.jpg")  // 图片.jpg in GBK
            return picture(OtherWebSitePicture("gbk.jpg"), "image/jpeg");
        if (name == "huge.jpg")
            return picture(OtherWebSitePicture("huge.jpg"), "image/jpeg");
        if (name == "page.html")
            return picture("<html><body><p>not a picture</p></body></html>", "text/html; charset=utf-8");
        if (name == "tofile.jpg") {
            res.status = 302;
            res.set_header("Location", "file:///etc/hostname");
            return;
        }
        if (name.rfind("gen/", 0) == 0) {
            // Pictures for a benchmark's many goods: each name its own bytes.
            return picture(Jpeg("generated picture " + name, kGeneratedSize), "image/jpeg");
        }
        if (name == "liar.jpg") {
            // Announces more than it sends, then hangs up.
            res.set_content_provider(4096, "image/jpeg", [](size_t offset, size_t, httplib::DataSink& sink) {
                // The first call sends 22 of the 4096 bytes announced; returning false then breaks
                // off the response.
                if (offset != 0)
                    return false;
                const std::string head = Jpeg("cut short");
                sink.write(head.data(), head.size());
                return false;
            });
            return;
        }
        if (name == "endless.jpg") {
            // Chunked, so no length is announced. The first chunk starts like a JPEG, and each
            // later one adds 64 KiB until a write fails.
            res.set_chunked_content_provider("image/jpeg", [](size_t offset, httplib::DataSink& sink) {
                static const std::string head = Jpeg("endless");
                const std::string chunk = offset == 0 ? head : std::string(65536, 'e');
                // The client hangs up once it has had enough.
                return sink.write(chunk.data(), chunk.size());
            });
            return;
        }
        res.status = 404;
        res.set_content("no such page", "text/plain");
    });
}

}  // namespace zvsandbox
