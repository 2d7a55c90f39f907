/*
 * Holds the scripted faults in one list guarded by a mutex and hands them out as requests match.
 * Add checks a JSON description completely before it enters the list, so a refused script changes
 * nothing. Take walks the list in the order of adding, uses up one request of the first fault that
 * fits and returns a copy, whose script member still carries the fields special to its kind. List
 * and Clear work on the same list under the same lock.
 */
#include "sandbox/Faults.h"

#include "sandbox/PictureSpaceQuota.h"
#include "sandbox/WireText.h"

#include <stdexcept>

namespace zvsandbox {

namespace {

using nlohmann::json;

struct KindName {
    FaultKind kind;
    const char* name;
};

// Add looks kinds up here by name; a new FaultKind without a row would be refused as unknown, and
// its own fields need a case in Add's switch.
constexpr KindName kKinds[] = {
    {FaultKind::HttpStatus, "http_status"},
    {FaultKind::Delay, "delay"},
    {FaultKind::ErrorAnswer, "error_answer"},
    {FaultKind::BadSignature, "bad_signature"},
    {FaultKind::BadContainerSign, "bad_container_sign"},
    {FaultKind::LoginAnswer, "login_answer"},
    {FaultKind::HoldAnswer, "hold_answer"},
    {FaultKind::ExpireSessions, "expire_sessions"},
    {FaultKind::MissingPicture, "missing_picture"},
    {FaultKind::LoseRequest, "lose_request"},
    {FaultKind::RefuseItem, "refuse_item"},
    {FaultKind::TunnelCut, "tunnel_cut"},
};

// The test is passed as a pointer to a json member function, such as &json::is_string. An absent
// key and a wrong type give the same message.
void RequireField(const json& script, const char* key, bool (json::*isType)() const noexcept, const char* what) {
    const auto it = script.find(key);
    if (it == script.end() || !((*it).*isType)())
        throw std::invalid_argument(std::string("\"") + key + "\" must be " + what);
}

std::string OptionalText(const json& script, const char* key) {
    const auto it = script.find(key);
    if (it == script.end())
        return {};
    if (!it->is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

}  // namespace

int FaultScript::Add(const json& script) {
    if (!script.is_object())
        throw std::invalid_argument("a fault is a JSON object");
    RequireField(script, "kind", &json::is_string, "a text");
    const std::string kindName = script["kind"].get<std::string>();
    Fault fault;
    bool known = false;
    for (const KindName& k : kKinds)
        if (kindName == k.name) {
            fault.kind = k.kind;
            known = true;
        }
    if (!known)
        throw std::invalid_argument("unknown fault kind \"" + kindName + "\"");
    // Without "count" the fault keeps its default of 1. 0 is refused because Take erases a fault
    // only when it counts down from above 0, so a 0 would stay for good.
    if (script.contains("count")) {
        RequireField(script, "count", &json::is_number_integer, "a whole number");
        fault.remaining = script["count"].get<int>();
        if (fault.remaining == 0 || fault.remaining < -1)
            throw std::invalid_argument("\"count\" must be at least 1, or -1 for no end");
    }
    fault.path = OptionalText(script, "path");
    fault.method = OptionalText(script, "method");
    fault.picture = OptionalText(script, "picture");
    // Left out, pageNo stays empty and Take does not look at the page at all.
    if (script.contains("page_no")) {
        RequireField(script, "page_no", &json::is_number_integer, "a page number");
        fault.pageNo = script["page_no"].get<int64_t>();
    }
    if (script.contains("after")) {
        RequireField(script, "after", &json::is_number_integer, "a whole number");
        const int after = script["after"].get<int>();
        if (after < 1)
            throw std::invalid_argument("\"after\" must be at least 1");
        // "after": 3 gives skip 2: two matching requests pass and the third meets the fault.
        fault.skip = after - 1;
    }
    switch (fault.kind) {
    case FaultKind::HttpStatus:
        RequireField(script, "status", &json::is_number_integer, "an HTTP status");
        if (script["status"].get<int>() < 100 || script["status"].get<int>() > 599)
            throw std::invalid_argument("\"status\" must be an HTTP status");
        // Called for its check alone: a wrong type is refused now, while the text itself stays in
        // the script. The other calls here that drop the result do the same.
        OptionalText(script, "body");
        break;
    case FaultKind::Delay:
        RequireField(script, "ms", &json::is_number_integer, "milliseconds");
        if (script["ms"].get<int>() < 0 || script["ms"].get<int>() > 600000)
            throw std::invalid_argument("\"ms\" must be between 0 and 600000");
        break;
    case FaultKind::ErrorAnswer:
        RequireField(script, "code", &json::is_number_integer, "a whole number");
        for (const char* key : {"msg", "sub_code", "sub_msg"})
            OptionalText(script, key);
        break;
    case FaultKind::LoginAnswer:
        RequireField(script, "answer", &json::is_string, "a text");
        break;
    case FaultKind::HoldAnswer:
        // "close" takes the place of "ms", which is required and range-checked only when "close"
        // is absent.
        if (script.contains("close")) {
            RequireField(script, "close", &json::is_boolean, "true or false");
        } else {
            RequireField(script, "ms", &json::is_number_integer, "milliseconds");
            if (script["ms"].get<int>() < 0 || script["ms"].get<int>() > 600000)
                throw std::invalid_argument("\"ms\" must be between 0 and 600000");
        }
        break;
    case FaultKind::ExpireSessions:
        // Not copied to fault.nick, unlike for refuse_item: here it names whose sessions end, and
        // in fault.nick it would limit which requests match.
        OptionalText(script, "nick");
        break;
    case FaultKind::MissingPicture:
        OptionalText(script, "body");
        break;
    case FaultKind::RefuseItem:
        RequireField(script, "reason", &json::is_string, "a text");
        if (!IsItemRefusalReason(script["reason"].get<std::string>()))
            throw std::invalid_argument("\"reason\" must be \"old_goods\" or \"goods_deleted\"");
        fault.nick = OptionalText(script, "nick");
        break;
    case FaultKind::TunnelCut:
        if (script.contains("result")) {
            RequireField(script, "result", &json::is_number_integer, "a result code");
            // Read as 64 bits because the upper limit, 0xFFFFFFFF, does not fit a 32-bit int.
            if (script["result"].get<int64_t>() < 1 || script["result"].get<int64_t>() > 0xFFFFFFFFLL)
                throw std::invalid_argument("\"result\" must be a result code other than 0");
        }
        if (script.contains("carried"))
            RequireField(script, "carried", &json::is_boolean, "true or false");
        break;
    case FaultKind::BadSignature:
    case FaultKind::BadContainerSign:
    case FaultKind::LoseRequest:
        break;
    }
    fault.script = script;
    // Locked only once all checks are done; the id is drawn and the fault stored under one lock,
    // so ids rise in list order.
    std::lock_guard<std::mutex> lock(m_mutex);
    fault.id = m_nextId++;
    m_faults.push_back(fault);
    return fault.id;
}

// m_nextId goes on counting, so an id given out before is not used again.
void FaultScript::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

json FaultScript::List() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    json list = json::array();
    for (const Fault& fault : m_faults) {
        // Starts from the script, so "count" shows what was asked and "remaining" what is left: 3
        // and 2 after one use.
        json entry = fault.script;
        entry["id"] = fault.id;
        entry["remaining"] = fault.remaining;
        list.push_back(entry);
    }
    return list;
}

// Offers no page, picture or nick, so a fault limited to one of these does not match through this
// overload.
std::optional<Fault> FaultScript::Take(FaultKind kind, std::string_view path, std::string_view method) {
    return Take(kind, path, FaultMatch{method, std::nullopt, {}, {}});
}

std::optional<Fault> FaultScript::Take(FaultKind kind, std::string_view path, const FaultMatch& match) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        // rfind from position 0 is a prefix test: "/a" fits "/a/b", and an empty path fits every
        // request.
        if (it->kind != kind || path.rfind(it->path, 0) != 0)
            continue;
        if (!it->method.empty() && it->method != match.method)
            continue;
        if (it->pageNo && match.pageNo != it->pageNo)
            continue;
        if (!it->picture.empty() && it->picture != match.picture)
            continue;
        if (!it->nick.empty() && AsciiLower(it->nick) != AsciiLower(match.nick))
            continue;
        // Comes after all the tests, so only matching requests are counted. A request let pass
        // here goes on to later faults in the list, and one taken by an earlier fault does not
        // count for this one.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied first because erase destroys the element. The copy shows remaining as it was
        // before this use; -1 is not above 0, so it is not counted down and the fault stays until
        // Clear.
        Fault taken = *it;
        if (it->remaining > 0 && --it->remaining == 0)
            m_faults.erase(it);
        return taken;
    }
    return std::nullopt;
}

}  // namespace zvsandbox
