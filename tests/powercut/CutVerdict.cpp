/*
 * Judges what a job that was cut off left behind, from JSON evidence: the state before it, the
 * stores after it, the requests it sent and those logged on resuming. Examine passes one findings
 * object through four checks: damaged stores, lost rows, sent changes without a trace in the
 * stores, and changes made twice. The last two take their requests from CarriedOutChanges, which
 * keeps the changing calls that were not answered with a failure. Findings are collected as
 * readable sentences, so one run can report several problems.
 */
#include "CutVerdict.h"

#include "database/TradeInfo.h"

#include <map>
#include <set>

namespace powercut {

namespace {

// A call that is not listed here is skipped by CarriedOutChanges and so needs no trace in the
// stores. A new changing call has to be added here, and to Journalled as well, where an unknown
// method is reported as unjournalled.
const std::set<std::string> kChangingMethods = {
    "zanvel.item.vip.add",      "zanvel.item.vip.update",     "zanvel.item.joint.img",     "zanvel.item.joint.propimg",
    "zanvel.item.img.upload",   "zanvel.item.propimg.upload", "zanvel.item.img.delete",    "zanvel.item.propimg.delete",
    "zanvel.item.video.upload", "zanvel.item.video.delete",   "zanvel.picture.upload",     "zanvel.picture.delete",
    "zanvel.delivery.send",     "zanvel.delivery.cod.send",   "zanvel.traderate.list.add",
};

// A missing parameter, a missing params object and a value that is not a JSON string all give an
// empty string, so callers cannot tell them apart.
std::string Param(const nlohmann::json& request, const char* name) {
    const auto params = request.find("params");
    if (params == request.end() || !params->is_object())
        return std::string();
    const auto value = params->find(name);
    return value != params->end() && value->is_string() ? value->get<std::string>() : std::string();
}

// An absent parameter counts as 0. Text that does not begin with a number makes std::stoll throw.
int64_t ParamNumber(const nlohmann::json& request, const char* name) {
    const std::string text = Param(request, name);
    return text.empty() ? 0 : std::stoll(text);
}

std::string Method(const nlohmann::json& request) { return request.value("zop_method", std::string()); }

// A request without num_iid reads as 0, and so does a goods that has no item yet; the test for 0
// keeps those two from matching. The pointer returned points into after and is valid as long as
// that is.
const nlohmann::json* GoodsNamingItem(const nlohmann::json& after, const nlohmann::json& request) {
    const int64_t numIid = ParamNumber(request, "num_iid");
    for (const nlohmann::json& goods : after["goods"])
        if (numIid != 0 && goods.value("number_id", int64_t(0)) == numIid)
            return &goods;
    return nullptr;
}

// Finds a row of this record whose operation is one of those given; other open work on the same
// record does not count.
bool OpenRow(const nlohmann::json& rows, const std::string& record, const std::set<std::string>& operations) {
    for (const nlohmann::json& row : rows)
        if (row.value("record", std::string()) == record && operations.count(row.value("operation", std::string())))
            return true;
    return false;
}

// The place of a picture request on its item, as the checks compare them.
std::string PicturePlace(const nlohmann::json& request) {
    // The prefix keeps the two kinds of place apart: position 2 of an item gives "0:2", a property
    // picture gives "1:" and its properties. Journalled builds the same text from the stored
    // pictures, so both have to change together.
    const std::string method = Method(request);
    const bool property = method == "zanvel.item.joint.propimg" || method == "zanvel.item.propimg.upload";
    return property ? "1:" + Param(request, "properties") : "0:" + Param(request, "position");
}

std::string ItemOf(const nlohmann::json& request) {
    const std::string numIid = Param(request, "num_iid");
    return numIid.empty() ? Param(request, "iid") : numIid;
}

// A file entry without an integrity value counts as damaged, because the missing value reads as
// empty and not as "ok".
void CheckStores(const SCutEvidence& evidence, SCutFindings& findings) {
    for (const nlohmann::json& file : evidence.after["files"])
        if (file.value("integrity", std::string()) != "ok")
            findings.damaged.push_back(file.value("path", std::string()) + ": " +
                                       file.value("integrity", std::string()));
    for (const nlohmann::json& error : evidence.after["errors"])
        findings.damaged.push_back(error.get<std::string>());
}

void CheckRows(const SCutEvidence& evidence, SCutFindings& findings) {
    std::map<std::string, std::string> titles;
    for (const nlohmann::json& goods : evidence.after["goods"])
        titles[goods.value("client_id", std::string())] = goods.value("title", std::string());
    // Each goods still there adds to exactly one of the two counts. With ten goods, 10 and 0 or 0
    // and 10 is a whole transaction, while 6 and 4 is one torn apart. A goods that is gone is
    // reported as lost and enters neither count.
    int retitled = 0;
    int kept = 0;
    for (const nlohmann::json& goods : evidence.setup["goods"]) {
        const std::string id = goods.value("client_id", std::string());
        const auto found = titles.find(id);
        if (found == titles.end()) {
            findings.lost.push_back("the goods " + goods.value("title", std::string()) + " is gone");
            continue;
        }
        const std::string title = goods.value("title", std::string());
        retitled += found->second != title;
        kept += found->second == title;
    }
    // The batch save retitles every goods in one transaction; any other job keeps the setup's titles
    // unless it uploads them (an upload may take a title back from the marketplace, never lose the row).
    if (evidence.job == "batch" && retitled > 0 && kept > 0)
        findings.lost.push_back("the batch save is half there: " + std::to_string(retitled) + " goods retitled, " +
                                std::to_string(kept) + " not");
    // Trades are compared by presence alone; a changed status is no loss, since a consign is meant
    // to change it.
    std::set<std::string> tids;
    for (const nlohmann::json& trade : evidence.after["trades"])
        tids.insert(trade.value("tid", std::string()));
    for (const nlohmann::json& trade : evidence.setup["trades"])
        if (!tids.count(trade.value("tid", std::string())))
            findings.lost.push_back("the trade " + trade.value("tid", std::string()) + " is gone");
}

// Whether the request's outcome is stored, or its open row is there; why not, when neither.
bool Journalled(const nlohmann::json& after, const nlohmann::json& request, bool& byOpenRow, std::string& why) {
    const std::string method = Method(request);
    // Becomes true only where an open row, and not a stored outcome, accounts for the request. The
    // reason may be filled in even then, so it has meaning only when the function returns false.
    byOpenRow = false;
    if (method == "zanvel.item.vip.add") {
        // The goods is looked up by the title sent, since a new item has no number to search by.
        // The first goods with that title decides, so the titles in the evidence need to be
        // distinct.
        const std::string title = Param(request, "title");
        for (const nlohmann::json& goods : after["goods"]) {
            if (goods.value("title", std::string()) != title)
                continue;
            // A number other than 0 shows that the new item's id reached the store.
            if (goods.value("number_id", int64_t(0)) != 0)
                return true;
            byOpenRow = OpenRow(after["goods_intents"], goods.value("client_id", std::string()), {"item.add"});
            why = "no ids and no open row";
            return byOpenRow;
        }
        why = "no goods with its title";
        return false;
    }
    if (method == "zanvel.delivery.send" || method == "zanvel.delivery.cod.send") {
        const std::string tid = Param(request, "tid");
        // Any status other than waiting for shipment is taken as the stored outcome of the
        // consign. A trade still waiting needs an open trade.consign row.
        for (const nlohmann::json& trade : after["trades"]) {
            if (trade.value("tid", std::string()) != tid)
                continue;
            // The store keeps a trade's status as its code.
            if (trade.value("status", std::string()) != std::to_string(trade_status::kWaitSellerSendGoods))
                return true;
            byOpenRow = OpenRow(after["trade_intents"], tid, {"trade.consign"});
            why = "stored as waiting for shipment, no open row";
            return byOpenRow;
        }
        why = "no such trade";
        return false;
    }
    // The remaining methods work on an item that exists, so the goods is found by the num_iid in
    // the request.
    const nlohmann::json* goods = GoodsNamingItem(after, request);
    if (!goods) {
        why = "no goods names its item";
        return false;
    }
    if (method == "zanvel.item.vip.update")
        return true;  // sent again by design: the update sets the item to the goods as it is
    const std::string record = goods->value("client_id", std::string());
    if (method == "zanvel.item.video.upload") {
        // The stored video has to match in goods, video id and status 1; a row with the right id
        // but another status does not count, and the open row decides.
        const int64_t video = ParamNumber(request, "video_id");
        for (const nlohmann::json& stored : after["videos"])
            if (stored.value("goods", std::string()) == record && stored.value("video_id", int64_t(0)) == video &&
                stored.value("status", int64_t(0)) == 1)
                return true;
        byOpenRow = OpenRow(after["goods_intents"], record, {"video.upload"});
        why = "the video is not stored as sent and has no open row";
        return byOpenRow;
    }
    if (method == "zanvel.item.joint.img" || method == "zanvel.item.img.upload" ||
        method == "zanvel.item.joint.propimg" || method == "zanvel.item.propimg.upload") {
        // Uploading a picture and joining one share this check, because either ends as a stored
        // picture at a place. A request for position 2 looks for a picture of this goods with
        // status 1, type 0 and index 2, both written as "0:2".
        const std::string place = PicturePlace(request);
        for (const nlohmann::json& stored : after["pictures"]) {
            if (stored.value("goods", std::string()) != record || stored.value("status", int64_t(0)) != 1)
                continue;
            const bool property = stored.value("type", int64_t(0)) != 0;
            const std::string at = property ? "1:" + stored.value("properties", std::string())
                                            : "0:" + std::to_string(stored.value("index", int64_t(0)));
            if (at == place)
                return true;
        }
        // A row of any of the three picture operations is accepted, whichever of the calls was
        // sent. It is matched by goods and not by place.
        byOpenRow = OpenRow(after["goods_intents"], record, {"picture.item", "picture.property", "picture.join"});
        why = "the picture at " + place + " is not stored as sent and has no open row";
        return byOpenRow;
    }
    why = "a change these jobs do not make";
    return false;
}

void CheckRequests(const SCutEvidence& evidence, SCutFindings& findings) {
    for (const nlohmann::json& request : CarriedOutChanges(evidence.sent)) {
        // Counts the changes that got through, whether or not the stores account for them.
        ++findings.requestsLeft;
        bool byOpenRow = false;
        std::string why;
        if (!Journalled(evidence.after, request, byOpenRow, why))
            findings.unjournalled.push_back(Method(request) + " (item " + ItemOf(request) + ", title " +
                                            Param(request, "title") + ", tid " + Param(request, "tid") + "): " + why);
        // The flag adds 1 when an open row alone vouches for the request, which tells those apart
        // from the requests with a stored outcome.
        findings.openRowsOfSentRequests += byOpenRow;
    }
}

// Without a log from resuming there is nothing to count. Changes are grouped by what they act on,
// and a group of more than one is a finding.
void CheckTwice(const SCutEvidence& evidence, SCutFindings& findings) {
    if (evidence.resumed.is_null())
        return;
    std::map<std::string, int> made;
    for (const nlohmann::json& request : CarriedOutChanges(evidence.resumed)) {
        const std::string method = Method(request);
        // An update sets the item to the goods as it stands, so repeating it is allowed.
        if (method == "zanvel.item.vip.update")
            continue;
        // Consigns are counted further down from the whole log, because the filter used here
        // leaves out the refused ones.
        if (method == "zanvel.delivery.send" || method == "zanvel.delivery.cod.send")
            continue;
        // The key names the target and not just the call. A picture uploaded to position 2 of item
        // 77 and one joined to the same place both give "picture 77 0:2", so the pair counts as
        // made twice. Methods without a branch below are grouped by name alone.
        std::string key = method;
        if (method == "zanvel.item.vip.add")
            key = "item " + Param(request, "title");
        else if (method == "zanvel.item.video.upload")
            key = "video " + ItemOf(request) + " " + Param(request, "video_id");
        else if (method.find("img") != std::string::npos)
            key = "picture " + ItemOf(request) + " " + PicturePlace(request);
        ++made[key];
    }
    // A consign sent again is refused by the marketplace, but it left twice all the same: every one counts.
    std::map<std::string, int> consigns;
    if (evidence.resumed.is_array())
        for (const nlohmann::json& request : evidence.resumed) {
            const std::string method = Method(request);
            if (method == "zanvel.delivery.send" || method == "zanvel.delivery.cod.send")
                ++consigns[Param(request, "tid")];
        }
    for (const auto& [key, count] : made)
        if (count > 1)
            findings.twice.push_back(key + " made " + std::to_string(count) + " times");
    for (const auto& [tid, count] : consigns)
        if (count > 1)
            findings.twice.push_back("the trade " + tid + " consigned " + std::to_string(count) + " times");
}

}  // namespace

// Joins the four lists in a fixed order. The counters of requests and open rows are not problems
// and stay out, so an empty result means that no check found anything.
std::vector<std::string> SCutFindings::All() const {
    std::vector<std::string> all;
    for (const auto* list : {&damaged, &lost, &unjournalled, &twice})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

// Returns copies in the order of the log. A log that is not an array, null included, gives an
// empty list.
std::vector<nlohmann::json> CarriedOutChanges(const nlohmann::json& log) {
    std::vector<nlohmann::json> changes;
    if (!log.is_array())
        return changes;
    for (const nlohmann::json& request : log) {
        // The log notes the status the handler had set when it wrote the entry: -1 while the answer is the
        // gateway's own (an error answer carries its code), an HTTP error status for a scripted failure.
        if (!kChangingMethods.count(Method(request)) || request.contains("error_code") || request.contains("fault") ||
            request.value("status", 0) >= 400)
            continue;
        changes.push_back(request);
    }
    return changes;
}

// Each check fills its own lists, so their order does not affect the findings. The checks index
// after and setup with the const operator[] of nlohmann::json, which requires the key to exist, so
// both must carry their arrays even when these are empty.
SCutFindings Examine(const SCutEvidence& evidence) {
    SCutFindings findings;
    CheckStores(evidence, findings);
    CheckRows(evidence, findings);
    CheckRequests(evidence, findings);
    CheckTwice(evidence, findings);
    return findings;
}

}  // namespace powercut
