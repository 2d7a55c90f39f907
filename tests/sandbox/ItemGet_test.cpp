// One item with the fields asked for: the page address alone, the two ids alone, or the whole item
// with its pictures on the picture host.

#include "ShopTest.h"

// Asks zanvel.item.get for single items and follows the addresses in the answers back to the
// sandbox's own HTTP server. GetItem asks by numeric id with a field list, Body unwraps the
// answer, and HostPath leaves the part of an address that the already connected client can
// request. Checks on fixed ids such as 4100000001 come before any SetShop, which fills the shop
// with generated items; those are found through AllItems instead.
class ItemGet : public ShopTest {};

TEST_F(ItemGet, FieldListsChooseWhatTheAnswerHolds) {
    struct Case {
        const char* fields;
        std::set<std::string> keys;
    };
    // Above 2147483647, the largest signed 32-bit value, so ids need int64_t throughout.
    const int64_t numIid = 4100000001;
    // Blanks around names are ignored, and a dotted name brings in its outer field: location.city
    // gives location, while video.previewurl gives videos.
    for (const Case& c : {Case{"detail_url ", {"detail_url"}}, Case{"iid,num_iid", {"iid", "num_iid"}},
                          Case{" title , price ", {"title", "price"}},
                          Case{"location.city,video.previewurl", {"location", "videos"}}}) {
        const nlohmann::json item = Body("zanvel.item.get", GetItem(numIid, c.fields))["item"];
        std::set<std::string> keys;
        for (const auto& [key, value] : item.items())
            keys.insert(key);
        // Comparing whole sets catches a field that was not asked for as well as one that is
        // missing.
        EXPECT_EQ(keys, c.keys) << c.fields;
    }
    const nlohmann::json page = Body("zanvel.item.get", GetItem(numIid, "detail_url "))["item"];
    EXPECT_EQ(page["detail_url"], Sandbox().BaseUrl() + "/item.htm?id=4100000001");
    const nlohmann::json ids = Body("zanvel.item.get", GetItem(numIid, "iid,num_iid"))["item"];
    EXPECT_EQ(ids["num_iid"], numIid);
    EXPECT_EQ(ids["iid"], "a1f3c5e7b9d0a2c4e6f8b0d2a4c6e8f0");
}

TEST_F(ItemGet, TheFullListGivesTheWholeItemWithServedPictures) {
    const nlohmann::json item = Body("zanvel.item.get", GetItem(4100000001, kFullItemFields))["item"];
    // Only presence is checked, so a field may be empty and still pass.
    for (const char* key :
         {"iid",          "num_iid",       "title",          "outer_id",     "nick",
          "type",         "cid",           "seller_cids",    "props",        "desc",
          "pic_url",      "num",           "valid_thru",     "list_time",    "stuff_status",
          "location",     "price",         "post_fee",       "express_fee",  "ems_fee",
          "has_discount", "freight_payer", "has_invoice",    "has_warranty", "is_lightning_consignment",
          "has_showcase", "modified",      "increment",      "auto_repost",  "approve_status",
          "postage_id",   "auction_point", "property_alias", "item_imgs",    "prop_imgs",
          "skus",         "input_pids",    "input_str",      "is_timing",    "detail_url",
          "videos",       "auto_fill",     "violation"})
        EXPECT_TRUE(item.contains(key)) << key;
    // The price comes as text and the count as a number; a client that reads either as the other
    // type would fail.
    EXPECT_TRUE(item["price"].is_string());
    EXPECT_TRUE(item["num"].is_number_integer());
    EXPECT_EQ(item["location"]["city"], "杭州");
    EXPECT_EQ(item["skus"]["sku"].size(), 2u);
    const std::string picUrl = item["pic_url"].get<std::string>();
    // The main picture must also be the first of the item's pictures.
    EXPECT_EQ(item["item_imgs"]["item_img"][0]["url"], picUrl);
    const httplib::Result picture = client.Http().Get(HostPath(picUrl).c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    const std::string propUrl = item["prop_imgs"]["prop_img"][0]["url"].get<std::string>();
    EXPECT_EQ(client.Http().Get(HostPath(propUrl).c_str())->status, 200);

    // A generated item with a video: its preview picture is served too.
    SetShop(100);
    // Stops at the first item that has a video; the failure after the loop keeps the test from
    // passing when there is none.
    for (const nlohmann::json& listed : AllItems("num_iid")) {
        const nlohmann::json full = Body("zanvel.item.get", GetItem(listed["num_iid"].get<int64_t>(), kFullItemFields));
        // full is const, so each of these keys must exist: an item without a video still has to
        // carry an empty list here.
        const nlohmann::json& videos = full["item"]["videos"]["video"];
        if (videos.empty())
            continue;
        EXPECT_TRUE(videos[0]["video_id"].is_number_integer());
        EXPECT_TRUE(videos[0]["id"].is_number_integer());
        EXPECT_EQ(client.Http().Get(HostPath(videos[0]["previewurl"].get<std::string>()).c_str())->status, 200);
        return;
    }
    ADD_FAILURE() << "no item with a video among the first 100";
}

namespace {

// The pictures a description shows, by the addresses of its src attributes.
std::vector<std::string> DescriptionPictures(const std::string& html) {
    std::vector<std::string> addresses;
    // The searched text is five characters long, so at + 5 is where the address starts. In <img
    // src="a.png"> it is found at 5, the closing quote is at 15, and 15 - 5 - 5 gives the five
    // characters of a.png.
    for (size_t at = html.find("src=\""); at != std::string::npos; at = html.find("src=\"", at + 5)) {
        const size_t end = html.find('"', at + 5);
        // An address without a closing quote is dropped and ends the scan.
        if (end == std::string::npos)
            break;
        addresses.push_back(html.substr(at + 5, end - at - 5));
    }
    return addresses;
}

}  // namespace

TEST_F(ItemGet, DescriptionsShowTheirPicturesByAbsoluteAddressesSomeOnAnotherSite) {
    const std::string base = Sandbox().BaseUrl();
    // The same server under another host name and path, so that to a client the picture seems to
    // lie on a different site.
    const std::string otherSite = "http://localhost:" + std::to_string(Sandbox().Port()) + "/website/";
    const std::string handWritten =
        Body("zanvel.item.get", GetItem(4100000001, "desc"))["item"]["desc"].get<std::string>();
    EXPECT_EQ(DescriptionPictures(handWritten), std::vector<std::string>{base + "/imgextra/i1/1001/20001.png"})
        << handWritten;

    SetShop(20);
    int items = 0;
    for (const nlohmann::json& listed : AllItems("num_iid")) {
        const int64_t numIid = listed["num_iid"].get<int64_t>();
        // Smaller ids are skipped without being counted, and the final check on items then demands
        // that 20 were really examined.
        if (numIid < kAbove32Bits)
            continue;
        ++items;
        const std::string desc = Body("zanvel.item.get", GetItem(numIid, "desc"))["item"]["desc"].get<std::string>();
        const std::vector<std::string> pictures = DescriptionPictures(desc);
        ASSERT_EQ(pictures.size(), 2u) << desc;
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(pictures[0].rfind(base + "/imgextra/i2/", 0), 0u) << pictures[0];
        EXPECT_EQ(pictures[1], otherSite + "gen/item-" + std::to_string(numIid) + ".jpg");
        // Both are served: the host part is the stand-in's port either way.
        for (const std::string& address : pictures) {
            // Keeps the path alone: after http: the double slash is at 5, so the search for the
            // next slash starts at 7, inside the host name.
            const std::string path = address.substr(address.find('/', address.find("//") + 2));
            const httplib::Result picture = client.Http().Get(path.c_str());
            ASSERT_TRUE(picture) << address;
            EXPECT_EQ(picture->status, 200) << address;
            // A status of 200 with an empty or tiny body would not count as a picture.
            EXPECT_GT(picture->body.size(), 64u) << address;
        }
    }
    EXPECT_EQ(items, 20);
}

TEST_F(ItemGet, ByItemIdAsWellAsByNumericId) {
    const nlohmann::json item =
        Body("zanvel.item.get",
             Call("zanvel.item.get", {{"fields", "num_iid,title"}, {"iid", "b2e4d6f8a0c2e4f6a8b0c2d4e6f8a0b2"}}));
    EXPECT_EQ(item["item"]["num_iid"], 4100000002);
}

TEST_F(ItemGet, UnknownItemsAndMissingArgumentsAreRefused) {
    struct Case {
        const char* name;
        sandboxtest::Params params;
        int code;
    };
    // 40 stands for an argument that is absent, 41 for one that is present but names nothing
    // usable. 41000x must be refused as a whole, not read as 41000, and an unknown nick is refused
    // even though the item exists.
    for (const Case& c :
         {Case{"UnknownNumericId", {{"fields", "title"}, {"num_iid", "4100000999"}}, 41},
          Case{"UnknownItemId", {{"fields", "title"}, {"iid", "ffff"}}, 41}, Case{"NoId", {{"fields", "title"}}, 40},
          Case{"NoFields", {{"num_iid", "4100000001"}}, 40},
          Case{"IdNotANumber", {{"fields", "title"}, {"num_iid", "41000x"}}, 41},
          Case{"UnknownSeller", {{"fields", "title"}, {"num_iid", "4100000001"}, {"nick", "nobody"}}, 41}}) {
        const nlohmann::json answer = Call("zanvel.item.get", c.params);
        EXPECT_EQ(ErrorCode(answer), c.code) << c.name << ": " << answer.dump();
    }
    // The arguments are good and only the session is left out, so 26 can come from nothing else.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.item.get", {{"fields", "title"}, {"num_iid", "4100000001"}})), 26);
}
