/*
 * Recomputes the signature of a posted volume report from the form's own fields and answers "ok"
 * only when the sign field equals it. The user id and volume go into the request's detail before
 * that check, so refused reports carry them too.
 */
#include "sandbox/PicMoveVolume.h"

#include "sandbox/Signing.h"
#include "sandbox/WireText.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace zvsandbox {

namespace {

// The form's fields; a name sent twice keeps its first value.
std::map<std::string, std::string> FormFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : SplitForm(body))
        fields.emplace(PercentDecode(name, true), PercentDecode(value, true));
    return fields;
}

std::string Upper(std::string text) {
    // The unsigned char parameter keeps bytes above 127 from reaching toupper as negative values,
    // which would be undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

}  // namespace

void RegisterPicMoveVolume(SandboxServer& server) {
    server.Post("/picture/pmove/picture_move_volume.htm", [](const httplib::Request& req, httplib::Response& res,
                                                             nlohmann::json& detail) {
        std::map<std::string, std::string> form = FormFields(req.body);
        std::string signText;
        // The order is part of the signature: user_id 7, volume 90 and timestamp 5 give
        // "user_id7volume90timestamp5". A missing field reads as empty, so only its name is
        // signed.
        for (const char* name : {"user_id", "volume", "timestamp"})
            signText += std::string(name) + form[name];
        const std::string expected = Upper(Base64(Upper(Md5HexLower(std::string(kPicMoveVolumeSecret) + signText))));
        detail["user_id"] = form["user_id"];
        detail["volume"] = form["volume"];
        if (form["sign"] != expected) {
            detail["refused"] = "sign";
            res.status = 403;
            res.set_content("sign error", "text/plain");
            return;
        }
        res.status = 200;
        res.set_content("ok", "text/plain");
    });
}

}  // namespace zvsandbox
