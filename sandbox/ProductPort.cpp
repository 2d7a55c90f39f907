#include "sandbox/ProductPort.h"
#include "sandbox/Marketplace.h"

#include "sandbox/WireText.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace zvsandbox {

namespace {

// The ZOP method a tunnelled form body names, for faults limited to one method.
std::string TunnelledMethod(const std::string& request) {
    for (const auto& [name, value] : SplitForm(request))
        if (PercentDecode(name, true) == "method")
            return PercentDecode(value, true);
    return {};
}

}  // namespace

std::unique_ptr<productserver::ProductServer> StartProductPort(const ProductPortOptions& options, int httpPort,
                                                               SandboxContext& ctx, std::string& error) {
    if (!options.port)
        return nullptr;
    productserver::Options serverOptions;
    serverOptions.initialKey = options.initialKey;
    serverOptions.keyFiller = options.keyFiller;
    serverOptions.maxPackageBytes = options.maxPackageBytes;
    serverOptions.users = options.users;
    serverOptions.clock = [] { return NowSeconds(); };
    auto server = std::make_unique<productserver::ProductServer>(serverOptions);
    // A tunnelled request is the form body the client would post to the gateway: it goes there as
    // such, and the gateway's answer (an error answer included) comes back with result 0. Only a
    // transport failure gives a non-zero result, the HTTP status or 1.
    server->SetZopHandler([httpPort, &ctx](const std::string&, const std::string& request) {
        httplib::Client gateway("127.0.0.1", httpPort);
        gateway.set_read_timeout(60, 0);
        productserver::ZopAnswer answer;
        const std::string method = TunnelledMethod(request);
        if (const auto cut = ctx.faults.Take(FaultKind::TunnelCut, "/openapi/rest", method)) {
            // The road to the gateway breaks before the answer comes back, or before the request left.
            if (cut->script.value("carried", true))
                gateway.Post("/openapi/rest", request, "application/x-www-form-urlencoded");
            else
                ctx.log.Add({{"http_method", "POST"},
                             {"path", "/openapi/rest"},
                             {"zop_method", method},
                             {"fault", "tunnel_cut"}});
            answer.result = uint32_t(cut->script.value("result", int64_t(1)));
            return answer;
        }
        const auto result = gateway.Post("/openapi/rest", request, "application/x-www-form-urlencoded");
        if (!result) {
            answer.result = 1;
            return answer;
        }
        answer.result = result->status == 200 ? 0 : uint32_t(result->status);
        answer.text = result->body;
        return answer;
    });
    if (server->Start(uint16_t(*options.port)) == 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(*options.port) + " for the product server";
        return nullptr;
    }
    return server;
}

void RegisterProductControl(SandboxServer& server, productserver::ProductServer* product) {
    server.Http().Post("/__control/product", [product](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json answer;
        const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
        if (!product) {
            res.status = 404;
            answer["error"] = "no product server: start zvsandbox with --product-port";
        } else if (!body.is_object() || !body.contains("command") || !body["command"].is_string()) {
            res.status = 400;
            answer["error"] = "the body must be {\"command\": \"...\"}";
        } else {
            answer["reply"] = product->Execute(body["command"].get<std::string>());
        }
        res.set_content(answer.dump(), "application/json");
    });
}

void AddProductServerSettings(std::vector<IniSetting>& settings, int productPort) {
    // Beside NetworkType, so that an ini text made of these settings holds one CommunicateMode section.
    const IniSetting address{"CommunicateMode", "ZVQM_URL", "127.0.0.1:" + std::to_string(productPort)};
    for (auto setting = settings.begin(); setting != settings.end(); ++setting) {
        if (setting->section == "CommunicateMode" && setting->key == "NetworkType") {
            setting->value = "3";
            settings.insert(setting + 1, address);
            return;
        }
    }
    settings.push_back(address);
}

}  // namespace zvsandbox
