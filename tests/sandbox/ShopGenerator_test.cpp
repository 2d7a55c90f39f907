// The demo shop made from the seed file: the same on every run, of the promised size and kinds of items,
// with pictures the picture host serves and that decode.

#include "ShopTest.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <algorithm>
#include <map>

// Reads the demo shop back through the gateway and the control interface and checks it as a whole:
// its size, unique ids, repeatable content, the make-up of SKUs, and pictures that decode. Lists
// come from AllItems, full items from Body with GetItem, and SetShop replaces the shop by one of
// the given size. Features that only some items have are counted over the shop and compared with a
// lower bound, so a change to the generator or its seed can move these counts.
class ShopGenerator : public ShopTest {};

TEST_F(ShopGenerator, DemoSellerHasMoreThanAThousandItemsWithIdsAboveThirtyTwoBits) {
    const std::vector<nlohmann::json> items = AllItems("iid,num_iid,title,outer_id,modified");
    EXPECT_EQ(items.size(), 1202u) << "1,200 generated items and the two written by hand";
    std::set<int64_t> numIids;
    std::set<std::string> iids;
    int above = 0, chinese = 0, emptyOuterIds = 0;
    for (const nlohmann::json& item : items) {
        const int64_t numIid = item.at("num_iid").get<int64_t>();
        numIids.insert(numIid);
        iids.insert(item.at("iid").get<std::string>());
        above += numIid > kAbove32Bits;
        const std::string title = item.at("title").get<std::string>();
        // In UTF-8 the common Chinese characters start with a byte from 0xE4 to 0xE9, and the
        // bytes that follow stay below 0xC0, so one byte of 0xE4 or more is enough. The cast
        // matters because char may be signed, and such a byte would then be negative.
        chinese +=
            std::any_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE4; });
        emptyOuterIds += item.at("outer_id").get<std::string>().empty();
        // 19 characters is the length of a time written as yyyy-MM-dd HH:mm:ss.
        EXPECT_EQ(item.at("modified").get<std::string>().size(), 19u);
    }
    EXPECT_EQ(numIids.size(), items.size()) << "numeric ids are unique";
    EXPECT_EQ(iids.size(), items.size()) << "item ids are unique";
    // The two items written by hand have smaller ids, which the next test uses to tell them from
    // the generated ones.
    EXPECT_EQ(above, 1200);
    EXPECT_EQ(chinese, 1202);
    EXPECT_GT(emptyOuterIds, 100);
    EXPECT_LT(emptyOuterIds, 400);
}

TEST_F(ShopGenerator, TheSameSeedGivesTheSameShopAndALargerShopBeginsWithTheSmallerOne) {
    std::vector<nlohmann::json> first = AllItems("iid,num_iid,title,outer_id,modified");
    // SetShop makes generated items only, so those written by hand must go before the two lists
    // can be equal.
    std::erase_if(first, [](const nlohmann::json& item) { return item["num_iid"].get<int64_t>() < kAbove32Bits; });
    ASSERT_EQ(first.size(), 1200u) << "the items written by hand left out";
    SetShop(1200);
    // Compares the vectors whole, so the order of the items has to be the same as well as their
    // fields.
    EXPECT_EQ(AllItems("iid,num_iid,title,outer_id,modified"), first) << "generated again, item for item";
    SetShop(300);
    const std::vector<nlohmann::json> small = AllItems("num_iid,title");
    SetShop(600);
    const std::vector<nlohmann::json> large = AllItems("num_iid,title");
    // Looks titles up by id, so the check does not depend on where the larger shop lists an item.
    // An id it lacks gives an empty title to compare.
    std::map<int64_t, std::string> titles;
    for (const nlohmann::json& item : large)
        titles[item["num_iid"].get<int64_t>()] = item["title"].get<std::string>();
    ASSERT_EQ(small.size(), 300u);
    for (const nlohmann::json& item : small)
        EXPECT_EQ(titles[item["num_iid"].get<int64_t>()], item["title"].get<std::string>());

    // A second stand-in, started on its own, makes the same shop.
    test::SandboxProcess other;
    ASSERT_TRUE(other.Start()) << other.Error().toStdString();
    sandboxtest::WireClient otherClient(other);
    const std::string otherSession = otherClient.LoginSession("demoseller", "demo1234");
    // This item is read from the shop of 600 left by the last SetShop, the other one from a newly
    // started process with its full shop. Equal fields therefore show that an item depends neither
    // on the process nor on the size of the shop. The item chosen must be among the first 600.
    const nlohmann::json mine = Body("zanvel.item.get", GetItem(first[7]["num_iid"].get<int64_t>(), kFullItemFields));
    const nlohmann::json theirs = otherClient.Zop(
        "zanvel.item.get", {{"fields", kFullItemFields}, {"num_iid", first[7]["num_iid"].dump()}}, otherSession);
    ASSERT_TRUE(theirs.contains("item_get_response")) << theirs.dump();
    EXPECT_EQ(mine["item"]["title"], theirs["item_get_response"]["item"]["title"]);
    EXPECT_EQ(mine["item"]["skus"], theirs["item_get_response"]["item"]["skus"]);
    EXPECT_EQ(mine["item"]["iid"], theirs["item_get_response"]["item"]["iid"]);
}

// The demo shop of the data file holds values of the seller's own (a negative value id) in every place of
// a SKU's pairs, several in one SKU, on two sale properties of one goods, and goods with no other value;
// each pair is named by its own entry, and no property picture names a value the item does not have.
TEST_F(ShopGenerator, TheSellersOwnValuesStandInEveryPlaceOfTheDemoShop) {
    const nlohmann::json items = Sandbox().ControlGet("/__control/items?nick=demoseller")["items"];
    EXPECT_EQ(items.size(), 1202u);
    int first = 0, middle = 0, last = 0, several = 0, twoProperties = 0, only = 0;
    for (const nlohmann::json& item : items) {
        const nlohmann::json& skus = item["skus"]["sku"];
        std::set<std::string> pairs, ownProperties;
        bool own = false, allOwn = true;
        for (const nlohmann::json& sku : skus) {
            const std::string properties = sku["properties"].get<std::string>();
            // The semicolon in front lets the first entry be found like the others, as ";pair:".
            // Without both marks the pair 1:2 would also be found inside 11:2 or 1:28.
            const std::string names = ";" + sku["properties_name"].get<std::string>();
            std::vector<std::string> list;
            // Splits the pairs at the semicolons: "1:2;3:-4" has length 8 and gives "1:2" from 0
            // and "3:-4" from 4, then from becomes 9 and the loop ends. The smaller of find and
            // size takes care of the last pair, which has no semicolon after it.
            for (size_t from = 0; from <= properties.size();) {
                const size_t end = std::min(properties.find(';', from), properties.size());
                list.push_back(properties.substr(from, end - from));
                from = end + 1;
            }
            int inSku = 0;
            for (size_t i = 0; i < list.size(); ++i) {
                pairs.insert(list[i]);
                EXPECT_NE(names.find(";" + list[i] + ":"), std::string::npos) << list[i] << " in " << names;
                // A negative value id follows the colon directly, as in 3:-4, so ":-" marks a
                // value of the seller's own.
                if (list[i].find(":-") == std::string::npos) {
                    allOwn = false;
                    continue;
                }
                own = true;
                ++inSku;
                ownProperties.insert(list[i].substr(0, list[i].find(':')));
                // Places count only in a SKU with several pairs. Of three pairs, 0 is first, 1 is
                // middle and 2 is last; of two there is no middle; a single pair counts for none
                // of them.
                first += i == 0 && list.size() > 1;
                middle += i > 0 && i + 1 < list.size();
                last += i > 0 && i + 1 == list.size();
            }
            several += inSku > 1;
        }
        // The set was filled across the item's SKUs, so the two properties may come from different
        // SKUs.
        twoProperties += ownProperties.size() > 1;
        // allOwn starts as true and stays so for an item without SKUs; own keeps such an item from
        // being counted.
        only += own && allOwn;
        // A property picture shows a value the item has (an auction has no SKUs, its values are among its
        // properties).
        const std::string props = ";" + item["props"].get<std::string>() + ";";
        // Has to follow the SKU loop, since pairs must already hold the values of all the item's
        // SKUs.
        for (const nlohmann::json& image : item["prop_imgs"]["prop_img"]) {
            const std::string pair = image["properties"].get<std::string>();
            EXPECT_TRUE(pairs.count(pair) || props.find(";" + pair + ";") != std::string::npos)
                << item["title"] << " " << pair;
        }
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(middle, 0);
    EXPECT_GT(last, 0);
    EXPECT_GT(several, 0);
    EXPECT_GT(twoProperties, 0);
    EXPECT_GT(only, 0);
}

TEST_F(ShopGenerator, ItemsCarrySkusAliasesCustomValuesPicturesAndVideos) {
    // Each item is fetched in full by a call of its own, so a smaller shop keeps the test short.
    // It also leaves out the items written by hand, whose ids would fail the check against
    // kAbove32Bits below.
    SetShop(200);
    int withSkus = 0, withAlias = 0, withCustom = 0, withVideo = 0, withPropImgs = 0, picUrlNotFirst = 0, timing = 0;
    std::map<std::string, int> pictureUse;
    std::set<std::string> statuses;
    for (const nlohmann::json& listed : AllItems("num_iid")) {
        const nlohmann::json item =
            Body("zanvel.item.get", GetItem(listed["num_iid"].get<int64_t>(), kFullItemFields))["item"];
        statuses.insert(item["approve_status"].get<std::string>());
        timing += item["is_timing"].get<bool>();
        const nlohmann::json& skus = item["skus"]["sku"];
        withSkus += !skus.empty();
        withAlias += !item["property_alias"].get<std::string>().empty();
        bool custom = false;
        for (const nlohmann::json& sku : skus) {
            const std::string properties = sku["properties"].get<std::string>();
            custom = custom || properties.find(":-") != std::string::npos;
            // Every pair of the properties has its entry pid:vid:property:value in the names.
            EXPECT_NE(sku["properties_name"].get<std::string>().find(properties.substr(0, properties.find(';'))),
                      std::string::npos);
            EXPECT_TRUE(sku["quantity"].is_number_integer());
            EXPECT_TRUE(sku["price"].is_string());
        }
        withCustom += custom;
        withVideo += !item["videos"]["video"].empty();
        withPropImgs += !item["prop_imgs"]["prop_img"].empty();
        const nlohmann::json& images = item["item_imgs"]["item_img"];
        // ASSERT and not EXPECT, because images[0] is read further down and an empty list has no
        // such element.
        ASSERT_GE(images.size(), 1u);
        ASSERT_LE(images.size(), 5u);
        bool picUrlIsAnImage = false;
        for (const nlohmann::json& image : images) {
            picUrlIsAnImage = picUrlIsAnImage || image["url"] == item["pic_url"];
            ++pictureUse[image["url"].get<std::string>()];
        }
        EXPECT_TRUE(picUrlIsAnImage) << item["pic_url"];
        // The main picture must be among the item's images but need not be the first, and the shop
        // has to offer that case too.
        picUrlNotFirst += images[0]["url"] != item["pic_url"];
        EXPECT_GT(item["num_iid"].get<int64_t>(), kAbove32Bits);
        EXPECT_EQ(item["nick"], "demoseller");
        EXPECT_TRUE(item["price"].is_string());
        EXPECT_TRUE(item["location"].contains("city"));
    }
    EXPECT_EQ(statuses, (std::set<std::string>{"instock", "onsale"}));
    EXPECT_GT(timing, 0);
    EXPECT_GT(withSkus, 40);
    EXPECT_GT(withAlias, 5);
    EXPECT_GT(withCustom, 5);
    EXPECT_GT(withVideo, 3);
    EXPECT_GT(withPropImgs, 5);
    EXPECT_GT(picUrlNotFirst, 5);
    int shared = 0;
    for (const auto& [url, uses] : pictureUse)
        shared += uses > 1;
    EXPECT_GT(shared, 5) << "some pictures belong to several items";

    // Every picture is served as a PNG (a format the marketplace takes back when a client re-sends it),
    // decodes as one, and differs from the others.
    std::set<std::string> digests;
    int fetched = 0;
    for (const auto& [url, uses] : pictureUse) {
        // Fetches at most 80 pictures, in the order of their addresses since the map is sorted.
        if (++fetched > 80)
            break;
        const httplib::Result picture = client.Http().Get(HostPath(url).c_str());
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->status, 200) << url;
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png") << url;
        const QImage image =
            QImage::fromData(QByteArray(picture->body.data(), static_cast<int>(picture->body.size())), "PNG");
        EXPECT_FALSE(image.isNull()) << url;
        EXPECT_EQ(image.size(), QSize(12, 12)) << url;
        digests.insert(sandboxtest::Md5Hex(picture->body));
    }
    // Equal pictures would share a digest and make the set smaller than the number fetched, which
    // is 80 or all of them if there are fewer.
    EXPECT_EQ(digests.size(), std::min<size_t>(80, pictureUse.size()));
}

TEST_F(ShopGenerator, ControlRefusesAnUnknownMemberOrAnImpossibleCount) {
    EXPECT_THROW(Sandbox().ControlPost("/__control/shop", {{"nick", "nobody"}, {"items", 5}}), std::runtime_error);
    EXPECT_THROW(Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"items", -1}}), std::runtime_error);
    EXPECT_THROW(Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"items", 1000000}}),
                 std::runtime_error);
    SetShop(3);
    EXPECT_EQ(AllItems("num_iid").size(), 3u);
    Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"reset", true}});
    // The reset brings back the 1,200 generated items and also the two written by hand, which the
    // shop of three did not have.
    EXPECT_EQ(AllItems("num_iid").size(), 1202u);
}
