/*
 * Reads the banner from disk once, at registration, and lets two GET handlers share that one
 * string: the first answers a page that points at the second, which sends the bytes. Both test the
 * string for emptiness, so page and picture are on or off together, and a file changed later has
 * no effect until the routes are registered again.
 */
#include "sandbox/AdsPage.h"

#include "sandbox/Marketplace.h"
#include "sandbox/PictureHost.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace zvsandbox {

namespace {

namespace fs = std::filesystem;

constexpr char kPagePath[] = "/go/rgn/zvq/pic.php";
constexpr char kPicturePath[] = "/go/rgn/zvq/ads-banner.png";

// A missing, unreadable or empty file gives an empty string, which the handlers take as no banner.
// With a dataPath of data/m.json the file is data/pictures/ads-banner.png.
std::string ReadBanner(const std::string& dataPath) {
    const fs::path file = fs::path(dataPath).parent_path() / "pictures" / "ads-banner.png";
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

void NotFound(httplib::Response& res) {
    res.status = 404;
    res.set_content("no advertisement", "text/plain");
}

}  // namespace

void RegisterAdsPage(SandboxServer& server, const std::string& dataPath) {
    // The page handler keeps this reference, so the context must outlive the route.
    SandboxContext& ctx = server.Context();
    auto banner = std::make_shared<const std::string>(ReadBanner(dataPath));
    server.Get(kPagePath, [&ctx, banner](const httplib::Request&, httplib::Response& res, nlohmann::json&) {
        if (banner->empty())
            return NotFound(res);
        const std::string& base = ctx.market.BaseUrl();
        res.set_content("<html><body><a href=\"" + base + "/promo/seller-season.htm\"><img src=\"" + base +
                            kPicturePath + "\" alt=\"卖家上新季：新品发布享流量扶持\"></a></body></html>\n",
                        "text/html; charset=utf-8");
    });
    server.Get(kPicturePath, [banner](const httplib::Request&, httplib::Response& res, nlohmann::json&) {
        if (banner->empty())
            return NotFound(res);
        res.set_content(*banner, PictureContentType(*banner).value_or("application/octet-stream"));
    });
}

}  // namespace zvsandbox
