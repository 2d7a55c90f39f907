#pragma once
// Faults that a test scripts through the control interface. Each fault applies to the next `count`
// requests that match it (count -1: until the faults are cleared) and is used up one request at a time.
//
// Kinds and their fields (all optional but the ones named):
//   http_status        status (required), body, path      the request is answered with that status
//   delay              ms (required), path                 the answer comes that much later
//   error_answer       code (required), msg, sub_code, sub_msg, method
//                                                          the gateway answers an error_response
//   bad_signature      method                              the gateway refuses the signature
//   bad_container_sign                                     the session container signs its answer wrongly
//   login_answer       answer (required), path             the login service answers that text
// `path` limits a fault to request paths that begin with it; `method` to one ZOP method.

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvsandbox {

enum class FaultKind { HttpStatus, Delay, ErrorAnswer, BadSignature, BadContainerSign, LoginAnswer };

struct Fault {
    int id = 0;
    FaultKind kind = FaultKind::HttpStatus;
    int remaining = 1;  // -1: no end
    std::string path;
    std::string method;
    nlohmann::json script;  // the fault as it was scripted, for its other fields
};

class FaultScript {
public:
    // Adds a fault from its JSON description; throws std::invalid_argument naming what is wrong.
    int Add(const nlohmann::json& script);
    void Clear();
    nlohmann::json List() const;

    // Uses up one request of the first fault of that kind that matches; nullopt when none does.
    std::optional<Fault> Take(FaultKind kind, std::string_view path, std::string_view method = {});

private:
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
    int m_nextId = 1;
};

}  // namespace zvsandbox
