#include "sandbox/SandboxServer.h"

#include "sandbox/ZopMethods.h"

#include <sys/socket.h>

#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace zvsandbox {

namespace {

constexpr size_t kMaxBodyBytes = 32 * 1024 * 1024;

// Whether a request may have changed what the marketplace keeps: a gateway method that changes it, or a
// test's control command.
bool ChangesKeptState(const httplib::Request& req, const std::string& zopMethod) {
    if (req.path == "/openapi/rest") {
        const ZopMethod* method = FindZopMethod(zopMethod);
        return method != nullptr && method->effect == MethodEffect::Changes;
    }
    return req.method == "POST" && req.path.rfind("/__control/", 0) == 0;
}

}  // namespace

SandboxServer::SandboxServer(SandboxContext context, bool verbose) : m_context(context) {
    m_http.set_payload_max_length(kMaxBodyBytes);
    m_http.set_read_timeout(30, 0);
    m_http.set_write_timeout(30, 0);
    // Headers and body leave in separate writes: without this a kept-alive connection waits for the
    // client's delayed acknowledgement (some 40 ms) before every answer after the first.
    m_http.set_tcp_nodelay(true);
    // A client keeps one connection for a whole download; the library's default closes it every five
    // requests.
    m_http.set_keep_alive_max_count(100000);
    // A port another stand-in (or any program) listens on is taken: the library's default would let a
    // second one share it and split the connections between the two. A port left by one that ended is
    // taken again at once.
    m_http.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (verbose) {
        // Method, path and status only: bodies carry tickets, sessions and tokens.
        m_http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::cerr << req.method << ' ' << req.path << " -> " << res.status << std::endl;
        });
    }
    // What a request changed is on the disk before it is answered (with a state file): a marketplace that
    // answered a change keeps it.
    m_http.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        if (req.path.rfind("/__control/", 0) == 0 && ChangesKeptState(req, std::string()))
            KeepState();
    });
    m_http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("internal error", "text/plain");
    });
}

httplib::Server::Handler SandboxServer::Wrap(RouteHandler handler, RouteRecorder recorder) {
    return [this, handler = std::move(handler), recorder = std::move(recorder)](const httplib::Request& req,
                                                                                httplib::Response& res) {
        nlohmann::json detail = nlohmann::json::object();
        if (recorder) {
            recorder(req, detail);
        } else if (!req.params.empty()) {
            nlohmann::json query = nlohmann::json::object();
            for (const auto& [name, value] : req.params)
                query[name] = value;
            detail["params"] = query;
        }
        // A gateway request's recorder names its method, which a fault may be limited to.
        const std::string method = detail.value("zop_method", std::string());
        if (const auto delay = m_context.faults.Take(FaultKind::Delay, req.path, method)) {
            const int ms = delay->script["ms"].get<int>();
            detail["fault_delay_ms"] = ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        if (const auto fault = m_context.faults.Take(FaultKind::HttpStatus, req.path, method)) {
            res.status = fault->script["status"].get<int>();
            res.set_content(fault->script.value("body", std::string("fault scripted by the test")), "text/plain");
            detail["fault"] = "http_status";
        } else if (m_context.faults.Take(FaultKind::LoseRequest, req.path, method)) {
            // The status line and headers go out, then the connection ends without the body; nothing
            // of the request was carried out.
            detail["fault"] = "lose_request";
            res.status = 200;
            res.set_content_provider(64, "application/json;charset=UTF-8",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
        } else {
            handler(req, res, detail);
            if (ChangesKeptState(req, method))
                KeepState();
        }
        nlohmann::json entry = {{"http_method", req.method}, {"path", req.path}, {"status", res.status}};
        entry.update(detail);
        m_context.log.Add(std::move(entry));
    };
}

void SandboxServer::Get(const std::string& pattern, RouteHandler handler, RouteRecorder recorder) {
    m_http.Get(pattern, Wrap(std::move(handler), std::move(recorder)));
}

void SandboxServer::Post(const std::string& pattern, RouteHandler handler, RouteRecorder recorder) {
    // The HTTP library refuses a URL-encoded body above 8 KB before an ordinary handler runs, and the
    // client sends whole item descriptions that way. A handler that reads the body itself is held only
    // to the payload limit.
    m_http.Post(pattern,
                [wrapped = Wrap(std::move(handler), std::move(recorder))](
                    const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                    httplib::Request full = req;
                    if (req.is_multipart_form_data()) {
                        std::vector<httplib::MultipartFormData> parts;
                        reader(
                            [&](const httplib::MultipartFormData& part) {
                                parts.push_back(part);
                                return true;
                            },
                            [&](const char* data, size_t length) {
                                parts.back().content.append(data, length);
                                return true;
                            });
                        for (httplib::MultipartFormData& part : parts)
                            full.files.emplace(part.name, std::move(part));
                    } else {
                        reader([&](const char* data, size_t length) {
                            full.body.append(data, length);
                            return true;
                        });
                    }
                    wrapped(full, res);
                });
}

void SandboxServer::KeepState() {
    if (!m_context.market.KeepsState())
        return;
    std::string error;
    if (!m_context.market.SaveState(error))
        std::cerr << "zvsandbox: the marketplace's changes are not kept for the next run: " << error << "\n";
}

int SandboxServer::Bind(int port) {
    if (port == 0)
        return m_http.bind_to_any_port("127.0.0.1");
    return m_http.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool SandboxServer::Run() {
    const bool ok = m_http.listen_after_bind();
    m_finished = true;
    return ok;
}

void SandboxServer::Stop() {
    // A stop that comes before the server is listening would be lost: wait until it listens.
    while (!m_http.is_running() && !m_finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_http.stop();
}

}  // namespace zvsandbox
