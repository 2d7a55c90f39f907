#pragma once
// What a member has on the marketplace, read straight from the stand-in's state for tests that check the
// outcome of a run without going through the gateway (whose answers a fault may change). Every answer is
// JSON; picture entries carry "md5", the lower-case hex MD5 of the bytes the host serves for them ("" when
// the host has none).
//   GET /__control/items?nick=..   {"items":[..]} the member's items as stored, their item_imgs, prop_imgs
//                                  and videos included
//   GET /__control/space?nick=..   {"pictures":[..]} the pictures of the member's picture space that are
//                                  not deleted
// Registered on the server thread before it listens; the handlers run on its worker threads.

#include "sandbox/SandboxServer.h"

namespace zvsandbox {

void RegisterListingControl(SandboxServer& server);

}  // namespace zvsandbox
