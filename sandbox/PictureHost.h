#pragma once
// The picture host: GET (and HEAD) /imgextra/<path> serves the pictures of the data file and those
// uploaded through the gateway, by the path the answers name ("i1/<user id>/<picture id>.jpg").

#include "sandbox/SandboxServer.h"

#include <optional>
#include <string>
#include <string_view>

namespace zvsandbox {

// The media type of a JPEG, PNG, GIF or BMP picture, told by its first bytes; nullopt for anything else.
std::optional<std::string> PictureContentType(std::string_view bytes);

// Keeps an uploaded picture of a member; gives the stored picture (with its new id and path).
// `serverSegment` is the first path segment, "i1" to "i8".
Picture StorePicture(MarketState& state, const Member& owner, std::string bytes, const std::string& title,
                     int64_t categoryId, const std::string& serverSegment);

void RegisterPictureHost(SandboxServer& server);

}  // namespace zvsandbox
