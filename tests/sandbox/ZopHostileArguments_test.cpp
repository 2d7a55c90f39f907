// Every reference, trade and service method given arguments no client sends answers an ordinary
// gateway answer (success or error), and the stand-in keeps serving.

#include "SandboxTest.h"

namespace {

const char* const kHostileMethods[] = {
    "zanvel.itemcats.get",
    "zanvel.itemcats.authorize.get",
    "zanvel.itemprops.get",
    "zanvel.itempropvalues.get",
    "zanvel.itemcat.features.get",
    "zanvel.sellercats.list.get",
    "zanvel.delivery.templates.get",
    "zanvel.product.get",
    "zanvel.products.search",
    "zanvel.trades.sold.increment.get",
    "zanvel.trade.fullinfo.get",
    "zanvel.logistics.companies.get",
    "zanvel.delivery.send",
    "zanvel.delivery.cod.send",
    "zanvel.traderate.list.add",
    "zanvel.suites.get",
    "zanvel.vas.service.getServTimes",
    "zanvel.picture.get",
    "zanvel.picture.delete",
    "zanvel.picture.category.get",
    "zanvel.user.get",
};

const char* const kHostileNames[] = {
    "cid",     "datetime",     "fields",          "attr_keys",      "nick",        "product_id",     "props",
    "q",       "status",       "vertical_market", "page_no",        "page_size",   "start_modified", "end_modified",
    "tid",     "company_code", "out_sid",         "is_recommended", "result",      "role",           "anony",
    "content", "service_code", "serv_code",       "picture_id",     "picture_ids",
};

}  // namespace

class ZopHostileArguments : public SandboxTest {};

TEST_F(ZopHostileArguments, GiveAnOrdinaryAnswerAndNoCrash) {
    const std::string session = client.LoginSession("demoseller", "demo1234");
    const std::string values[] = {
        "",
        "-1",
        "0",
        "99999999999999999999999999",
        "-9223372036854775808",
        "1e9",
        " 5",
        "\t",
        ",,,,",
        ";;;:;:",
        "orders.,.orders,_secret,",
        "2011-02-29 00:00:00",
        "9999-12-31 23:59:59",
        "0000-00-00 00:00:00",
        "%00%ZZ",
        std::string(2000, '9'),
        std::string(2000, ','),
        "星河\xEF\xBF\xBD",
    };
    for (const char* method : kHostileMethods)
        for (const std::string& value : values) {
            sandboxtest::Params params;
            for (const char* name : kHostileNames)
                params[name] = value;
            const nlohmann::json answer = client.Zop(method, params, session);
            ASSERT_TRUE(answer.is_object() && answer.size() == 1) << method << " " << value.substr(0, 40);
            const std::string root = answer.begin().key();
            EXPECT_TRUE(root == "error_response" || root.size() > 9) << method << ": " << answer.dump().substr(0, 200);
            for (const auto& [key, member] : answer.begin()->items())
                EXPECT_NE(key.substr(0, 1), "_") << method;
        }
    // Still serving.
    EXPECT_TRUE(client.Zop("zanvel.time.get", {}).contains("time_get_response"));
}

TEST_F(ZopHostileArguments, ALongFormBodyIsReadWhole) {
    // Far above the 8 KB at which the HTTP library refuses URL-encoded bodies by itself.
    const std::string description = "<p>" + std::string(40000, 'd') + "描述</p>";
    Sandbox().ClearRequests();
    const nlohmann::json answer = client.Zop("zanvel.time.get", {{"fields", "time"}, {"desc", description}});
    EXPECT_TRUE(answer.contains("time_get_response")) << answer.dump().substr(0, 200);
    // Only the requests that carried a description: the log may still take in an earlier test's last
    // request, which the stand-in records after it has answered.
    std::vector<nlohmann::json> described;
    for (const nlohmann::json& request : Sandbox().Requests())
        if (request["params"].contains("desc"))
            described.push_back(request);
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0]["params"]["desc"], description);
}
