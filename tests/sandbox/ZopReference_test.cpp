// Reference data through the gateway: the category catalogue (changes since a time, the three-level
// branch), properties and values, features, shop categories, postage templates and standard products.

#include "SandboxTest.h"

#include <set>

namespace {

// Reads one integer id from each entry. An entry without the key adds -1, so a missing id shows up
// as a wrong set and not as an exception. The result is a set: order and repeated entries go
// unnoticed, and an empty or null list gives an empty set.
std::set<int64_t> IdsOf(const nlohmann::json& list, const char* key) {
    std::set<int64_t> ids;
    for (const nlohmann::json& entry : list)
        ids.insert(entry.value(key, int64_t(-1)));
    return ids;
}

// Takes the member names of one answered object. Tests compare this set for equality, so a field
// that was not asked for fails them just as a missing one does.
std::set<std::string> KeysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.insert(key);
    return keys;
}

// The fields lists the client sends.
const char kCategoryFields[] = "cid,parent_cid,name,status,sort_order";
// Fifteen names. The property test checks that each answered property has 15 members, so a name
// added or removed here changes that number too.
const char kPropertyFields[] =
    "pid,name,is_key_prop,is_sale_prop,is_color_prop,is_enum_prop,is_input_prop,child_template,must,multi,parent_pid,"
    "parent_vid,status,sort_order,is_allow_alias";
// Ten keys, more than category 500101 has: it answers seven of them, and the feature test relies
// on the rest being left out without an error.
const char kFeatureKeys[] =
    "sku_price,h_videoshow,auto_fill,vm,bseller-enum-chk,prepay_cat,orbmall_point_lmt,orbmallEnable,desc_guide_c,"
    "salewithoutpair";

}  // namespace

// Tests of answers that depend on stored reference data. The ids, times and counts expected below
// are those of the sandbox's data, so a change to that data has to be carried into these tables.
// Errors follow one pattern throughout: 26 for a call that needs a session and has none, 40 for a
// missing argument, 41 for one that is present but not acceptable.
class ZopReference : public SandboxTest {
protected:
    // Asks for the category list and returns the content of the response envelope. An empty
    // datetime is not sent at all, so Categories("") requests the whole catalogue and any other
    // text goes to the gateway unchanged.
    nlohmann::json Categories(const std::string& datetime) {
        sandboxtest::Params params = {{"fields", kCategoryFields}};
        if (!datetime.empty())
            params["datetime"] = datetime;
        const nlohmann::json answer = client.Zop("zanvel.itemcats.get", params);
        EXPECT_TRUE(answer.contains("itemcats_get_response")) << answer.dump();
        return answer["itemcats_get_response"];
    }
    // Gives the error's sub_code, or an empty string when the error has none, so a comparison with
    // an expected code simply fails.
    static std::string SubCode(const nlohmann::json& answer) {
        return answer["error_response"].value("sub_code", std::string());
    }
};

// The full list also holds category 3002, which is deleted. A caller keeping a copy of the
// catalogue learns of deletions this way, while the authorised list further down leaves 3002 out.
TEST_F(ZopReference, CategoriesComeWithTheFieldsAskedAndTheCataloguesLatestChange) {
    const nlohmann::json answer = Categories("");
    EXPECT_EQ(answer["last_modified"], "2011-03-20 12:00:00");
    const nlohmann::json& list = answer["item_cats"]["item_cat"];
    EXPECT_EQ(IdsOf(list, "cid"),
              (std::set<int64_t>{16, 1601, 1602, 1603, 30, 3001, 3002, 50, 5001, 500101, 500102, 500103}));
    std::map<int64_t, int64_t> parents;
    for (const nlohmann::json& category : list) {
        EXPECT_EQ(KeysOf(category), (std::set<std::string>{"cid", "parent_cid", "name", "status", "sort_order"}))
            << category.dump();
        // Both ids convert from JSON to int64_t here, and a value that is not a number would
        // throw. The map lets the branch be followed upwards: 500101 to 5001, 5001 to 50, and 50
        // to 0, which marks the top.
        parents[category["cid"]] = category["parent_cid"];
    }
    // A branch three levels deep.
    EXPECT_EQ(parents[500101], 5001);
    EXPECT_EQ(parents[5001], 50);
    EXPECT_EQ(parents[50], 0);
}

// The comparison is strictly "later than". Category 500102 is still listed for 08:59:59 on 15
// March but gone for 09:00:00, so a change made exactly at the given time is not reported again. A
// caller can therefore send back the last_modified it received and get only newer changes.
TEST_F(ZopReference, CategoriesSinceATimeAreOnlyThoseChangedAfterIt) {
    const struct {
        const char* since;
        std::set<int64_t> cids;
    } cases[] = {
        {"2011-02-01 00:00:00", {1603, 3002, 50, 5001, 500101, 500102, 500103}},
        {"2011-03-01 10:00:00", {3002, 500102}},
        {"2011-03-15 08:59:59", {3002, 500102}},
        {"2011-03-15 09:00:00", {3002}},
        {"2011-03-20 12:00:00", {}},
        {"2030-01-01 00:00:00", {}},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = Categories(c.since);
        EXPECT_EQ(IdsOf(answer["item_cats"]["item_cat"], "cid"), c.cids) << c.since;
        // last_modified describes the whole catalogue, not the filtered list: it stays the same
        // even when no category is returned, as for the year 2030.
        EXPECT_EQ(answer["last_modified"], "2011-03-20 12:00:00") << c.since;
    }
    // The indexing works on a temporary, so the list is copied into a value. A reference would
    // dangle once the statement ends.
    const nlohmann::json deleted = Categories("2011-03-15 09:00:00")["item_cats"]["item_cat"];
    // Stops the test here if the list is empty, because the next line reads element 0.
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]["status"], "deleted");
}

// Only the full "YYYY-MM-DD hh:mm:ss" form with a real date passes. The samples cover a word,
// month 13, 30 February, a date without a time, a T as separator, a trailing blank and full-width
// digits. The sub_code must name the offending parameter, not just report an error.
TEST_F(ZopReference, ATimeThatIsNoTimeIsAnArgumentError) {
    for (const char* since : {"yesterday", "2011-13-01 00:00:00", "2011-02-30 00:00:00", "2011-03-01",
                              "2011-03-01T10:00:00", "2011-03-01 10:00:00 ", "２０１１-03-01 10:00:00"}) {
        const nlohmann::json answer = client.Zop("zanvel.itemcats.get", {{"datetime", since}});
        EXPECT_EQ(ErrorCode(answer), 41) << since << ": " << answer.dump();
        EXPECT_EQ(SubCode(answer), "invalid-parameter:datetime") << since;
    }
}

TEST_F(ZopReference, AuthorizedCategoriesLeaveOutDeletedOnesAndBringTheBrands) {
    // The prefix says which kind of entry a field belongs to and does not appear in the answer:
    // brand.vid comes back as vid. The blank before brand.pid is deliberate input, since pid must
    // still be answered for each brand.
    const sandboxtest::Params params = {
        {"fields",
         "brand.vid,brand.name, brand.pid,item_cat.cid,item_cat.name,item_cat.status,item_cat.sort_order,"
         "item_cat.parent_cid,item_cat.is_parent"}};
    // The same call without a session is refused first, which shows that the list belongs to a
    // member and is not public like the plain catalogue.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.itemcats.authorize.get", params)), 26);

    const std::string session = client.LoginSession("demoseller", "demo1234");
    const nlohmann::json answer = client.Zop("zanvel.itemcats.authorize.get", params, session);
    ASSERT_TRUE(answer.contains("itemcats_authorize_get_response")) << answer.dump();
    const nlohmann::json& authorize = answer["itemcats_authorize_get_response"]["seller_authorize"];
    const nlohmann::json& categories = authorize["item_cats"]["item_cat"];
    EXPECT_EQ(IdsOf(categories, "cid").count(3002), 0u) << "deleted";
    // A category at the third level is listed as well, so the authorisation is not limited to top
    // categories.
    EXPECT_EQ(IdsOf(categories, "cid").count(500101), 1u);
    for (const nlohmann::json& category : categories)
        EXPECT_EQ(KeysOf(category),
                  (std::set<std::string>{"cid", "name", "status", "sort_order", "parent_cid", "is_parent"}));
    const nlohmann::json& brands = authorize["brands"]["brand"];
    EXPECT_EQ(IdsOf(brands, "vid"), (std::set<int64_t>{3001001, 3002001, 3050001, 3050002}));
    for (const nlohmann::json& brand : brands)
        EXPECT_EQ(KeysOf(brand), (std::set<std::string>{"vid", "name", "pid"}));
}

// The control call replaces what the seller is authorised for, and the answers must follow at once
// within the same session. The last part puts the full authorisation back and checks it by counts.
TEST_F(ZopReference, ASellerLimitedByTheControlIsAuthorisedForItsOwnCategoriesAndBrandsUntilReset) {
    const sandboxtest::Params params = {{"fields", "brand.vid,brand.name, brand.pid,item_cat.cid,item_cat.parent_cid"}};
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // Category 3002 is passed on purpose although it is deleted: being named here must not bring
    // it back. Brand 7001 is not among the seller's usual four, so its appearance proves that the
    // posted list was used. Naming 5001 does not bring in its child categories either.
    Sandbox().ControlPost("/__control/authorize",
                          {{"nick", "demoseller"},
                           {"cids", nlohmann::json::array({5001, 3002})},
                           {"brands", nlohmann::json::array({{{"vid", 7001}, {"name", "自有品牌"}, {"pid", 0}}})}});
    nlohmann::json answer = client.Zop("zanvel.itemcats.authorize.get", params, session);
    ASSERT_TRUE(answer.contains("itemcats_authorize_get_response")) << answer.dump();
    // A pointer and not a reference, because it has to be set again after answer is overwritten
    // below. Until then it points into the old JSON value.
    const nlohmann::json* authorize = &answer["itemcats_authorize_get_response"]["seller_authorize"];
    EXPECT_EQ(IdsOf((*authorize)["item_cats"]["item_cat"], "cid"), (std::set<int64_t>{5001})) << "deleted stays out";
    EXPECT_EQ(IdsOf((*authorize)["brands"]["brand"], "vid"), (std::set<int64_t>{7001}));
    EXPECT_EQ((*authorize)["brands"]["brand"][0]["pid"], 0);

    // Control requests with bad data are refused: first an unknown member, then cids given as a
    // number where an array belongs. ControlPost turns the refusal into a std::runtime_error.
    EXPECT_THROW(Sandbox().ControlPost("/__control/authorize", {{"nick", "nobody"}}), std::runtime_error);
    EXPECT_THROW(Sandbox().ControlPost("/__control/authorize", {{"nick", "demoseller"}, {"cids", 50}}),
                 std::runtime_error);

    // A post with only the nick, without cids or brands, lifts the limit.
    Sandbox().ControlPost("/__control/authorize", {{"nick", "demoseller"}});
    answer = client.Zop("zanvel.itemcats.authorize.get", params, session);
    // Assigning to answer destroyed the tree the pointer led into, so it must be taken anew before
    // it is used.
    authorize = &answer["itemcats_authorize_get_response"]["seller_authorize"];
    // The catalogue has 12 categories and one of them, 3002, is deleted, which leaves 11.
    EXPECT_EQ(IdsOf((*authorize)["item_cats"]["item_cat"], "cid").size(), 11u);
    EXPECT_EQ(IdsOf((*authorize)["brands"]["brand"], "vid").size(), 4u);
}

TEST_F(ZopReference, PropertiesOfACategoryShowEveryKind) {
    // The datetime is sent but empty, and this counts as no time given: all six properties come
    // back and there is no argument error.
    const nlohmann::json answer =
        client.Zop("zanvel.itemprops.get", {{"cid", "500101"}, {"fields", kPropertyFields}, {"datetime", ""}});
    ASSERT_TRUE(answer.contains("itemprops_get_response")) << answer.dump();
    EXPECT_EQ(answer["itemprops_get_response"]["last_modified"], "2011-03-12 10:00:00");
    std::map<int64_t, nlohmann::json> byPid;
    for (const nlohmann::json& prop : answer["itemprops_get_response"]["item_props"]["item_prop"]) {
        EXPECT_EQ(KeysOf(prop).size(), 15u) << prop.dump();
        // cid was not in the fields list, so it must not be answered even though it was the search
        // argument.
        EXPECT_FALSE(prop.contains("cid"));
        byPid[prop["pid"]] = prop;
    }
    ASSERT_EQ(byPid.size(), 6u);
    // The flags are converted to bool, which throws for anything but a JSON boolean. These lines
    // therefore also check that flags are not sent as text or numbers.
    EXPECT_TRUE(byPid[20000]["must"] && byPid[20000]["is_key_prop"] && byPid[20000]["is_input_prop"]);
    EXPECT_TRUE(byPid[1627207]["is_sale_prop"] && byPid[1627207]["is_color_prop"] && byPid[1627207]["is_allow_alias"]);
    EXPECT_TRUE(byPid[20879]["is_sale_prop"] && !byPid[20879]["is_color_prop"] && byPid[20879]["must"]);
    EXPECT_TRUE(byPid[31005]["is_input_prop"] && !byPid[31005]["is_enum_prop"]);
    // Property 21541 depends on another choice: it belongs under value 3050001 of property 20000.
    // The product props below show such a pair, "20000:3050001;21541:3052001".
    EXPECT_EQ(byPid[21541]["parent_pid"], 20000);
    EXPECT_EQ(byPid[21541]["parent_vid"], 3050001);

    // The time filter works on properties as it does on categories. No fields are sent here, and
    // pid is still answered.
    const nlohmann::json since =
        client.Zop("zanvel.itemprops.get", {{"cid", "500101"}, {"datetime", "2011-03-01 10:00:00"}});
    EXPECT_EQ(IdsOf(since["itemprops_get_response"]["item_props"]["item_prop"], "pid"), (std::set<int64_t>{20021}));
}

TEST_F(ZopReference, PropertyValuesCarryTheirAliases) {
    const nlohmann::json answer = client.Zop(
        "zanvel.itempropvalues.get", {{"cid", "500101"}, {"fields", "pid,vid,name,status,sort_order,name_alias"}});
    ASSERT_TRUE(answer.contains("itempropvalues_get_response")) << answer.dump();
    std::map<int64_t, nlohmann::json> byVid;
    for (const nlohmann::json& value : answer["itempropvalues_get_response"]["prop_values"]["prop_value"]) {
        // The key set is equal for each value, so name_alias is present even on a value that has
        // no alias to give.
        EXPECT_EQ(KeysOf(value), (std::set<std::string>{"pid", "vid", "name", "status", "sort_order", "name_alias"}));
        byVid[value["vid"]] = value;
    }
    // The count includes the deleted value 3040102, which is listed with its status and not
    // dropped.
    EXPECT_EQ(byVid.size(), 11u);
    EXPECT_EQ(byVid[28340]["name_alias"], "樱花粉");
    EXPECT_EQ(byVid[3050001]["name_alias"], "XingHe");
    EXPECT_EQ(byVid[3052001]["pid"], 21541);
    EXPECT_EQ(byVid[3040102]["status"], "deleted");
    // The colour values of another category are not these.
    const nlohmann::json other = client.Zop("zanvel.itempropvalues.get", {{"cid", "3001"}});
    EXPECT_EQ(IdsOf(other["itempropvalues_get_response"]["prop_values"]["prop_value"], "vid"),
              (std::set<int64_t>{28338, 28341}));
}

TEST_F(ZopReference, CategoryArgumentsAreChecked) {
    // Code 40 means that cid is absent, 41 that it is there but unusable. The whole text must be a
    // plain decimal number of an existing category: a trailing blank, a hexadecimal form, a
    // negative number and 23 digits, too many for a 64-bit integer, are all refused, and so is the
    // well-formed but unknown 999999.
    const struct {
        const char* method;
        sandboxtest::Params params;
        int code;
    } cases[] = {
        {"zanvel.itemprops.get", {}, 40},
        {"zanvel.itemprops.get", {{"cid", "999999"}}, 41},
        {"zanvel.itemprops.get", {{"cid", "abc"}}, 41},
        {"zanvel.itemprops.get", {{"cid", "500101 "}}, 41},
        {"zanvel.itemprops.get", {{"cid", "99999999999999999999999"}}, 41},
        {"zanvel.itempropvalues.get", {{"cid", "-1"}}, 41},
        {"zanvel.itempropvalues.get", {{"cid", "500101"}, {"datetime", "now"}}, 41},
        {"zanvel.itemcat.features.get", {{"attr_keys", "vm"}}, 40},
        {"zanvel.itemcat.features.get", {{"cid", "0x10"}}, 41},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = client.Zop(c.method, c.params);
        EXPECT_EQ(ErrorCode(answer), c.code) << c.method << " " << answer.dump();
    }
}

TEST_F(ZopReference, FeaturesAreThoseOfTheCategoryAndTheKeysAsked) {
    // Sends the query and turns the list of features into a map from key to value. The envelope is
    // checked on every call, so a category without matching features must still answer normally
    // and not with an error.
    const auto features = [&](const sandboxtest::Params& params) {
        const nlohmann::json answer = client.Zop("zanvel.itemcat.features.get", params);
        EXPECT_TRUE(answer.contains("itemcat_features_get_response")) << answer.dump();
        std::map<std::string, std::string> found;
        for (const nlohmann::json& feature : answer["itemcat_features_get_response"]["features"]["feature"])
            found[feature["attr_key"]] = feature["attr_value"];
        return found;
    };
    // Ten keys are asked and seven answered. h_videoshow, auto_fill and desc_guide_c do not exist
    // for this category and are passed over silently. Every value is text, even "1" and "true".
    const std::map<std::string, std::string> asked = features({{"cid", "500101"}, {"attr_keys", kFeatureKeys}});
    EXPECT_EQ(asked, (std::map<std::string, std::string>{{"sku_price", "1"},
                                                         {"vm", "2"},
                                                         {"bseller-enum-chk", "1"},
                                                         {"prepay_cat", "2"},
                                                         {"orbmall_point_lmt", "5"},
                                                         {"orbmallEnable", "true"},
                                                         {"salewithoutpair", "1"}}));
    // One more than the seven above: the category has a feature whose key is not in kFeatureKeys.
    EXPECT_EQ(features({{"cid", "500101"}}).size(), 8u) << "without attr_keys every feature";
    EXPECT_EQ(features({{"cid", "500101"}, {"attr_keys", "vm"}}).size(), 1u);
    // desc_guide_c, absent from 500101, is found at 1602, so features are kept per category.
    EXPECT_EQ(features({{"cid", "1602"}, {"attr_keys", kFeatureKeys}}).count("desc_guide_c"), 1u);
    EXPECT_TRUE(features({{"cid", "3001"}, {"attr_keys", kFeatureKeys}}).empty());
}

// No session is sent, so these lists can be read by anyone. A known member without shop
// categories, plainseller, gets an empty list, while an unknown nick is an error 41.
TEST_F(ZopReference, ShopCategoriesOfAnySellerByNameInAnyCase) {
    const struct {
        const char* nick;
        std::set<int64_t> cids;
    } cases[] = {
        {"demoseller", {501, 502, 503}},
        {"DemoSeller", {501, 502, 503}},
        {"卖家小张", {511}},
        {"plainseller", {}},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = client.Zop("zanvel.sellercats.list.get", {{"nick", c.nick}});
        ASSERT_TRUE(answer.contains("sellercats_list_get_response")) << c.nick << answer.dump();
        const nlohmann::json& list = answer["sellercats_list_get_response"]["seller_cats"]["seller_cat"];
        EXPECT_EQ(IdsOf(list, "cid"), c.cids) << c.nick;
        for (const nlohmann::json& category : list)
            EXPECT_EQ(KeysOf(category), (std::set<std::string>{"cid", "parent_cid", "name", "sort_order"}));
    }
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.sellercats.list.get", {{"nick", "nobody"}})), 41);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.sellercats.list.get", {})), 40);
}

// The field is requested as template_name but answered as name. A client that looks for the
// requested name in the answer would not find it.
TEST_F(ZopReference, PostageTemplatesCarryTheirNameUnderName) {
    const sandboxtest::Params params = {{"fields", "template_id,template_name"}};
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.delivery.templates.get", params)), 26);
    const std::string session = client.LoginSession("demoseller", "demo1234");
    const nlohmann::json answer = client.Zop("zanvel.delivery.templates.get", params, session);
    ASSERT_TRUE(answer.contains("delivery_templates_get_response")) << answer.dump();
    const nlohmann::json& list = answer["delivery_templates_get_response"]["delivery_templates"]["delivery_template"];
    ASSERT_EQ(list.size(), 2u);
    // Compares the whole object, so a template_name next to name would fail.
    EXPECT_EQ(list[0], (nlohmann::json{{"template_id", 71}, {"name", "江浙沪包邮"}}));
    EXPECT_EQ(list[1]["name"], "全国统一运费");
}

TEST_F(ZopReference, AStandardProductByCategoryAndProperties) {
    const char kFields[] = "product_id,name,binds,binds_str,price,status,sale_props,vertical_market";
    // The order of the pairs does not matter, and an extra pair such as 1627207:28341 does no
    // harm. Too few pairs do: 20000:3050001 alone finds nothing, because products of that brand
    // differ by 21541, whereas 20000:3050002 is enough for 880103. The category counts too, since
    // the pairs of 880102 find nothing under 1601.
    const struct {
        const char* cid;
        const char* props;
        int64_t productId;  // 0: none matches
    } cases[] = {
        {"500101", "20000:3050001;21541:3052002;1627207:28341", 880102},
        {"500101", "21541:3052002;20000:3050001", 880102},
        {"500101", "20000:3050002", 880103},
        {"500101", "20000:3050001", 0},
        {"1601", "20000:3050001;21541:3052002", 0},
        {"1601", "20000:3001002;1627207:28320", 880002},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer =
            client.Zop("zanvel.product.get", {{"cid", c.cid}, {"props", c.props}, {"fields", kFields}});
        // No match is answered as an argument error and not as an empty product, so there is
        // nothing further to check for this row.
        if (c.productId == 0) {
            EXPECT_EQ(ErrorCode(answer), 41) << c.props << answer.dump();
            continue;
        }
        ASSERT_TRUE(answer.contains("product_get_response")) << c.props << answer.dump();
        const nlohmann::json& product = answer["product_get_response"]["product"];
        EXPECT_EQ(product["product_id"], c.productId) << c.props;
        EXPECT_EQ(KeysOf(product), (std::set<std::string>{"product_id", "name", "binds", "binds_str", "price", "status",
                                                          "sale_props", "vertical_market"}));
        // The price travels as text and not as a JSON number.
        EXPECT_TRUE(product["price"].is_string());
    }
    // The picture of a product is an address on the picture host.
    const nlohmann::json withPicture =
        client.Zop("zanvel.product.get", {{"cid", "1601"}, {"props", "20000:3001001"}, {"fields", "pic_url"}});
    // The expected address is built from the sandbox's own base URL, so the test does not depend
    // on a fixed host or port.
    EXPECT_EQ(withPicture["product_get_response"]["product"]["pic_url"],
              Sandbox().BaseUrl() + "/imgextra/i1/1001/20001.png");
}

TEST_F(ZopReference, AStandardProductByItsId) {
    const nlohmann::json answer =
        client.Zop("zanvel.product.get", {{"product_id", "880101"}, {"fields", "cid,props,props_str"}});
    ASSERT_TRUE(answer.contains("product_get_response")) << answer.dump();
    // Equality of the whole object: product_id was used to find the product but is not answered,
    // because it was not among the fields. props_str gives the same pairs as props, in the same
    // order, with names in place of ids.
    EXPECT_EQ(answer["product_get_response"]["product"],
              (nlohmann::json{
                  {"cid", 500101}, {"props", "20000:3050001;21541:3052001"}, {"props_str", "品牌:星河;型号:S3 系列"}}));

    // An unknown number and a text with a letter "o" in place of a zero both give 41. Without an
    // id the call needs cid and props together, so cid alone is reported as missing an argument.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.product.get", {{"product_id", "123"}})), 41);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.product.get", {{"product_id", "88o101"}})), 41);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.product.get", {})), 40);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.product.get", {{"cid", "500101"}})), 40);
}

TEST_F(ZopReference, ProductSearchFiltersAndPages) {
    // total counts all matches and page holds only the ids on the requested page. With four
    // matches and three per page, page 2 holds 880104 alone and page 3 is empty but still reports
    // 4. Conditions narrow each other, while the values within a status list widen it: "0,3"
    // accepts either. A word is also searched in the property text, as "Micro USB" shows.
    const struct {
        const char* name;
        sandboxtest::Params params;
        int64_t total;
        std::set<int64_t> page;
    } cases[] = {
        {"category", {{"cid", "500101"}, {"page_size", "20"}}, 4, {880101, 880102, 880103, 880104}},
        {"word", {{"q", "星河"}}, 5, {880101, 880102, 880104, 880301, 880302}},
        {"word in properties", {{"q", "Micro USB"}}, 1, {880201}},
        {"category and word", {{"cid", "500101"}, {"q", "S3"}}, 2, {880101, 880104}},
        {"status", {{"cid", "500101"}, {"status", "1"}}, 1, {880103}},
        {"statuses", {{"q", "耳机"}, {"status", "0,3"}}, 2, {880301, 880303}},
        {"vertical market", {{"q", "云图"}, {"vertical_market", "2"}}, 2, {880103, 880201}},
        {"other vertical market", {{"q", "云图"}, {"vertical_market", "1"}}, 0, {}},
        {"second page", {{"cid", "500101"}, {"page_size", "3"}, {"page_no", "2"}}, 4, {880104}},
        {"past the end", {{"cid", "500101"}, {"page_size", "3"}, {"page_no", "3"}}, 4, {}},
        {"no match", {{"q", "不存在的产品"}}, 0, {}},
    };
    for (const auto& c : cases) {
        // The table is const, so the row's parameters are copied before the fields list is added.
        sandboxtest::Params params = c.params;
        params["fields"] = "product_id,name,props,props_str,price";
        const nlohmann::json answer = client.Zop("zanvel.products.search", params);
        ASSERT_TRUE(answer.contains("products_search_response")) << c.name << answer.dump();
        const nlohmann::json& search = answer["products_search_response"];
        EXPECT_EQ(search["total_results"], c.total) << c.name;
        EXPECT_EQ(IdsOf(search["products"]["product"], "product_id"), c.page) << c.name;
        for (const nlohmann::json& product : search["products"]["product"])
            EXPECT_EQ(KeysOf(product), (std::set<std::string>{"product_id", "name", "props", "props_str", "price"}));
    }
}

TEST_F(ZopReference, ProductSearchRefusesWrongArguments) {
    // A search needs a category or a word, and cid 0 counts as no category, hence 40. The other
    // rows do have a word and fail on a bad value with 41. The largest 64-bit page_no is included
    // because multiplying it by a page size would overflow. vertical_market is a number here,
    // unlike the "3C" text in a user record.
    const struct {
        sandboxtest::Params params;
        int code;
    } cases[] = {
        {{}, 40},
        {{{"cid", "0"}}, 40},
        {{{"q", "星河"}, {"page_size", "0"}}, 41},
        {{{"q", "星河"}, {"page_size", "101"}}, 41},
        {{{"q", "星河"}, {"page_no", "0"}}, 41},
        {{{"q", "星河"}, {"page_no", "9223372036854775807"}}, 41},
        {{{"q", "星河"}, {"status", "normal"}}, 41},
        {{{"q", "星河"}, {"vertical_market", "3C"}}, 41},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = client.Zop("zanvel.products.search", c.params);
        EXPECT_EQ(ErrorCode(answer), c.code) << nlohmann::json(c.params).dump() << answer.dump();
    }
}
