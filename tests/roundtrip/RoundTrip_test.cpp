// The whole demo shop out and back: downloaded by the program, every goods uploaded unchanged and its
// pictures moved, and every item compared after each step with what it was before the first.

#include "RoundTripFixture.h"

#include <cstdio>

namespace roundtrip {

namespace {

using nlohmann::json;

constexpr const char* kTitlePrefix = "新";

// The steps in their order; each is compared with the shop as it was downloaded.
std::vector<SRoundTripStep> WholeShopSteps() {
    return {
        {"(a) upload unchanged",
         [](RoundTripTest& t, const std::vector<SShopGoods>& goods) { t.UploadGoods(goods); },
         {},
         {},
         {}},
        // (b), the goods editor's save of every goods without a change and its upload, is tests/roundtrip_editor.
        {"(c) picture move",
         [](RoundTripTest& t, const std::vector<SShopGoods>& goods) { t.MovePictures(goods); },
         {.descriptionPictureAddresses = true},
         {},
         // It writes the goods whose descriptions show pictures of another web site.
         [](const json& item) {
             return item.value("desc", std::string()).find("http://localhost:") != std::string::npos;
         }},
        // The other writers of SKUs; the descriptions hold the moved pictures' addresses from here on.
        {"(d) CSV export, import and upload",
         [](RoundTripTest& t, const std::vector<SShopGoods>& goods) {
             t.CsvExportAndImport(goods);
             if (!testing::Test::HasFatalFailure())
                 t.UploadGoods(goods);
         },
         {.descriptionPictureAddresses = true},
         {},
         {}},
        {"(e) batch edit of the titles and upload",
         [](RoundTripTest& t, const std::vector<SShopGoods>& goods) {
             t.BatchTitlePrefix(goods, QString::fromUtf8(kTitlePrefix));
             if (!testing::Test::HasFatalFailure())
                 t.UploadGoods(goods);
         },
         {.descriptionPictureAddresses = true},
         [](const json& before) {
             json expected = before;
             expected["title"] = kTitlePrefix + before.value("title", std::string());
             return expected;
         },
         {}},
    };
}

}  // namespace

TEST_F(RoundTripTest, EveryGoodsOfTheDemoShopComesBackAsItWentOut) {
    const std::vector<SShopGoods> goods = DownloadShop();
    ASSERT_FALSE(HasFailure());
    const std::map<int64_t, json> before = MarketItems();
    ASSERT_EQ(goods.size(), before.size());
    ASSERT_GE(goods.size(), 1202u) << "the demo shop whole";

    RunSteps(WholeShopSteps(), goods, before);

    const std::string report = Report(goods.size());
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    EXPECT_TRUE(differences.empty()) << report.substr(0, report.find('\n'));
}

}  // namespace roundtrip
