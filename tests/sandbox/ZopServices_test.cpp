// Subscriptions and the picture space through the gateway: each demo member's user record and shop
// suites, the use counts of paid services, and the pictures and categories of the space.

#include "SandboxTest.h"

#include <optional>

namespace {

// The fields list the client sends for the user record.
const char kUserFields[] =
    "user_id,type,item_img_num,item_img_size,prop_img_num,prop_img_size,promoted_type,vertical_market,"
    "consumer_protection,manage_book,fine_goods,sign_consumer_protection,is_lightning_consignment";

// One demo account with its login and the answers expected for it. Rows are filled by position,
// and neighbouring members share types, so two swapped flags or suite ids would still compile.
struct MemberVariant {
    const char* nick;
    const char* password;
    const char* type;
    const char* promotedType;
    const char* verticalMarket;
    bool consumerProtection;
    bool manageBook;
    // The suite id of App_Service_W_Shop, ..._Extend and ..._Venture; nullopt: not subscribed (630).
    std::optional<int64_t> shop, extend, venture;
};

// The first four members each subscribe to exactly one kind of shop suite and plainseller to none.
// Two tests read this table: one compares it with the gateway's answers, the other checks that its
// rows are varied enough.
const MemberVariant kVariants[] = {
    {"demoseller", "demo1234", "B", "authentication", "3C", true, false, 9001, std::nullopt, std::nullopt},
    {"shopseller", "shop1234", "B", "authentication", "shoes", true, true, 9101, std::nullopt, std::nullopt},
    {"extendseller", "extend1234", "C", "not authentication", "3C,shoes", true, true, std::nullopt, 9201, std::nullopt},
    {"ventureseller", "venture1234", "S", "pending review", "books", false, false, std::nullopt, std::nullopt, 9301},
    {"plainseller", "plain1234", "C", "not authentication", "", false, false, std::nullopt, std::nullopt, std::nullopt},
};

}  // namespace

// Tests of answers that depend on who is logged in. The helpers take the session as an argument so
// that one test can look at the same picture as its owner and as another member.
class ZopServices : public SandboxTest {
protected:
    // Empty when the error has no sub_code.
    static std::string SubCode(const nlohmann::json& answer) {
        return answer["error_response"].value("sub_code", std::string());
    }
    // The picture's "deleted" text, or nullopt when the answer lists no picture.
    std::optional<std::string> PictureState(int64_t id, const std::string& session) {
        // Only the "deleted" field is requested, which is why the listed object must have exactly
        // one member below.
        const nlohmann::json answer =
            client.Zop("zanvel.picture.get", {{"fields", "deleted"}, {"picture_id", std::to_string(id)}}, session);
        EXPECT_TRUE(answer.contains("picture_get_response")) << answer.dump();
        const nlohmann::json& list = answer["picture_get_response"]["pictures"]["picture"];
        // A picture that does not exist, or belongs to someone else, gives an empty list and no
        // error. nullopt keeps this apart from a listed picture, whose text is returned even if
        // empty.
        if (list.empty())
            return std::nullopt;
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].size(), 1u) << "only the fields asked for: " << list[0].dump();
        return list[0].value("deleted", std::string());
    }
    // Fetches the member's categories and searches them for the id. If it is not there, the test
    // is marked as failed and -1 returned, a number no caller expects as a total.
    int64_t CategoryTotal(int64_t categoryId, const std::string& session) {
        const nlohmann::json answer = client.Zop("zanvel.picture.category.get", {}, session);
        EXPECT_TRUE(answer.contains("picture_category_get_response")) << answer.dump();
        for (const nlohmann::json& category :
             answer["picture_category_get_response"]["picture_categories"]["picture_category"])
            if (category["picture_category_id"] == categoryId)
                return category["total"];
        ADD_FAILURE() << "no picture category " << categoryId;
        return -1;
    }
    // Requests the image file itself, without a session. -1 means that no HTTP answer came at all,
    // so a broken connection cannot be mistaken for the 404 of a deleted picture.
    int PictureStatus(const std::string& path) {
        const httplib::Result result = client.Http().Get("/imgextra/" + path);
        return result ? result->status : -1;
    }
};

TEST_F(ZopServices, EachMemberVariantAnswersItsUserRecordAndSuites) {
    for (const MemberVariant& v : kVariants) {
        SCOPED_TRACE(v.nick);
        const std::string session = client.LoginSession(v.nick, v.password);
        const nlohmann::json answer =
            client.Zop("zanvel.user.get", {{"fields", kUserFields}, {"nick", v.nick}}, session);
        ASSERT_TRUE(answer.contains("user_get_response")) << answer.dump();
        const nlohmann::json& user = answer["user_get_response"]["user"];
        // kUserFields names 13 fields, and each must be answered for every member, even where its
        // value is empty like plainseller's vertical_market.
        EXPECT_EQ(user.size(), 13u) << user.dump();
        EXPECT_EQ(user["type"], v.type);
        EXPECT_EQ(user["promoted_type"], v.promotedType);
        EXPECT_EQ(user["vertical_market"], v.verticalMarket);
        EXPECT_EQ(user["consumer_protection"], v.consumerProtection);
        EXPECT_EQ(user["manage_book"], v.manageBook);
        // The table holds no values for these fields, so only their JSON types are checked.
        for (const char* key : {"fine_goods", "sign_consumer_protection", "is_lightning_consignment"})
            EXPECT_TRUE(user[key].is_boolean()) << key;
        for (const char* key : {"user_id", "item_img_num", "item_img_size", "prop_img_num", "prop_img_size"})
            EXPECT_TRUE(user[key].is_number_integer()) << key;

        const std::pair<const char*, std::optional<int64_t>> suites[] = {{"App_Service_W_Shop", v.shop},
                                                                         {"App_Service_W_Shop_Extend", v.extend},
                                                                         {"App_Service_W_Shop_Venture", v.venture}};
        for (const auto& [code, id] : suites) {
            const nlohmann::json suite = client.Zop("zanvel.suites.get", {{"service_code", code}}, session);
            // A missing subscription is an error 630 and not an empty list of suites.
            if (!id) {
                EXPECT_EQ(ErrorCode(suite), 630) << code << suite.dump();
                continue;
            }
            ASSERT_TRUE(suite.contains("suites_get_response")) << code << suite.dump();
            const nlohmann::json& list = suite["suites_get_response"]["suites"]["suite"];
            ASSERT_FALSE(list.empty()) << code;
            // Only the first suite is compared, since a member can have more than one under a
            // code: shopseller has 9101 and 9102.
            EXPECT_EQ(list[0]["id"], *id) << code;
        }
    }
}

// Sends no request and looks only at kVariants. It fails when someone edits the table so that a
// kind of member is no longer covered.
TEST_F(ZopServices, EveryUserTypePromotionAndVerticalMarketIsShownBySomeMember) {
    std::set<std::string> types, promoted, markets;
    for (const MemberVariant& v : kVariants) {
        types.insert(v.type);
        promoted.insert(v.promotedType);
        markets.insert(v.verticalMarket);
    }
    // B and C are required by name, and a size of at least 3 demands one further type, which
    // ventureseller's "S" provides. The promotion texts are checked in the same way.
    EXPECT_TRUE(types.count("B") && types.count("C") && types.size() >= 3);
    EXPECT_TRUE(promoted.count("authentication") && promoted.count("not authentication") && promoted.size() >= 3);
    for (const char* market : {"shoes", "3C", "3C,shoes"})
        EXPECT_TRUE(markets.count(market)) << market;
    // Three markets are named above, so a fourth must be something else. The table has two such
    // values, "books" and the empty text.
    EXPECT_GE(markets.size(), 4u) << "and one the client reads as none";
}

TEST_F(ZopServices, SuitesNeedASessionAndAServiceCode) {
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.suites.get", {{"service_code", "App_Service_W_Shop"}})), 26);
    const std::string session = client.LoginSession("shopseller", "shop1234");
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.suites.get", {}, session)), 40);
    const nlohmann::json two = client.Zop("zanvel.suites.get", {{"service_code", "App_Service_W_Shop"}}, session);
    // Both suites must come in this order, which the first-suite check in the variants test relies
    // on.
    EXPECT_EQ(two["suites_get_response"]["suites"]["suite"], (nlohmann::json{{{"id", 9101}}, {{"id", 9102}}}));
    const nlohmann::json other = client.Zop("zanvel.suites.get", {{"service_code", "app_service_w_shop"}}, session);
    // Case matters for service codes, unlike for member names, and the refused code is repeated in
    // the sub_code exactly as it was sent.
    EXPECT_EQ(ErrorCode(other), 630) << "codes are matched exactly";
    EXPECT_EQ(SubCode(other), "suite-not-subscribed:app_service_w_shop");
}

TEST_F(ZopServices, ServiceTimesOfSubscribedServicesAndError15ForOthers) {
    // A used-up service is still a subscribed one: ISV_VIDEO_YOUKU answers 5 in total and 0 left,
    // not error 15. In the album rows n << 20 is n times 1,048,576, so 100 << 20 is 104,857,600.
    // The shift is done in int, which holds as long as n stays below 2048.
    const struct {
        const char* nick;
        const char* password;
        const char* code;
        std::optional<std::pair<int64_t, int64_t>> times;  // total, left; nullopt: not subscribed
    } cases[] = {
        {"shopseller", "shop1234", "ISV_VIDEO_TUDOU", std::nullopt},
        {"shopseller", "shop1234", "ISV_VIDEO_56", std::pair<int64_t, int64_t>{30, 12}},
        {"shopseller", "shop1234", "ISV_FLASH_123SHOW", std::pair<int64_t, int64_t>{10, 10}},
        {"shopseller", "shop1234", "APP_SERVICE_ALBUM", std::pair<int64_t, int64_t>{500 << 20, 480 << 20}},
        {"extendseller", "extend1234", "ISV_VIDEO_TUDOU", std::nullopt},
        {"extendseller", "extend1234", "ISV_VIDEO_56", std::nullopt},
        {"extendseller", "extend1234", "ISV_VIDEO_KU6", std::nullopt},
        {"extendseller", "extend1234", "ISV_VIDEO_YOUKU", std::pair<int64_t, int64_t>{5, 0}},
        {"extendseller", "extend1234", "ISV_FLASH_123SHOW", std::nullopt},
        {"demoseller", "demo1234", "APP_SERVICE_ALBUM", std::pair<int64_t, int64_t>{100 << 20, 97 << 20}},
        {"plainseller", "plain1234", "APP_SERVICE_ALBUM", std::nullopt},
        {"plainseller", "plain1234", "ISV_VIDEO_56", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string session = client.LoginSession(c.nick, c.password);
        const nlohmann::json answer = client.Zop("zanvel.vas.service.getServTimes",
                                                 {{"fields", "total_num,left_num"}, {"serv_code", c.code}}, session);
        if (!c.times) {
            EXPECT_EQ(ErrorCode(answer), 15) << c.nick << " " << c.code << answer.dump();
            continue;
        }
        // The envelope's name is the method name without "zanvel." and with underscores for dots,
        // and the capitals in getServTimes are kept. Comparing the whole answer also rules out
        // extra fields.
        EXPECT_EQ(answer, (nlohmann::json{{"vas_service_getServTimes_response",
                                           {{"total_num", c.times->first}, {"left_num", c.times->second}}}}))
            << c.nick << " " << c.code;
    }
    const std::string session = client.LoginSession("shopseller", "shop1234");
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.vas.service.getServTimes", {{"fields", "total_num"}}, session)), 40);
    const nlohmann::json one =
        client.Zop("zanvel.vas.service.getServTimes", {{"fields", "left_num"}, {"serv_code", "ISV_VIDEO_56"}}, session);
    // Only the requested left_num is answered, without total_num.
    EXPECT_EQ(one["vas_service_getServTimes_response"], (nlohmann::json{{"left_num", 12}}));
}

// The field called "deleted" holds text even for a live picture, so a client must compare its
// content and not merely test whether it is there.
TEST_F(ZopServices, ALivePictureAnswersATextThatDoesNotReadAsDeleted) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    const std::optional<std::string> state = PictureState(20001, session);
    ASSERT_TRUE(state.has_value());
    EXPECT_NE(*state, "");
    EXPECT_NE(*state, "deleted");
    EXPECT_EQ(PictureState(99999, session), std::nullopt) << "an unknown picture is not listed";
    const std::string other = client.LoginSession("shopseller", "shop1234");
    // The answer is the same as for an unknown id, so a member cannot tell from it that the
    // picture exists.
    EXPECT_EQ(PictureState(20001, other), std::nullopt) << "nor is another member's";

    // Without a fields list the full record is answered, which is needed here to check that the
    // internal "file" entry is left out.
    const nlohmann::json full = client.Zop("zanvel.picture.get", {{"picture_id", "20002"}}, session);
    const nlohmann::json& picture = full["picture_get_response"]["pictures"]["picture"][0];
    EXPECT_EQ(picture["picture_path"], Sandbox().BaseUrl() + "/imgextra/i1/1001/20002.png");
    EXPECT_FALSE(picture.contains("file")) << "where the data file keeps it stays inside";

    // Three refusals: no picture_id, an id that looks like a path and is not a number, and a valid
    // id without a session.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.picture.get", {{"fields", "deleted"}}, session)), 40);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.picture.get", {{"picture_id", "../20001"}}, session)), 41);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.picture.get", {{"picture_id", "20001"}})), 26);
}

TEST_F(ZopServices, DeletedPicturesReadAsDeletedLeaveTheHostAndTheirCategory) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // The state before the deletion is recorded first, so the later 404 and the lower total can
    // only come from the delete call. This needs the sandbox's starting data, with all three
    // pictures live.
    EXPECT_EQ(CategoryTotal(601, session), 3);
    EXPECT_EQ(PictureStatus("i1/1001/20001.png"), 200);

    // The blank after the comma is accepted, and both pictures must go.
    const nlohmann::json answer = client.Zop("zanvel.picture.delete", {{"picture_ids", "20001, 20002"}}, session);
    EXPECT_EQ(answer, (nlohmann::json{{"picture_delete_response", {{"success", true}}}}));
    // The record outlives the file: the gateway still lists the picture, now with the text
    // "deleted", while the picture host answers 404 for it. 20003 was not named and keeps its
    // record and its file.
    EXPECT_EQ(PictureState(20001, session), "deleted");
    EXPECT_EQ(PictureState(20002, session), "deleted");
    EXPECT_EQ(PictureState(20003, session), "normal");
    EXPECT_EQ(PictureStatus("i1/1001/20001.png"), 404);
    EXPECT_EQ(PictureStatus("i1/1001/20003.png"), 200);
    // The total counts live pictures only: 3 minus the 2 deleted leaves 1.
    EXPECT_EQ(CategoryTotal(601, session), 1);

    const nlohmann::json again = client.Zop("zanvel.picture.delete", {{"picture_ids", "20001"}}, session);
    EXPECT_EQ(ErrorCode(again), 41) << "a deleted picture is no longer there";
}

TEST_F(ZopServices, PictureDeletionIsAllOrNone) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // 20003 is a live picture and stands first in the faulty lists, so code that deleted while
    // still reading the list would remove it before meeting the bad id. A list with no id in it,
    // empty or only commas, counts as a missing argument and gives 40.
    const struct {
        const char* ids;
        int code;
    } cases[] = {
        {"20003,99999", 41},
        {"20003,abc", 41},
        {"20003,-1", 41},
        {"20003,0x10", 41},
        {"20003,99999999999999999999", 41},
        {",,", 40},
        {"", 40},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = client.Zop("zanvel.picture.delete", {{"picture_ids", c.ids}}, session);
        EXPECT_EQ(ErrorCode(answer), c.code) << c.ids << answer.dump();
        // Checked after each row, so that a failure points to the list that caused it.
        EXPECT_EQ(PictureState(20003, session), "normal") << c.ids;
    }
    // Builds 101 entries that all name the same live picture. Each id is valid by itself, yet the
    // list as a whole is refused.
    std::string many;
    for (int i = 0; i < 101; ++i)
        many += "20003,";
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.picture.delete", {{"picture_ids", many}}, session)), 41);
    // Another member cannot delete the demo shop's pictures.
    const std::string other = client.LoginSession("shopseller", "shop1234");
    // A foreign picture gives the same 41 as an unknown one. The check afterwards uses the owner's
    // session, because the other member would not see the picture in either case.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.picture.delete", {{"picture_ids", "20003"}}, other)), 41);
    EXPECT_EQ(PictureState(20003, session), "normal");
}

TEST_F(ZopServices, PictureCategoriesOfTheMember) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    const nlohmann::json answer = client.Zop("zanvel.picture.category.get", {}, session);
    // Compares the complete answer, including the nesting of the list in its two envelopes. The
    // total of 3 is the number the deletion test starts from.
    EXPECT_EQ(answer, (nlohmann::json{{"picture_category_get_response",
                                       {{"picture_categories",
                                         {{"picture_category",
                                           {{{"picture_category_id", 601},
                                             {"picture_category_name", "宝贝图片"},
                                             {"position", 1},
                                             {"total", 3}}}}}}}}}));
    const std::string plain = client.LoginSession("plainseller", "plain1234");
    const nlohmann::json none = client.Zop("zanvel.picture.category.get", {}, plain);
    // A member without picture categories gets an empty list and no error.
    EXPECT_TRUE(none["picture_category_get_response"]["picture_categories"]["picture_category"].empty());
}

TEST_F(ZopServices, AUserRecordTheDataLeavesShortIsAnsweredWhole) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    // These two members are read through demoseller's session, so a user record is not limited to
    // the member who is logged in. Only the number of fields and some of their types are checked,
    // as the point is that a client finds each field it asked for.
    for (const char* nick : {"protectedseller", "childaccount"}) {
        const nlohmann::json answer = client.Zop("zanvel.user.get", {{"fields", kUserFields}, {"nick", nick}}, session);
        ASSERT_TRUE(answer.contains("user_get_response")) << answer.dump();
        const nlohmann::json& user = answer["user_get_response"]["user"];
        EXPECT_EQ(user.size(), 13u) << nick << user.dump();
        EXPECT_TRUE(user["type"].is_string() && user["promoted_type"].is_string() &&
                    user["item_img_num"].is_number_integer() && user["manage_book"].is_boolean())
            << nick << user.dump();
    }
    // What the data does give stays.
    const nlohmann::json cert = client.Zop("zanvel.user.get", {{"fields", "type"}, {"nick", "certseller"}}, session);
    // A single requested field gives a record with just that field, so completing a record must
    // not add fields nobody asked for.
    EXPECT_EQ(cert["user_get_response"]["user"], (nlohmann::json{{"type", "B"}}));
}
