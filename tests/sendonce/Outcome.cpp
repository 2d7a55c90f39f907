/*
 * Judges what a run left behind by comparing JSON lists with one another and wording each mismatch
 * as a line of text. Violations first indexes the marketplace items by title and by id, then
 * checks the seeded goods, the final rows and the picture space against those indexes.
 * ReceivedTwice and HeldPast read the request log instead. The small readers at the top turn
 * absent fields into empty text, 0 or an empty list, and the checks rely on those defaults.
 */
#include "Outcome.h"

#include <cmath>
#include <map>

namespace sendonce {

namespace {

using nlohmann::json;

// An absent key gives empty text, but a present value that is not a string makes the JSON library
// throw.
std::string Text(const json& value, const char* key) { return value.value(key, std::string()); }
// Takes an integer or its decimal text and gives 0 for the rest, such as an absent key, null or a
// number too large for 64 bits. Violations reads a number_id of 0 as no item.
int64_t Number(const json& value, const char* key) {
    const auto it = value.find(key);
    if (it == value.end())
        return 0;
    if (it->is_number_integer())
        return it->get<int64_t>();
    if (it->is_string()) {
        try {
            return std::stoll(it->get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

// Reaches an array two levels down, such as item_imgs then item_img. The result refers into item
// or to the static empty array, so item must outlive it.
const json& Entries(const json& item, const char* list, const char* entry) {
    static const json kNone = json::array();
    const auto outer = item.find(list);
    if (outer == item.end() || !outer->is_object())
        return kNone;
    const auto inner = outer->find(entry);
    return inner != outer->end() && inner->is_array() ? *inner : kNone;
}

// Two pictures of one item at one place: two main pictures at one position, two property pictures of
// one property value.
void CheckItemPictures(const json& item, std::vector<std::string>& found) {
    const std::string name = "item " + std::to_string(Number(item, "num_iid")) + " (" + Text(item, "title") + ")";
    // Comparing the raised count with exactly 2 reports a place once: three pictures at position 1
    // count 1, 2, 3 and give one line.
    std::map<int64_t, int> positions;
    for (const json& picture : Entries(item, "item_imgs", "item_img"))
        if (++positions[Number(picture, "position")] == 2)
            found.push_back(name + ": two main pictures at position " + std::to_string(Number(picture, "position")));
    std::map<std::string, int> properties;
    for (const json& picture : Entries(item, "prop_imgs", "prop_img"))
        if (++properties[Text(picture, "properties")] == 2)
            found.push_back(name + ": two pictures of the property value " + Text(picture, "properties"));
    std::map<std::string, int> videos;
    for (const json& video : Entries(item, "videos", "video")) {
        const std::string id = std::to_string(Number(video, "video_id"));
        if (++videos[id] == 2)
            found.push_back(name + ": the video " + id + " attached twice");
    }
}

}  // namespace

// Runs on after a broken rule, so one cause can give several lines: a vanished row is reported as
// gone and again as a shortfall of its title.
std::vector<std::string> Violations(const Evidence& evidence) {
    std::vector<std::string> found;
    const json& items = evidence.items;

    // The schedule's goods by title: the copy shares the new goods' title.
    std::map<std::string, int> expected;
    for (const json& row : evidence.setup)
        ++expected[Text(row, "title")];
    std::map<std::string, int> onMarket;
    std::map<int64_t, const json*> byId;
    for (const json& item : items) {
        // Items outside the schedule are indexed too, so that a row pointing at one can be
        // reported with that item's title.
        byId[Number(item, "num_iid")] = &item;
        // Using [] here would insert the title into expected and make a foreign item look
        // scheduled.
        if (expected.count(Text(item, "title"))) {
            ++onMarket[Text(item, "title")];
            CheckItemPictures(item, found);
        }
    }
    // A goods waiting on a description picture whose upload got no answer is not published by the
    // re-upload (the space cannot be asked whether it holds the picture): it may be missing from the
    // marketplace, never doubled.
    std::set<std::string> heldBack;
    for (const json& row : evidence.rows)
        if (row.value("picture_held_back", false))
            heldBack.insert(Text(row, "title"));
    // The surplus is tested before the held-back excuse, which lifts just the shortfall. A title
    // without items reads as 0 through [].
    for (const auto& [title, count] : expected) {
        if (onMarket[title] > count)
            found.push_back(std::to_string(onMarket[title]) + " items titled \"" + title +
                            "\" on the marketplace for " + std::to_string(count) + " local goods");
        else if (onMarket[title] < count && !heldBack.count(title))
            found.push_back(std::to_string(onMarket[title]) + " items titled \"" + title +
                            "\" on the marketplace after the re-upload, for " + std::to_string(count) + " local goods");
    }

    // Each goods of the schedule: still as edited here, uploaded, naming its own item.
    std::map<int64_t, const json*> rowsById;
    for (const json& row : evidence.rows)
        rowsById[Number(row, "row")] = &row;
    for (const json& seeded : evidence.setup) {
        const int64_t rowId = Number(seeded, "row");
        const std::string name = "row " + std::to_string(rowId) + " (" + Text(seeded, "title") + ")";
        const auto it = rowsById.find(rowId);
        if (it == rowsById.end()) {
            found.push_back(name + " is gone from the store");
            continue;
        }
        const json& row = *it->second;
        if (Text(row, "title") != Text(seeded, "title"))
            found.push_back(name + ": the local title became \"" + Text(row, "title") + "\"");
        // Prices are doubles, so they match within half a hundredth: 3.5 against 3.504 passes, 3.5
        // against 9 is reported.
        if (std::fabs(row.value("price", 0.0) - seeded.value("price", 0.0)) > 0.005)
            found.push_back(name + ": the local price became " + std::to_string(row.value("price", 0.0)));
        if (Text(row, "description").find(Text(seeded, "marker")) == std::string::npos)
            found.push_back(name + ": the local description lost its text");
        // 100 is the status taken as uploaded, and an absent one reads as 0. Both paths leave
        // before the item checks, a held-back goods without a line.
        if (row.value("upload_status", 0) != 100) {
            if (row.value("picture_held_back", false))
                continue;
            found.push_back(name + " is not uploaded after the faults were cleared (upload status " +
                            std::to_string(row.value("upload_status", 0)) + ": " + Text(row, "failure") + ")");
            continue;
        }
        const int64_t numberId = Number(row, "number_id");
        const auto item = byId.find(numberId);
        // 0 is tested separately because an item without a num_iid would sit in byId under 0 and
        // be matched.
        if (numberId == 0 || item == byId.end()) {
            found.push_back(name + " is uploaded but names no item of the marketplace (NumberId " +
                            std::to_string(numberId) + ")");
            continue;
        }
        if (Text(*item->second, "title") != Text(seeded, "title"))
            found.push_back(name + " names item " + std::to_string(numberId) + ", titled \"" +
                            Text(*item->second, "title") + "\"");
        if (Text(*item->second, "iid") != Text(row, "server_id"))
            found.push_back(name + ": its ServerId " + Text(row, "server_id") + " is not the iid of item " +
                            std::to_string(numberId));
    }

    // No item named by two rows, and no orphan of a lost add imported as a row of its own.
    std::map<int64_t, int64_t> namedBy;
    std::map<std::string, int> storedTitles;
    for (const json& row : evidence.rows) {
        if (row.value("dustbin", false))
            continue;
        // Counted before the number_id test, because an imported row without an item number must
        // still show as one row too many.
        ++storedTitles[Text(row, "title")];
        const int64_t numberId = Number(row, "number_id");
        if (numberId == 0)
            continue;
        // emplace leaves an existing entry alone, so each later row is reported against the first
        // one that named the item.
        const auto [first, added] = namedBy.emplace(numberId, Number(row, "row"));
        if (!added)
            found.push_back("rows " + std::to_string(first->second) + " and " + std::to_string(Number(row, "row")) +
                            " both name item " + std::to_string(numberId));
    }
    for (const auto& [title, count] : expected)
        if (storedTitles[title] != count)
            found.push_back("after the download the store holds " + std::to_string(storedTitles[title]) +
                            " rows titled \"" + title + "\" for " + std::to_string(count) + " local goods");

    // No picture in the space twice: what the schedule put there is new, and never a second copy.
    std::map<std::string, int> digests;
    // Old and new pictures are counted together, so a new copy of an old picture gives 2. Those
    // without a digest cannot be compared and are left out.
    for (const json& picture : evidence.space)
        if (!Text(picture, "md5").empty())
            ++digests[Text(picture, "md5")];
    for (const json& picture : evidence.space) {
        // Duplicates from before the schedule are accepted as long as no new copy joins them.
        if (evidence.spaceBefore.count(Number(picture, "picture_id")))
            continue;
        if (digests[Text(picture, "md5")] > 1) {
            found.push_back("the picture space holds the picture " + Text(picture, "md5") + " " +
                            std::to_string(digests[Text(picture, "md5")]) + " times");
            digests[Text(picture, "md5")] = 1;  // once per picture
        }
    }
    return found;
}

namespace {

// Accepts the log as a bare array or as an object holding a requests array; another shape counts
// as an empty log.
const json& RequestList(const json& requests) {
    static const json kNone = json::array();
    if (requests.is_array())
        return requests;
    const auto it = requests.find("requests");
    return it != requests.end() && it->is_array() ? *it : kNone;
}

}  // namespace

// Builds a text from the naming parameters of each matching request, for instance "num_iid 11,
// position 1", and counts equal texts. A line is added when a count reaches 2, so a third arrival
// adds none.
std::vector<std::string> ReceivedTwice(const json& requests, const std::string& method) {
    // What a request is about, by the parameters that name it; the same text twice is the same request.
    static const char* const kNaming[] = {"num_iid", "position", "is_major", "properties", "video_id", "id", "tid"};
    std::map<std::string, int> seen;
    std::vector<std::string> found;
    for (const json& request : RequestList(requests)) {
        const json params = request.value("params", json::object());
        if (!params.is_object() || params.value("method", std::string()) != method)
            continue;
        // Parameters outside kNaming do not tell requests apart, and the naming ones must be
        // strings, or Text throws.
        std::string about;
        for (const char* name : kNaming)
            if (params.contains(name))
                about += std::string(about.empty() ? "" : ", ") + name + " " + Text(params, name);
        if (++seen[about] == 2)
            found.push_back(method + " reached the marketplace twice for " + about);
    }
    return found;
}

// The comparison is strict: a request held for exactly waitMs is not past it, and one without
// fault_delay_ms counts as 0.
bool HeldPast(const json& requests, const std::string& method, int waitMs) {
    for (const json& request : RequestList(requests))
        if (request.value("zop_method", std::string()) == method && request.value("fault_delay_ms", 0) > waitMs)
            return true;
    return false;
}

}  // namespace sendonce
