#pragma once
// The HTTP server of the stand-in marketplace: one port on 127.0.0.1 for every service. Marketplace
// routes go through Get()/Post(), which apply the scripted transport faults (delays, HTTP errors) and
// record each request; the control interface registers on Http() directly and sees no faults.

#include "sandbox/Faults.h"
#include "sandbox/Marketplace.h"
#include "sandbox/RequestLog.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <string>

namespace zvsandbox {

struct SandboxContext {
    Marketplace& market;
    FaultScript& faults;
    RequestLog& log;
};

// Fills the answer. `detail` receives what the request log keeps of the request besides its method,
// path and status (decoded parameters, the ZOP method).
using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&, nlohmann::json& detail)>;
// Puts what the request log keeps of a request's parameters into `detail`; runs for every request of its
// route, also those a fault answers or the handler refuses, and must not throw.
using RouteRecorder = std::function<void(const httplib::Request&, nlohmann::json& detail)>;

class SandboxServer {
public:
    explicit SandboxServer(SandboxContext context, bool verbose);

    httplib::Server& Http() { return m_http; }
    SandboxContext& Context() { return m_context; }

    // Without a recorder, the query parameters are what the log keeps of the request.
    void Get(const std::string& pattern, RouteHandler handler, RouteRecorder recorder = nullptr);
    void Post(const std::string& pattern, RouteHandler handler, RouteRecorder recorder = nullptr);

    // Binds 127.0.0.1 on the port, or on one the system chooses when port is 0; gives the bound port
    // or -1.
    int Bind(int port);
    // Serves until Stop(); false when serving failed.
    bool Run();
    // Ends Run(); callable from any thread, also before Run() has started listening.
    void Stop();

private:
    httplib::Server::Handler Wrap(RouteHandler handler, RouteRecorder recorder);
    // Writes the marketplace's state to its state file, when it keeps one; a failure is said on standard
    // error (the change stands in memory for this run).
    void KeepState();

    SandboxContext m_context;
    httplib::Server m_http;
    std::atomic<bool> m_finished{false};
};

}  // namespace zvsandbox
