#pragma once
// Fixture of the shop's item tests: demoseller's session, its shop set to a number of generated items,
// and the gateway calls the item tests share.

#include "SandboxTest.h"

#include <set>
#include <string>
#include <vector>

class ShopTest : public SandboxTest {
protected:
    static constexpr int64_t kAbove32Bits = int64_t(1) << 32;

    void SetUp() override {
        SandboxTest::SetUp();
        session = client.LoginSession("demoseller", "demo1234");
    }

    // Gives demoseller exactly `count` generated items.
    void SetShop(int count) const {
        const nlohmann::json answer =
            Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"items", count}});
        ASSERT_EQ(answer.value("items", -1), count) << answer.dump();
    }

    nlohmann::json Call(const std::string& method, const sandboxtest::Params& params) {
        return client.Zop(method, params, session);
    }

    // A signed gateway request whose answer the test looks at itself (a fault may keep it from coming).
    httplib::Result RawCall(sandboxtest::WireClient& through, const std::string& method,
                            const sandboxtest::Params& own) const {
        sandboxtest::Params params = sandboxtest::CommonParams(method, session);
        for (const auto& [name, value] : own)
            params[name] = value;
        params["sign"] = sandboxtest::Sign(params);
        return through.Http().Post("/openapi/rest", sandboxtest::FormBody(params), "application/x-www-form-urlencoded");
    }

    // The inner object of a success answer; fails the test on an error answer.
    nlohmann::json Body(const std::string& method, const nlohmann::json& answer) const {
        return sandboxtest::AnswerBody(method, answer);
    }

    // One page of a list method: its items (an empty list when the answer has none).
    nlohmann::json Items(const nlohmann::json& body) const {
        if (!body.contains("items") || !body["items"].contains("item"))
            return nlohmann::json::array();
        return body["items"]["item"];
    }

    // Every item of the shop with the given fields, through the on-sale and warehouse lists.
    std::vector<nlohmann::json> AllItems(const std::string& fields) {
        std::vector<nlohmann::json> all;
        for (const char* method : {"zanvel.items.onsale.get", "zanvel.items.inventory.get"})
            for (int page = 1;; ++page) {
                const nlohmann::json body =
                    Body(method,
                         Call(method, {{"fields", fields}, {"page_no", std::to_string(page)}, {"page_size", "200"}}));
                const nlohmann::json items = Items(body);
                for (const nlohmann::json& item : items)
                    all.push_back(item);
                if (items.size() < 200)
                    break;
            }
        return all;
    }

    nlohmann::json GetItem(int64_t numIid, const std::string& fields) {
        return Call("zanvel.item.get",
                    {{"fields", fields}, {"num_iid", std::to_string(numIid)}, {"nick", "demoseller"}});
    }

    static std::string SubMsg(const nlohmann::json& answer) {
        return answer.contains("error_response") ? answer["error_response"].value("sub_msg", std::string())
                                                 : std::string();
    }

    // The path on the stand-in of an address it handed out.
    std::string HostPath(const std::string& url) const {
        EXPECT_EQ(url.rfind(Sandbox().BaseUrl(), 0), 0u) << url;
        return url.substr(Sandbox().BaseUrl().size());
    }

    std::string session;
};

// The full field list the client asks an item download for.
inline constexpr char kFullItemFields[] =
    "iid,num_iid,title,outer_id,nick,type,cid,seller_cids,props,desc,pic_url,num,valid_thru,list_time,stuff_status,"
    "location,price,post_fee,express_fee,ems_fee,has_discount,freight_payer,has_invoice,has_warranty,"
    "is_lightning_consignment,has_showcase,modified,increment,auto_repost,approve_status,postage_id,auction_point,"
    "property_alias,item_img,prop_img,sku,input_pids,input_str,is_timing,detail_url,video.id,video.video_id,"
    "video.url,video.previewurl,auto_fill,violation";
