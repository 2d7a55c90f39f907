/*
 * Stores uploaded pictures under a path made from the owner and a running number, and serves them
 * back by that path. The path is the only key: what StorePicture writes into the market state is
 * what the GET handler looks up. The media type is not stored but told from the bytes on every
 * answer.
 */
#include "sandbox/PictureHost.h"

namespace zvsandbox {

std::optional<std::string> PictureContentType(std::string_view bytes) {
    // substr stops at the end of the data, so input shorter than the signature, even empty,
    // compares unequal instead of throwing.
    const auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
    if (starts("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (starts("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (starts("GIF87a") || starts("GIF89a"))
        return "image/gif";
    // Two letters alone would also match plain text, so there must be more than the 14 bytes of a
    // BMP file header.
    if (starts("BM") && bytes.size() > 14)
        return "image/bmp";
    return std::nullopt;
}

Picture StorePicture(MarketState& state, const Member& owner, std::string bytes, const std::string& title,
                     int64_t categoryId, const std::string& serverSegment) {
    Picture picture;
    picture.id = state.nextPictureId++;
    // Segment "i1", user 42 and picture 1001 give "i1/42/1001.jpg". The ending is .jpg for a PNG
    // or GIF as well.
    picture.path = serverSegment + "/" + std::to_string(owner.userId) + "/" + std::to_string(picture.id) + ".jpg";
    picture.ownerNick = owner.nick;
    picture.title = title;
    picture.categoryId = categoryId;
    picture.created = LocalTimeText(NowSeconds());
    picture.bytes = std::move(bytes);
    state.data.pictures[picture.path] = picture;
    return picture;
}

void RegisterPictureHost(SandboxServer& server) {
    SandboxContext& ctx = server.Context();
    server.Get(
        R"(/imgextra/(.+))", [&ctx](const httplib::Request& req, httplib::Response& res, nlohmann::json& detail) {
            const std::string path = req.matches[1];
            detail["picture"] = path;
            // Asked before the lookup, so a scripted fault can hide a picture that is stored.
            if (const auto fault =
                    ctx.faults.Take(FaultKind::MissingPicture, req.path, FaultMatch{{}, std::nullopt, path, {}})) {
                detail["fault"] = "missing_picture";
                // With a body the host answers 200 with it, as a host that serves an error page in place of
                // the picture.
                if (const auto body = fault->script.find("body"); body != fault->script.end() && body->is_string()) {
                    res.status = 200;
                    res.set_content(body->get<std::string>(), "text/html; charset=utf-8");
                    return;
                }
                res.status = 404;
                res.set_content("no such picture", "text/plain");
                return;
            }
            // The bytes are copied out under the lock, so the answer is built without holding it.
            const std::optional<std::string> bytes = ctx.market.Locked([&](MarketState& state) {
                const auto it = state.data.pictures.find(path);
                return it == state.data.pictures.end() ? std::nullopt : std::optional<std::string>(it->second.bytes);
            });
            if (!bytes) {
                res.status = 404;
                res.set_content("no such picture", "text/plain");
                return;
            }
            res.set_content(*bytes, PictureContentType(*bytes).value_or("application/octet-stream"));
        });
}

}  // namespace zvsandbox
