// Reference-data requests: member names in lower case with everything else kept, the parameters sent
// only when set, and for every operation the error and catalogue text of a failed transport.

#include "ZopOperationsFixture.h"

namespace {

using zoptest::Has;
using zoptest::Param;
using zoptest::Params;

// Adds nothing to the shared fixture except a suite name. The fixture brings the controller under
// test and a scripted marketplace: a test sets the replies through Answer, calls the controller
// and then reads the recorded requests back through Calls.
class ReferenceDataTest : public zoptest::ZopOperationsTest {};

// Each name goes out two ways: as the argument of GetUser, and as the login name that
// GetSellerCategories sends without being given one. Both requests must carry the same lowered
// text.
TEST_F(ReferenceDataTest, MemberNamesGoOutWithOnlyAsciiLettersLowered) {
    Answer([](const QString& method, const Params&) -> QByteArray {
        // The user reply holds no nick, so the nick expected in the record below cannot have come
        // from the marketplace. Any other method gets the category list with one entry, which the
        // size check relies on.
        if (method == u"zanvel.user.get")
            return "{\"user_get_response\":{\"user\":{\"user_id\":1001,\"type\":\"B\"}}}";
        return "{\"sellercats_list_get_response\":{\"seller_cats\":{\"seller_cat\":[{\"cid\":3,\"name\":\"上衣\"}]}}}";
    });
    // Lowering covers A to Z and nothing else: "ZHANG三Feng" goes out as "zhang三feng", the blanks
    // at both ends of " Mixed Case_09 " stay, and Ä, Ö, Ü and the full-width Ａ keep their form,
    // where lowering by the Unicode rules would change them.
    const struct {
        const char* nick;
        const char* sent;
    } cases[] = {{"DemoSeller", "demoseller"},
                 {"卖家小张", "卖家小张"},
                 {"ZHANG三Feng", "zhang三feng"},
                 {" Mixed Case_09 ", " mixed case_09 "},
                 {"ÄÖÜ Ａ", "ÄÖÜ Ａ"}};
    for (const auto& c : cases) {
        const QString nick = QString::fromUtf8(c.nick);
        ZopUserRecord user;
        QString code, message;
        controller->GetUser(nick, user, code, message);
        EXPECT_EQ(code, QStringLiteral("1000"));
        // The record keeps the caller's spelling; "DemoSeller" is lowered for the request alone.
        EXPECT_EQ(user.nick, nick);
        EXPECT_EQ(Param(Calls("zanvel.user.get").back(), "nick"), QString::fromUtf8(c.sent)) << c.nick;

        // GetSellerCategories has no name parameter, so the login name must be set before the
        // call, and again in each round.
        controller->SetLoginNick(nick);
        std::vector<ZopShopCategoryRecord> categories;
        controller->GetSellerCategories(categories, code, message);
        EXPECT_EQ(code, QStringLiteral("1000"));
        EXPECT_EQ(categories.size(), 1u);
        const Params call = Calls("zanvel.sellercats.list.get").back();
        EXPECT_EQ(Param(call, "nick"), QString::fromUtf8(c.sent)) << c.nick;
        EXPECT_FALSE(Has(call, "fields"));
    }
}

TEST_F(ReferenceDataTest, AProductSearchSendsTheVerticalMarketOnlyWhenNotZero) {
    // The total is 41 while the list holds one product, so the total checked below must be read
    // from total_results and not counted from the list.
    Answer([](const QString&, const Params&) -> QByteArray {
        return "{\"products_search_response\":{\"total_results\":41,\"products\":{\"product\":["
               "{\"product_id\":5,\"name\":\"标准品\"}]}}}";
    });
    // Zero is the value that means unset: 0 leaves the parameter out, while 2 goes out as "2" and
    // -1 as "-1". Testing for positive values instead of non-zero ones would lose the last.
    for (const int32_t verticalMarket : {0, 2, -1}) {
        std::vector<ZopProductSearchRecord> products;
        int64_t total = 0;
        QString code, message;
        controller->SearchProducts(50012, QStringLiteral("手机 & 壳"), QString(), 3, verticalMarket, products, total,
                                   code, message);
        EXPECT_EQ(code, QStringLiteral("1000"));
        EXPECT_EQ(total, 41);
        const Params call = Calls("zanvel.products.search").back();
        // Param yields the text "<absent>" for a parameter that was not sent, which keeps it apart
        // from one sent with an empty value, such as status below.
        EXPECT_EQ(Param(call, "vertical_market"),
                  verticalMarket == 0 ? QStringLiteral("<absent>") : QString::number(verticalMarket));
        EXPECT_EQ(Param(call, "q"), QStringLiteral("手机 & 壳"));
        EXPECT_EQ(Param(call, "status"), QString());
        EXPECT_EQ(Param(call, "page_no"), QStringLiteral("3"));
        EXPECT_EQ(Param(call, "page_size"), QStringLiteral("20"));
    }
}

// Every operation turns a transport status other than 200 into its own error code and catalogue text.
TEST_F(ReferenceDataTest, EveryOperationRaisesItsOwnTransportError) {
    // The status stays in force for the whole table, so the calls fail in transport and no reply
    // body has to be prepared.
    market.GetScript().gatewayStatus = 500;
    CNetworkController& c = *controller;
    // One set of results serves the whole table. The calls are expected to throw, so nothing reads
    // these values afterwards, and one variable can be handed to unrelated operations, as text is
    // to the category, rating and picture calls.
    QString code, message, text;
    int32_t total32 = 0;
    int64_t total64 = 0;
    bool success = false;
    std::vector<ZopItemIdRecord> goods;
    std::vector<ZopCategoryRecord> categories;
    std::vector<ZopBrandRecord> brands;
    std::vector<ZopCategoryPropertyRecord> properties;
    std::vector<ZopCategoryPropertyValueRecord> values;
    std::vector<ZopProductRecord> products;
    ZopProductRecord product;
    std::vector<ZopProductSearchRecord> found;
    std::vector<ZopShopCategoryRecord> shopCategories;
    std::vector<ZopPostPageRecord> templates;
    ZopUserRecord user;
    ZopItem item;
    ZopOnsaleItemRecord ids;
    std::vector<ZopOnsaleItemRecord> page;
    ZopTrade trade;
    std::vector<ZopTrade> trades;
    std::vector<ZopLogisticsCompanyRecord> companies;
    TextMap features;
    ZopItemResult itemResult;
    ZopItemImageResult image;
    ZopVideoResult video;
    ZopPictureResult picture;
    ZopServiceTimes times;
    std::vector<ZopPictureCategoryRecord> pictureCategories;
    const ZopItemImageRequest imageRequest{QStringLiteral("zv1"),   1,        QString(), 0, 0,
                                           QStringLiteral("x.jpg"), QString()};
    const ZopItemVideoRequest videoRequest{QStringLiteral("zv1"), 1, 2, 3};

    // The lambdas capture the locals by reference and run before the function ends, so the
    // references stay valid. Some codes serve several operations: HTTPCTLERR_GET_NUMBERID stands
    // in three rows and HTTPCTLERR_Update_Good in four. Where a code is shared, the start of the
    // description can still tell rows apart, as with updating an item and adding a video.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* code;
        const char* descStart;
    } cases[] = {
        {"goods list", [&] { c.DownloadGoodsList({}, {}, 1, {}, {}, {}, goods, total32, code, message); },
         "HTTPCTLERR_GET_GOODSLIST", "Getting goods list failed"},
        {"categories", [&] { c.GetCategories({}, categories, text, code, message); }, "HTTPCTLERR_GET_CATEGORYLIST",
         "Getting category list failed"},
        {"authorized", [&] { c.GetAuthorizedCategories(categories, brands, code, message); },
         "HTTPCTLERR_GET_CATEGORYLIST", "Getting category list failed"},
        {"props", [&] { c.GetItemProps(1, {}, properties, text, code, message); }, "HTTPCTLERR_GET_CATEGORY_PROPERTY",
         "Getting category property failed"},
        {"values", [&] { c.GetItemPropValues(1, {}, values, text, code, message); }, "HTTPCTLERR_GET_PROPERTY_VALUE",
         "Getting property value failed"},
        {"product by props", [&] { c.GetProductByProps(1, {}, products, code, message); }, "HTTPCTLERR_GET_SPU",
         "Getting SPU information failed"},
        {"product", [&] { c.GetProduct(1, product, code, message); }, "HTTPCTLERR_GET_SPU",
         "Getting SPU information failed"},
        {"search", [&] { c.SearchProducts(1, {}, {}, 1, 0, found, total64, code, message); },
         "HTTPCTLERR_REARCH_PRODUCETS", "Search Products information failed"},
        {"seller cats", [&] { c.GetSellerCategories(shopCategories, code, message); }, "HTTPCTLERR_GET_SELLER_CATEGORY",
         "Getting seller category failed"},
        {"templates", [&] { c.GetDeliveryTemplates(templates, code, message); }, "HTTPCTLERR_GET_POSTPAGES",
         "Getting postages failed"},
        {"user", [&] { c.GetUser(QStringLiteral("a"), user, code, message); }, "HTTPCTLERR_GET_USERINFO",
         "Getting userinfo failed"},
        {"item", [&] { c.GetItem({}, 1, false, item, code, message); }, "HTTPCTLERR_DOWNLOAD_GOOD",
         "Downloading good info failed"},
        {"number ids", [&] { c.GetNumberIds(QStringLiteral("zv1"), ids, code, message); }, "HTTPCTLERR_GET_NUMBERID",
         "Get numberid failed"},
        {"onsale", [&] { c.GetItemsOnsale(1, page, total32, code, message); }, "HTTPCTLERR_GET_NUMBERID",
         "Get numberid failed"},
        {"inventory", [&] { c.GetItemsInventory(1, page, total32, code, message); }, "HTTPCTLERR_GET_NUMBERID",
         "Get numberid failed"},
        {"trade", [&] { c.GetTradeFullInfo(QStringLiteral("1"), trade, code, message); },
         "HTTPCTLERR_DOWNLOAD_A_TRADE_FULL_INFORMATION", "Getting a trade's full informations failed"},
        {"delivery", [&] { c.SendDelivery({}, {}, QStringLiteral("cod"), {}, {}, {}, success, code, message); },
         "HTTPCTLERR_ADD_SENDDELIVERY", "Sending delivery failed"},
        {"rate", [&] { c.AddTradeRate({}, {}, text, code, message); }, "HTTPCTLERR_ADD_TRADERATE",
         "Adding a trade's rate failed"},
        {"suites", [&] { c.GetSuites({}, total32, code, message); }, "HTTPCTLERR_GET_SUITES",
         "Getting seller's suites failed"},
        {"logistics", [&] { c.GetLogisticsCompanies(companies, code, message); }, "HTTPCTLERR_GET_LOGISTICCOMPANIES",
         "Getting logistic-companies informations failed"},
        {"features", [&] { c.GetItemCatFeatures(1, {}, features, code, message); }, "HTTPCTLERR_GETITEMFEATURES",
         "GetItemFeatures function failed"},
        {"trades", [&] { c.GetTradesSoldIncrement({}, {}, trades, code, message); }, "HTTPCTLERR_DOWNLOAD_TRADES",
         "Increment downloading trades failed"},
        {"add", [&] { c.AddItem(item, itemResult, code, message); }, "HTTPCTLERR_ADD_Good", "Adding good failed"},
        {"update", [&] { c.UpdateItem(item, itemResult, code, message); }, "HTTPCTLERR_Update_Good",
         "Updating good failed"},
        {"joint", [&] { c.JointItemImage(imageRequest, image, code, message); }, "HTTPCTLERR_ADD_IMG_URL",
         "AddImgUrl for goods failed"},
        {"delete image", [&] { c.DeleteItemImage(imageRequest, image, code, message); }, "HTTPCTLERR_Delete_Image",
         "Deleting image failed"},
        {"add video", [&] { c.AddItemVideo(videoRequest, video, code, message); }, "HTTPCTLERR_Update_Good",
         "AddVideoForGoods function failed"},
        {"delete video", [&] { c.DeleteItemVideo(videoRequest, video, code, message); }, "HTTPCTLERR_Update_Good",
         "DeleteVideoForGoods function failed"},
        {"picture", [&] { c.GetPicture(QStringLiteral("1"), text, code, message); }, "HTTPCTLERR_Update_Good",
         "GetPicDelete function failed"},
        {"space delete", [&] { c.DeleteSpacePictures(QStringLiteral("1,2"), success, code, message); },
         "HTTPCTLERR_Delete_Image", "Deleting image failed"},
        {"space info", [&] { c.GetUserSpaceInfo({}, times, code, message); }, "HTTPCTLERR_GetUser_SpaceInfo",
         "Deleting image failed"},
        {"space categories", [&] { c.GetPictureCategories(pictureCategories, code, message); },
         "HTTPCTLERR_GetPicCategory", "Deleting image failed"},
    };
    // The checks in the loop do not stop the test, so one run reports each operation that fails,
    // by its row name.
    for (const auto& testCase : cases) {
        try {
            testCase.call();
            // Reached when the call returns normally. The failure is recorded without leaving the
            // loop. An exception of another type is not caught here and fails the test as a whole.
            ADD_FAILURE() << testCase.name << ": no exception";
        } catch (const CXException& e) {
            // The code must match in full, the description at its two ends: it starts with the
            // catalogue text and ends with a blank and the status set above, 500. What stands
            // between is left open.
            EXPECT_EQ(e.Code, QString::fromUtf8(testCase.code)) << testCase.name;
            EXPECT_TRUE(e.Desc.startsWith(QString::fromUtf8(testCase.descStart))) << testCase.name;
            EXPECT_TRUE(e.Desc.endsWith(QStringLiteral(" 500"))) << testCase.name;
        }
    }
}

}  // namespace
