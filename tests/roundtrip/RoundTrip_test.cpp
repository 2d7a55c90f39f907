// The whole demo shop and the goods of hard values out and back: downloaded by the program, every goods
// uploaded unchanged, its pictures moved, exported to CSV and imported, its title changed by the batch
// editor, and every item compared after each step, every field, with what it was right after the download.
// And the comparison itself: any one field changed on the stand-in behind the program's back is seen.

#include "RoundTripFixture.h"

#include <cstdio>
#include <functional>

namespace roundtrip {

namespace {

using nlohmann::json;

constexpr const char* kTitlePrefix = "新";

// The steps in their order; each is compared with the shop as it was downloaded.
std::vector<SRoundTripStep> WholeShopSteps() {
    return {
        {"(a) upload unchanged",
         'a',
         [](RoundTripTest& t, const std::vector<SShopGoods>& goods) { t.UploadGoods(goods); },
         {},
         {}},
        // (b), the goods editor's save of every goods without a change and its upload, is tests/roundtrip_editor.
        {"(c) picture move",
         'c',
         [](RoundTripTest& t, const std::vector<SShopGoods>& goods) { t.MovePictures(goods); },
         {},
         // It writes the goods whose descriptions show pictures of another web site.
         [](const json& item) {
             return item.value("desc", std::string()).find("http://localhost:") != std::string::npos;
         }},
        // The other writers of SKUs; the descriptions hold the moved pictures' addresses from here on.
        {"(d) CSV export, import and upload",
         'd',
         [](RoundTripTest& t, const std::vector<SShopGoods>& goods) {
             t.CsvExportAndImport(goods);
             if (!testing::Test::HasFatalFailure())
                 t.UploadGoods(goods);
         },
         {},
         {}},
        {"(e) batch edit of the titles and upload",
         'e',
         [](RoundTripTest& t, const std::vector<SShopGoods>& goods) {
             t.BatchTitlePrefix(goods, QString::fromUtf8(kTitlePrefix));
             if (!testing::Test::HasFatalFailure())
                 t.UploadGoods(goods);
         },
         // Its one change: the prefix before every title.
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
    ASSERT_GE(goods.size(), kShopGoods) << "the demo shop and the goods of hard values whole";

    RunSteps(WholeShopSteps(), goods, before);

    const std::string report = Report(goods.size());
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    EXPECT_TRUE(differences.empty()) << report.substr(0, report.find('\n'));
    EXPECT_EQ(leavesCompared, leavesCounted);
    EXPECT_GT(leavesCompared, goods.size() * 4 * 2 * 20) << "every step, both records, some twenty leaves an item";
}

// The comparison's own count: every leaf of both records is gone through, and a leaf it lost (two leaves
// that flatten to one path) shows as a gap between the leaves compared and those counted.
TEST(ItemCompare, ALeafTheComparisonLosesShowsInItsCount) {
    const json whole = {{"title", "t"},
                        {"location", {{"state", "浙江"}, {"city", ""}}},
                        {"skus", {{"sku", json::array({{{"outer_id", "a"}}})}}}};
    const SItemComparison kept = CompareItem(whole, whole, SCompareRules{});
    EXPECT_EQ(kept.compared, kept.leaves);
    EXPECT_EQ(kept.leaves, 2u * 5);
    json colliding = whole;
    colliding["location.state"] = "浙江";
    const SItemComparison lost = CompareItem(colliding, colliding, SCompareRules{});
    EXPECT_LT(lost.compared, lost.leaves);
}

// The picture move's rule takes a changed description only where each changed address went from one that
// is not the member's into the picture space and nothing else changed.
TEST(ItemCompare, AMovedPictureIsTheOnlyChangeTheMovesRuleAllows) {
    const std::string space = "http://127.0.0.1:9/imgextra/";
    const std::string moved = space + "i2/77/m.jpg";
    struct SCase {
        const char* name;
        std::string before;
        std::string after;
        bool allowed;
    };
    const SCase cases[] = {
        {"another site's picture moved", "<p>5 &lt 6</p><img src=\"http://localhost:8/website/a.jpg\">",
         "<p>5 &lt 6</p><img src=\"" + moved + "\">", true},
        {"a style's picture behind entities moved", "<div style=\"background:url(&quot;//localhost/a.jpg&quot;)\">",
         "<div style=\"background:url(&quot;" + moved + "&quot;)\">", true},
        {"an entity rewritten beside the move", "<p>5 &lt 6</p><img src=\"http://localhost:8/website/a.jpg\">",
         "<p>5 &amp;lt 6</p><img src=\"" + moved + "\">", false},
        {"a relative address made absolute", "<img src=i1/1001/g3.png>", "<img src=" + space + "i1/1001/g3.png>",
         false},
        {"a protocol-relative address given its scheme", "<img src=\"//localhost/a.jpg\">",
         "<img src=\"http://localhost/a.jpg\">", false},
        {"the marketplace's picture without its scheme re-addressed", "<img src=\"//127.0.0.1/imgextra/i1/1/x.jpg\">",
         "<img src=\"" + moved + "\">", false},
        {"the member's own picture re-addressed", "<img src=\"" + space + "i1/1/x.jpg\">",
         "<img src=\"" + moved + "\">", false},
        {"the quoting changed", "<img src='http://localhost:8/website/a.jpg'>", "<img src=\"" + moved + "\">", false},
        {"a picture dropped", "<img src=\"http://localhost:8/website/a.jpg\"><img src=\"x\">",
         "<img src=\"" + moved + "\">", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(OnlyMovedAddressesDiffer(c.before, c.after, space, why), c.allowed) << why;
        EXPECT_EQ(why.empty(), c.allowed);
    }
}

// A value no writer makes, for the field of that path: another text, number or flag.
json Changed(const json& value) {
    if (value.is_boolean())
        return !value.get<bool>();
    if (value.is_number_integer())
        return value.get<int64_t>() + 1;
    if (value.is_string())
        return value.get<std::string>() + "x";
    return "changed";
}

// Sets the leaf of the path ("skus.sku[1].outer_id") in the item; an array's ".size" gains an element.
void ChangeLeaf(json& item, const std::string& path) {
    json* at = &item;
    size_t from = 0;
    while (from < path.size()) {
        size_t end = path.find_first_of(".[", from);
        const std::string key = path.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (key == "size" && at->is_array()) {
            at->push_back(at->empty() ? json("added") : at->back());
            return;
        }
        if (!key.empty())
            at = &(*at)[key];
        while (end != std::string::npos && path[end] == '[') {
            const size_t close = path.find(']', end);
            at = &(*at)[std::stoul(path.substr(end + 1, close - end - 1))];
            end = close + 1 < path.size() ? close + 1 : std::string::npos;
        }
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    *at = Changed(*at);
}

// The goods with the most fields: the comparison must see a change of each, one at a time, as the one
// difference of its item, after the program's upload left the item as it was.
TEST_F(RoundTripTest, AnyOneFieldChangedBehindTheProgramsBackIsADifference) {
    const std::vector<SShopGoods> goods = DownloadShop();
    ASSERT_FALSE(HasFailure());
    const std::map<int64_t, json> before = MarketItems();
    int64_t richest = 0;
    size_t most = 0;
    for (const auto& [numIid, item] : before)
        if (const size_t fields = ItemFields(item).size(); fields > most && item.contains("second_kill")) {
            most = fields;
            richest = numIid;
        }
    ASSERT_NE(richest, 0);
    std::vector<SShopGoods> one;
    for (const SShopGoods& g : goods)
        if (g.numIid == richest)
            one.push_back(g);
    ASSERT_NO_FATAL_FAILURE(UploadGoods(one));
    const SCompareRules rules = RulesOfStep('a');
    const json uploaded = MarketItems().at(richest);
    ASSERT_TRUE(CompareItem(before.at(richest), uploaded, rules).differences.empty());

    size_t seen = 0;
    size_t derived = 0;
    for (const auto& [path, value] : ItemFields(uploaded)) {
        SCOPED_TRACE(path);
        // The listing gives a picture's digest from the picture host, not from the item; and an item of
        // another number is another item (the shop's comparison counts the one gone).
        if (path.ends_with(".md5") || path == "num_iid") {
            ++derived;
            continue;
        }
        json changed = uploaded;
        ChangeLeaf(changed, path);
        // The stand-in holds the description as it hands it out (ShopFixture.h): the put keeps it so.
        live::Sandbox().ControlPost("/__control/item",
                                    {{"nick", "demoseller"}, {"num_iid", richest}, {"put", changed}});
        const SItemComparison comparison = CompareItem(before.at(richest), MarketItems().at(richest), rules);
        bool named = false;
        for (const SFieldDifference& d : comparison.differences)
            named =
                named || d.field == path ||
                (path.size() > 5 && path.ends_with(".size") && d.field.rfind(path.substr(0, path.size() - 5), 0) == 0);
        bool setAside = false;
        for (const SSetAside& rule : rules.setAside)
            setAside = setAside || (rule.field == path && (!rule.holdsFor || rule.holdsFor(before.at(richest))));
        EXPECT_TRUE(named || setAside) << "the comparison did not see " << path << " changed";
        EXPECT_EQ(comparison.compared, comparison.leaves);
        seen += named ? 1 : 0;
        live::Sandbox().ControlPost("/__control/item",
                                    {{"nick", "demoseller"}, {"num_iid", richest}, {"put", uploaded}});
    }
    std::printf("roundtrip comparison: %zu of %zu fields of item %lld seen changed one by one\n", seen,
                ItemFields(uploaded).size(), static_cast<long long>(richest));
    EXPECT_GE(seen + derived + rules.setAside.size(), ItemFields(uploaded).size());
}

// A writer that re-addresses a description it had no reason to touch changes what the stand-in holds and
// hands out, and the comparison sees it: the stand-in holds each description as it hands it out, compared
// as text, no address made alike first.
TEST_F(RoundTripTest, ADescriptionReAddressedWithoutReasonIsADifference) {
    const std::map<int64_t, json> before = MarketItems();
    const std::string host = live::Sandbox().BaseUrl() + "/imgextra/";
    int64_t demo = 0;
    int64_t hard = 0;
    for (const auto& [numIid, item] : before) {
        const std::string desc = item.value("desc", std::string());
        EXPECT_EQ(desc.find("src=\"i1/"), std::string::npos) << "held as handed out: " << desc.substr(0, 200);
        if (!demo && desc.find("src=\"" + host + "i") != std::string::npos)
            demo = numIid;
        if (!hard && desc.find("<img src=i1/") != std::string::npos)
            hard = numIid;
    }
    ASSERT_TRUE(demo && hard) << "a description with a picture of the host, one with a relative address";
    struct SCase {
        const char* name;
        int64_t numIid;
        std::string from;
        std::string to;
    };
    const SCase cases[] = {
        {"a picture of the host named by its place again", demo, "src=\"" + host, "src=\""},
        {"a relative address made absolute", hard, "<img src=i1/", "<img src=" + host + "i1/"},
        {"a protocol-relative address given its scheme", hard, "src=\"//127.0.0.1/", "src=\"http://127.0.0.1/"},
        {"a relative background made absolute", hard, "background=\"i1/", "background=\"" + host + "i1/"},
    };
    const SCompareRules rules = RulesOfStep('b');
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        json changed = before.at(c.numIid);
        std::string desc = changed["desc"].get<std::string>();
        const size_t at = desc.find(c.from);
        ASSERT_NE(at, std::string::npos) << desc.substr(0, 300);
        desc.replace(at, c.from.size(), c.to);
        changed["desc"] = desc;
        live::Sandbox().ControlPost("/__control/item",
                                    {{"nick", "demoseller"}, {"num_iid", c.numIid}, {"put", changed}});
        const SItemComparison comparison = CompareItem(before.at(c.numIid), MarketItems().at(c.numIid), rules);
        ASSERT_EQ(comparison.differences.size(), 1u);
        EXPECT_EQ(comparison.differences[0].field, "desc");
        live::Sandbox().ControlPost("/__control/item",
                                    {{"nick", "demoseller"}, {"num_iid", c.numIid}, {"put", before.at(c.numIid)}});
    }
}

// A value the marketplace's SKU lists cannot carry, typed by the seller into a downloaded goods: the upload
// refuses that goods before anything is sent, naming the goods, the field and the character; the item on
// the marketplace stays as it was.
TEST_F(RoundTripTest, AValueTheSkuListsCannotCarryIsRefusedBeforeSending) {
    const std::vector<SShopGoods> goods = DownloadShop();
    ASSERT_FALSE(HasFailure());
    SGoodsRecord record;
    std::vector<SSkuUnit> stored;
    int64_t rowId = 0;
    int64_t numIid = 0;
    for (const SShopGoods& g : goods) {
        std::vector<int64_t> rows{g.rowId};
        std::vector<SGoodsRecord> records;
        Store().GetGoodsDetailsInfo(rows, records);
        if (records.empty())
            continue;
        std::vector<SSkuUnit> units;
        Store().GetSkuUnitsByGoodsId(records.front().ClientId, units);
        if (units.size() >= 2) {
            record = records.front();
            stored = units;
            rowId = g.rowId;
            numIid = g.numIid;
            break;
        }
    }
    ASSERT_NE(rowId, 0) << "a goods with SKUs";
    const json before = MarketItems().at(numIid);

    struct Case {
        const char* name;
        std::function<void(std::vector<SSkuUnit>&)> change;
        const char* field;
        const char* character;
    };
    const Case cases[] = {
        {"an outer id with ','", [](std::vector<SSkuUnit>& u) { u[0].Outcode = QStringLiteral("A,B"); }, "SKU 商家编码",
         ","},
        {"an outer id with ';'", [](std::vector<SSkuUnit>& u) { u[1].Outcode = QStringLiteral("A;B"); }, "SKU 商家编码",
         ";"},
        {"an outer id with a second ':'", [](std::vector<SSkuUnit>& u) { u[0].Outcode = QStringLiteral("R:1:2"); },
         "SKU 商家编码", ":"},
        {"a name of the seller's own value with ';'",
         [](std::vector<SSkuUnit>& u) {
             u[0].Properties += QStringLiteral(";1627207:-7");
             u[0].Properties_name += QStringLiteral(";1627207:-7:颜色分类:红;蓝");
             u[0].Extension = QStringLiteral("1");
         },
         "自定义属性值", ";"},
        {"a name of the seller's own value with a ':'",
         [](std::vector<SSkuUnit>& u) {
             u[0].Properties += QStringLiteral(";1627207:-7");
             u[0].Properties_name += QStringLiteral(";1627207:-7:颜色分类:红:蓝");
             u[0].Extension = QStringLiteral("1");
         },
         "自定义属性值", ":"},
        {"a name of the seller's own value with ','",
         [](std::vector<SSkuUnit>& u) {
             u[0].Properties += QStringLiteral(";1627207:-7");
             u[0].Properties_name += QStringLiteral(";1627207:-7:颜色分类:红,蓝");
             u[0].Extension = QStringLiteral("1");
         },
         "自定义属性值", ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SSkuUnit> changed = stored;
        c.change(changed);
        Store().ReplaceSkuUnits(record.ClientId, changed);
        Store().SetGoodsSyncStatus({rowId}, 1);
        user->ReloadGoodsGroups();
        std::vector<int64_t> marked;
        user->GetToUploadGoods(marked);
        ASSERT_EQ(marked.size(), 1u);
        std::vector<SGoodsUploadStruct> records;
        user->GetGoodsUploadStruct(marked, records);
        live::Sandbox().ClearRequests();
        CUploadRun run(*user, *webKiss, records);
        QString shown;
        run.ShowResult = [&](int32_t, const QString& text) { shown += text; };
        ASSERT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] {
            run.Run(SUploadSpace{0, 0, kSpace, kSpace});
        }));
        EXPECT_EQ(run.Uploaded(), 0);
        EXPECT_EQ(run.Failed(), 1);
        for (const char* method : {"zanvel.item.vip.update", "zanvel.item.vip.add", "zanvel.picture.upload"})
            EXPECT_TRUE(live::MethodRequests(method).empty()) << method << " was sent";
        for (const QString& part : {record.Title, QString::fromUtf8(c.field), QString::fromUtf8(c.character)})
            EXPECT_TRUE(shown.contains(part)) << shown.toStdString() << " names " << part.toStdString();
        const SItemComparison kept = CompareItem(before, MarketItems().at(numIid), SCompareRules{});
        EXPECT_TRUE(kept.differences.empty());
        Store().SetGoodsSyncStatus({rowId}, 0);
    }
    Store().ReplaceSkuUnits(record.ClientId, stored);
}

}  // namespace roundtrip
