// Publishing: a new item added, read back and updated, with its SKUs and custom values; the main
// picture must be one of the seller's own.

#include "ShopTest.h"

namespace {

// The parameters the client sends for an item, every one of them.
sandboxtest::Params PublishParams() {
    // The four sku_ lists run side by side: a comma ends each entry, and entry n of each describes
    // SKU n. Here the second SKU has quantity 7, price 92.00 and, from "A,,", an empty outer id.
    // Inside an SKU a semicolon parts the pairs, and a part that starts with $ gives a property
    // and a value by name. There is no pic_path, so a test that needs a main picture adds it.
    return {{"approve_status", "onsale"},
            {"outer_id", "NEW-001"},
            {"props", "20000:3001001;1627207:28326"},
            {"price", "88.50"},
            {"type", "fixed"},
            {"stuff_status", "new"},
            {"title", "新款 青瓷 对杯 礼盒装"},
            {"desc", "<p>礼盒装对杯</p>"},
            {"location.state", "浙江"},
            {"location.city", "杭州"},
            {"freight_payer", "buyer"},
            {"seller_cids", ",502,"},
            {"post_fee", "10.00"},
            {"express_fee", "15.00"},
            {"ems_fee", "25.00"},
            {"list_time", ""},
            {"increment", "0.00"},
            {"property_alias", "1627207:28326:中国红"},
            {"input_pids", ""},
            {"input_str", ""},
            {"auto_fill", "no_mark"},
            {"second_kill", ""},
            {"cid", "1601"},
            {"num", "10"},
            {"valid_thru", "7"},
            {"auction_point", "0"},
            {"postage_id", "0"},
            {"has_invoice", "true"},
            {"has_warranty", "false"},
            {"is_lightning_consignment", "false"},
            {"auto_repost", "true"},
            {"has_showcase", "false"},
            {"has_discount", "false"},
            {"sku_properties", "1627207:28326;20509:28383,20509:28384;$颜色分类:天空蓝,"},
            {"sku_quantities", "5,7,"},
            {"sku_prices", "88.50,92.00,"},
            {"sku_outer_ids", "A,,"}};
}

}  // namespace

class ItemPublish : public ShopTest {};

TEST_F(ItemPublish, AnAddedItemIsListedReadBackAndUpdated) {
    // A fresh copy of the full set, which the test may change freely; only the main picture has to
    // be added.
    sandboxtest::Params params = PublishParams();
    params["pic_path"] = "i1/1001/20001.png";
    const nlohmann::json added = Body("zanvel.item.vip.add", Call("zanvel.item.vip.add", params))["item"];
    // Read as 64 bits, since the number lies above the 32-bit range, as the next check asks. It is
    // the key for the reads and the update that follow.
    const int64_t numIid = added["num_iid"].get<int64_t>();
    EXPECT_GT(numIid, kAbove32Bits);
    EXPECT_EQ(added["iid"].get<std::string>().size(), 32u);
    // 19 characters is the length of a time such as 2099-01-01 09:00:00.
    EXPECT_EQ(added["created"].get<std::string>().size(), 19u);

    // The two words of q both stand in the new title. Exactly one hit shows that the new item is
    // found and that no other item on sale matches.
    const nlohmann::json listed =
        Body("zanvel.items.download", Call("zanvel.items.download", {{"approve_status", "onsale"},
                                                                     {"q", "青瓷 对杯"},
                                                                     {"page_no", "1"},
                                                                     {"page_size", "999"},
                                                                     {"start_date", ""},
                                                                     {"end_date", ""}}));
    ASSERT_EQ(Items(listed).size(), 1u);
    EXPECT_EQ(Items(listed)[0]["num_iid"], numIid);

    nlohmann::json item = Body("zanvel.item.get", GetItem(numIid, kFullItemFields))["item"];
    EXPECT_EQ(item["title"], "新款 青瓷 对杯 礼盒装");
    EXPECT_EQ(item["price"], "88.50");
    EXPECT_EQ(item["location"]["state"], "浙江");
    EXPECT_EQ(item["has_invoice"], true);
    // 5 and 7 from sku_quantities make 12; the num of 10 that was sent gives way to this sum.
    EXPECT_EQ(item["num"], 12) << "the SKUs' quantities together";
    EXPECT_EQ(item["pic_url"], Sandbox().BaseUrl() + "/imgextra/i1/1001/20001.png");
    EXPECT_EQ(item["item_imgs"]["item_img"][0]["position"], 0);
    const nlohmann::json& skus = item["skus"]["sku"];
    ASSERT_EQ(skus.size(), 2u);
    EXPECT_EQ(skus[0]["properties"], "1627207:28326;20509:28383");
    // Each pair is followed by its property's name and its value's name. 中国红 comes from
    // property_alias, which renames value 28326 for this item.
    EXPECT_EQ(skus[0]["properties_name"], "1627207:28326:颜色分类:中国红;20509:28383:容量:350ml");
    EXPECT_EQ(skus[0]["outer_id"], "A");
    // The second SKU was sent as 20509:28384;$颜色分类:天空蓝. The named property is resolved to 1627207
    // and its pair is put after the ordinary one.
    EXPECT_EQ(skus[1]["properties"], "20509:28384;1627207:-1") << "the custom value gets a negative value id";
    EXPECT_EQ(skus[1]["properties_name"], "20509:28384:容量:500ml;1627207:-1:颜色分类:天空蓝");
    EXPECT_EQ(skus[1]["quantity"], 7);
    EXPECT_EQ(skus[1]["price"], "92.00");
    EXPECT_EQ(skus[1]["outer_id"], "");

    // Update by numeric id: the fields change, the SKUs are replaced, the main picture stays.
    sandboxtest::Params update = PublishParams();
    // The set is sent again without a pic_path, which is why the main picture must still be there
    // at the end of this step.
    update["num_iid"] = std::to_string(numIid);
    update["is_replace_sku"] = "true";
    update["title"] = "新款 青瓷 对杯 礼盒装 改";
    update["approve_status"] = "instock";
    // One SKU now takes the place of two, so each of the four lists has to shrink to one entry as
    // well.
    update["sku_properties"] = "1627207:28320;20509:28383,";
    update["sku_quantities"] = "3,";
    update["sku_prices"] = "80.00,";
    update["sku_outer_ids"] = ",";
    const nlohmann::json updated = Body("zanvel.item.vip.update", Call("zanvel.item.vip.update", update))["item"];
    EXPECT_EQ(updated["num_iid"], numIid);
    EXPECT_EQ(updated["iid"], added["iid"]);
    EXPECT_EQ(updated["modified"].get<std::string>().size(), 19u);
    item = Body("zanvel.item.get", GetItem(numIid, kFullItemFields))["item"];
    EXPECT_EQ(item["title"], "新款 青瓷 对杯 礼盒装 改");
    EXPECT_EQ(item["approve_status"], "instock");
    // One SKU, not three: with is_replace_sku set, the old ones are gone and not added to.
    ASSERT_EQ(item["skus"]["sku"].size(), 1u);
    // The alias sent along covers 28326 alone, so 28320 keeps the name 白色.
    EXPECT_EQ(item["skus"]["sku"][0]["properties_name"], "1627207:28320:颜色分类:白色;20509:28383:容量:350ml");
    EXPECT_EQ(item["pic_url"], Sandbox().BaseUrl() + "/imgextra/i1/1001/20001.png");

    // Update by item id alone.
    sandboxtest::Params byIid = {{"iid", added["iid"].get<std::string>()}, {"title", "只改标题"}};
    // With only iid and title sent, the answer still gives the num_iid, which shows that the iid
    // found the same item.
    EXPECT_EQ(Body("zanvel.item.vip.update", Call("zanvel.item.vip.update", byIid))["item"]["num_iid"], numIid);
    EXPECT_EQ(Body("zanvel.item.get", GetItem(numIid, "title"))["item"]["title"], "只改标题");
}

TEST_F(ItemPublish, AFutureListingTimeKeepsTheItemWaitingInTheWarehouse) {
    sandboxtest::Params params = PublishParams();
    // The set still asks for onsale; the future time alone turns this into an item in stock with
    // is_timing set. The add also goes through without a main picture.
    params["list_time"] = "2099-01-01 09:00:00";
    const int64_t numIid = Body("zanvel.item.vip.add", Call("zanvel.item.vip.add", params))["item"]["num_iid"];
    const nlohmann::json item = Body("zanvel.item.get", GetItem(numIid, "approve_status,is_timing,list_time"))["item"];
    EXPECT_EQ(item["approve_status"], "instock");
    EXPECT_EQ(item["is_timing"], true);
    EXPECT_EQ(item["list_time"], "2099-01-01 09:00:00");
}

TEST_F(ItemPublish, AMainPictureOutsideTheSellersPicturesIsRefusedWithItsText) {
    // The text is compared whole, so a change of a single character in the sandbox's answer fails
    // the test.
    const std::string kRefusal = "Item service unavailable:您所传入的商品主图url不属于您的图片空间";
    for (const char* address :
         {"i1/1001/99999.png", "http://img.example.invalid/i1/1001/99999.png", "pictures/x.png"}) {
        // Built anew in each round, so that nothing but the picture address differs from a set
        // that is accepted.
        sandboxtest::Params params = PublishParams();
        params["pic_path"] = address;
        const nlohmann::json answer = Call("zanvel.item.vip.add", params);
        EXPECT_EQ(SubMsg(answer), kRefusal) << address << ": " << answer.dump();
    }
    // Another member's picture is not the seller's either.
    const std::string other = client.LoginSession("卖家小张", "xiaozhang88");
    // The same picture is accepted at the end of this test under the fixture's own session; here
    // only the session differs, so the refusal comes from who owns the picture.
    sandboxtest::Params params = PublishParams();
    params["pic_path"] = "i1/1001/20002.png";
    EXPECT_EQ(SubMsg(client.Zop("zanvel.item.vip.add", params, other)), kRefusal);
    // A refused add adds nothing.
    EXPECT_EQ(AllItems("num_iid").size(), 1202u);
    // The address cut to its picture-server part, as the client sends it, is accepted.
    params = PublishParams();
    // The host in this address is not the one the sandbox runs on. It is accepted all the same, so
    // what counts is the part after /imgextra/.
    params["pic_path"] = "http://127.0.0.1:1/imgextra/i1/1001/20002.png";
    EXPECT_EQ(ErrorCode(Call("zanvel.item.vip.add", params)), 0);
}

// A value of the seller's own sent at its place, with its negative value id and its name after the pairs,
// is named there and keeps its place and id; one sent without a name is named by what was sent.
TEST_F(ItemPublish, ASellersValueIsNamedInItsPlaceOrByItsId) {
    // Each row holds one SKU as sent, then the pairs and the names expected on reading back. In
    // the second row -3 stays -3 and is not renumbered to -1, though it is the only such value. In
    // the row without a name, the id itself serves as the name: 1627207:-1:颜色分类:-1. The last row
    // sends no negative pair, so the value is added at the end with -1.
    const struct {
        const char* name;
        const char* sent;
        const char* properties;
        const char* names;
    } cases[] = {
        {"first, named", "1627207:-1;20509:28383;$颜色分类:天空蓝,", "1627207:-1;20509:28383",
         "1627207:-1:颜色分类:天空蓝;20509:28383:容量:350ml"},
        {"in the middle, its own id kept", "1627207:28326;20610:-3;20509:28383;$款式:礼盒装,",
         "1627207:28326;20610:-3;20509:28383",
         "1627207:28326:颜色分类:中国红;20610:-3:款式:礼盒装;20509:28383:容量:350ml"},
        {"two in one SKU", "1627207:-1;20509:-2;$颜色分类:奶茶色;$容量:1000ml,", "1627207:-1;20509:-2",
         "1627207:-1:颜色分类:奶茶色;20509:-2:容量:1000ml"},
        {"a single pair", "1627207:-4;$颜色分类:樱花粉,", "1627207:-4", "1627207:-4:颜色分类:樱花粉"},
        {"without its name", "1627207:-1;20509:28383,", "1627207:-1;20509:28383",
         "1627207:-1:颜色分类:-1;20509:28383:容量:350ml"},
        {"cut from the pairs, added after them", "20509:28383;$颜色分类:天空蓝,", "20509:28383;1627207:-1",
         "20509:28383:容量:350ml;1627207:-1:颜色分类:天空蓝"},
    };
    for (const auto& c : cases) {
        // Every row publishes an item of its own. As it has one SKU, the other three lists are cut
        // to one entry too; lists of different lengths would be refused.
        sandboxtest::Params params = PublishParams();
        params["pic_path"] = "i1/1001/20001.png";
        params["sku_properties"] = c.sent;
        params["sku_quantities"] = "4,";
        params["sku_prices"] = "90.00,";
        params["sku_outer_ids"] = "S,";
        const nlohmann::json added = Body("zanvel.item.vip.add", Call("zanvel.item.vip.add", params))["item"];
        // Stops the test before the id is read below: on a const json, reading a key that is not
        // there is not allowed.
        ASSERT_TRUE(added.contains("num_iid")) << c.name;
        const nlohmann::json item =
            Body("zanvel.item.get", GetItem(added["num_iid"].get<int64_t>(), kFullItemFields))["item"];
        // A reference into item, which therefore has to live until the checks of this round are
        // done.
        const nlohmann::json& skus = item["skus"]["sku"];
        ASSERT_EQ(skus.size(), 1u) << c.name;
        EXPECT_EQ(skus[0]["properties"], c.properties) << c.name;
        EXPECT_EQ(skus[0]["properties_name"], c.names) << c.name;
    }
}

// One row of the refusal table: the one field of PublishParams that is spoiled, what it is set to,
// and the code expected, 40 for missing or 41 for invalid. The name becomes part of the test's
// name.
struct BadPublish {
    const char* name;
    const char* field;
    const char* value;  // nullptr: left out
    int code;
};

// Takes over the fixture of ItemPublish and adds GetParam(), through which the test body gets its
// row.
class ItemPublishRefuses : public ItemPublish, public testing::WithParamInterface<BadPublish> {};

// Spoils a single field of an otherwise accepted set, so the error can only belong to that field,
// and checks that the answer names it and that no item was added.
TEST_P(ItemPublishRefuses, WithAnArgumentError) {
    sandboxtest::Params params = PublishParams();
    // nullptr removes the field, while an empty text is sent as it is. The rows NoTitle and
    // EmptyTitle use both ways and expect the same 40.
    if (GetParam().value)
        params[GetParam().field] = GetParam().value;
    else
        params.erase(GetParam().field);
    const nlohmann::json answer = Call("zanvel.item.vip.add", params);
    EXPECT_EQ(ErrorCode(answer), GetParam().code) << answer.dump();
    // The sub code is built from the row: NoCategory expects missing-parameter:cid, CategoryText
    // expects invalid-parameter:cid. A new row with a code other than 40 is taken as invalid.
    EXPECT_EQ(answer["error_response"].value("sub_code", std::string()),
              std::string(GetParam().code == 40 ? "missing-parameter:" : "invalid-parameter:") + GetParam().field);
    // 1202 is the number of items before the add; it has to be changed here and in the picture
    // refusal test if the seeded items change.
    EXPECT_EQ(AllItems("num_iid").size(), 1202u);
}

// The rows for SKUs keep two entries where the length is not the point, so that they match the
// other lists: "5,x," fails for the x, while "5," fails for being one quantity against two SKUs.
// SameSkuTwice has sound pairs and the right length, and fails for the repetition alone. The last
// argument names the tests; googletest wants such names unique and made of letters, digits and
// underscores, which a new row has to keep to.
INSTANTIATE_TEST_SUITE_P(
    BadItems, ItemPublishRefuses,
    testing::Values(BadPublish{"NoTitle", "title", nullptr, 40}, BadPublish{"EmptyTitle", "title", "", 40},
                    BadPublish{"NoCategory", "cid", nullptr, 40}, BadPublish{"CategoryText", "cid", "杯子", 41},
                    BadPublish{"PriceWithThreeDecimals", "price", "1.005", 41},
                    BadPublish{"NegativeQuantity", "num", "-1", 41}, BadPublish{"UnknownType", "type", "lottery", 41},
                    BadPublish{"UnknownStuffStatus", "stuff_status", "broken", 41},
                    BadPublish{"FlagNotTrueOrFalse", "has_invoice", "yes", 41},
                    BadPublish{"PropsNotPairs", "props", "20000=1", 41},
                    BadPublish{"BadListTime", "list_time", "tomorrow", 41},
                    BadPublish{"SkuListsOfDifferentLengths", "sku_quantities", "5,", 41},
                    BadPublish{"SkuQuantityNotANumber", "sku_quantities", "5,x,", 41},
                    BadPublish{"SkuPropertiesNotPairs", "sku_properties", "a:b,c:d,", 41},
                    BadPublish{"CustomValueOfAnUnknownProperty", "sku_properties",
                               "1627207:28326,20509:28384;$花纹:格子,", 41},
                    BadPublish{"SameSkuTwice", "sku_properties", "20509:28383,20509:28383,", 41}),
    [](const testing::TestParamInfo<BadPublish>& info) { return std::string(info.param.name); });

TEST_F(ItemPublish, UpdatingAnUnknownItemIsRefused) {
    sandboxtest::Params params = PublishParams();
    // The set has neither num_iid nor iid of its own. With an unknown number the update gets 41;
    // once that is erased, nothing says which item is meant, and the code becomes 40.
    params["num_iid"] = "4100000999";
    EXPECT_EQ(ErrorCode(Call("zanvel.item.vip.update", params)), 41);
    params.erase("num_iid");
    EXPECT_EQ(ErrorCode(Call("zanvel.item.vip.update", params)), 40);
}
