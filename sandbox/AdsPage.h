#pragma once
// The marketplace's advertisement for the client's tool panel: GET /go/rgn/zvq/pic.php answers a small
// UTF-8 page with a link and a picture, and the picture itself is served beside it from the data folder
// (pictures/ads-banner.png). Without that file the page answers 404, as an advertisement that is off.

#include "sandbox/SandboxServer.h"

#include <string>

namespace zvsandbox {

void RegisterAdsPage(SandboxServer& server, const std::string& dataPath);

}  // namespace zvsandbox
