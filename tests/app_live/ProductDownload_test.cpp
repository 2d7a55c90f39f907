// The standard-product download of the property editor against the stand-in: the request collected on
// this thread, the download on a worker thread (the data service and the worker's own store connection
// only), and its result handed back to the model. Also the product search's filter as the stand-in
// receives it, the download of a newly chosen category's properties and the signing of consumer
// protection as the member's user record shows it.

#include "DataServiceFixture.h"

#include "app/core/Categories.h"
#include "app/core/ProductDownload.h"
#include "app/core/PropertyModel.h"
#include "app/core/StandardProductRules.h"
#include "app/core/UserCategoriesMgr.h"

#include <QtEndian>

#include <future>

namespace live {

namespace {

// These numbers have to agree with the sandbox's catalogue, as the tests also expect them spelled
// out in texts: brand and model become "20000:3050001;21541:3055001" in the product request.
constexpr int64_t kEarphones = 500103;
constexpr int32_t kBrandPid = 20000, kModelPid = 21541, kMaterialPid = 20021, kMakerPid = 31006;
constexpr int32_t kStarRiver = 3050001, kCloudMap = 3050002, kModelH1 = 3055001, kModelH2 = 3055002,
                  kMetalValue = 3040103;

// Packs the pairs as the model stores them: 8 bytes each, first the property, then the value, both
// little-endian. The pair 20000:3050001 becomes 20 4E 00 00 11 8A 2E 00. Order and duplicates are
// kept, and no pairs give an empty blob.
QByteArray PairBlob(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    QByteArray blob;
    for (const auto& [pid, vid] : pairs) {
        char record[8];
        qToLittleEndian<int32_t>(pid, record);
        qToLittleEndian<int32_t>(vid, record + 4);
        // The length is given because the record contains zero bytes, at which a plain string
        // append would stop.
        blob.append(record, 8);
    }
    return blob;
}

// Set-up downloads one category into the store and builds the property model over it. A test then
// picks the kind of seller with UseSeller, and Download puts key values into the model, turns them
// into a request and runs that on a worker. What came of it is read from the result, from the
// recorded requests, from the relation rows in the store and from the pairs the model would save.
class ProductDownloadTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        // A failed ASSERT in the base set-up only leaves that function, so without this test the
        // downloads below would run on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        std::vector<int64_t> ids{kEarphones};
        QString code, message;
        WebKiss().UpdateCategories(code, message, true);
        WebKiss().UpdateCategoryProperties(ids.data(), 1, code, message, false, false);
        WebKiss().UpdatePropertyValues(ids.data(), 1, code, message, false, false);
        ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        // The downloads above went to the store. The categories are loaded again before the model
        // is built over them, so that it finds the new properties and values.
        user->ReloadCategories();
        model = std::make_unique<CPropertyModel>(*user->GetCategories(), Store());
    }
    // The model goes first because it was built over the categories that are torn down after it.
    // The downloader is taken out because one test installs a lambda that refers to its own local
    // variables, which are gone by now.
    void TearDown() override {
        model.reset();
        CUserCategoriesMgr::InstallCategoryDownloader(nullptr);
        DestroyUserCategoriesMgr();
        DataServiceTest::TearDown();
    }
    // The seller as a mall seller or not, of a vertical market.
    void UseSeller(bool mall, int32_t verticalMarket) {
        // Starts from the present record so that only the fields under test change. It is then
        // written both to the user object and to the store, which keeps the two in agreement.
        SUserInfo info = user->GetUserInfo();
        info.UserName = kSeller;
        info.UserType = mall ? 1 : 0;
        info.VerticalMarket = verticalMarket;
        user->SetUserInfo(info);
        Store().UpdateOrInsertUserInfo(info);
        mallSeller = mall;
        model->SetSeller(mall, kBrandPid);
    }
    // Shows the key values and downloads their product the way the editor does: the request here, the
    // download on a worker.
    SProductDownloadResult Download(const std::vector<std::pair<int32_t, int32_t>>& keys) {
        // The key values have to be in the model before the request is made, since the request is
        // taken from the model's state.
        model->SetCategoryWithPairs(kEarphones, PairBlob(keys));
        const SProductDownloadRequest request = MakeProductDownloadRequest(*model, mallSeller, 1);
        // Cleared just before the download, so that a count of recorded requests covers this
        // download alone, including any repeat.
        Sandbox().ClearRequests();
        ICategories& categories = *user->GetCategories();
        CUserDB& store = Store();
        CWebKiss& service = WebKiss();
        // launch::async forces a thread of its own; the default policy could run the call on this
        // one. Waiting in get() keeps the locals captured by reference alive until the worker is
        // done, and passes on an exception thrown there.
        return std::async(std::launch::async,
                          [&] { return DownloadStandardProduct(request, service, categories, store); })
            .get();
    }
    // The reverse of PairBlob for what the model would save now. The loop needs 8 whole bytes for
    // a pair, so a shorter tail would be ignored.
    std::vector<std::pair<int32_t, int32_t>> Written() const {
        QByteArray blob;
        model->GetPropertyPairs(blob);
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (qsizetype at = 0; at + 8 <= blob.size(); at += 8)
            pairs.emplace_back(qFromLittleEndian<int32_t>(blob.constData() + at),
                               qFromLittleEndian<int32_t>(blob.constData() + at + 4));
        return pairs;
    }
    // The stored relation rows: key text -> affected text.
    std::map<QString, QString> Relations() {
        std::map<QString, QString> rows;
        // The column order matters, as the fields are read by position: 0 is the key text, 1 and 2
        // are joined with a bar into the mapped text. Two rows with equal key text would collapse
        // into the later one.
        auto query = Store().GetThreadConnection().Query(
            QStringLiteral("SELECT Properties, AffectedProperties, SPUTitle FROM PropertyValueRelation"));
        for (; !query.IsEof(); query.NextRow())
            rows[query.FieldAt(0).AsString()] = query.FieldAt(1).AsString() + u'|' + query.FieldAt(2).AsString();
        return rows;
    }

    std::unique_ptr<CPropertyModel> model;
    // Remembers what UseSeller chose, because the request takes the kind of seller as an argument
    // of its own besides the model.
    bool mallSeller = false;
};

TEST_F(ProductDownloadTest, AFoundUsableProductStoresItsRelationAndTheModelTakesItsBoundValues) {
    UseSeller(true, 2);
    const SProductDownloadResult result = Download({{kBrandPid, kStarRiver}, {kModelPid, kModelH1}});
    ASSERT_TRUE(result.Succeeded) << result.Message.toStdString();
    EXPECT_TRUE(result.Found);
    EXPECT_TRUE(result.Usable);
    EXPECT_TRUE(result.Applied);
    EXPECT_TRUE(result.TickSaleProperties) << "a mall seller's usable product of a market-4 category";
    EXPECT_EQ(result.Product.product_id, 880301);
    EXPECT_EQ(result.Product.sale_props, QStringLiteral("1627207:28341;1627207:28320;20890:3059001"));
    // Only the bound text of a value the category lacks becomes a typed value.
    EXPECT_EQ(result.InputValues, (InputValueMap{{kMakerPid, {QStringLiteral("星河声学")}}}));
    const auto requests = MethodRequests("zanvel.product.get");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["params"].value("props", std::string()), "20000:3050001;21541:3055001");
    EXPECT_EQ(Relations(),
              (std::map<QString, QString>{
                  {QStringLiteral("20000:3050001;21541:3055001"),
                   QStringLiteral("20000:3050001;21541:3055001;20021:3040103;31006:3057999|星河 H1 降噪耳机")}}));

    // Back on this thread the model applies the relation the download stored.
    model->ApplyDownloadedProduct(result.InputValues);
    // The stored relation carries 20021:3040103, a value the category lists, so it is selected by
    // id. The maker's 31006:3057999 is not listed, so its text comes in through InputValues
    // instead.
    EXPECT_EQ(model->FindItem(kMaterialPid)->FirstSelectedId(), kMetalValue);
    SPropertyItem* typed = CPropertyModel::TypedValueItem(*model->FindItem(kMakerPid));
    ASSERT_TRUE(typed != nullptr);
    EXPECT_EQ(typed->Text, QStringLiteral("星河声学"));
    QString ids, text;
    model->GetInputProperties(ids, text);
    EXPECT_EQ(ids, QStringLiteral("31006"));
    EXPECT_EQ(text, QStringLiteral("星河声学"));
    // The maker stands here twice: once for the choice itself and once for the typed-value item
    // below it. Both carry the custom id, since the text travels separately through
    // GetInputProperties.
    EXPECT_EQ(Written(), (std::vector<std::pair<int32_t, int32_t>>{{kBrandPid, kStarRiver},
                                                                   {kModelPid, kModelH1},
                                                                   {kMaterialPid, kMetalValue},
                                                                   {kMakerPid, kCustomValueId},
                                                                   {kMakerPid, kCustomValueId}}));

    // Another model: the forced values go, and with them the maker's typed text.
    model->SelectValue(*model->FindItem(kModelPid), kModelH2);
    EXPECT_FALSE(model->FindItem(kMaterialPid)->HasValue());
    EXPECT_FALSE(model->FindItem(kMakerPid)->HasValue());
    model->GetInputProperties(ids, text);
    EXPECT_EQ(ids, QString());
    EXPECT_EQ(text, QString());
    EXPECT_EQ(Written(), (std::vector<std::pair<int32_t, int32_t>>{{kBrandPid, kStarRiver}, {kModelPid, kModelH2}}));
}

TEST_F(ProductDownloadTest, AProductTheSellersMarketCannotUseIsAppliedOnlyForAnOrdinarySeller) {
    // The mall case has to come first. The table of relations is not emptied between the cases, so
    // the row stored for the ordinary seller would otherwise spoil the expected count of 0.
    struct Case {
        bool mall;
        bool applied;
        size_t relations;
    };
    for (const Case& c : {Case{true, false, 0}, Case{false, true, 1}}) {
        UseSeller(c.mall, 2);
        const SProductDownloadResult result = Download({{kBrandPid, kStarRiver}, {kModelPid, kModelH2}});
        ASSERT_TRUE(result.Succeeded) << result.Message.toStdString();
        EXPECT_TRUE(result.Found) << c.mall;
        EXPECT_FALSE(result.Usable) << c.mall << ": status 1";
        EXPECT_EQ(result.Applied, c.applied) << c.mall;
        // A result that was not applied shows -1 here instead of the status 1 that the ordinary
        // seller gets to see.
        EXPECT_EQ(result.Product.status, c.applied ? 1 : -1) << c.mall;
        EXPECT_FALSE(result.TickSaleProperties) << c.mall;
        EXPECT_EQ(Relations().size(), c.relations) << c.mall;
    }
}

TEST_F(ProductDownloadTest, NoProductAnErrorAnswerOrALostAnswerApplyNothingAndKeepTheTrees) {
    UseSeller(true, 2);
    // A null fault means that the sandbox answers normally; the first case fails just because the
    // brand alone matches no product.
    struct Case {
        const char* name;
        nlohmann::json fault;
        std::vector<std::pair<int32_t, int32_t>> keys;
    };
    const Case cases[] = {
        {"no product of the brand alone", nullptr, {{kBrandPid, kStarRiver}}},
        {"error answer",
         {{"kind", "error_answer"}, {"method", "zanvel.product.get"}, {"code", 7}, {"msg", "App Call Limited"}},
         {{kBrandPid, kStarRiver}, {kModelPid, kModelH1}}},
    };
    for (const Case& c : cases) {
        if (!c.fault.is_null())
            Sandbox().AddFault(c.fault);
        const SProductDownloadResult result = Download(c.keys);
        EXPECT_FALSE(result.Succeeded) << c.name;
        EXPECT_FALSE(result.Found) << c.name;
        EXPECT_FALSE(result.Applied) << c.name;
        EXPECT_EQ(result.Product.status, -1) << c.name;
        EXPECT_TRUE(Relations().empty()) << c.name;
        EXPECT_EQ(Written(), c.keys) << c.name << ": the trees stay as they were";
        // Removes the fault so that it cannot reach the next case or the lost answer tried after
        // the loop.
        Sandbox().ControlPost("/__control/faults/clear");
    }

    // A lost answer to this look-up (it changes nothing on the marketplace) is asked for again.
    Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.product.get"}, {"close", true}});
    const SProductDownloadResult result = Download({{kBrandPid, kCloudMap}});
    EXPECT_TRUE(result.Succeeded) << result.Message.toStdString();
    EXPECT_EQ(result.Product.product_id, 880303);
    // One request whose answer was lost and one repeat.
    EXPECT_EQ(MethodRequests("zanvel.product.get").size(), 2u);
}

TEST_F(ProductDownloadTest, TheSearchAsksTheStandInForTheStatusesAndMarketTheSellerMayUse) {
    // The same category of market 4 seen by two sellers. Market 1 asks for status 3 in market 4
    // and finds one product; market 2 asks for statuses 0 and 3 in market 0 and finds two.
    struct Case {
        int32_t sellerMarket;
        const char* status;
        const char* market;
        std::vector<int64_t> products;
    };
    const Case cases[] = {{1, "3", "4", {880301}}, {2, "0,3", "0", {880301, 880303}}};
    for (const Case& c : cases) {
        UseSeller(true, c.sellerMarket);
        model->SetCategoryWithPairs(kEarphones, QByteArray());
        const SProductDownloadRequest request = MakeProductDownloadRequest(*model, true, 0);
        EXPECT_EQ(request.CategoryMarket, 4);
        EXPECT_EQ(request.SellerMarket, c.sellerMarket);
        const SProductSearchFilter filter = ProductSearchFilter(request.SellerMarket, request.CategoryMarket);
        Sandbox().ClearRequests();
        std::vector<ProductRecord> products;
        int64_t total = 0;
        QString code, message;
        WebKiss().SearchProducts(kEarphones, QString(), filter.Status, filter.VerticalMarket, 20, 1, products, total,
                                 code, message);
        ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        std::vector<int64_t> ids;
        for (const ProductRecord& product : products)
            ids.push_back(product.product_id);
        EXPECT_EQ(ids, c.products) << c.sellerMarket;
        const auto requests = MethodRequests("zanvel.products.search");
        ASSERT_EQ(requests.size(), 1u);
        const nlohmann::json& params = requests[0]["params"];
        EXPECT_EQ(params.value("status", std::string()), c.status) << c.sellerMarket;
        // The fallback "0" lets a request that leaves the parameter out count as market 0.
        EXPECT_EQ(params.value("vertical_market", std::string("0")), c.market) << c.sellerMarket;
    }
}

TEST_F(ProductDownloadTest, ANewlyChosenCategoryHasItsPropertiesDownloadedAndShown) {
    // Records each call of the downloader, which shows both that the right category was asked for
    // and how often.
    std::vector<int64_t> downloaded;
    CUserCategoriesMgr::InstallCategoryDownloader([&](int64_t categoryId) {
        downloaded.push_back(categoryId);
        QString code, message;
        WebKiss().UpdateCategoryProperties(&categoryId, 1, code, message, false, true);
        WebKiss().UpdatePropertyValues(&categoryId, 1, code, message, false, true);
    });
    // Set-up downloaded only 500103, so the model has to call the downloader for this one before
    // it can show any property.
    model->SetCategory(500102, 0);
    EXPECT_EQ(downloaded, std::vector<int64_t>{500102});
    ASSERT_EQ(model->KeyTree().Children.size(), 2u);
    EXPECT_EQ(model->KeyTree().Children[0]->PlainName, QStringLiteral("品牌"));
    EXPECT_EQ(model->KeyTree().Children[1]->PlainName, QStringLiteral("接口类型"));
    EXPECT_EQ(model->KeyTree().Children[1]->Entries.front().Text, QStringLiteral("Micro USB"));
    // Chosen again, it is known: nothing is downloaded.
    model->SetCategory(500102, 0);
    EXPECT_EQ(downloaded.size(), 1u);
}

TEST_F(ProductDownloadTest, ASigningTheControlRecordsShowsInTheMembersServiceBits) {
    // Only this bit is compared, before and after, so the user's other service bits may have any
    // value.
    constexpr int32_t kSignedConsumerProtection = 0x20;
    SUserInfo before;
    QString code, message;
    WebKiss().GetUserInfo(QStringLiteral("plainseller"), before, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(before.UserType, 0);
    EXPECT_EQ(before.Is_Service_W_Shop & kSignedConsumerProtection, 0);

    Sandbox().ControlPost("/__control/user", {{"nick", "plainseller"}, {"set", {{"sign_consumer_protection", true}}}});
    SUserInfo after;
    WebKiss().GetUserInfo(QStringLiteral("plainseller"), after, code, message);
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_EQ(after.Is_Service_W_Shop & kSignedConsumerProtection, kSignedConsumerProtection);
    // An unknown user makes the control call throw, so a mistyped nick cannot silently leave a
    // test without its preparation.
    EXPECT_THROW(Sandbox().ControlPost("/__control/user", {{"nick", "nobody"}, {"set", {{"type", "B"}}}}),
                 std::runtime_error);
}

}  // namespace

}  // namespace live
