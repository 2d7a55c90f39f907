#pragma once
// What a schedule must leave behind, checked on the stand-in's own lists and the store's rows after the
// final re-upload and download: every local goods at most once on the marketplace and, once uploaded,
// exactly once; the store's ids naming the goods' own item and no item named by two rows; no picture
// doubled on an item or in the picture space; no local edit lost. Pure functions, any thread.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sendonce {

struct Evidence {
    nlohmann::json setup;           // the setup phase's rows: row, title, price, marker
    nlohmann::json rows;            // every row of the store at the end (ChildRound.h)
    nlohmann::json items;           // the member's items (GET /__control/items)
    nlohmann::json space;           // the member's live space pictures (GET /__control/space)
    std::set<int64_t> spaceBefore;  // picture ids of the space before the schedule
};

// One line per broken rule; empty when all hold.
std::vector<std::string> Violations(const Evidence& evidence);

// The requests of `method` in the stand-in's request log (GET /__control/requests) that reached the
// marketplace more than once for the same thing: the same place of an item, the same picture or video, the
// same trade. One line per such thing.
std::vector<std::string> ReceivedTwice(const nlohmann::json& requests, const std::string& method);
// Whether the log shows a request of `method` the stand-in held longer than `waitMs` before carrying it out.
bool HeldPast(const nlohmann::json& requests, const std::string& method, int waitMs);

}  // namespace sendonce
