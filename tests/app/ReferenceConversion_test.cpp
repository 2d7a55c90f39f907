/*
 * Checks the functions that turn service answers into the rows the program keeps. Categories are
 * filtered by what a seller is authorised for; categories, properties, values, brands, shop
 * categories and postage templates are copied field by field, with a few values derived or
 * narrowed on the way. Feature texts tell whether a category has the enumeration check, which in
 * turn steers the input flag of property rows. The functions work on plain records; only the
 * standard product is filled in two steps, first reset and then copied into.
 */
#include "app/core/dataservice/ReferenceConversion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The sort order is derived from the id just to give the records differing values; no case below
// checks it.
ZopCategoryRecord RefCategory(int64_t cid, int64_t parent, const char* status = "normal") {
    ZopCategoryRecord category;
    category.cid = cid;
    category.parent_cid = parent;
    category.name = QStringLiteral("类目%1").arg(cid);
    category.status = QString::fromLatin1(status);
    category.sort_order = int32_t(cid % 7);
    return category;
}

std::vector<int64_t> RefIds(const std::vector<ZopCategoryRecord>& categories) {
    std::vector<int64_t> ids;
    for (const ZopCategoryRecord& category : categories)
        ids.push_back(category.cid);
    return ids;
}

// Top categories 1 and 2, 11 under 1, 21 under 2, 111 under 11, in that answer order.
const std::vector<ZopCategoryRecord> kRefTree = {RefCategory(1, 0), RefCategory(2, 0), RefCategory(11, 1),
                                                 RefCategory(21, 2), RefCategory(111, 11)};

// Parent 999 is not in kRefTree, so a selection that relied on the authorised record's parent
// would miss the top categories.
std::vector<ZopCategoryRecord> RefAuthorized(std::vector<int64_t> ids) {
    std::vector<ZopCategoryRecord> authorized;
    for (const int64_t id : ids)
        authorized.push_back(RefCategory(id, 999));  // only the id counts
    return authorized;
}

}  // namespace

// Authorised categories with parent 0 come first, in catalogue order; then the walk goes down from
// the authorised ids in their own order. For {2, 1} that gives 1 and 2, then 21 and 11 as the
// children of 2 and 1, then 111. An authorised id below the top only starts a walk, so {11} yields
// just 111, and {1, 11} reaches 111 once from each start.
TEST(ReferenceConversion, AMallSellerKeepsTheAuthorisedTopCategoriesThenTheirDescendantsBreadthFirst) {
    struct {
        const char* name;
        std::vector<int64_t> authorized;
        std::vector<int64_t> kept;
    } const cases[] = {
        {"one top category", {1}, {1, 11, 111}},
        {"a category below the top is not kept itself", {11}, {111}},
        {"two top categories", {2, 1}, {1, 2, 21, 11, 111}},
        {"a category below two authorised ones comes twice", {1, 11}, {1, 11, 111, 111}},
        {"nothing authorised", {}, {}},
        {"an authorised id the catalogue lacks", {7}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefIds(SelectAuthorizedCategories(kRefTree, RefAuthorized(c.authorized))), c.kept);
    }
}

TEST(ReferenceConversion, AParentCycleInTheAnsweredCatalogueEndsTheWalk) {
    // 11 and 12 name each other as parent, so a walk down from 11 would go round for ever without
    // a stop.
    const std::vector<ZopCategoryRecord> cycle = {RefCategory(1, 0), RefCategory(11, 12), RefCategory(12, 11)};
    const std::vector<ZopCategoryRecord> kept = SelectAuthorizedCategories(cycle, RefAuthorized({11}));
    // Only a bound is checked, not which rows are kept: what counts is that the call returns, with
    // no more than three rows.
    EXPECT_LE(kept.size(), cycle.size());
}

TEST(ReferenceConversion, CategoryRowsCarryTheAnswersFieldsAndNoFeatures) {
    ZopCategoryRecord answered = RefCategory(500101, 5001);
    answered.sort_order = -1;  // answered without one
    const CategoryRecord row = ToCategoryRecord(answered);
    EXPECT_EQ(row.Id, 500101);
    EXPECT_EQ(row.ParentId, 5001);
    EXPECT_EQ(row.Name, QStringLiteral("类目500101"));
    EXPECT_EQ(row.SortOrder, -1);
    EXPECT_TRUE(row.Features.isEmpty());
}

// Property 20000 steps in when the brand names none (pid 0); a pid that is given stays, as 31000
// does.
TEST(ReferenceConversion, BrandsBecomeUnconfirmedValuesOfTheBrandProperty) {
    struct {
        const char* name;
        // The answer's id is 64 bits wide but the row's value id is checked as 32: the low half of
        // 5 * 2^32 is all zeros, so (5 << 32) + 9 leaves 9. Two brands that differ only above bit
        // 31 therefore get the same value id.
        int64_t vid;
        int32_t pid;
        int32_t propertyId;
        int32_t valueId;
    } const cases[] = {
        {"its own property", 3050001, 20000, 20000, 3050001},
        {"no property named", 3050002, 0, 20000, 3050002},
        {"another property", 17, 31000, 31000, 17},
        {"a value id above 32 bits keeps its low bits", (int64_t(5) << 32) + 9, 20000, 20000, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZopBrandRecord brand;
        brand.vid = c.vid;
        brand.pid = c.pid;
        brand.name = QStringLiteral("星河");
        EXPECT_EQ(BrandPropertyId(brand), c.propertyId);
        const CategoryPropertyValueRecord value = ToBrandValueRecord(1601, brand);
        EXPECT_EQ(value.CategoryId, 1601);
        EXPECT_EQ(value.PropertyId, c.propertyId);
        EXPECT_EQ(value.ValueId, c.valueId);
        EXPECT_EQ(value.ValueName, QStringLiteral("星河"));
        // The brand was given no order, flag or alias, so the conversion has to fill these with 0
        // and empty text by itself.
        EXPECT_EQ(value.SortOrder, 0);
        EXPECT_EQ(value.BusinessBrand, 0);
        EXPECT_TRUE(value.ValueName_Alias.isEmpty());
    }
}

TEST(ReferenceConversion, ShopCategoriesAndPostageTemplatesKeepTheirFields) {
    ZopShopCategoryRecord shop;
    shop.cid = 511;
    shop.parent_cid = 500;
    shop.name = QStringLiteral("围巾");
    shop.sort_order = 3;
    const ShopCategoryRecord shopRow = ToShopCategoryRecord(shop);
    EXPECT_EQ(shopRow.Id, 511);
    EXPECT_EQ(shopRow.ParentId, 500);
    EXPECT_EQ(shopRow.Name, QStringLiteral("围巾"));
    EXPECT_EQ(shopRow.SortOrder, 3);

    ZopPostPageRecord postPage;
    postPage.template_id = 42;
    postPage.name = QStringLiteral("江浙沪包邮");
    const PostPageRecord postRow = ToPostPageRecord(postPage);
    EXPECT_EQ(postRow.Id, 42);
    EXPECT_EQ(postRow.Name, QStringLiteral("江浙沪包邮"));
    EXPECT_TRUE(postRow.Demo.isEmpty());
}

TEST(ReferenceConversion, PropertyRowsTakeEveryFlagAndAMallSellersEnumCheckDecidesTheInputFlag) {
    ZopCategoryPropertyRecord property;
    property.pid = 21541;
    property.name = QStringLiteral("型号");
    property.must = true;
    property.multi = false;
    property.sort_order = 2;
    property.is_key_prop = true;
    property.is_sale_prop = false;
    property.parent_pid = 20000;
    property.parent_vid = 3050001;
    property.is_color_prop = true;
    property.is_allow_alias = true;
    property.is_enum_prop = true;
    property.is_input_prop = true;
    property.child_template = QStringLiteral("如：S3");

    // The last two arguments say whether the seller is a mall seller and whether the category has
    // the enumeration check; the check alone changes nothing for an ordinary seller.
    const CategoryPropertyRecord row = ToCategoryPropertyRecord(500101, property, false, true);
    EXPECT_EQ(row.CategoryId, 500101);
    EXPECT_EQ(row.PropertyId, 21541);
    EXPECT_EQ(row.AliasName, QStringLiteral("型号"));
    EXPECT_EQ(row.Required, 1);
    EXPECT_EQ(row.MultiSelect, 0);
    EXPECT_EQ(row.SortOrder, 2);
    EXPECT_EQ(row.KeyProperty, 1);
    EXPECT_EQ(row.SellProperty, 0);
    EXPECT_EQ(row.ParentId, 20000);
    EXPECT_EQ(row.ParentValueId, 3050001);
    // Two flags change their name on the way: the colour flag becomes AllowPic and the alias flag
    // CustomerRename. Bools are stored as 1 and 0.
    EXPECT_EQ(row.AllowPic, 1);
    EXPECT_EQ(row.CustomerRename, 1);
    EXPECT_EQ(row.IsEnumProp, 1);
    EXPECT_EQ(row.IsInputProp, 1) << "an ordinary seller keeps the answer's flag";
    EXPECT_EQ(row.ChildTemplate, QStringLiteral("如：S3"));

    // For a mall seller, an enumerated key property takes its input flag from the check and not
    // from the answer: 0 with the check although the answer said true, 1 without it although the
    // answer said false. If the property is not a key or not enumerated, the answered flag stands.
    struct {
        const char* name;
        bool key;
        bool enumerated;
        bool answeredInput;
        bool enumCheck;
        int32_t input;
    } const cases[] = {
        {"enumerated key with the check", true, true, true, true, 0},
        {"enumerated key without the check", true, true, false, false, 1},
        {"not a key property keeps the answer", false, true, true, true, 1},
        {"not enumerated keeps the answer", true, false, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        property.is_key_prop = c.key;
        property.is_enum_prop = c.enumerated;
        property.is_input_prop = c.answeredInput;
        EXPECT_EQ(ToCategoryPropertyRecord(500101, property, true, c.enumCheck).IsInputProp, c.input);
    }
}

TEST(ReferenceConversion, ValueRowsTakeTheAnswersFieldsUnconfirmed) {
    ZopCategoryPropertyValueRecord value;
    value.pid = 1627207;
    value.vid = 28340;
    value.name = QStringLiteral("粉色");
    value.name_alias = QStringLiteral("樱花粉");
    value.sort_order = 1;
    // The value record is given no category, so the caller passes the id in alongside.
    const CategoryPropertyValueRecord row = ToCategoryPropertyValueRecord(500101, value);
    EXPECT_EQ(row.CategoryId, 500101);
    EXPECT_EQ(row.PropertyId, 1627207);
    EXPECT_EQ(row.ValueId, 28340);
    EXPECT_EQ(row.SortOrder, 1);
    EXPECT_EQ(row.BusinessBrand, 0);
    EXPECT_EQ(row.ValueName, QStringLiteral("粉色"));
    EXPECT_EQ(row.ValueName_Alias, QStringLiteral("樱花粉"));
}

TEST(ReferenceConversion, TheTenFeatureKeysAreAskedInOrder) {
    // Order and spelling both count, as the whole joined text is compared. The fifth key,
    // bseller-enum-chk, is the one the enumeration check looks up.
    EXPECT_EQ(FeatureKeysText(), QStringLiteral("sku_price,h_videoshow,auto_fill,vm,bseller-enum-chk,prepay_cat,"
                                                "orbmall_point_lmt,orbmallEnable,desc_guide_c,salewithoutpair"));
}

TEST(ReferenceConversion, TheEnumCheckIsTheExactValueOneInAnswersAndStoredTexts) {
    const QString key = QStringLiteral("bseller-enum-chk");
    struct {
        const char* name;
        TextMap features;
        bool check;
    } const cases[] = {
        {"set", {{key, QStringLiteral("1")}, {QStringLiteral("vm"), QStringLiteral("1")}}, true},
        {"another value", {{key, QStringLiteral("0")}}, false},
        {"a value with blanks", {{key, QStringLiteral(" 1")}}, false},
        {"absent", {{QStringLiteral("vm"), QStringLiteral("1")}}, false},
        {"none", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is compared as it stands; blanks are not trimmed, so " 1" fails.
        EXPECT_EQ(HasEnumCheck(c.features), c.check);
        // The same features as the store keeps them read the same.
        EXPECT_EQ(FeaturesTextHasEnumCheck(CategoryFeaturesText(c.features)), c.check);
    }
    // Pairs are written as key:value and joined by semicolons, the form that
    // FeaturesTextHasEnumCheck splits again.
    EXPECT_EQ(CategoryFeaturesText({{key, QStringLiteral("1")}, {QStringLiteral("vm"), QStringLiteral("1")}}),
              QStringLiteral("bseller-enum-chk:1;vm:1"));

    // Stored texts are percent-decoded first, so %2D becomes - and %3A becomes : before the split.
    // The value has to match in full, or 10 would pass as 1.
    struct {
        const char* text;
        bool check;
    } const texts[] = {
        {"bseller-enum-chk:1", true},
        {"auto_fill:fee_card;bseller-enum-chk:1;vm:2", true},
        {"bseller%2Denum%2Dchk%3A1", true},  // decoded before it is split
        {"bseller-enum-chk:10", false},
        {"bseller-enum-chk", false},  // no ":" makes an empty key
        {":1", false},
        {"", false},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(FeaturesTextHasEnumCheck(QString::fromLatin1(t.text)), t.check);
    }
}

TEST(ReferenceConversion, SearchHitsAndStandardProductsCopyWhatTheAnswersGive) {
    ZopProductSearchRecord hit;
    hit.cid = 500101;
    hit.product_id = 880101;
    hit.props = QStringLiteral("20000:3050001;21541:3052001");
    hit.props_str = QStringLiteral("品牌:星河;型号:S3 系列");
    hit.name = QStringLiteral("星河 S3 原装硅胶壳");
    hit.price = 25.0;
    const ProductRecord row = ToProductRecord(hit);
    EXPECT_EQ(row.cid, 500101);
    EXPECT_EQ(row.product_id, 880101);
    EXPECT_EQ(row.props, hit.props);
    EXPECT_EQ(row.props_str, hit.props_str);
    EXPECT_EQ(row.name, hit.name);
    EXPECT_DOUBLE_EQ(row.price, 25.0);
    EXPECT_EQ(row.authorized, 0);
    EXPECT_TRUE(row.status.isEmpty());
    EXPECT_EQ(row.vertical_market, 0);

    SStandardProductRecord product;
    // Filled with old values so that the reset has something to clear; a fresh record could pass
    // without any reset.
    product.binds = product.desc = product.name = product.pic_url = product.binds_str = QStringLiteral("old");
    product.price = 9.5;
    product.status = 3;
    ResetStandardProduct(product);
    EXPECT_TRUE(product.binds.isEmpty() && product.desc.isEmpty() && product.name.isEmpty() &&
                product.pic_url.isEmpty() && product.binds_str.isEmpty());
    EXPECT_EQ(product.price, 0.0);
    // Unlike the price, the status goes back to -1 and not to 0.
    EXPECT_EQ(product.status, -1);

    ZopProductRecord answered;
    answered.cid = 1;  // the category asked for counts, not the reader's
    answered.product_id = 880104;
    answered.props_str = QStringLiteral("20000:3050001;21541:3052001");  // the answer's "binds"
    answered.binds_str = QStringLiteral("品牌:星河;型号:S3 系列");
    answered.name = QStringLiteral("星河 S3 磨砂壳");
    answered.price = 29.0;
    answered.status = 3;
    answered.vertical_market = 2;
    answered.sale_props = QStringLiteral("1627207:28341");
    answered.desc = QStringLiteral("<p>磨砂壳</p>");
    // One pair longer than the answered text, so the checks can tell the two apart: props keeps
    // the caller's text, while the answer's props_str goes to binds.
    const QString asked = QStringLiteral("20000:3050001;21541:3052001;20021:3040101");
    // Copies into the record that was reset above; desc stays empty from that reset although the
    // answer carries a description.
    CopyStandardProduct(500101, asked, answered, product);
    EXPECT_EQ(product.cid, 500101);
    EXPECT_EQ(product.props, asked);
    EXPECT_EQ(product.product_id, 880104);
    EXPECT_EQ(product.binds, answered.props_str);
    EXPECT_EQ(product.binds_str, answered.binds_str);
    EXPECT_EQ(product.name, answered.name);
    EXPECT_DOUBLE_EQ(product.price, 29.0);
    EXPECT_EQ(product.status, 3);
    EXPECT_EQ(product.vertical_market, 2);
    EXPECT_EQ(product.sale_props, answered.sale_props);
    EXPECT_TRUE(product.desc.isEmpty()) << "the look-up leaves the description empty";
}
