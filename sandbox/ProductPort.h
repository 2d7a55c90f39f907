#pragma once
// The stand-in product server inside zvsandbox: with --product-port it listens on a second port of
// 127.0.0.1 and tunnels every ZOP request it receives into this stand-in's own ZOP gateway, so that the
// answers, the signature checks, the scripted faults and the request log are those of the HTTP road.
// Its control hook is reached through the control interface:
//   POST /__control/product   {"command": "push hello"} (commands in ProductServer.h); {"reply":"ok 1"}

#include "sandbox/NetworkIni.h"
#include "sandbox/ProductServer.h"
#include "sandbox/SandboxServer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zvsandbox {

struct ProductPortOptions {
    std::optional<int> port;  // none: no product server; 0: the system chooses
    std::string initialKey = zvdefaults::kInitialKey;
    uint8_t keyFiller = zvdefaults::kKeyFiller;
    uint32_t maxPackageBytes = zvdefaults::kMaxPackageBytes;
    std::map<std::string, std::string> users;  // empty: every member logs in
};

// Starts the product server when the options ask for one; its requests go to the gateway at
// 127.0.0.1:httpPort. A `tunnel_cut` fault of ctx's script (Faults.h) cuts a tunnelled request between the
// product server and the gateway; one that never got there is logged with "fault": "tunnel_cut". Null
// when none was asked for or it cannot listen (then `error` says why).
std::unique_ptr<productserver::ProductServer> StartProductPort(const ProductPortOptions& options, int httpPort,
                                                               SandboxContext& ctx, std::string& error);

// Routes POST /__control/product to the product server's control hook.
void RegisterProductControl(SandboxServer& server, productserver::ProductServer* product);

// Points the product-server settings of network.ini at the product port: the client tunnels requests
// there first and falls back to HTTP.
void AddProductServerSettings(std::vector<IniSetting>& settings, int productPort);

}  // namespace zvsandbox
