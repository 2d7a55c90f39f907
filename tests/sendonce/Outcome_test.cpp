// The rules a schedule is judged by, on evidence written here: a clean outcome passes, and each way of
// breaking a rule is named.

#include "Outcome.h"

#include <gtest/gtest.h>

#include <functional>

namespace sendonce {

namespace {

using nlohmann::json;

// Builds a row that counts as uploaded and lies outside the dustbin. picture_held_back is left
// out, so Violations takes it as false until a test sets it.
json OutcomeRow(int row, const char* title, double price, const char* description, int64_t numberId, const char* iid) {
    return {{"row", row},       {"title", title},        {"price", price},       {"description", description},
            {"server_id", iid}, {"number_id", numberId}, {"upload_status", 100}, {"sync_status", 0},
            {"failure", ""},    {"dustbin", false}};
}

// Wraps the pictures in the two-level list that CheckItemPictures looks for; the default is an
// empty inner list.
json OutcomeItem(int64_t numIid, const char* title, const char* iid, json pictures = json::array()) {
    return {{"num_iid", numIid}, {"title", title}, {"iid", iid}, {"item_imgs", {{"item_img", pictures}}}};
}

// Two local goods share a title (a copy published again), a third has its own; one unrelated item.
Evidence CleanEvidence() {
    Evidence e;
    e.setup = json::array({{{"row", 1}, {"title", "甲"}, {"price", 1.5}, {"marker", "<p>一</p>"}},
                           {{"row", 2}, {"title", "甲"}, {"price", 2.5}, {"marker", "<p>二</p>"}},
                           {{"row", 3}, {"title", "乙"}, {"price", 3.5}, {"marker", "<p>三</p>"}}});
    // Row 1 carries text before its marker, as containing the marker is enough. Row 9 is not in
    // setup, so its title and price are not judged, but its item number still takes part in the
    // search for doubles.
    e.rows = json::array({OutcomeRow(1, "甲", 1.5, "前<p>一</p>", 11, "i11"),
                          OutcomeRow(2, "甲", 2.5, "<p>二</p>", 12, "i12"),
                          OutcomeRow(3, "乙", 3.5, "<p>三</p>", 13, "i13"), OutcomeRow(9, "别的", 1, "", 50, "i50")});
    e.items = json::array({OutcomeItem(11, "甲", "i11", json::array({{{"position", 0}}, {{"position", 1}}})),
                           OutcomeItem(12, "甲", "i12"), OutcomeItem(13, "乙", "i13"), OutcomeItem(50, "别的", "i50")});
    e.space = json::array({{{"picture_id", 1}, {"md5", "aa"}}, {{"picture_id", 2}, {"md5", "bb"}}});
    // Picture 1 is old, so picture 2 is the new one whose digest gets judged.
    e.spaceBefore = {1};
    return e;
}

}  // namespace

// Starts from evidence that gives no line, then breaks one thing per case and looks for the line
// naming it. The indexes follow CleanEvidence: rows[2] is row 3 and items[2] is item 13, so
// reordering the lists there changes what the cases break.
TEST(SendOnceOutcome, ACleanOutcomeHoldsAndEveryBrokenRuleIsNamed) {
    EXPECT_TRUE(Violations(CleanEvidence()).empty());

    struct Case {
        const char* name;
        std::function<void(Evidence&)> breakIt;
        // A part of the expected line. Other lines may accompany it: erasing item 13 also leaves
        // its title with 0 items for 1 goods.
        const char* named;
    };
    const Case cases[] = {
        {"a second item of a goods", [](Evidence& e) { e.items.push_back(OutcomeItem(14, "乙", "i14")); },
         "2 items titled \"乙\" on the marketplace for 1 local goods"},
        {"a goods not uploaded", [](Evidence& e) { e.rows[2]["upload_status"] = 300; },
         "is not uploaded after the faults were cleared"},
        {"an item missing", [](Evidence& e) { e.items.erase(2); }, "names no item of the marketplace"},
        {"two rows naming one item",
         [](Evidence& e) {
             // Both ids move to item 11, which has the same title as row 2, so the title and iid
             // checks stay quiet and the shared item is the single broken rule.
             e.rows[1]["number_id"] = 11;
             e.rows[1]["server_id"] = "i11";
         },
         "rows 1 and 2 both name item 11"},
        {"a row naming another goods' item", [](Evidence& e) { e.rows[2]["number_id"] = 50; },
         "names item 50, titled \"别的\""},
        {"an iid that is not the item's", [](Evidence& e) { e.rows[0]["server_id"] = "i99"; },
         "its ServerId i99 is not the iid of item 11"},
        {"a position with two pictures",
         [](Evidence& e) {
             // Item 11 already has a picture at position 1, so this one raises the count there to
             // 2.
             e.items[0]["item_imgs"]["item_img"].push_back({{"position", 1}});
         },
         "two main pictures at position 1"},
        {"a property value with two pictures",
         [](Evidence& e) {
             e.items[2]["prop_imgs"] = {
                 {"prop_img", json::array({{{"properties", "1627207:28320"}}, {{"properties", "1627207:28320"}}})}};
         },
         "two pictures of the property value 1627207:28320"},
        {"a picture in the space twice",
         [](Evidence& e) {
             // Pictures 2 and 3 are both new with digest bb. Picture 2 triggers the line and the
             // count is then reset, so picture 3 adds no second one.
             e.space.push_back({{"picture_id", 3}, {"md5", "bb"}});
         },
         "the picture space holds the picture bb 2 times"},
        {"an orphan imported by the download",
         [](Evidence& e) { e.rows.push_back(OutcomeRow(10, "乙", 3.5, "", 0, "")); },
         "the store holds 2 rows titled \"乙\""},
        {"a lost title", [](Evidence& e) { e.rows[2]["title"] = "丙"; }, "the local title became \"丙\""},
        {"a lost price", [](Evidence& e) { e.rows[2]["price"] = 9.0; }, "the local price became 9"},
        {"a lost description", [](Evidence& e) { e.rows[0]["description"] = "<p>别</p>"; },
         "the local description lost its text"},
        {"a row gone", [](Evidence& e) { e.rows.erase(0); }, "row 1 (甲) is gone from the store"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next.
        Evidence evidence = CleanEvidence();
        c.breakIt(evidence);
        const std::vector<std::string> found = Violations(evidence);
        bool named = false;
        for (const std::string& line : found)
            named = named || line.find(c.named) != std::string::npos;
        EXPECT_TRUE(named) << c.name << ": " << testing::PrintToString(found);
    }
}

// A goods waiting on a description picture whose upload got no answer may stay off the marketplace, but
// it is still never doubled.
TEST(SendOnceOutcome, AGoodsHeldBackForAPictureMayBeMissingButNeverDoubled) {
    Evidence waiting = CleanEvidence();
    // Row 3 now looks like a goods without an item: not uploaded, no ids, and flagged as held
    // back, which makes the loop over the goods skip it without a line.
    waiting.rows[2]["upload_status"] = 300;
    waiting.rows[2]["number_id"] = 0;
    waiting.rows[2]["server_id"] = "";
    waiting.rows[2]["picture_held_back"] = true;
    // This removes item 13, leaving 0 items for 1 local goods. Without the flag that shortfall
    // would be reported.
    waiting.items.erase(2);
    EXPECT_TRUE(Violations(waiting).empty()) << testing::PrintToString(Violations(waiting));

    // Two items now face one goods. The surplus is tested ahead of the held-back excuse, so the
    // flag does not hide it.
    waiting.items.push_back(OutcomeItem(13, "乙", "i13"));
    waiting.items.push_back(OutcomeItem(14, "乙", "i14"));
    const std::vector<std::string> found = Violations(waiting);
    // ASSERT stops the test here if the count is off, since found[0] is read next.
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(found);
    EXPECT_EQ(found[0], "2 items titled \"乙\" on the marketplace for 1 local goods");
}

// The log's requests of one method are the same request when they name the same thing: the same place of
// one item, the same picture or video, the same trade; another method, another item or another place is
// another request. A request the stand-in held counts as late only past the client's wait.
TEST(SendOnceOutcome, ARequestIsReceivedTwiceOnlyForTheSameThingAndLateOnlyPastTheWait) {
    // The method is written in both places because ReceivedTwice reads it from params and HeldPast
    // from zop_method. params is taken by value, so joinAt1 can be reused.
    const auto request = [](const char* method, json params, int heldMs = 0) {
        params["method"] = method;
        json entry = {{"zop_method", method}, {"params", params}};
        if (heldMs > 0)
            entry["fault_delay_ms"] = heldMs;
        return entry;
    };
    struct Case {
        const char* name;
        json requests;
        const char* method;
        // Counts lines, not requests: the three consigns of the last case name two trades, and the
        // repeated one gives 1.
        size_t twice;
    };
    // The values are strings because ReceivedTwice reads them through Text, which throws on a
    // number.
    const json joinAt1 = {{"num_iid", "11"}, {"position", "1"}};
    const Case cases[] = {
        {"one join", json::array({request("zanvel.item.joint.img", joinAt1)}), "zanvel.item.joint.img", 0},
        {"the same place twice",
         json::array({request("zanvel.item.joint.img", joinAt1), request("zanvel.item.joint.img", joinAt1)}),
         "zanvel.item.joint.img", 1},
        {"two places",
         json::array({request("zanvel.item.joint.img", joinAt1),
                      request("zanvel.item.joint.img", {{"num_iid", "11"}, {"position", "2"}})}),
         "zanvel.item.joint.img", 0},
        {"two items",
         json::array({request("zanvel.item.joint.img", joinAt1),
                      request("zanvel.item.joint.img", {{"num_iid", "12"}, {"position", "1"}})}),
         "zanvel.item.joint.img", 0},
        {"another method",
         json::array({request("zanvel.item.joint.img", joinAt1), request("zanvel.item.img.upload", joinAt1)}),
         "zanvel.item.joint.img", 0},
        {"a delete twice",
         json::array({request("zanvel.item.video.delete", {{"num_iid", "11"}, {"id", "7"}}),
                      request("zanvel.item.video.delete", {{"num_iid", "11"}, {"id", "7"}})}),
         "zanvel.item.video.delete", 1},
        {"a consign twice, the log in its object",
         json{{"requests", json::array({request("zanvel.delivery.send", {{"tid", "5300000001"}}),
                                        request("zanvel.delivery.send", {{"tid", "5300000001"}}),
                                        request("zanvel.delivery.send", {{"tid", "5300000002"}})})}},
         "zanvel.delivery.send", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReceivedTwice(c.requests, c.method).size(), c.twice) << c.name;

    // Held 300 and 4500 ms against a wait of 2000: the first is within it and the second past it.
    const json held = json::array({request("zanvel.item.joint.img", joinAt1, 300),
                                   request("zanvel.item.video.upload", {{"video_id", "3"}}, 4500)});
    EXPECT_FALSE(HeldPast(held, "zanvel.item.joint.img", 2000)) << "held within the wait";
    EXPECT_TRUE(HeldPast(held, "zanvel.item.video.upload", 2000));
    EXPECT_FALSE(HeldPast(held, "zanvel.item.img.upload", 2000)) << "no such request";
}

}  // namespace sendonce
