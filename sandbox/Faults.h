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
//   error_answer with page_no                              only the request for that page of a list
//                                                          method (its page_no parameter) is refused
//   hold_answer        ms or close (one required), method  the method is carried out (an item is added,
//                                                          say), then its answer is held back ms
//                                                          milliseconds, or with "close": true the
//                                                          connection is closed before the answer's body
//   lose_request       method                              the request is not carried out and the
//                                                          connection is closed before the answer's body:
//                                                          to the client it looks like hold_answer with
//                                                          close, but nothing was made
//   expire_sessions    method, nick                        once a matching request has been answered,
//                                                          the member's sessions end (nick, else the
//                                                          member of the request's session)
//   refuse_item        reason (required), nick, method     an add or update of an item is refused as the
//                                                          marketplace refuses goods it will not publish
//                                                          (PictureSpaceQuota.h); nick limits it to that
//                                                          member's requests
//   missing_picture    picture, body                       the picture host answers 404 for that picture
//                                                          (its path below the host, "i2/1001/g5.png"),
//                                                          or for any picture when none is named; with
//                                                          "body" it answers 200 with that text instead
//   tunnel_cut         result, carried, method             the product server cannot reach the gateway
//                                                          for a tunnelled request: it answers that
//                                                          result code (default 1) without a text; with
//                                                          "carried": true (the default) the gateway has
//                                                          carried the request out first and only its
//                                                          answer is lost, with false it never got there
// A picture join held in flight before it is carried out is `delay` with that method
// ("zanvel.item.joint.img", count -1 for every join of a run); one carried out whose answer comes late is
// `hold_answer` with that method.
// `path` limits a fault to request paths that begin with it; `method` to one ZOP method (for http_status,
// delay and lose_request too, so that a proxy's refusal can meet one method). `after`: n lets
// the first n-1 matching requests pass, so that the fault meets the n-th (a session that ends in the
// middle of a download: expire_sessions with method and after).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvsandbox {

enum class FaultKind {
    HttpStatus,
    Delay,
    ErrorAnswer,
    BadSignature,
    BadContainerSign,
    LoginAnswer,
    HoldAnswer,
    ExpireSessions,
    MissingPicture,
    LoseRequest,
    RefuseItem,
    TunnelCut,
};

// What a request offers a fault to match besides its path.
struct FaultMatch {
    std::string_view method;
    std::optional<int64_t> pageNo;  // the page_no parameter of a gateway request
    std::string_view picture;       // the picture path of a picture-host request
    std::string_view nick;          // the member of the request's session
};

struct Fault {
    int id = 0;
    FaultKind kind = FaultKind::HttpStatus;
    int remaining = 1;  // -1: no end
    std::string path;
    std::string method;
    std::optional<int64_t> pageNo;
    std::string picture;
    std::string nick;       // refuse_item: only that member's requests
    int skip = 0;           // matching requests still to let pass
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
    std::optional<Fault> Take(FaultKind kind, std::string_view path, const FaultMatch& match);

private:
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
    int m_nextId = 1;
};

}  // namespace zvsandbox
