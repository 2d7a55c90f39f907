// The reference-data refreshes against the stand-in's catalogue: its three-level branch 50 > 5001 >
// 500101/500102 beside the tops 16 and 30, its brands (property 20000), and the enumeration check of
// category 500101.

#include "DataServiceFixture.h"

#include "app/core/UserConfig.h"
#include "database/UserDB.h"
#include "support/RaisedCode.h"

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>

namespace live {

namespace {

// The "datetime" a refresh sends when it asks for everything: with no stored time, when forced,
// for a single picked category, and for a mall seller's category refresh. The tests compare sent
// times with it to tell a full request from one that continues from a stored time.
const QString kRefDataEarliest = QStringLiteral("1980-01-01 00:00:00");

// Pins the process's time zone while it lives (the refresh times are local times).
class RefDataTimeZone {
public:
    // Saves the current TZ before replacing it, so the destructor can put it back. Changing the
    // variable is not enough on its own: tzset makes the C library read it again, here and in the
    // destructor.
    explicit RefDataTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            // Copied into a string because the pointer from getenv may no longer be valid after
            // the setenv below.
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~RefDataTimeZone() {
        // An unset TZ and an empty one mean different things to the C library, so a variable that
        // was not there is removed again rather than set to an empty text.
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the old zone a second time, possibly while the other object still needs
    // the pinned one.
    RefDataTimeZone(const RefDataTimeZone&) = delete;
    RefDataTimeZone& operator=(const RefDataTimeZone&) = delete;

private:
    // Stays false when TZ was not set, in which case m_old holds nothing to restore.
    bool m_had = false;
    std::string m_old;
};

// The "datetime" each request of the method sent, with its "cid" when it has one.
std::vector<std::pair<std::string, std::string>> RefDataSentTimes(const std::string& method) {
    std::vector<std::pair<std::string, std::string>> sent;
    for (const nlohmann::json& request : MethodRequests(method)) {
        const nlohmann::json& params = request["params"];
        // A missing key gives an empty string instead of an exception, so a request without a
        // category has "" as its first member. The order of MethodRequests is kept, which lets
        // tests speak of the first or last request.
        sent.emplace_back(params.value("cid", std::string()), params.value("datetime", std::string()));
    }
    return sent;
}

}  // namespace

// Helpers for reading the store back and for running the refreshes. The readers query the store at
// each call, so a test can use the same helper before and after a run to see what the run changed.
class ReferenceDataTest : public DataServiceTest {
protected:
    void TearDown() override {
        // Drops any fault that a test queued but no request used up, before the base fixture's own
        // teardown.
        Sandbox().ClearFaults();
        DataServiceTest::TearDown();
    }

    // Collects ids only, in a set, so a test can compare the whole table in one expectation
    // whatever the order of the rows.
    std::set<int64_t> CategoryIds() {
        std::vector<CategoryRecord> categories;
        Store().GetCategories(categories);
        std::set<int64_t> ids;
        for (const CategoryRecord& category : categories)
            ids.insert(category.Id);
        return ids;
    }
    QString Features(int64_t categoryId) {
        QString features;
        Store().GetCategoryFeatures(categoryId, features);
        return features;
    }
    QString StoredTime(const QString& dataName) {
        QString time;
        // The text stays empty when the store fills in nothing, which is how tests recognise that
        // no time has been stored.
        Store().GetLastUpdateTime(dataName, time);
        return time;
    }
    // (property id, value id) -> BusinessBrand of the category's values.
    std::map<std::pair<int32_t, int32_t>, int32_t> Values(int64_t categoryId) {
        std::map<std::pair<int32_t, int32_t>, int32_t> values;
        // Reads the table directly with SQL, so the check sees the BusinessBrand column as written
        // and does not depend on the record methods of the store.
        auto rows = Store().GetThreadConnection().Query(
            QStringLiteral("SELECT PropertyId, ValueId, BusinessBrand FROM CategoryPropertyValue WHERE CategoryId = %1")
                .arg(categoryId));
        for (; !rows.IsEof(); rows.NextRow())
            values[{rows.FieldAt(0).AsInt(), rows.FieldAt(1).AsInt()}] = rows.FieldAt(2).AsInt();
        return values;
    }
    // Keeps only the values of property 20000, as value id -> BusinessBrand. After a mall seller's
    // category refresh the shop's brands carry 0; a value run turns a brand into 1 when the
    // category's answer lists it too.
    std::map<int32_t, int32_t> BrandValues(int64_t categoryId) {
        std::map<int32_t, int32_t> brands;
        for (const auto& [key, businessBrand] : Values(categoryId))
            if (key.first == 20000)
                brands[key.second] = businessBrand;
        return brands;
    }
    // Property id -> IsInputProp of the category's properties.
    std::map<int32_t, int32_t> Properties(int64_t categoryId) {
        // The tests index the returned map with [], which gives 0 for a property that has no row.
        // An expected 1 therefore also proves the row is there, while an expected 0 speaks only
        // about the flag.
        std::map<int32_t, int32_t> properties;
        auto rows = Store().GetThreadConnection().Query(
            QStringLiteral("SELECT PropertyId, IsInputProp FROM CategoryProperty WHERE CategoryId = %1")
                .arg(categoryId));
        for (; !rows.IsEof(); rows.NextRow())
            properties[rows.FieldAt(0).AsInt()] = rows.FieldAt(1).AsInt();
        return properties;
    }
    // The brand property id in the user's configuration. A mall seller's category refresh writes
    // it from the authorised brands.
    int32_t BrandPropertySetting() { return user->GetUserConfig().BrandValue.nBrandValue; }

    // Checks the result code itself, "1000" being success, and prints the message when it differs.
    // The check does not stop the test, so the expectations that follow still run.
    void RefreshCategories(bool force, const char* expected = "1000") {
        QString code, message;
        WebKiss().UpdateCategories(code, message, force);
        EXPECT_EQ(code, QString::fromLatin1(expected)) << message.toStdString();
    }
    // Returns the code instead of checking it, because some tests want a failed run. The ids are
    // passed on as pointer and count; force and single keep the order of the refresh's own last
    // two parameters.
    QString RefreshProperties(std::vector<int64_t> ids, bool force = false, bool single = false) {
        QString code, message;
        WebKiss().UpdateCategoryProperties(ids.data(), int32_t(ids.size()), code, message, force, single);
        return code;
    }
    // The counterpart of RefreshProperties for property values, with the same parameters and the
    // same returned code.
    QString RefreshValues(std::vector<int64_t> ids, bool force = false, bool single = false) {
        QString code, message;
        WebKiss().UpdatePropertyValues(ids.data(), int32_t(ids.size()), code, message, force, single);
        return code;
    }
};

TEST_F(ReferenceDataTest, AnOrdinarySellersCategoriesAreRefreshedFromTheStoredTimeAndDeletedOnesRemoved) {
    UseMallSeller(false);
    RefreshCategories(true);
    EXPECT_EQ(RefDataSentTimes("zanvel.itemcats.get").at(0).second, kRefDataEarliest.toStdString());
    EXPECT_EQ(CategoryIds(), (std::set<int64_t>{16, 1601, 1602, 1603, 30, 3001, 50, 5001, 500101, 500102, 500103}));
    EXPECT_EQ(StoredTime(Store().GetCategoryTableName()), QStringLiteral("2011-03-20 12:00:00"));
    // The authorisation is asked for only when the seller is a mall seller.
    EXPECT_TRUE(MethodRequests("zanvel.itemcats.authorize.get").empty());

    // A row of a category the answer will call deleted, one it does not list, and an earlier time.
    CategoryRecord stray;
    stray.Id = 3002;
    stray.Name = QStringLiteral("帽子");
    Store().UpdateOrInsertCategory(stray);
    stray.Id = 777;
    Store().UpdateOrInsertCategory(stray);
    // Set back so the next request can be told apart both from a full one and from one that
    // continues from 2011-03-20.
    Store().SetLastUpdateTime(Store().GetCategoryTableName(), QStringLiteral("2011-03-10 00:00:00"));
    // Without this, the first recorded request would still be the one of the forced run above.
    Sandbox().ClearRequests();

    RefreshCategories(false);
    EXPECT_EQ(RefDataSentTimes("zanvel.itemcats.get").at(0).second, "2011-03-10 00:00:00");
    const std::set<int64_t> ids = CategoryIds();
    EXPECT_EQ(ids.count(3002), 0u) << "deleted by the answer";
    EXPECT_EQ(ids.count(777), 1u) << "not in the answer, so kept";
    EXPECT_EQ(ids.count(16), 1u);
    // The same time as after the forced run, although this run started from 2011-03-10: the stored
    // time does not depend on the time sent.
    EXPECT_EQ(StoredTime(Store().GetCategoryTableName()), QStringLiteral("2011-03-20 12:00:00"));

    // Forced: the table is emptied first.
    RefreshCategories(true);
    EXPECT_EQ(CategoryIds().count(777), 0u);
}

TEST_F(ReferenceDataTest, AMallSellerKeepsTheAuthorisedSubtreeWithItsBrandsInEveryKeptCategory) {
    UseMallSeller(false);
    RefreshCategories(true);
    RefreshValues({1601});
    // Must hold before going on: the later check that these brand values are gone would prove
    // nothing if there had been none.
    ASSERT_FALSE(BrandValues(1601).empty());
    // A mall seller's refresh asks for the whole catalogue: its own runs never store a time.
    Store().SetLastUpdateTime(Store().GetCategoryTableName(), QString());

    UseMallSeller(true);
    // A value other than 20000, so the change made by the refresh can be seen.
    user->GetUserConfig().BrandValue.nBrandValue = 31000;
    // The two brands differ in "pid": 0 for the first, 20000 for the second. The setting must come
    // from the second, yet both must be stored under property 20000.
    Sandbox().ControlPost("/__control/authorize",
                          {{"nick", "demoseller"},
                           {"cids", nlohmann::json::array({50})},
                           {"brands", nlohmann::json::array({{{"vid", 3050002}, {"name", "云图"}, {"pid", 0}},
                                                             {{"vid", 3050001}, {"name", "星河"}, {"pid", 20000}}})}});
    RefreshCategories(false);
    // The last request, because those of the ordinary seller's refresh above are still recorded.
    EXPECT_EQ(RefDataSentTimes("zanvel.itemcats.get").back().second, kRefDataEarliest.toStdString());
    // A top category that is authorised is kept itself together with everything under it; 16 and
    // 30 go with their children, leaving 5 of the 11 categories.
    EXPECT_EQ(CategoryIds(), (std::set<int64_t>{50, 5001, 500101, 500102, 500103}));
    EXPECT_EQ(BrandPropertySetting(), 20000) << "the first brand names no property";
    for (const int64_t id : {50, 5001, 500101, 500102, 500103}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(BrandValues(id), (std::map<int32_t, int32_t>{{3050001, 0}, {3050002, 0}}));
    }
    EXPECT_TRUE(BrandValues(1601).empty()) << "every earlier brand value is gone";
    EXPECT_TRUE(StoredTime(Store().GetCategoryTableName()).isEmpty()) << "a mall seller's refresh stores no time";

    // Authorised for a category below the top: only what lies under it.
    Sandbox().ControlPost("/__control/authorize", {{"nick", "demoseller"}, {"cids", nlohmann::json::array({5001})}});
    RefreshCategories(false);
    // Unlike the authorised top 50 above, 5001 itself is not among the kept categories, only its
    // three children are.
    EXPECT_EQ(CategoryIds(), (std::set<int64_t>{500101, 500102, 500103}));
    EXPECT_EQ(BrandValues(500101).size(), 4u) << "the catalogue's four brands";
}

TEST_F(ReferenceDataTest, FeaturesAreStoredAndTheEnumCheckMakesAMallSellersKeyPropertiesChoiceOnly) {
    UseMallSeller(false);
    RefreshCategories(true);
    EXPECT_EQ(RefreshProperties({500101, 500102}), QStringLiteral("1000"));
    // The features are stored as one text of key:value pairs joined by semicolons. The order is
    // part of the expectation and differs from that of attr_keys in the request.
    EXPECT_EQ(Features(500101), QStringLiteral("bseller-enum-chk:1;orbmallEnable:true;orbmall_point_lmt:5;"
                                               "prepay_cat:2;salewithoutpair:1;sku_price:1;vm:2"));
    EXPECT_EQ(Features(500102), QStringLiteral("auto_fill:fee_card;h_videoshow:0"));
    const auto features = MethodRequests("zanvel.itemcat.features.get");
    // One features request for each category. The count is asserted because features[0] is read
    // next.
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0]["params"].value("attr_keys", std::string()),
              "sku_price,h_videoshow,auto_fill,vm,bseller-enum-chk,prepay_cat,orbmall_point_lmt,orbmallEnable,"
              "desc_guide_c,salewithoutpair");
    // An ordinary seller keeps the answer's input flags.
    EXPECT_EQ(Properties(500101)[20000], 1);
    EXPECT_EQ(Properties(500101)[21541], 1);
    EXPECT_EQ(Properties(500102)[20930], 0);
    EXPECT_EQ(Properties(500101).size(), 6u);

    UseMallSeller(true);
    // Forced, so that all properties are asked for and written again under the mall seller's rules
    // instead of only those changed since the run above.
    EXPECT_EQ(RefreshProperties({500101, 500102}, true), QStringLiteral("1000"));
    EXPECT_EQ(Properties(500101)[20000], 0) << "enumerated key property, category with the check";
    EXPECT_EQ(Properties(500101)[21541], 0);
    EXPECT_EQ(Properties(500101)[31005], 1) << "not enumerated: the answer's flag";
    EXPECT_EQ(Properties(500102)[20000], 1) << "no check in this category";
    // This flag was 0 for the ordinary seller above. A mall seller's run can therefore also open a
    // property for input, where the category has no enumeration check.
    EXPECT_EQ(Properties(500102)[20930], 1);
    EXPECT_EQ(Properties(500102)[20931], 0) << "not a key property: the answer's flag";
}

TEST_F(ReferenceDataTest, AMallSellersBrandValuesAreConfirmedOrDroppedByTheValueAnswers) {
    UseMallSeller(true);
    Sandbox().ControlPost(
        "/__control/authorize",
        {{"nick", "demoseller"},
         {"cids", nlohmann::json::array({50})},
         {"brands", nlohmann::json::array({{{"vid", 3050001}, {"name", "星河"}, {"pid", 20000}},
                                           {{"vid", 3001001}, {"name", "青瓷坊"}, {"pid", 20000}}})}});
    // Leaves both brands in each kept category with BusinessBrand 0, the unconfirmed state the
    // value run below starts from.
    RefreshCategories(false);
    // Runs before the values because it stores the features, among them the bseller-enum-chk:1 of
    // 500101, the check that makes the value run drop unconfirmed brands there and not in 500102.
    ASSERT_EQ(RefreshProperties({500101, 500102}), QStringLiteral("1000"));
    // A value the answer deletes.
    CategoryPropertyValueRecord leather;
    leather.CategoryId = 500101;
    leather.PropertyId = 20021;
    leather.ValueId = 3040102;
    Store().UpdateOrInsertCategoryPropertyValue(leather);

    EXPECT_EQ(RefreshValues({500101, 500102}), QStringLiteral("1000"));
    // 500101 answers 3050001 (confirmed) and 3050002 (not the shop's); 3001001 stays unconfirmed and the
    // category's enumeration check removes it.
    EXPECT_EQ(BrandValues(500101), (std::map<int32_t, int32_t>{{3050001, 1}}));
    // 500102 answers only 3050002, which is not the shop's; without the check nothing is removed.
    EXPECT_EQ(BrandValues(500102), (std::map<int32_t, int32_t>{{3001001, 0}, {3050001, 0}}));
    const auto values = Values(500101);
    EXPECT_EQ(values.count({20021, 3040102}), 0u) << "deleted by the answer";
    EXPECT_EQ(values.count({20021, 3040101}), 1u);
    EXPECT_EQ(values.count({1627207, 28340}), 1u);

    // A forced run keeps the brand values and replaces every other value.
    CategoryPropertyValueRecord stray;
    // A value that is not a brand, in a category the forced run is not asked about, to show that
    // the clearing covers the whole table and not just the requested ids.
    stray.CategoryId = 1601;
    stray.PropertyId = 1627207;
    stray.ValueId = 1;
    Store().UpdateOrInsertCategoryPropertyValue(stray);
    EXPECT_EQ(RefreshValues({500101}, true), QStringLiteral("1000"));
    EXPECT_TRUE(Values(1601).empty());
    // Both brands of 500102 are still there although only 500101 was requested.
    EXPECT_EQ(BrandValues(500102).size(), 2u);
}

TEST_F(ReferenceDataTest, ThePropertyAndValueRunsStoreTenMinutesBeforeTheLatestChangeInTheLocalZone) {
    // The full rule is spelled out, so no zone database is needed. Summer time starts on the last
    // Sunday of March, so the dates in mid-March 2011 are at UTC+1. The object is named so that
    // the zone holds until the test ends.
    const RefDataTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    UseMallSeller(false);
    RefreshCategories(true);
    // 500101 last changed 2011-03-12 10:00, 500102 2011-03-15 09:00.
    EXPECT_EQ(RefreshProperties({500101, 500102}), QStringLiteral("1000"));
    // The later of the two changes counts: 2011-03-15 09:00 less ten minutes is 08:50. That is
    // still after the earlier change of 2011-03-12 10:00, so the lower limit shown at the end of
    // this test does not apply.
    EXPECT_EQ(StoredTime(Store().GetCategoryPropertyTableName()), QStringLiteral("2011-03-15 08:50:00"));
    EXPECT_EQ(RefreshValues({500101, 500102}), QStringLiteral("1000"));
    EXPECT_EQ(StoredTime(Store().GetCategoryPropertyValueTableName()), QStringLiteral("2011-03-15 08:50:00"));
    for (const auto& [cid, sent] : RefDataSentTimes("zanvel.itemprops.get"))
        EXPECT_EQ(sent, kRefDataEarliest.toStdString()) << cid;

    // The next run sends the stored time.
    Sandbox().ClearRequests();
    EXPECT_EQ(RefreshProperties({500101, 500102}), QStringLiteral("1000"));
    for (const auto& [cid, sent] : RefDataSentTimes("zanvel.itemprops.get"))
        EXPECT_EQ(sent, "2011-03-15 08:50:00") << cid;

    // One category picked by the seller: asks from the start and stores nothing.
    Store().SetLastUpdateTime(Store().GetCategoryPropertyTableName(), QStringLiteral("2011-01-01 00:00:00"));
    Sandbox().ClearRequests();
    EXPECT_EQ(RefreshProperties({1601}, false, true), QStringLiteral("1000"));
    EXPECT_EQ(RefDataSentTimes("zanvel.itemprops.get").at(0).second, kRefDataEarliest.toStdString());
    EXPECT_EQ(StoredTime(Store().GetCategoryPropertyTableName()), QStringLiteral("2011-01-01 00:00:00"));
    EXPECT_FALSE(Properties(1601).empty());

    // Forced: asks from the start, and the table is emptied first (1601 was not asked this time).
    Sandbox().ClearRequests();
    EXPECT_EQ(RefreshProperties({500102}, true), QStringLiteral("1000"));
    EXPECT_EQ(RefDataSentTimes("zanvel.itemprops.get").at(0).second, kRefDataEarliest.toStdString());
    EXPECT_TRUE(Properties(1601).empty());
    // One category: ten minutes before its time would fall before the earliest, which is kept instead.
    EXPECT_EQ(StoredTime(Store().GetCategoryPropertyTableName()), QStringLiteral("2011-03-15 09:00:00"));
}

TEST_F(ReferenceDataTest, ACategoryThatFailsIsReportedAndAskedAgainFromTheEarlierTimeNextRun) {
    const RefDataTimeZone zone("UTC0");
    UseMallSeller(false);
    RefreshCategories(true);
    // Each entry names the request that fails; values selects which refresh runs and which table's
    // time is watched. Properties and features belong to the same refresh, so both have false.
    struct {
        const char* method;
        bool values;
    } const runs[] = {
        {"zanvel.itemprops.get", false},
        {"zanvel.itemcat.features.get", false},
        {"zanvel.itempropvalues.get", true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.method);
        const QString dataName =
            run.values ? Store().GetCategoryPropertyValueTableName() : Store().GetCategoryPropertyTableName();
        // Needed in each round, because a successful second run of an earlier round has already
        // moved the time of the properties to 08:50.
        Store().SetLastUpdateTime(dataName, QStringLiteral("2011-01-01 00:00:00"));
        // Empties the features of 500101, which the previous round has stored; otherwise the check
        // that a failed features request leaves none would see the old ones.
        CategoryRecord noFeatures;
        noFeatures.Id = 500101;
        Store().UpdateFeatures(noFeatures);
        // The first category's request fails, the last one's succeeds.
        Sandbox().AddFault(
            {{"kind", "error_answer"}, {"method", run.method}, {"code", 7}, {"msg", "App Call Limited"}});
        const QString code = run.values ? RefreshValues({500101, 500102}) : RefreshProperties({500101, 500102});
        // One failed category decides the code of the whole run, even though the other category
        // succeeded.
        EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
        EXPECT_EQ(StoredTime(dataName), QStringLiteral("2011-01-01 00:00:00")) << "no time for a partial run";
        if (run.values) {
            EXPECT_TRUE(Values(500101).empty());
            EXPECT_FALSE(Values(500102).empty()) << "the other categories are still written";
        } else if (std::string(run.method) == "zanvel.itemprops.get") {
            EXPECT_TRUE(Properties(500101).empty());
            EXPECT_FALSE(Properties(500102).empty());
        } else {
            EXPECT_TRUE(Features(500101).isEmpty());
            EXPECT_FALSE(Properties(500101).empty()) << "the properties of a category without features still count";
        }

        // The next run asks from the same time, so the failed category's changes still come.
        Sandbox().ClearRequests();
        const QString again = run.values ? RefreshValues({500101, 500102}) : RefreshProperties({500101, 500102});
        EXPECT_EQ(again, QStringLiteral("1000"));
        // After a failed features request, too, it is the property request that must be sent again
        // from the old time, since features are fetched within the property refresh.
        const auto sent = RefDataSentTimes(run.values ? "zanvel.itempropvalues.get" : "zanvel.itemprops.get");
        ASSERT_EQ(sent.size(), 2u);
        // The failed category was the first one asked for, so it is the first request here as
        // well.
        EXPECT_EQ(sent[0], std::make_pair(std::string("500101"), std::string("2011-01-01 00:00:00")));
        if (run.values) {
            EXPECT_FALSE(Values(500101).empty());
        } else {
            EXPECT_EQ(Properties(500101).size(), 6u);
            EXPECT_FALSE(Features(500101).isEmpty());
        }
        // Once both categories succeed the time moves on: 500102's 09:00 on 15 March less ten
        // minutes, the same local text as in the CET test.
        EXPECT_EQ(StoredTime(dataName), QStringLiteral("2011-03-15 08:50:00"));
    }
}

TEST_F(ReferenceDataTest, AFailedCategoryAnswerWritesNothing) {
    UseMallSeller(false);
    RefreshCategories(true);
    // Forced on purpose below: the answer has to be fetched before the table is emptied, or a
    // failure would leave the seller without categories.
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.itemcats.get"}, {"code", 7}});
    QString code, message;
    WebKiss().UpdateCategories(code, message, true);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
    EXPECT_EQ(CategoryIds().size(), 11u) << "the forced clearing did not happen";

    UseMallSeller(true);
    // Here the failing request is the one for the authorisation, which must also succeed before
    // any category is removed or written.
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.itemcats.authorize.get"}, {"code", 7}});
    WebKiss().UpdateCategories(code, message, false);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
    EXPECT_EQ(CategoryIds().size(), 11u);
}

TEST_F(ReferenceDataTest, ShopCategoriesAndPostageTemplatesReplaceTheStoredOnes) {
    ShopCategoryRecord oldShop;
    oldShop.Id = 9;
    oldShop.Name = QStringLiteral("旧类目");
    Store().InsertShopCategory(oldShop);
    PostPageRecord oldPost;
    oldPost.Id = 9;
    oldPost.Name = QStringLiteral("旧模板");
    // Filled in so that the check for an empty Demo below tells the new templates from the old
    // one.
    oldPost.Demo = QStringLiteral("旧");
    Store().InsertPostPage(oldPost);

    QString code, message;
    WebKiss().UpdateShopCategories(code, message, false);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    WebKiss().UpdatePostPages(code, message, false);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();

    std::vector<ShopCategoryRecord> shops;
    Store().GetShopCategories(shops);
    ASSERT_FALSE(shops.empty());
    for (const ShopCategoryRecord& shop : shops) {
        EXPECT_NE(shop.Id, 9);
        EXPECT_FALSE(shop.Name.isEmpty());
    }
    std::vector<PostPageRecord> posts;
    Store().GetPostPages(posts);
    ASSERT_FALSE(posts.empty());
    for (const PostPageRecord& post : posts) {
        EXPECT_NE(post.Id, 9);
        EXPECT_FALSE(post.Name.isEmpty()) << "the name comes under the key the answer uses";
        EXPECT_TRUE(post.Demo.isEmpty());
    }
    const auto requests = MethodRequests("zanvel.sellercats.list.get");
    // The seller's nick goes with the request, and one call brings the whole list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["params"].value("nick", std::string()), "demoseller");

    // A failed answer leaves both lists.
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.sellercats.list.get"}, {"code", 7}});
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.delivery.templates.get"}, {"code", 7}});
    WebKiss().UpdateShopCategories(code, message, false);
    EXPECT_FALSE(WebKiss().IsSuccessCode(code));
    WebKiss().UpdatePostPages(code, message, false);
    EXPECT_FALSE(WebKiss().IsSuccessCode(code));
    std::vector<ShopCategoryRecord> shopsAfter;
    Store().GetShopCategories(shopsAfter);
    // Replacing the list starts only after a good answer, so the rows written by the successful
    // run above are still there.
    EXPECT_EQ(shopsAfter.size(), shops.size());
    std::vector<PostPageRecord> postsAfter;
    Store().GetPostPages(postsAfter);
    EXPECT_EQ(postsAfter.size(), posts.size());
}

// SQLite ends a transaction by itself on some failures (a full disk; here a trigger's ROLLBACK). The
// refresh then has nothing left to undo: the failure that ended it is the one raised, and the old rows stay.
TEST_F(ReferenceDataTest, AStoreFailureThatEndsTheRefreshIsTheOneRaisedAndTheOldRowsStay) {
    ShopCategoryRecord oldShop;
    oldShop.Id = 9;
    oldShop.Name = QStringLiteral("旧类目");
    Store().InsertShopCategory(oldShop);
    // Created after the old row is inserted, since the trigger refuses each insert into
    // ShopCategory from here on. RAISE(ROLLBACK) ends the whole transaction and not just the
    // statement, which brings back rows the refresh had already deleted in it.
    Store().GetThreadConnection().Exec(QStringLiteral(
        "CREATE TRIGGER EndRefresh BEFORE INSERT ON ShopCategory BEGIN SELECT RAISE(ROLLBACK, 'refused'); END"));

    QString code, message;
    // The refresh reports this failure by raising it, not through code as it does with a failed
    // answer, so the call is wrapped to catch the raised code.
    EXPECT_EQ(test::RaisedCode([&] { WebKiss().UpdateShopCategories(code, message, false); }),
              QStringLiteral("DBERR_DATASET_EXECUTING"));
    std::vector<ShopCategoryRecord> shops;
    Store().GetShopCategories(shops);
    // Asserted because shops[0] is read next; exactly one row also shows that nothing from the new
    // list was kept.
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0].Id, 9);
}

}  // namespace live
