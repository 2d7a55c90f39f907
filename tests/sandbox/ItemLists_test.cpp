// The lists a client pages through: the goods list of a time window with its filters, and the items
// on sale and in the warehouse.

#include "ShopTest.h"

// Pages through the goods list and the two status lists and checks their totals, filters and
// refusals. Download sends one request and fills in the arguments a test leaves out; DownloadAll
// repeats it page by page and gathers the ids. The paging and refusal suites derive from this
// fixture and run once for each row of their tables. The filter test has no fixed counts to go by:
// it compares the downloads with what AllItems reports, or with one another.
class ItemLists : public ShopTest {
protected:
    nlohmann::json Download(sandboxtest::Params params) {
        // emplace does nothing when the key is already there, so the caller's value wins, even an
        // empty one. params is a copy, so the caller's map stays as it was.
        params.emplace("page_size", "999");
        params.emplace("page_no", "1");
        params.emplace("approve_status", "all");
        params.emplace("start_date", "2000-01-01 00:00:00");
        params.emplace("end_date", "2099-12-31 23:59:59");
        return Call("zanvel.items.download", params);
    }

    // The numeric ids of every page of a download, paged as the client pages.
    std::vector<int64_t> DownloadAll(const sandboxtest::Params& params, int64_t& total) {
        std::vector<int64_t> ids;
        total = -1;
        // The limit of 10 keeps a wrong total from looping for long; it also means that at most
        // 9990 ids are gathered.
        for (int page = 1; page <= 10; ++page) {
            sandboxtest::Params paged = params;
            paged["page_no"] = std::to_string(page);
            const nlohmann::json body = Body("zanvel.items.download", Download(paged));
            // If the total is missing it becomes -1, and the check below then ends the loop after
            // this page.
            total = body.value("total_results", int64_t(-1));
            for (const nlohmann::json& item : Items(body))
                ids.push_back(item.at("num_iid").get<int64_t>());
            // 999 must match the page_size that Download fills in, so params should not set
            // another. With 1000 items, 999 is too few after page 1, and 1998 ends the loop after
            // page 2.
            if (page * 999 >= total)
                break;
        }
        return ids;
    }
};

// A shop size with what paging at 999 should make of it: firstPage is the smaller of items and
// 999, and pages is items / 999 rounded up.
struct ShopSize {
    int items;
    size_t firstPage;
    int pages;
};

class ItemListsPaging : public ItemLists, public testing::WithParamInterface<ShopSize> {};

TEST_P(ItemListsPaging, EveryItemComesOnceOverThePages) {
    SetShop(GetParam().items);
    const nlohmann::json first = Body("zanvel.items.download", Download({}));
    EXPECT_EQ(first["total_results"], GetParam().items);
    EXPECT_EQ(Items(first).size(), GetParam().firstPage);
    int64_t total = 0;
    const std::vector<int64_t> ids = DownloadAll({}, total);
    EXPECT_EQ(ids.size(), static_cast<size_t>(GetParam().items));
    // A set drops repeats, so equal sizes mean no id came twice; with the count above, no item can
    // have been left out in favour of a double.
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size());
    const nlohmann::json last =
        Body("zanvel.items.download", Download({{"page_no", std::to_string(GetParam().pages)}}));
    EXPECT_FALSE(Items(last).empty());
    const nlohmann::json beyond =
        Body("zanvel.items.download", Download({{"page_no", std::to_string(GetParam().pages + 1)}}));
    // A page past the end is no error: it holds no items but still reports the full total.
    EXPECT_TRUE(Items(beyond).empty());
    EXPECT_EQ(beyond["total_results"], GetParam().items);
}

// 999 fills one page exactly and 1000 spills a single item onto a second. Five pages hold 4995, so
// 5000 and 5001 leave 5 and 6 items on page 6.
INSTANTIATE_TEST_SUITE_P(Sizes, ItemListsPaging,
                         testing::Values(ShopSize{999, 999, 1}, ShopSize{1000, 999, 2}, ShopSize{5000, 999, 6},
                                         ShopSize{5001, 999, 6}),
                         [](const testing::TestParamInfo<ShopSize>& info) {
                             return std::to_string(info.param.items) + "Items";
                         });

TEST_F(ItemLists, FiltersByStatusCategoryShopCategoryKeywordAndTime) {
    const std::vector<nlohmann::json> all = AllItems("num_iid,title,modified");
    int64_t total = 0;
    const std::vector<int64_t> onsale = DownloadAll({{"approve_status", "onsale"}}, total);
    const std::vector<int64_t> instock = DownloadAll({{"approve_status", "instock"}}, total);
    // An empty status must select the same as all.
    const std::vector<int64_t> everything = DownloadAll({{"approve_status", ""}}, total);
    EXPECT_EQ(everything.size(), all.size());
    EXPECT_EQ(onsale.size() + instock.size(), all.size());
    EXPECT_GT(onsale.size(), instock.size());
    // On sale and in stock already add up to the whole shop, so irregular items are not a third
    // group beside them but lie among them.
    const std::vector<int64_t> irregular = DownloadAll({{"approve_status", "irregular"}}, total);
    EXPECT_GT(irregular.size(), 0u);
    EXPECT_LT(irregular.size(), 100u);

    // Keyword: a substring of the title.
    size_t withKeyword = 0;
    for (const nlohmann::json& item : all)
        withKeyword += item["title"].get<std::string>().find("龙井") != std::string::npos;
    // Without this, a shop with no such title would let the next check pass by comparing zero with
    // zero.
    EXPECT_GT(withKeyword, 0u);
    EXPECT_EQ(DownloadAll({{"q", "龙井"}}, total).size(), withKeyword);

    // Time window on the modification time, both ends included.
    std::vector<std::string> times;
    for (const nlohmann::json& item : all)
        times.push_back(item["modified"].get<std::string>());
    // The times are written from year down to second at fixed width, so sorting them as text puts
    // them in order of time.
    std::sort(times.begin(), times.end());
    // Needs at least 400 items in the shop. The matches are counted below instead of taken as 300,
    // because items that share a time with either end belong to the window too.
    const std::string from = times[100], to = times[399];
    size_t inWindow = 0;
    for (const std::string& time : times)
        inWindow += time >= from && time <= to;
    EXPECT_EQ(DownloadAll({{"start_date", from}, {"end_date", to}}, total).size(), inWindow);

    // Category and shop categories.
    const std::vector<int64_t> cups = DownloadAll({{"cid", "1601"}}, total);
    const std::vector<int64_t> teas = DownloadAll({{"cid", "1602"}}, total);
    const std::vector<int64_t> scarves = DownloadAll({{"cid", "3001"}}, total);
    // Holds only while each item of the shop is in one of these three categories; an item in a
    // fourth would break the sum.
    EXPECT_EQ(cups.size() + teas.size() + scarves.size(), all.size());
    const std::vector<int64_t> shop502 = DownloadAll({{"seller_cids", "502"}}, total);
    const std::vector<int64_t> shop503 = DownloadAll({{"seller_cids", "503"}}, total);
    const std::vector<int64_t> either = DownloadAll({{"seller_cids", "502,503"}}, total);
    EXPECT_GT(shop502.size(), 0u);
    // Several shop categories mean any of them. An item in both 502 and 503 is listed once, so the
    // result lies between the larger list and the sum of the two.
    EXPECT_GE(either.size(), std::max(shop502.size(), shop503.size()));
    EXPECT_LE(either.size(), shop502.size() + shop503.size());
    const nlohmann::json one = Body("zanvel.item.get", GetItem(shop502.front(), "seller_cids"));
    // The list has a comma at both ends, so searching with both commas cannot mistake 1502 or 5021
    // for 502.
    EXPECT_NE(one["item"]["seller_cids"].get<std::string>().find(",502,"), std::string::npos);
}

TEST_F(ItemLists, OnSaleAndWarehouseListsGiveTheFieldsAskedForAtMostTwoHundredAPage) {
    const nlohmann::json body =
        Body("zanvel.items.onsale.get",
             Call("zanvel.items.onsale.get", {{"fields", "iid,num_iid"}, {"page_no", "1"}, {"page_size", "500"}}));
    // The 500 asked for is cut to 200 without an error, while total_results still tells the full
    // number. ASSERT, since the first item is read next.
    ASSERT_EQ(Items(body).size(), 200u);
    EXPECT_GT(body["total_results"].get<int64_t>(), 200);
    const nlohmann::json item = Items(body)[0];
    EXPECT_TRUE(item["num_iid"].is_number_integer());
    EXPECT_TRUE(item["iid"].is_string());
    EXPECT_FALSE(item.contains("title"));
    const nlohmann::json more =
        Body("zanvel.items.inventory.get",
             Call("zanvel.items.inventory.get",
                  {{"fields", "iid,num_iid,outer_id,title,created,modified"}, {"page_no", "1"}}));
    ASSERT_FALSE(Items(more).empty());
    for (const nlohmann::json& listed : Items(more)) {
        for (const char* field : {"iid", "num_iid", "outer_id", "title", "created", "modified"})
            EXPECT_TRUE(listed.contains(field)) << field;
        // Every item has the time it was made, never after its last change.
        EXPECT_EQ(listed["created"].get<std::string>().size(), 19u);
        // Comparing as text is enough here because both times have the same fixed-width form.
        EXPECT_LE(listed["created"].get<std::string>(), listed["modified"].get<std::string>());
    }
}

// One request that must be refused: name becomes the test's name, so it may hold only letters,
// digits and underscores, and params lists just what matters to the case.
struct BadListRequest {
    const char* name;
    const char* method;
    sandboxtest::Params params;
    int code;
    const char* subCode;
};

class ItemListsRefuse : public ItemLists, public testing::WithParamInterface<BadListRequest> {};

TEST_P(ItemListsRefuse, WithAnArgumentError) {
    sandboxtest::Params params = GetParam().params;
    const std::string method = GetParam().method;
    // Adds an argument to the request so that the case's own mistake is what gets refused. emplace
    // leaves a value the case sets itself, such as the status sold or page 0, untouched.
    if (method == "zanvel.items.download") {
        params.emplace("approve_status", "all");
    } else {
        params.emplace("page_no", "1");
    }
    const nlohmann::json answer = Call(method, params);
    EXPECT_EQ(ErrorCode(answer), GetParam().code) << answer.dump();
    EXPECT_EQ(answer["error_response"].value("sub_code", std::string()), GetParam().subCode);
}

// Code 40 goes with a missing argument and 41 with an invalid one, and the sub-code names the
// argument. The huge page number has 20 digits and does not fit in 64 bits, so it is refused like
// a word.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, ItemListsRefuse,
    testing::Values(
        BadListRequest{"PageZero", "zanvel.items.download", {{"page_no", "0"}}, 41, "invalid-parameter:page_no"},
        BadListRequest{
            "PageNotANumber", "zanvel.items.download", {{"page_no", "zwei"}}, 41, "invalid-parameter:page_no"},
        BadListRequest{"HugePageNumber",
                       "zanvel.items.download",
                       {{"page_no", "99999999999999999999"}},
                       41,
                       "invalid-parameter:page_no"},
        BadListRequest{
            "NegativePageSize", "zanvel.items.download", {{"page_size", "-5"}}, 41, "invalid-parameter:page_size"},
        BadListRequest{"UnknownStatus",
                       "zanvel.items.download",
                       {{"approve_status", "sold"}},
                       41,
                       "invalid-parameter:approve_status"},
        BadListRequest{"BadStartDate",
                       "zanvel.items.download",
                       {{"start_date", "2011/03/01"}},
                       41,
                       "invalid-parameter:start_date"},
        BadListRequest{"BadCategory", "zanvel.items.download", {{"cid", "16x"}}, 41, "invalid-parameter:cid"},
        BadListRequest{"BadShopCategories",
                       "zanvel.items.download",
                       {{"seller_cids", "502,x"}},
                       41,
                       "invalid-parameter:seller_cids"},
        BadListRequest{"OnSaleWithoutFields", "zanvel.items.onsale.get", {}, 40, "missing-parameter:fields"},
        BadListRequest{"WarehousePageZero",
                       "zanvel.items.inventory.get",
                       {{"fields", "iid"}, {"page_no", "0"}},
                       41,
                       "invalid-parameter:page_no"}),
    [](const testing::TestParamInfo<BadListRequest>& info) { return std::string(info.param.name); });

TEST_F(ItemLists, AVeryLargePageIsEmptyNotAnOverflow) {
    // The largest signed 64-bit value is still a valid page number. Multiplying it by the page
    // size of 999 would overflow, so the start of the page must be worked out without that.
    const nlohmann::json body = Body("zanvel.items.download", Download({{"page_no", "9223372036854775807"}}));
    EXPECT_TRUE(Items(body).empty());
    // No SetShop here: 1202 is the number of items the fixture's shop starts with, and it has to
    // change along with that shop.
    EXPECT_EQ(body["total_results"], 1202);
}
