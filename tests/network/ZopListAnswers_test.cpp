// The reference-data list answers, read from the fixtures of each method.

#include "Network/ZopJsonConverter.h"

#include "ZopTestSupport.h"

#include <gtest/gtest.h>

using namespace zoptest;

namespace {

// Runs the converter's list parsers over stored answers and compares what they append with
// hand-written expectations. The table-driven tests walk a list of fixtures, give each one a new
// converter and new outputs, call the parser, and check the record count with ASSERT before
// indexing into the list. The fixtures go from a full answer through absent keys and wrong value
// types to answers without records. ExpectCategory is shared by the two tests whose parsers fill
// category records.
void ExpectCategory(const ZopCategoryRecord& c, int64_t cid, int64_t parent, const char* name, const char* status,
                    int32_t sortOrder) {
    EXPECT_EQ(c.cid, cid);
    EXPECT_EQ(c.parent_cid, parent);
    EXPECT_EQ(c.name, QString::fromUtf8(name));
    EXPECT_EQ(c.status, QString::fromUtf8(status));
    EXPECT_EQ(c.sort_order, sortOrder);
}

TEST(ZopParseItemCats, CategoriesAndLastModified) {
    // `lastModified` is the text expected after the call, and `appended` counts the new records
    // without the one the list starts with.
    struct Case {
        const char* fixture;
        const char* lastModified;
        size_t appended;
    };
    // Three outcomes for the time: the answer's own text, an empty text when the answer is
    // readable but has no usable time, and "kept" when the answer is an error or no JSON. The last
    // case shows that a failed call writes nothing to the caller's variable.
    const Case cases[] = {
        {"success.json", "2026-12-14 03:00:00", 3},
        {"missing_keys.json", "", 2},
        {"wrong_types.json", "", 2},
        {"empty_answer.json", "", 0},
        {"error.json", "kept", 0},
        {"html_page.html", "kept", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopCategoryRecord> categories(1);  // records passed in stay in front
        // Starts with a marker text, so that a cleared time and an untouched one can be told
        // apart.
        QString lastModified = QStringLiteral("kept");
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseItemCats(Answer(QStringLiteral("zanvel.itemcats.get"), QString::fromUtf8(c.fixture)), categories,
                                lastModified, code, message);
        EXPECT_EQ(lastModified, QString::fromUtf8(c.lastModified));
        // One more than `appended` because of the record already in the list: three new categories
        // make four. ASSERT stops the test here, since the lines below would index past the end of
        // a shorter list.
        ASSERT_EQ(categories.size(), c.appended + 1);
        const QString fixture = QString::fromUtf8(c.fixture);
        if (fixture == u"success.json") {
            ExpectCategory(categories[1], 16, 0, "女装/女士精品", "normal", 1);
            // 50012345678 does not fit in 32 bits, so this id also shows that category ids are
            // read at full width.
            ExpectCategory(categories[2], 50012345678LL, 16, "T恤", "normal", 2);
            // A category with the status "deleted" is still appended; the parser passes the status
            // on and does not filter by it.
            ExpectCategory(categories[3], 50012345679LL, 16, "旧类目", "deleted", 3);
        } else if (fixture == u"missing_keys.json") {
            ExpectCategory(categories[1], 0, 0, "", "", -1);  // no sort order: -1
            // An element that lacks some keys still gives a record, and the keys it does have are
            // read: id and name here, with the status empty and the sort order -1.
            ExpectCategory(categories[2], 17, 0, "男装", "", -1);
        } else if (fixture == u"wrong_types.json") {
            // 2^32+2 keeps 2; the text element is skipped; a text sort order stays -1.
            ExpectCategory(categories[1], 0, 0, "", "", 2);
            // Fields fail one by one: the id 18 is read although the sort order beside it cannot
            // be.
            ExpectCategory(categories[2], 18, 0, "", "", -1);
        }
    }
}

TEST(ZopParseItemCatsAuthorize, CategoriesAndBrands) {
    // The two counts are separate because one answer fills two lists.
    struct Case {
        const char* fixture;
        size_t categories, brands;
    };
    // The brands-only fixture gives 0 categories and 1 brand, so a missing category list must not
    // stop the brands from being read.
    const Case cases[] = {
        {"success.json", 2, 2},     {"brands_only.json", 0, 1},  {"missing_keys.json", 1, 1},
        {"wrong_types.json", 1, 1}, {"empty_answer.json", 0, 0}, {"error.json", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Both lists start empty here, so the expected counts are the whole sizes and the first
        // new record has index 0.
        std::vector<ZopCategoryRecord> categories;
        std::vector<ZopBrandRecord> brands;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseItemCatsAuthorize(
            Answer(QStringLiteral("zanvel.itemcats.authorize.get"), QString::fromUtf8(c.fixture)), categories, brands,
            code, message);
        // Both sizes are asserted before the branches below index into the lists.
        ASSERT_EQ(categories.size(), c.categories);
        ASSERT_EQ(brands.size(), c.brands);
        const QString fixture = QString::fromUtf8(c.fixture);
        if (fixture == u"success.json") {
            ExpectCategory(categories[1], 50012345678LL, 16, "T恤", "normal", 2);
            // 9007199254741011 is 2^53+19. A double cannot hold odd integers above 2^53, so the id
            // arrives exact only if it never passes through one.
            EXPECT_EQ(brands[1].vid, 9007199254741011LL);
            EXPECT_EQ(brands[1].pid, 20000);
            EXPECT_EQ(brands[1].name, QStringLiteral("Quill"));
        } else if (fixture == u"missing_keys.json") {
            ExpectCategory(categories[0], 0, 0, "", "", -1);
            EXPECT_EQ(brands[0].vid, 0);
            EXPECT_EQ(brands[0].pid, 0);
            EXPECT_EQ(brands[0].name, QString());
        } else if (fixture == u"wrong_types.json") {
            ExpectCategory(categories[0], 0, 0, "", "", -1);  // 2^63 is no 64-bit id; a null sort order is absent
            EXPECT_EQ(brands[0].vid, 0);
            EXPECT_EQ(brands[0].pid, 20000);  // 2^32+20000
        }
    }
}

TEST(ZopParseItemProps, PropertiesCarryTheRequestsCategory) {
    std::vector<ZopCategoryPropertyRecord> properties;
    QString lastModified, code, message;
    ZopJsonConverter converter;
    // The first argument is the category the request was made for. The parser writes it into the
    // records, which is why it has to be the same id the request used.
    converter.ParseItemProps(50012345678LL,
                             Answer(QStringLiteral("zanvel.itemprops.get"), QStringLiteral("success.json")), properties,
                             lastModified, code, message);
    EXPECT_EQ(lastModified, QStringLiteral("2026-12-14 03:00:00"));
    ASSERT_EQ(properties.size(), 3u);
    // The middle property has a mix of true and false flags, so a flag read into the wrong field
    // is likely to show up.
    const ZopCategoryPropertyRecord& color = properties[1];
    EXPECT_EQ(color.cid, 50012345678LL);
    EXPECT_EQ(color.pid, 1627207);
    EXPECT_EQ(color.name, QStringLiteral("颜色"));
    EXPECT_FALSE(color.is_key_prop);
    EXPECT_TRUE(color.is_sale_prop);
    EXPECT_TRUE(color.is_color_prop);
    EXPECT_TRUE(color.is_enum_prop);
    EXPECT_FALSE(color.is_input_prop);
    EXPECT_EQ(color.child_template, QStringLiteral("颜色分类"));
    EXPECT_FALSE(color.must);
    EXPECT_TRUE(color.multi);
    EXPECT_EQ(color.status, QStringLiteral("normal"));
    EXPECT_EQ(color.sort_order, 2);
    EXPECT_TRUE(color.is_allow_alias);
    // The third property is the one with a parent, so parent property and parent value are checked
    // here.
    const ZopCategoryPropertyRecord& model = properties[2];
    EXPECT_EQ(model.parent_pid, 20000);
    EXPECT_EQ(model.parent_vid, 30111);
    // The first property has `must` set while the second has it clear; a parser that always gave
    // the same value would fail one of the two.
    EXPECT_TRUE(properties[0].must);
}

TEST(ZopParseItemProps, AbsentAndWrongValues) {
    // Both fixtures hold a single property and share most expectations; they differ in the id and
    // the name checked at the end.
    for (const char* fixture : {"missing_keys.json", "wrong_types.json"}) {
        SCOPED_TRACE(fixture);
        std::vector<ZopCategoryPropertyRecord> properties;
        // The marker must be gone afterwards: a readable answer without a usable time clears the
        // caller's text and does not leave it.
        QString lastModified = QStringLiteral("kept"), code, message;
        ZopJsonConverter converter;
        converter.ParseItemProps(5, Answer(QStringLiteral("zanvel.itemprops.get"), QString::fromUtf8(fixture)),
                                 properties, lastModified, code, message);
        EXPECT_EQ(lastModified, QString());
        ASSERT_EQ(properties.size(), 1u);
        const ZopCategoryPropertyRecord& p = properties[0];
        EXPECT_EQ(p.cid, 5);  // the element's own "cid" is not read
        // -1 stands for "no sort order", which keeps it apart from a real order of 0.
        EXPECT_EQ(p.sort_order, -1);
        EXPECT_FALSE(p.must);   // 1 is not a boolean
        EXPECT_FALSE(p.multi);  // nor "true"
        EXPECT_EQ(p.parent_pid, 0);
        EXPECT_EQ(p.parent_vid, 0);
        // The wrong-types fixture still has a name of the right type and an id whose low 32 bits
        // are 7; the other one has neither key.
        if (QString::fromUtf8(fixture) == u"wrong_types.json") {
            EXPECT_EQ(p.pid, 7);  // 2^32+7
            EXPECT_EQ(p.name, QStringLiteral("品牌"));
        } else {
            EXPECT_EQ(p.pid, 0);
            EXPECT_EQ(p.name, QString());
        }
    }
}

TEST(ZopParseItemPropValues, ValuesCarryTheRequestsCategory) {
    // `count` is the number of values the list must hold after the call; the list starts empty.
    struct Case {
        const char* fixture;
        size_t count;
    };
    for (const Case c : {Case{"success.json", 3}, Case{"missing_keys.json", 1}, Case{"wrong_types.json", 1},
                         Case{"empty_answer.json", 0}}) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopCategoryPropertyValueRecord> values;
        QString lastModified, code, message;
        ZopJsonConverter converter;
        // 9007199254740993 is 2^53+1, the first integer a double cannot hold, so the request's
        // category must travel as an integer all the way into the records.
        converter.ParseItemPropValues(9007199254740993LL,
                                      Answer(QStringLiteral("zanvel.itempropvalues.get"), QString::fromUtf8(c.fixture)),
                                      values, lastModified, code, message);
        ASSERT_EQ(values.size(), c.count);
        // For the empty answer this loop has nothing to check; the size assertion above covers
        // that case.
        for (const ZopCategoryPropertyValueRecord& v : values)
            EXPECT_EQ(v.cid, 9007199254740993LL);
        const QString fixture = QString::fromUtf8(c.fixture);
        if (fixture == u"success.json") {
            EXPECT_EQ(values[0].pid, 20000);
            EXPECT_EQ(values[0].vid, 30111);
            EXPECT_EQ(values[0].name, QStringLiteral("Zanvel"));
            EXPECT_EQ(values[0].name_alias, QStringLiteral("Zanvel/赞维"));
            // Deleted values are appended too, with their status, so the caller has to look at it.
            EXPECT_EQ(values[2].status, QStringLiteral("deleted"));
            EXPECT_EQ(values[2].sort_order, 3);
        } else if (fixture == u"missing_keys.json") {
            EXPECT_EQ(values[0].pid, 0);
            EXPECT_EQ(values[0].sort_order, -1);
        } else if (fixture == u"wrong_types.json") {
            EXPECT_EQ(values[0].pid, 20000);       // 2^32+20000
            EXPECT_EQ(values[0].vid, 0);           // a text
            EXPECT_EQ(values[0].name, QString());  // an array
            // The value is -4294967297, and adding 2^32 gives -1.
            EXPECT_EQ(values[0].sort_order, -1);   // low 32 bits of -(2^32+1)
        }
    }
}

TEST(ZopParseProductsSearch, ProductsTotalAndPrices) {
    // `total` is the number the answer reports for the whole search, independent of `count`, the
    // products on this page.
    struct Case {
        const char* fixture;
        int64_t total;
        size_t count;
    };
    // In the missing-keys case the total stays 33 while one product is still appended, so an
    // absent total does not stop the reading of the list.
    for (const Case c :
         {Case{"success.json", 9007199254741013LL, 2}, Case{"missing_keys.json", 33, 1},
          Case{"wrong_types.json", 33, 2}, Case{"empty_answer.json", 33, 0}, Case{"error.json", 33, 0}}) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopProductSearchRecord> products;
        int64_t total = 33;  // an absent total leaves the caller's value
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseProductsSearch(1512,
                                      Answer(QStringLiteral("zanvel.products.search"), QString::fromUtf8(c.fixture)),
                                      products, total, code, message);
        EXPECT_EQ(total, c.total);
        ASSERT_EQ(products.size(), c.count);
        // The category comes from the call's first argument, as with the properties, and must be
        // on each product whatever the answer holds.
        for (const ZopProductSearchRecord& p : products)
            EXPECT_EQ(p.cid, 1512);
        const QString fixture = QString::fromUtf8(c.fixture);
        if (fixture == u"success.json") {
            EXPECT_EQ(products[0].product_id, 9007199254740995LL);
            EXPECT_EQ(products[0].name, QStringLiteral("Zanvel X1 手机"));
            EXPECT_EQ(products[0].props, QStringLiteral("20000:30111"));
            EXPECT_EQ(products[0].props_str, QStringLiteral("品牌:Zanvel"));
            // The price is sent as text and turned into a double, hence the floating-point
            // comparison.
            EXPECT_DOUBLE_EQ(products[0].price, 99.9);
            EXPECT_DOUBLE_EQ(products[1].price, 0.0);  // "价格面议" does not start with a number
        } else if (fixture == u"wrong_types.json") {
            // The id is still read although price and properties of the same product have the
            // wrong type; one bad field costs only itself.
            EXPECT_EQ(products[0].product_id, 9007199254740995LL);
            EXPECT_DOUBLE_EQ(products[0].price, 0.0);  // a number where the text belongs
            EXPECT_EQ(products[0].props, QString());
            EXPECT_DOUBLE_EQ(products[1].price, 0.0);  // "1e999" is beyond a double
        }
    }
}

TEST(ZopParseSellerCats, ShopCategories) {
    // `count` is the number of shop categories expected in a list that starts empty.
    struct Case {
        const char* fixture;
        size_t count;
    };
    for (const Case c : {Case{"success.json", 2}, Case{"missing_keys.json", 1}, Case{"wrong_types.json", 1},
                         Case{"empty_answer.json", 0}}) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopShopCategoryRecord> categories;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseSellerCats(Answer(QStringLiteral("zanvel.sellercats.list.get"), QString::fromUtf8(c.fixture)),
                                  categories, code, message);
        ASSERT_EQ(categories.size(), c.count);
        const QString fixture = QString::fromUtf8(c.fixture);
        if (fixture == u"success.json") {
            // 2^53+23, again an odd id above the range a double holds exactly.
            EXPECT_EQ(categories[1].cid, 9007199254741015LL);
            EXPECT_EQ(categories[1].parent_cid, 1001);
            EXPECT_EQ(categories[1].name, QStringLiteral("T恤"));
            EXPECT_EQ(categories[1].sort_order, 2);
        } else if (fixture == u"missing_keys.json") {
            EXPECT_EQ(categories[0].cid, 0);
            // The shop categories use the same -1 for an absent sort order as the item categories.
            EXPECT_EQ(categories[0].sort_order, -1);
        } else if (fixture == u"wrong_types.json") {
            EXPECT_EQ(categories[0].cid, 0);
            EXPECT_EQ(categories[0].parent_cid, 0);  // 1001.0 is a real
            EXPECT_EQ(categories[0].name, QString());
            EXPECT_EQ(categories[0].sort_order, 1);  // 2^32+1
        }
    }
}

TEST(ZopParseDeliveryTemplates, IdsAndNames) {
    struct Case {
        const char* fixture;
        // The expected id and name of each template, in the order of the answer; the size of this
        // list is also the expected count.
        std::vector<std::pair<int32_t, const char*>> templates;
    };
    // An unreadable field falls back alone: the wrong-types fixture gives {3, ""} and {0,
    // "全国统一运费"}, so one template keeps its id and the other its name. A template with no keys
    // still appends {0, ""}.
    const std::vector<Case> cases = {
        {"success.json", {{3, "江浙沪包邮"}, {4, "全国统一运费"}}},
        {"template_name_only.json", {{3, "江浙沪包邮"}}},  // the name under the key the request asks for
        {"missing_keys.json", {{0, ""}}},
        {"wrong_types.json", {{3, ""}, {0, "全国统一运费"}}},
        {"empty_answer.json", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopPostPageRecord> templates;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseDeliveryTemplates(
            Answer(QStringLiteral("zanvel.delivery.templates.get"), QString::fromUtf8(c.fixture)), templates, code,
            message);
        // Equal sizes are asserted first because the loop uses one index for both lists.
        ASSERT_EQ(templates.size(), c.templates.size());
        for (size_t i = 0; i < templates.size(); ++i) {
            EXPECT_EQ(templates[i].template_id, c.templates[i].first);
            EXPECT_EQ(templates[i].name, QString::fromUtf8(c.templates[i].second));
        }
    }
}

}  // namespace
